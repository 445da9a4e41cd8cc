// The event list's rows: which events become rows of which kind, their
// order (checked against a plain transcription of the placement rules on
// random songs), the filters, the range of the song's own events, the row
// of the play position and of a mark.
#include "eventlistfixture.h"
#include "seqfixture.h"

#include "document/markedlist.h"
#include "sequencer/eventlist/eventrows.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"

#include <gtest/gtest.h>

#include <random>

using namespace evtest;

namespace {

// ---- The transcription: each pass inserts its rows one by one ----

TEditObj Row(uint8_t kind, int32_t tick, int track = -1, TPart *part = nullptr)
{
    // Track -1 and a null part mark an event of the song itself. Whatever is not set here or by
    // the caller keeps its default, which SameRow relies on when it compares the unused pointers.
    TEditObj row;
    row.Kind = kind;
    row.Tick = tick;
    row.Track = track;
    row.Part = part;
    return row;
}

// The order of the passes settles the order at equal ticks: a row placed by Before goes ahead of
// what earlier passes put there, one placed by After goes behind it. Swapping two passes therefore
// changes the result even though the same rows appear. Build does not clear rows_, so an object
// serves for one call.
class TOracle {
public:
    explicit TOracle(TTapeSong &song, const TEventFilters &f) : song_(song), f_(f) {}

    std::vector<TEditObj> Build()
    {
        // Start values that any part replaces: NoTick for the minimum and -1 for the maximum. They
        // also tell afterwards whether a part was found at all.
        int32_t lowest = NoTick, highest = -1;
        int track = 0, index = 0;
        TPart *part = nullptr;
        bool first = true;
        // Track, index and part carry the place of the walk from one call to the next, so the body
        // must not change them.
        while (song_.NextSelectedPart(track, index, part)) {
            lowest = std::min(lowest, part->PartStart);
            highest = std::max(highest, part->PartEnd);
            if (f_[efNotes]) {
                // Each part starts again at the top, because its first events may lie before rows
                // that earlier parts have placed.
                size_t cursor = 0;
                for (TMidiCounter *c : *part->Notes)
                    for (int j = 0; j < c->Msgs.Count(); ++j) {
                        TEditObj row;
                        // False means a note-off that ends a listed note; its tick and velocity
                        // are already in that note's row.
                        if (!NoteRow(*part, *c, *c->Msgs.Msg(j), track, row))
                            continue;
                        // While the first part's notes are listed, rows_ holds nothing else, so
                        // appending keeps their stored order. Notes of later parts have to be
                        // merged into rows that are already there.
                        if (first)
                            rows_.push_back(row);
                        else
                            Before(cursor, row);
                    }
            }
            // Cleared after the notes, and even when they are filtered out; the passes below merge
            // in every case.
            first = false;
            size_t cursor = 0;
            for (TMidiCounter *c : *part->Ctrls)
                for (int j = 0; j < c->Msgs.Count(); ++j) {
                    TMidiMsg *m = c->Msgs.Msg(j);
                    // Without the channel bits. A status such as 0xF8 becomes 0xF0, which no
                    // filter below names, so it is listed whatever the filters say.
                    const uint8_t s = m->Status & 0xF0;
                    if ((s == 0xC0 && !f_[efPrograms]) || ((s == 0xA0 || s == 0xB0 || s == 0xD0) && !f_[efControllers]) ||
                        (s == 0xE0 && !f_[efPitchBend]))
                        continue;
                    Before(cursor, Msg(erChannel, part->PartStart + c->Tick, m, track, part));
                }
            // Placed behind everything already at the tick, unlike the controllers before and the
            // meta events after.
            if (f_[efSysex])
                for (TSysexCounter *e : *part->Sysex) {
                    TEditObj row = Row(erPartSysex, part->PartStart + e->Tick, track, part);
                    row.Sysex = e;
                    After(row);
                }
            // The controllers left the cursor at their last row, and the meta events begin again
            // from the part's start. No filter is asked for them.
            cursor = 0;
            for (TMetaStrCounter *e : *part->Metas) {
                TEditObj row = Row(erMeta, part->PartStart + e->Tick, track, part);
                row.Meta = e;
                Before(cursor, row);
            }
        }
        // With no part selected the range opens to the whole song, from 0 to NoTick. Otherwise it
        // runs from the earliest start to the latest end, including gaps between the parts.
        if (lowest == NoTick)
            lowest = 0;
        if (highest == -1)
            highest = NoTick;
        // Both ends count, so an event on a part's last tick is still listed.
        auto in = [&](int32_t t) { return t >= lowest && t <= highest; };
        if (f_[efChords])
            for (TStrCounter *e : song_.ChordList)
                if (in(e->Tick)) {
                    TEditObj row = Row(erChord, e->Tick);
                    row.Text = e;
                    After(row);
                }
        // Runs after the chords and also places behind equal ticks, so at tick 432 of the fixture
        // the chord comes before the lyric.
        if (f_[efLyrics])
            for (TStrCounter *e : song_.KaraokeList)
                if (in(e->Tick)) {
                    TEditObj row = Row(erLyric, e->Tick);
                    row.Text = e;
                    After(row);
                }
        // Tempos are the messages of status 16; others in this collection make no row. Coming this
        // late and going in front, a tempo precedes the parts' rows at its tick.
        size_t cursor = 0;
        for (TMidiCounter *c : song_.GlobalCtrlColl)
            for (int j = 0; j < c->Msgs.Count(); ++j)
                if (in(c->Tick) && c->Msgs.Msg(j)->Status == 16 && f_[efGlobal])
                    Before(cursor, Msg(erChannel, c->Tick, c->Msgs.Msg(j), -1, nullptr));
        cursor = 0;
        if (f_[efGlobal])
            for (TMetaStrCounter *e : song_.MetaEvents)
                if (in(e->Tick)) {
                    TEditObj row = Row(erMeta, e->Tick);
                    row.Meta = e;
                    Before(cursor, row);
                }
        cursor = 0;
        // Entry 0 is passed over and never becomes a row. Key changes are bound to the range but
        // to no filter.
        for (int i = 1; i < song_.TuneList.Count(); ++i)
            if (in(song_.TuneList.Entry(i)->Tick)) {
                TEditObj row = Row(erKey, song_.TuneList.Entry(i)->Tick);
                row.Key = song_.TuneList.Entry(i);
                Before(cursor, row);
            }
        // Bound to the range only: efSysex governs the parts' messages, not these.
        for (TSysexCounter *e : song_.SysExColl)
            if (in(e->Tick)) {
                TEditObj row = Row(erSongSysex, e->Tick);
                row.Sysex = e;
                After(row);
            }
        return rows_;
    }

private:
    // The bytes are copied beside the pointer, so the row carries its status and data as they were
    // when it was built.
    static TEditObj Msg(uint8_t kind, int32_t tick, TMidiMsg *m, int track, TPart *part)
    {
        TEditObj row = Row(kind, tick, track, part);
        row.Msg = m;
        row.Status = m->Status;
        row.Data1 = m->Data1;
        row.Data2 = m->Data2;
        return row;
    }
    // Before equal ticks; the cursor stays behind the row it placed.
    void Before(size_t &cursor, const TEditObj &row)
    {
        // Stops at the first row of the same or a later tick. With rows at 0, 96 and 192, a new
        // row at 96 goes to index 1 and the cursor moves to 2, so the next one at 96 follows it
        // and a pass keeps its stored order. The cursor never goes back, hence a pass must deliver
        // its ticks in rising order.
        while (cursor < rows_.size() && rows_[cursor].Tick < row.Tick)
            ++cursor;
        rows_.insert(rows_.begin() + std::ptrdiff_t(cursor), row);
        ++cursor;
    }
    void After(const TEditObj &row)
    {
        size_t i = rows_.size();
        // Searching from the end, it stops behind the last row of the same or an earlier tick:
        // with rows at 0, 96 and 192, a new row at 96 goes to index 2. It needs rows_ sorted but,
        // keeping no cursor, not the events delivered to it.
        while (i > 0 && rows_[i - 1].Tick > row.Tick)
            --i;
        rows_.insert(rows_.begin() + std::ptrdiff_t(i), row);
    }
    // The next (or previous) tick holding messages of the key decides.
    bool NoteRow(TPart &part, TMidiCounter &at, TMidiMsg &m, int track, TEditObj &row)
    {
        // The effective status counts a note-on of velocity 0 as a note-off, so such a message can
        // end a note.
        const uint8_t s = m.EffectiveStatus();
        const int32_t tick = part.PartStart + at.Tick;
        // Other messages stored among the notes, such as key pressure, become channel rows. They
        // depend on efNotes alone, since the controller filter is not asked here.
        if (s != 0x90 && s != 0x80) {
            row = Msg(erChannel, tick, &m, track, &part);
            row.FromNoteList = true;
            return true;
        }
        // Reports whether one tick holds a note-on or a note-off of the key of `m`. With several
        // note-offs the first gives the velocity; other statuses are passed over even when their
        // first byte equals the key.
        auto scan = [&](const TMidiCounter &c, bool &on, bool &off, uint8_t &offVel) {
            for (int j = 0; j < c.Msgs.Count(); ++j) {
                const TMidiMsg &x = *c.Msgs.Msg(j);
                if (x.Data1 != m.Data1)
                    continue;
                if (x.EffectiveStatus() == 0x90)
                    on = true;
                else if (x.EffectiveStatus() == 0x80 && !off) {
                    off = true;
                    offVel = x.Data2;
                }
            }
        };
        const TMidiCounterColl &notes = *part.Notes;
        if (s == 0x90) {
            // Lone until a later note-off proves otherwise.
            row = Msg(erLoneOn, tick, &m, track, &part);
            for (int i = 0; i < notes.Count(); ++i) {
                const TMidiCounter &c = *notes.Counter(i);
                bool on = false, off = false;
                uint8_t vel = 0;
                // A note-off at the note-on's own tick belongs to an earlier note, wherever it is
                // stored within the tick.
                if (c.Tick <= at.Tick)
                    continue;
                scan(c, on, off, vel);
                if (!on && !off)
                    continue;
                // The note-off counts even if the same tick also holds a note-on. Key 60 of the
                // fixture, struck at 384, finds both at 480 and becomes a note of 96 ticks. A tick
                // with a note-on alone leaves it lone: key 64 at 584 is struck again at 634 before
                // any note-off.
                if (off) {
                    row.Kind = erNote;
                    row.OffTick = part.PartStart + c.Tick;
                    row.OffVelocity = vel;
                }
                break;
            }
            return true;
        }
        // Backwards, to meet the nearest earlier tick of the key first. This relies on the
        // counters being stored by rising tick.
        for (int i = notes.Count() - 1; i >= 0; --i) {
            const TMidiCounter &c = *notes.Counter(i);
            bool on = false, off = false;
            uint8_t vel = 0;
            if (c.Tick >= at.Tick)
                continue;
            scan(c, on, off, vel);
            // Tested before the note-off, because a tick with both ends one note and starts the
            // next, and it is this next one that the message at hand ends.
            if (on)
                return false;
            // The key was already released. Key 65 of the fixture ends at 664 + 25 = 689, so its
            // second note-off at 694 is lone.
            if (off)
                break;
        }
        row = Msg(erLoneOff, tick, &m, track, &part);
        return true;
    }

    TTapeSong &song_;
    TEventFilters f_;
    std::vector<TEditObj> rows_;
};

// Events are compared by address, so both lists must come from the same song; equal bytes in
// another event do not count as the same row.
bool SameRow(const TEditObj &a, const TEditObj &b)
{
    return a.Kind == b.Kind && a.Tick == b.Tick && a.Track == b.Track && a.Part == b.Part && a.Msg == b.Msg &&
           a.Text == b.Text && a.Sysex == b.Sysex && a.Key == b.Key && a.Meta == b.Meta && a.OffTick == b.OffTick &&
           a.OffVelocity == b.OffVelocity;
}

// Both ends of the range count: from 768 to 768 gives the rows of that one tick.
std::vector<std::string> RowsOf(TTapeSong &song, int32_t from, int32_t to, TEventFilters filters = AllEventFilters)
{
    return Describe(BuildEventRows(song, filters).Rows, from, to);
}

}  // namespace

TEST(EventRows, KindsAndOrderOfTheFixture)
{
    auto song = EventSong();
    struct Case {
        const char *name;
        int32_t from, to;
        std::vector<std::string> rows;
    };
    // Tick 432 shows the effect of the passes: the tempo was placed last and in front, the
    // controllers went ahead of the note, and chord and lyric were put behind it.
    const Case cases[] = {
        {"touching notes keep their true lengths whichever of off and on is stored first", 384, 576,
         {"384 meta 3 t1", "384 note 62 len 96 t1", "384 note 60 len 96 t1", "432 tempo 100",
          "432 msg B0 10 64 t1", "432 msg B0 7 100 t1", "432 note 70 len 12 t1", "432 chord C@g1",
          "432 lyric la", "480 msg B0 0 1 t1", "480 note 62 len 96 t1", "480 note 60 len 96 t1",
          "482 msg B0 32 2 t1", "484 msg C0 5 0 t1", "500 meta 6"}},
        {"a note-on followed by a note-on of its key is lone; a second note-off and an off alone are lone",
         584, 704, {"584 lone-on 64 t1", "600 meta 6", "634 note 64 len 50 t1", "664 note 65 len 25 t1",
                    "694 lone-off 65 t1", "700 song-sysex 6",
                    "704 lone-off 66 t1"}},
        {"a note-on of velocity 0 ends a note and makes no row", 714, 760, {"714 note 67 len 30 t1"}},
        {"bends, pressures, part system exclusive messages and a marker", 784, 900,
         {"784 msg E0 0 64 t1", "794 msg E0 127 127 t1", "804 msg A0 60 50 t1", "814 msg D0 30 0 t1",
          "824 sysex 15 t1", "834 sysex 16 t1"}},
        {"a key change precedes the later part's note and the rows listed before at its tick", 768, 768,
         {"768 key 9", "768 note 48 len 96 t2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowsOf(*song, c.from, c.to), c.rows);
    }
}

TEST(EventRows, FiltersLeaveOutTheirRowsOnly)
{
    auto song = EventSong();
    const std::vector<std::string> all = RowsOf(*song, 0, NoTick);
    struct Case {
        TEventFilter filter;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {efNotes, {"384 note 60 len 96 t1", "384 note 62 len 96 t1", "432 note 70 len 12 t1", "480 note 60 len 96 t1",
                   "480 note 62 len 96 t1", "584 lone-on 64 t1", "634 note 64 len 50 t1", "664 note 65 len 25 t1",
                   "694 lone-off 65 t1", "704 lone-off 66 t1", "714 note 67 len 30 t1", "768 note 48 len 96 t2"}},
        {efPrograms, {"484 msg C0 5 0 t1"}},
        {efLyrics, {"432 lyric la"}},
        {efChords, {"432 chord C@g1"}},
        {efControllers, {"432 msg B0 7 100 t1", "432 msg B0 10 64 t1", "480 msg B0 0 1 t1", "482 msg B0 32 2 t1",
                         "804 msg A0 60 50 t1", "814 msg D0 30 0 t1"}},
        {efPitchBend, {"784 msg E0 0 64 t1", "794 msg E0 127 127 t1"}},
        {efSysex, {"824 sysex 15 t1", "834 sysex 16 t1"}},
        // The parts' meta events stay.
        {efGlobal, {"432 tempo 100", "500 meta 6", "600 meta 6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.filter));
        TEventFilters filters = AllEventFilters;
        filters[c.filter] = false;
        // Built from the full list in its order, so the comparison also finds a filter that moves
        // the remaining rows or takes away too many.
        std::vector<std::string> expected;
        for (const std::string &row : all)
            if (std::find(c.gone.begin(), c.gone.end(), row) == c.gone.end())
                expected.push_back(row);
        EXPECT_EQ(RowsOf(*song, 0, NoTick, filters), expected);
        // Catches an entry of `gone` that matches no row, which the comparison above would let
        // pass.
        EXPECT_EQ(all.size() - expected.size(), c.gone.size());
    }
}

TEST(EventRows, TheSongsEventsAreListedWithinTheSelectedPartsOnly)
{
    auto song = EventSong();
    TEventRows two = BuildEventRows(*song, AllEventFilters);
    EXPECT_EQ(two.PartCount, 2);
    EXPECT_EQ(two.FirstTrack, 1);
    const std::vector<std::string> rows = Describe(two.Rows, 0, NoTick);
    // The chord and the later tempo lie behind the selected parts and the first tempo before them,
    // while the message at 700 lies within.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "3456 chord G"), 0);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "11136 tempo 90"), 0);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "700 song-sysex 6"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "0 tempo 120"), 0);

    // Leaves no part selected, as the count of 0 confirms. The range is then the whole song, so
    // the events missing above appear and no row of a part remains.
    SelectOnly(*song, 1, nullptr);
    TEventRows none = BuildEventRows(*song, AllEventFilters);
    EXPECT_EQ(none.PartCount, 0);
    EXPECT_EQ(Describe(none.Rows, 0, NoTick),
              (std::vector<std::string>{"0 tempo 120", "432 tempo 100", "432 chord C@g1", "432 lyric la",
                                        "500 meta 6", "600 meta 6", "700 song-sysex 6", "768 key 9",
                                        "3456 chord G", "11136 tempo 90"}));
}

TEST(EventRows, AgreeWithTheTranscriptionOnRandomSongs)
{
    // A fixed seed gives the same sequence of numbers on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20261215);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto song = seqtest::PlainSong(96, 4 + 256 * 4);
        for (int t = 1; t <= 3; ++t) {
            song->Track(t)->Condition = 0;
            for (int p = 0; p < 2; ++p) {
                // The first part starts at 0 or 384 and the second at 1536 or 1920, each four bars
                // long. Starts of 384 and 1536 make them overlap, which puts the merging of parts
                // to the test.
                const int32_t start = (p * 4 + pick(2)) * 384;
                auto part = std::make_unique<TPart>("P", start, start + 4 * 384 - 1, 0, 2, 4, 1);
                for (int i = 0; i < 30; ++i) {
                    // Three keys, 64 places and three velocities, 0 among them, make collisions
                    // frequent: repeated note-ons, lone note-offs, both at one tick. 0xA0 brings
                    // in a message that is no note.
                    const uint8_t statuses[] = {0x90, 0x80, 0x90, 0xA0};
                    part->Notes->AddMsg(pick(64) * 12, statuses[pick(4)], uint8_t(60 + pick(3)), uint8_t(pick(3) * 40),
                                        0, nullptr);
                    // 0xF8 is there as a status that belongs to no filter.
                    const uint8_t ctrl[] = {0xB0, 0xC0, 0xE0, 0xA0, 0xD0, 0xF8};
                    part->Ctrls->AddMsg(pick(64) * 12, ctrl[pick(6)], uint8_t(pick(4)), uint8_t(pick(128)), 0, nullptr);
                }
                for (int i = 0; i < 3; ++i) {
                    const uint8_t bytes[] = {0xF0, uint8_t(i), 0xF7};
                    part->Sysex->AddSysex(pick(8) * 96, TSysexMsg::CreateFromBytes(bytes, 3), pick(2) == 0);
                    int at = -1;
                    part->Metas->InsertEntry(std::make_unique<TMetaStrCounter>(pick(8) * 96, uint8_t(1 + pick(6)),
                                                                               bytes, 3),
                                             at);
                }
                // Set before the move below, which leaves `part` empty. About two parts in three
                // are selected, and a round may have none.
                part->Selected = pick(3) != 0;
                song->Track(t)->Parts->Add(std::move(part));
            }
        }
        // Ticks reach 39 * 96 = 3744, while the last part ends at 3455 at the latest, so some
        // events can fall outside the range.
        for (int i = 0; i < 12; ++i) {
            const int32_t tick = pick(40) * 96;
            song->ChordList.InsertSorted(TStrCounter::CreateText(tick, "C" + std::to_string(i), 0, 0, false));
            song->KaraokeList.InsertSorted(TStrCounter::CreateText(pick(40) * 96, "x", 0, 0, false));
            song->GlobalCtrlColl.AddTempo(pick(40) * 96, 60 + i);
            int at = -1;
            const uint8_t data[] = {'a', 'b'};
            song->MetaEvents.InsertEntry(std::make_unique<TMetaStrCounter>(pick(40) * 96, 6, data, 2), at);
            const uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
            song->SysExColl.AddSysex(pick(40) * 96, TSysexMsg::CreateFromBytes(bytes, 3), false);
        }
        // From bar 2 on, with gaps of one to five bars.
        for (int bar = 2; bar < 16; bar += 1 + pick(5))
            song->TuneList.SetKeyAtBar(bar, (bar - 1) * 384, uint8_t(pick(15)));
        TEventFilters filters;
        for (bool &f : filters)
            f = pick(4) != 0;
        const std::vector<TEditObj> expected = TOracle(*song, filters).Build();
        const std::vector<TEditObj> rows = BuildEventRows(*song, filters).Rows;
        // Must hold before the loop, which uses one index for both lists. The loop stops at the
        // first difference, since one misplaced row would shift those after it.
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_TRUE(SameRow(rows[i], expected[i])) << i << ": " << Describe(rows[i]) << " / " << Describe(expected[i]);
    }
}

TEST(EventRows, ThePlayPositionShowsTheLastRowAtOrBeforeIt)
{
    std::vector<TEditObj> rows(3);
    rows[0].Tick = 0;
    rows[1].Tick = 96;
    rows[2].Tick = 192;
    // Before the first row there is none to show, hence -1, as with an empty list. Tick 95 still
    // belongs to row 0 and 96 already to row 1; past the end the last row stays.
    const std::pair<int32_t, int> cases[] = {{-1, -1}, {0, 0}, {95, 0}, {96, 1}, {100, 1}, {192, 2}, {5000, 2}};
    for (auto [tick, row] : cases)
        EXPECT_EQ(RowAtPosition(rows, tick), row) << tick;
    EXPECT_EQ(RowAtPosition({}, 10), -1);
}

TEST(EventRows, FindRowFromLooksForKindAndStatusFromTheStart)
{
    auto song = EventSong();
    const std::vector<TEditObj> rows = BuildEventRows(*song, AllEventFilters).Rows;
    const int program = FindRowFrom(rows, 400, 0, erChannel, 0xC0);
    // A failed search returns the number of rows, which must not be used as an index.
    ASSERT_LT(program, int(rows.size()));
    EXPECT_EQ(Describe(rows[size_t(program)]), "484 msg C0 5 0 t1");
    // The program change is at 484, so a search from tick 485 finds nothing. Next, a start index
    // beyond the end comes back unchanged.
    EXPECT_EQ(FindRowFrom(rows, 485, 0, erChannel, 0xC0), int(rows.size()));
    EXPECT_EQ(FindRowFrom(rows, 0, int(rows.size()) + 3, erChannel, 255), int(rows.size()) + 3);
    // Status 255 accepts any status: the first channel row from tick 433 on is a controller.
    EXPECT_EQ(Describe(rows[size_t(FindRowFrom(rows, 433, 0, erChannel, 255))]), "480 msg B0 0 1 t1");
}

TEST(EventRows, AMarkFindsItsRowByTrackPartTickAndBytes)
{
    auto song = EventSong();
    const std::vector<TEditObj> rows = BuildEventRows(*song, AllEventFilters).Rows;
    struct Case {
        const char *name;
        uint8_t kind;
        int32_t tick;
        int owner, track;
        uint8_t status, data1, data2;
        std::string row;
    };
    // Marks with a part count ticks from its start, which is 384 here: 96 means 480 and 48 means
    // 432. The tempo has no part and gives the song's tick. A note is found although the velocity
    // differs, but a controller must match in its value too, so 65 finds nothing. Part index 4
    // does not exist in the track and must yield no row.
    const Case cases[] = {
        {"a note grid's mark (no message, another velocity)", mkMidi, 96, 0, 1, 0x90, 60, 1, "480 note 60 len 96 t1"},
        {"a controller", 12, 48, 0, 1, 0xB0, 10, 64, "432 msg B0 10 64 t1"},
        {"a controller of another value", 12, 48, 0, 1, 0xB0, 10, 65, ""},
        {"a tempo by its song tick", 16, 432, -1, -1, 16, 0, 0, "432 tempo 100"},
        {"another track", mkMidi, 0, 0, 2, 0x90, 60, 80, ""},
        {"a part index outside the track", mkMidi, 0, 4, 1, 0x90, 60, 80, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMarkedMidiObj mark(c.kind, c.tick, nullptr, c.owner, c.tick, c.track);
        mark.Status = c.status;
        mark.Data1 = c.data1;
        mark.Data2 = c.data2;
        // The table cannot know the bytes stored for the tempo, so its first data byte is read
        // from the song and put over the 0 given there.
        if (c.kind == 16) {
            const TMidiMsg *tempo = nullptr;
            int32_t at = 0;
            song->GlobalCtrlColl.FindNext(16, -1, -1, 432, tempo, at);
            ASSERT_TRUE(tempo);
            mark.Data1 = tempo->Data1;
        }
        const int row = FindRowOfMark(*song, rows, mark);
        // A negative result stands for no row and becomes the empty text that the cases without a
        // match expect.
        EXPECT_EQ(row >= 0 ? Describe(rows[size_t(row)]) : std::string(), c.row);
    }
}
