/*
 * Checks the note operations of TMidiCounterColl, from searches through single edits to passes
 * over a whole collection such as repair, scaling and the conversion of old flags. Tests fill a
 * collection with raw note-on and note-off messages, mostly through AddNote, run an operation and
 * compare the outcome as text from Notes or Sounding, or look at single messages by counter and
 * index. Expected lengths and gaps rest on 96 ticks per quarter, which the NoteOps fixture sets on
 * the global TickerResolution. Many operations take ticks and pointers by reference and write
 * results back into them, so the variables are set again between calls where it matters.
 */
#include "foundation/tickresolution.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/slurs.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// TickerResolution is global, so the value is set before a test and again after it. Without this
// the grids and minimum lengths derived from it would depend on what ran earlier in the same
// process.
class NoteOps : public ::testing::Test {
protected:
    void SetUp() override { TickerResolution.SetPPQ(96); }
    void TearDown() override { TickerResolution.SetPPQ(96); }
};

// off is an absolute tick, not a length, unlike AddNote in test_parts.cpp. Both messages go to
// channel 0 with flags 0 and no attributes.
void AddNote(TMidiCounterColl &coll, int32_t on, int32_t off, uint8_t key, uint8_t velocity = 100)
{
    coll.AddMsg(on, 0x90, key, velocity, 0, nullptr);
    coll.AddMsg(off, 0x80, key, 0, 0, nullptr);
}

// The notes of the collection as "key:on-off" in note-on order.
std::string Notes(const TMidiCounterColl &coll)
{
    std::ostringstream out;
    for (const TMidiCounter *c : coll)
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            // A message with another status adds nothing to the text, so a note-off without a
            // partner does not show here. Tests that need the collection to be really empty check
            // Count() instead.
            if (m->EffectiveStatus() != 0x90)
                continue;
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            // The search starts one tick after the note-on, because a note-off at the same tick
            // ends the note before. With 60:0-96 and 60:96-192 the second note searches from 97
            // and finds 192. A null off is printed as "?", so an open note shows up in the
            // comparison.
            coll.FindNextMsg(0x80, m->Data1, c->Tick + 1, off, offTick);
            out << int(m->Data1) << ':' << c->Tick << '-' << (off ? std::to_string(offTick) : "?") << ' ';
        }
    return out.str();
}

// The last number of an item is the tick of the note-off: NotesSoundingAt fills Length with the
// end, not with a duration. The note from 200 to 300 gives "61:200-300", not "61:200-100".
std::string Sounding(const TMidiCounterColl &coll, int32_t tick)
{
    std::vector<std::unique_ptr<TNoteMsg>> list;
    coll.NotesSoundingAt(tick, list);
    std::vector<std::string> items;
    for (auto &n : list)
        items.push_back(std::to_string(n->Key) + ":" + std::to_string(n->StartTick) + "-" +
                        std::to_string(n->Length));
    // Sorting as text makes the result independent of the order in which the search meets the
    // notes. The brute-force test sorts its expected items the same way, so both sides agree.
    std::sort(items.begin(), items.end());
    std::string out;
    for (auto &i : items)
        out += i + " ";
    return out;
}

}   // namespace

// ---- Searches ----

TEST_F(NoteOps, NotesSoundingAtExcludesNotesStartingOrEndingAtTheTick)
{
    TMidiCounterColl shortColl;   // the backward search comes first
    AddNote(shortColl, 0, 96, 60);
    AddNote(shortColl, 200, 300, 61);
    TMidiCounterColl longColl;    // the forward search comes first
    // Puts 380 short notes of another key in front, the last of them ending at -205. None of them
    // sounds at a probed tick, so both collections must give the same answers.
    for (int32_t t = -4000; t < -200; t += 10)
        AddNote(longColl, t, t + 5, 50);
    AddNote(longColl, 0, 96, 60);
    AddNote(longColl, 200, 300, 61);
    for (const TMidiCounterColl *coll : {&shortColl, &longColl}) {
        EXPECT_EQ(Sounding(*coll, 48), "60:0-96 ");
        EXPECT_EQ(Sounding(*coll, 0), "");
        EXPECT_EQ(Sounding(*coll, 96), "");
        EXPECT_EQ(Sounding(*coll, 250), "61:200-300 ");
        EXPECT_EQ(Sounding(*coll, 400), "");
    }
    std::vector<std::unique_ptr<TNoteMsg>> list;
    // Sounding prints neither velocity nor tag, so these are checked on the list itself. The size
    // is asserted first because list[0] needs an entry.
    longColl.NotesSoundingAt(48, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Velocity, 100);
    EXPECT_EQ(list[0]->Tag, -1);
}

TEST_F(NoteOps, NotesSoundingAtAgreesWithABruteForceSearch)
{
    // The fixed seed gives the same notes and probes on each run, so a failing tick can be
    // reproduced.
    std::mt19937 rng(17);
    struct Note {
        uint8_t key;
        int32_t on, off;
    };
    for (int round = 0; round < 20; ++round) {
        TMidiCounterColl coll;
        std::vector<Note> notes;
        for (uint8_t key = 40; key < 52; ++key) {
            int32_t t = int32_t(rng() % 50);
            while (t < 3000) {
                int32_t length = 1 + int32_t(rng() % 200);
                notes.push_back({key, t, t + length});
                AddNote(coll, t, t + length, key);
                // The next note of the key starts at least one tick after the note-off: a note
                // from 10 to 15 is followed at 16 at the earliest. Notes of one key therefore
                // never overlap or touch, and the pairing of note-on and note-off stays
                // unambiguous.
                t += length + 1 + int32_t(rng() % 100);
            }
        }
        for (int probe = 0; probe < 40; ++probe) {
            // Notes start before 3000 and last up to 200 ticks, so they end at 3199 at the latest.
            // Probes up to 3299 also cover the silence after the last note.
            int32_t tick = int32_t(rng() % 3300);
            std::vector<std::string> expected;
            for (const Note &n : notes)
                if (n.on < tick && tick < n.off)
                    expected.push_back(std::to_string(n.key) + ":" + std::to_string(n.on) + "-" +
                                       std::to_string(n.off));
            std::sort(expected.begin(), expected.end());
            std::string want;
            for (auto &e : expected)
                want += e + " ";
            ASSERT_EQ(Sounding(coll, tick), want) << "tick " << tick;
        }
    }
}

TEST_F(NoteOps, FindNoteSearches)
{
    // The two notes touch at tick 96, which makes it visible on which side of a boundary each
    // search looks. The searches return 1 for a hit and -1 for a miss.
    TMidiCounterColl coll;
    AddNote(coll, 0, 96, 60);
    AddNote(coll, 96, 192, 60);
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    EXPECT_EQ(coll.FindNoteAtTick(50, 60, on, off, onTick, offTick), 1);
    EXPECT_EQ(onTick, 0);
    EXPECT_EQ(offTick, 96);
    EXPECT_EQ(coll.FindNoteAtTick(192, 60, on, off, onTick, offTick), 1);   // at its note-off
    EXPECT_EQ(onTick, 96);
    EXPECT_EQ(offTick, 192);
    EXPECT_EQ(coll.FindNoteAtTick(300, 60, on, off, onTick, offTick), -1);
    EXPECT_EQ(coll.FindNoteStartingAt(96, 60, on, off, onTick, offTick), 1);
    EXPECT_EQ(offTick, 192);
    EXPECT_EQ(coll.FindNoteStartingAt(95, 60, on, off, onTick, offTick), -1);
    // The note starting at the given tick 0 is passed over; the search wants a start strictly
    // later and gives 96.
    EXPECT_EQ(coll.FindNextNote(0, 60, on, off, onTick, offTick), 1);
    EXPECT_EQ(onTick, 96);
    // Key, velocity and tick must all fit, as the miss with velocity 99 shows. The note-off at 96
    // belongs to the first note, although the note-on found at 96 is the second one, which ends at
    // 192.
    EXPECT_EQ(coll.FindNoteOnAndOff(60, 100, 96, on, off, offTick), 1);
    EXPECT_EQ(offTick, 96);   // the next note-off from the note-on's tick on
    EXPECT_EQ(coll.FindNoteOnAndOff(60, 99, 96, on, off, offTick), -1);
    // The range leaves out its first tick and includes its last: from 0 to 96 only the note-on at
    // 96 counts, from -1 the one at 0 counts too.
    EXPECT_EQ(coll.CountNoteOnsOfKey(0, 96, 60), 1);
    EXPECT_EQ(coll.CountNoteOnsOfKey(-1, 96, 60), 2);
    // A note of the key ending where the new one starts leaves the range free.
    EXPECT_FALSE(coll.IsRangeFreeForKey(TNoteMsg(60, 1, 0, 90, 10, 0, nullptr, -1)));
    EXPECT_TRUE(coll.IsRangeFreeForKey(TNoteMsg(60, 1, 0, 192, 10, 0, nullptr, -1)));
    EXPECT_TRUE(coll.IsRangeFreeForKey(TNoteMsg(60, 1, 0, 193, 10, 0, nullptr, -1)));
}

TEST_F(NoteOps, CopyNotesInRangeCutsNotesAtTheRange)
{
    TMidiCounterColl coll, out;
    AddNote(coll, 0, 96, 60);
    AddNote(coll, 50, 300, 62);
    AddNote(coll, 150, 200, 64);
    // Ticks come out relative to the range start 48. Key 60 is cut at the front, 48-96 becoming
    // 0-48. Key 62 runs past the range and is ended at its last tick, 199 - 48 = 151. Key 64 ends
    // exactly at 200 and keeps that end, 200 - 48 = 152.
    coll.CopyNotesInRange(48, 200, out);
    EXPECT_EQ(Notes(out), "60:0-48 62:2-151 64:102-152 ");
    TByteTable keys{};
    // The table is indexed by key and starts all zero, so only key 64 gets through. Its ticks stay
    // 150-200 because the range starts at 0.
    keys[64] = 1;
    TMidiCounterColl only;
    coll.CopyNotesInRangeByKey(0, 1000, keys, only);
    EXPECT_EQ(Notes(only), "64:150-200 ");
}

// ---- Editing ----

TEST_F(NoteOps, PlacingTheSameNoteTwiceRemovesIt)
{
    TMidiCounterColl coll;
    TMidiMsg *on = nullptr, *off = nullptr;
    coll.PlaceNote(0, 95, 0x90, 60, 100, 0, 0, 0, on, off, false, nullptr, nullptr);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(Notes(coll), "60:0-95 ");
    // The same ticks and key again act as a toggle: the note goes, and its counters with it, so
    // Count() is 0. on and off are set to null because the messages they pointed to no longer
    // exist.
    coll.PlaceNote(0, 95, 0x90, 60, 100, 0, 0, 0, on, off, false, nullptr, nullptr);
    EXPECT_EQ(coll.Count(), 0);
    EXPECT_EQ(on, nullptr);
    EXPECT_EQ(off, nullptr);
}

TEST_F(NoteOps, PlacingOverANoteShortensOrReplacesIt)
{
    struct Case {
        bool replace;
        std::string expected;
    } cases[] = {{false, "60:0-47 60:48-143 "}, {true, "60:48-143 "}};
    for (const Case &c : cases) {
        TMidiCounterColl coll;
        AddNote(coll, 0, 95, 60);
        TMidiMsg *on = nullptr, *off = nullptr;
        // The new note 48-143 starts inside the old one, 0-95. Without replace the old note is
        // shortened to end at 47, one tick before the new start; with replace it is removed
        // altogether.
        coll.PlaceNote(48, 143, 0x90, 60, 100, 0, 0, 0, on, off, c.replace, nullptr, nullptr);
        EXPECT_EQ(Notes(coll), c.expected) << c.replace;
    }
    // A note inside the new one goes, and so does the note-off behind it.
    TMidiCounterColl coll;
    AddNote(coll, 100, 120, 60);
    AddNote(coll, 200, 400, 60);
    TMidiMsg *on = nullptr, *off = nullptr;
    coll.PlaceNote(50, 300, 0x90, 60, 100, 0, 0, 0, on, off, false, nullptr, nullptr);
    EXPECT_EQ(Notes(coll), "60:50-300 ");
    // A note-off right at the start moves one tick earlier.
    TMidiCounterColl touching;
    AddNote(touching, 0, 96, 60);
    touching.PlaceNote(96, 192, 0x90, 60, 100, 0, 0, 0, on, off, false, nullptr, nullptr);
    EXPECT_EQ(Notes(touching), "60:0-95 60:96-192 ");
}

TEST_F(NoteOps, InsertAndDeleteNotes)
{
    TMidiCounterColl coll;
    TMidiCounter *onCounter = nullptr, *offCounter = nullptr;
    int onIndex = 0, offIndex = 0;
    bool added = false;
    // The third argument is a length: the note-off lands at 96 + 48 = 144. The new messages are
    // handed back as a counter plus an index into its messages, since one counter can hold
    // several.
    coll.InsertNote(96, 60, 48, 90, 2, 0, 0, onCounter, onIndex, added, offCounter, offIndex);
    EXPECT_TRUE(added);
    EXPECT_EQ(onCounter->Tick, 96);
    EXPECT_EQ(offCounter->Tick, 144);
    EXPECT_EQ(onCounter->Msgs.Msg(onIndex)->GetVoice(0), 2);
    coll.InsertNote(100, 60, 48, 90, 0, 0, 0, onCounter, onIndex, added, offCounter, offIndex);
    EXPECT_FALSE(added);   // inside the note just inserted
    // An empty counter would not show in Notes, but it would be counted by Count(), which has to
    // be 0 after the deletion below.
    coll.RemoveEmptyCounters();
    EXPECT_EQ(Notes(coll), "60:96-144 ");
    // Any tick inside the note will do, here 120 in 96-144. Both its messages have to go for the
    // count to reach 0.
    coll.DeleteNoteAt(120, 60);
    EXPECT_EQ(coll.Count(), 0);
}

TEST_F(NoteOps, CollectNoteMergeOverAnEmptyKeyGivesTheDrawnNote)
{
    TMidiCounterColl coll;
    int32_t from = 10, to = 100;
    std::vector<std::unique_ptr<TNoteMsg>> old, merged;
    coll.CollectNoteMerge(from, to, 60, 90, 5, old, merged, nullptr);
    EXPECT_TRUE(old.empty());
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->StartTick, 10);
    // Here Length is a duration, 100 - 10, unlike in the records from NotesSoundingAt.
    EXPECT_EQ(merged[0]->Length, 90);
    EXPECT_EQ(merged[0]->Velocity, 90);
    EXPECT_EQ(merged[0]->OffVelocity, 5);
}

TEST_F(NoteOps, CollectNoteMergeJoinsTheNotesItTouches)
{
    TMidiCounterColl coll;
    AddNote(coll, 0, 50, 60, 70);
    AddNote(coll, 60, 70, 60, 71);
    AddNote(coll, 80, 150, 60, 72);
    int32_t from = 20, to = 100;
    std::vector<std::unique_ptr<TNoteMsg>> old, merged;
    // The drawn range 20-100 touches all three notes, so they end up in old and a single note
    // takes their place. It runs from the start of the first, 0, to the end of the last, 150, and
    // to is moved along with it. The velocity is that of the first note, 70, not the drawn 90.
    coll.CollectNoteMerge(from, to, 60, 90, 5, old, merged, nullptr);
    EXPECT_EQ(to, 150);
    ASSERT_EQ(old.size(), 3u);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->StartTick, 0);   // the head of the first note stays
    EXPECT_EQ(merged[0]->Length, 150);
    EXPECT_EQ(merged[0]->Velocity, 70);

    // Drawn inside one note: its head and the drawn note.
    TMidiCounterColl one;
    AddNote(one, 0, 200, 60, 70);
    // The call before moved to, which is passed by reference, so both ticks are set again.
    from = 96;
    to = 150;
    old.clear();
    merged.clear();
    one.CollectNoteMerge(from, to, 60, 90, 5, old, merged, nullptr);
    // A start 96 ticks into the note splits it, while the start 20 ticks into the first note above
    // was joined to it. The rest of the old note from 150 to 200 gives no third entry.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]->StartTick, 0);
    EXPECT_EQ(merged[0]->Length, 93);   // up to 96 - 3
    EXPECT_EQ(merged[1]->StartTick, 96);
    EXPECT_EQ(merged[1]->Length, 54);
}

TEST_F(NoteOps, SwapNoteDataExchangesVelocityFlagsAndAttributes)
{
    TMidiCounterColl coll;
    AddNote(coll, 0, 96, 60, 100);
    TAttributeList attrs;
    attrs.SetHeader(0, 3);
    TNoteMsg record(60, 50, 0, 0, 96, 7, &attrs, 0);
    // The record names the note by key and ticks, and the values then change places: the note gets
    // velocity 50, flags 7 and the attributes, while the record takes over velocity 100 and the
    // missing attributes.
    coll.SwapNoteData(record);
    const TMidiMsg *on = coll.Counter(0)->Msgs.Msg(0);
    EXPECT_EQ(on->Data2, 50);
    EXPECT_EQ(on->Flags, 7);
    EXPECT_TRUE(on->Attributes);
    EXPECT_EQ(record.Velocity, 100);
    EXPECT_FALSE(record.Attributes);
}

TEST_F(NoteOps, QuantizeNoteSnapsTheStartToTheGrid)
{
    // The end comes from the start passed in (+ q/16), or one length grid
    // after the new start when that lies beyond it.
    struct Case {
        // An exact half goes to the even grid line unless halfUp is set: 36 / 24 = 1.5 gives 2, so
        // 48 either way, but 12 / 24 = 0.5 gives 0, or 24 with halfUp. For the end, 12 + 6 = 18
        // holds while the new start is 0; a new start of 24 lies beyond 18, so the end becomes 24
        // + 24 = 48.
        int32_t start;
        bool halfUp;
        int32_t snapped, end;
    } cases[] = {{36, false, 48, 72}, {36, true, 48, 72}, {12, false, 0, 18},
                 {12, true, 24, 48},  {30, false, 24, 36}, {-12, true, 0, 24}};
    for (const Case &c : cases) {
        TMidiCounterColl coll;
        // The end passed in lies 200 ticks on and leaves no trace in the expected ends.
        int32_t start = c.start, end = c.start + 200;
        coll.QuantizeNote(start, end, 60, 0, 24, 24, c.halfUp, true);
        EXPECT_EQ(start, c.snapped) << c.start << " " << c.halfUp;
        EXPECT_EQ(end, c.end) << c.start << " " << c.halfUp;
    }
}

TEST_F(NoteOps, QuantizeNoteEndsBeforeTheNextNoteOfTheKey)
{
    TMidiCounterColl coll;
    AddNote(coll, 100, 150, 60);
    int32_t start = 2, end = 90;
    coll.QuantizeNote(start, end, 60, 0, 24, 24, false, false);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 90);   // the grid line 96, less a sixty-fourth
    start = 2;
    end = 110;
    coll.QuantizeNote(start, end, 60, 0, 24, 24, false, false);
    EXPECT_EQ(end, 114);   // 120 - 6, the note at 100 is not at or after the end passed in
    int32_t noGrid = 7, noGridEnd = 9;
    // With 0 as the first of the two grids both ticks come back unchanged, although the second is
    // still 24.
    coll.QuantizeNote(noGrid, noGridEnd, 60, 0, 0, 24, false, false);
    EXPECT_EQ(noGrid, 7);
    EXPECT_EQ(noGridEnd, 9);
}

TEST_F(NoteOps, SnapToNoteEdgeFindsTheNearerEdge)
{
    TMidiCounterColl coll;
    AddNote(coll, 0, 96, 60);
    AddNote(coll, 192, 288, 62);
    const TMidiMsg *msg = nullptr;
    int32_t start = 0, length = 0, snapped = 0;
    // The second argument shifts the collection, so the notes lie at 1000-1096 and 1192-1288, and
    // results carry the same shift. From 1010 the start is 10 ticks away and the end 86.
    EXPECT_TRUE(coll.SnapToNoteEdge(1010, 1000, 0, 0, msg, start, length, snapped));
    EXPECT_EQ(snapped, 1000);   // inside the first note, nearer its start
    EXPECT_EQ(length, 96);
    EXPECT_TRUE(coll.SnapToNoteEdge(1100, 1000, 0, 0, msg, start, length, snapped));
    EXPECT_EQ(snapped, 1096);   // 4 ticks after its end, less than a sixteenth
    EXPECT_TRUE(coll.SnapToNoteEdge(1180, 1000, 0, 0, msg, start, length, snapped));
    EXPECT_EQ(snapped, 1192);   // the next note starts 12 ticks later
    EXPECT_EQ(start, 1192);
    // Tick 1140 lies 44 ticks after one note and 52 before the next, both more than a sixteenth of
    // 24. The call still returns true; false comes back for the empty collection.
    EXPECT_TRUE(coll.SnapToNoteEdge(1140, 1000, 0, 0, msg, start, length, snapped));
    EXPECT_EQ(snapped, 1140);   // nothing near: the tick stays
    TMidiCounterColl empty;
    EXPECT_FALSE(empty.SnapToNoteEdge(5, 0, 0, 0, msg, start, length, snapped));
}

TEST_F(NoteOps, AcceptNoteAtCounterRefusesASecondEvent)
{
    TMidiCounterColl coll;
    coll.AddMsg(96, 0x80, 60, 0, 0, nullptr);
    EXPECT_FALSE(coll.AcceptNoteAtCounter(0, 96, 0x80, 60));
    EXPECT_TRUE(coll.AcceptNoteAtCounter(0, 96, 0x80, 61));
    TMidiCounterColl on;
    on.AddMsg(96, 0x90, 60, 1, 0, nullptr);
    EXPECT_FALSE(on.AcceptNoteAtCounter(0, 96, 0x90, 60));
    // A note-on where a note-off lies, after an earlier event of the key: the
    // note-off moves one tick earlier.
    TMidiCounterColl moved;
    moved.AddMsg(0, 0x90, 60, 1, 0, nullptr);
    moved.AddMsg(96, 0x80, 60, 0, 0, nullptr);
    // The call is no pure query: it moves counter 1 from 96 to 95 to make room for the note-on.
    EXPECT_TRUE(moved.AcceptNoteAtCounter(1, 96, 0x90, 60));
    EXPECT_EQ(moved.Counter(1)->Tick, 95);
}

// ---- Whole collection ----

TEST_F(NoteOps, RepairNotesPairsNotesOfTheChannel)
{
    // The lone note-off gets a note-on at 10, the second argument of RepairNotes. An open note
    // ends at 96 + 96 - 6 = 186. A repeated note-on 48 ticks later ends the first note 3 ticks
    // before it, at 45; one 200 ticks later leaves it just 3 ticks long. A second release 2 ticks
    // after the first is dropped, while one 100 ticks after it gets its own note-on at 100 + 3.
    struct Case {
        std::vector<std::tuple<int32_t, uint8_t, uint8_t>> events;   // tick, status, key
        std::string expected;
    } cases[] = {
        {{{50, 0x80, 60}}, "60:10-50 "},                                  // note-off alone
        {{{96, 0x90, 60}, {96, 0x90, 60}, {200, 0x80, 60}}, "60:96-200 "},  // same note-on twice
        {{{96, 0x90, 60}}, "60:96-186 "},                                 // left open: q - 6
        {{{0, 0x90, 60}, {48, 0x90, 60}, {300, 0x80, 60}}, "60:0-45 60:48-300 "},
        {{{0, 0x90, 60}, {200, 0x90, 60}, {300, 0x80, 60}}, "60:0-3 60:200-300 "},
        {{{0, 0x90, 60}, {100, 0x80, 60}, {102, 0x80, 60}}, "60:0-100 "},  // double release
        {{{0, 0x90, 60}, {100, 0x80, 60}, {200, 0x80, 60}}, "60:0-100 60:103-200 "},
    };
    for (const Case &c : cases) {
        TMidiCounterColl coll;
        for (auto [tick, status, key] : c.events) {
            // Each event gets a counter of its own, so the doubled note-on really enters the
            // collection. The flags are 5, so the check for 0 below shows that the repair clears
            // them.
            auto counter = TMidiCounter::CreateWithMsg(tick, status, key, status == 0x90 ? 100 : 0, 5, nullptr);
            coll.AddInOrder(std::move(counter));
        }
        coll.RepairNotes(0, 10, 100000);
        EXPECT_EQ(Notes(coll), c.expected);
        for (TMidiCounter *counter : coll)
            for (int j = 0; j < counter->Msgs.Count(); ++j)
                EXPECT_EQ(counter->Msgs.Msg(j)->Flags, 0);
    }
    // Other channels pass; invalid messages go.
    TMidiCounterColl mixed;
    mixed.AddMsg(5, 0x91, 70, 100, 0, nullptr);
    // Key 200 lies above the MIDI limit of 127, so the message is dropped. The open note-on of
    // channel 1 remains unpaired because only channel 0 is repaired.
    mixed.AddMsg(5, 0x90, 200, 100, 0, nullptr);
    mixed.RepairNotes(0, 0, 1000);
    ASSERT_EQ(mixed.Count(), 1);
    EXPECT_EQ(mixed.Counter(0)->Msgs.Count(), 1);
    EXPECT_EQ(mixed.Counter(0)->Msgs.Msg(0)->Status, 0x91);
}

TEST_F(NoteOps, ScaleTicksKeepsNotesApartOrCountsThemLost)
{
    TMidiCounterColl coll;
    AddNote(coll, 0, 4, 60);
    AddNote(coll, 4, 8, 60);
    int lost = -1;
    // Halving gives 0-2 and 2-4, which would put a note-off and a note-on of the key on tick 2.
    // The first note is therefore ended at 1, and nothing counts as lost.
    coll.ScaleTicks(lost, 0.5);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(Notes(coll), "60:0-1 60:2-4 ");

    TMidiCounterColl tiny;
    AddNote(tiny, 3, 4, 60);
    // The note shrinks to a quarter of a tick and is counted as lost, so a caller has to look at
    // lost to learn that the ticks were not scaled.
    tiny.ScaleTicks(lost, 0.25);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(Notes(tiny), "60:3-4 ");   // nothing survived: left unscaled

    TMidiCounterColl longer;
    AddNote(longer, 3, 5, 60);
    longer.ScaleTicks(lost, 2.0);
    EXPECT_EQ(Notes(longer), "60:6-10 ");
}

TEST_F(NoteOps, RebuildNotesFromOffsAndRemoveShortNotes)
{
    TMidiCounterColl take;
    take.AddMsg(10, 0x92, 60, 90, 0, nullptr);
    take.AddMsg(50, 0x82, 60, 3, 0, nullptr);
    take.AddMsg(70, 0x82, 61, 3, 0, nullptr);   // no note-on: one at tick 0
    take.AddMsg(80, 0x92, 62, 90, 0, nullptr);  // no note-off: dropped
    // Goes by the note-offs and leaves counters at 0, 10, 50 and 70. The added note-on takes its
    // channel from the note-off, 0x82 giving 0x92, and velocity 80 rather than the release
    // velocity 3.
    take.RebuildNotesFromOffs();
    ASSERT_EQ(take.Count(), 4);
    EXPECT_EQ(take.Counter(0)->Tick, 0);
    EXPECT_EQ(take.Counter(0)->Msgs.Msg(0)->Status, 0x92);
    EXPECT_EQ(take.Counter(0)->Msgs.Msg(0)->Data2, 80);

    TMidiCounterColl coll;
    AddNote(coll, 0, 4, 60);    // 4 ticks: shorter than a thirty-second (12) - 1
    AddNote(coll, 10, 40, 61);
    AddNote(coll, 50, 60, 62);  // 10 ticks: short
    // The limit of 11 ticks removes the notes of 4 and 10 ticks and keeps the one of 30.
    coll.RemoveShortNotes(false);
    EXPECT_EQ(Notes(coll), "61:10-40 ");
}

TEST_F(NoteOps, ConvertLegacyNoteFlagsBuildsAttributesAndSlurs)
{
    TMidiCounterColl coll;
    coll.AddMsg(0, 0x90, 60, 100, uint16_t(3 | (1 << 14)), nullptr);   // head 3, starts a slur
    coll.AddMsg(96, 0x80, 60, 0, 0, nullptr);
    coll.AddMsg(96, 0x90, 62, 100, 0, nullptr);
    coll.AddMsg(192, 0x80, 62, 0, uint16_t(1 << 12), nullptr);        // the slur's last note-off
    coll.ConvertLegacyNoteFlags();
    const TMidiMsg *first = coll.Counter(0)->Msgs.Msg(0);
    ASSERT_TRUE(first->Attributes);
    ASSERT_NE(first->Attributes->GetNotenAttribut(0), nullptr);
    bool general = false;
    // The cast gives null both when nothing is found and when the attribute has another type, so
    // the assertion below covers both.
    auto *bow = dynamic_cast<TBogenAttribut *>(first->Attributes->FindOwn(0, akBogen, general));
    ASSERT_NE(bow, nullptr);
    // The slur reaches to the last note-off at 192, not to the start of its last note at 96.
    EXPECT_EQ(bow->TickDelta, 192);
    EXPECT_EQ(bow->EndAbsKey, 62);
    EXPECT_EQ(first->Flags, 0);
    EXPECT_EQ(coll.Counter(2)->Msgs.Msg(0)->Flags, 0);
}

TEST_F(NoteOps, RelinkBowEndsFollowsTheEndNote)
{
    TMidiCounterColl coll;
    AddNote(coll, 0, 90, 60);
    AddNote(coll, 96, 190, 64);
    TAttributeList attrs;
    attrs.SetBow(1, 96, 96, 62, 0, true, 0);   // the end key is stale
    coll.Counter(0)->Msgs.Msg(0)->Attributes = TAttributeList::CreateCopy(attrs);
    // The bow starts at 0 and spans 96 ticks, so its end is looked up at 96, where key 64 lies.
    // The stale 62 is replaced, and the end note gets a counterpart of kind akTie that names the
    // start key 60.
    coll.RelinkBowEnds();
    bool general = false;
    auto *bow = dynamic_cast<TBogenAttribut *>(
        coll.Counter(0)->Msgs.Msg(0)->Attributes->FindOwn(1, akBogen, general));
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(bow->EndAbsKey, 64);
    const TMidiMsg *end = nullptr;
    // Counter 2 is tick 96, after 0 and 90. The end note is looked up by key, so the test does not
    // depend on its index in the counter.
    for (int j = 0; j < coll.Counter(2)->Msgs.Count(); ++j)
        if (coll.Counter(2)->Msgs.Msg(j)->Data1 == 64)
            end = coll.Counter(2)->Msgs.Msg(j);
    ASSERT_NE(end, nullptr);
    ASSERT_TRUE(end->Attributes);
    auto *tail = dynamic_cast<TBogenAttribut *>(end->Attributes->FindOwn(1, akTie, general));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->EndAbsKey, 60);
}

// Even without loose the numbers need not be equal: 10 answers to 1, 14 to 5 and 3 to 9. The pairs
// 6/2, 10/7 and 13/0 appear twice, true with loose and false without, and so pin down what loose
// adds.
TEST(VoiceMatches, TableOfCases)
{
    struct Case {
        int32_t note, asked;
        bool loose, result;
    } cases[] = {
        {10, 1, false, true}, {10, 3, false, false}, {14, 5, false, true}, {6, 2, true, true},
        {6, 2, false, false}, {3, 9, false, true},   {10, 7, true, true},  {10, 7, false, false},
        {2, 2, false, true},  {13, 0, false, false}, {13, 0, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VoiceMatches(c.note, c.asked, c.loose), c.result) << c.note << " " << c.asked << " " << c.loose;
}
