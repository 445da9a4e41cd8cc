// The bars a record changed in each part: only note records give them, each
// part's notes its own bars, and together they take the record's bar range.
// On a real song every operation that gives them changed nothing of a part
// outside its bars: an index of each part's notes brought up to the part's
// bars alone answers as one made anew.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "engine/partnotes.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/graficcounter.h"
#include "song/events/midimsg.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

namespace {

using TBars = std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>;   // track, part, from, to

// Tuples can be compared with == and keep the order of the list, so the expected values also fix
// the order of the parts: a record naming track 3 before track 2 must still list track 2 first.
TBars Listed(const std::vector<TUndoPartBars> &bars)
{
    TBars listed;
    for (const TUndoPartBars &b : bars)
        listed.emplace_back(b.Track, b.PartIndex, b.FromBar, b.ToBar);
    return listed;
}

// Builds a note record for part 0 of the track from pairs of start and length, all on key 60. The
// notes are only put into the record and not into the song, which is enough where just their ticks
// matter.
std::unique_ptr<TUndoNotenObject> NotesAt(int32_t track, uint8_t subKind, std::initializer_list<std::pair<int32_t, int32_t>> notes)
{
    auto record = PartRecord(ukNotes, subKind, track, 0);
    for (const auto &[start, length] : notes)
        record->Items.Add(std::make_unique<TNoteMsg>(60, 80, 0, start, length, 0, nullptr, 0));
    return record;
}

// Joins two records through the overload that takes a vector. The vector is filled by push_back
// because an initializer list would have to copy the unique_ptrs.
std::unique_ptr<TUndoBasisObject> Compound(std::unique_ptr<TUndoBasisObject> a, std::unique_ptr<TUndoBasisObject> b)
{
    std::vector<std::unique_ptr<TUndoBasisObject>> items;
    items.push_back(std::move(a));
    items.push_back(std::move(b));
    return Compound(std::move(items));
}

// The part's notes as an index answers for them: the notes sounding at each
// counter's tick and each note-on's end.
std::string IndexAnswers(const TPartNoteIndex &index, TMidiCounterColl &notes)
{
    std::string answers;
    std::vector<TCarriedVoice::TNote> sounding;
    for (int c = 0; c < notes.Count(); ++c) {
        const TMidiCounter &counter = *notes.Counter(c);
        // The vector is handed in again for each counter, so the answers rely on the call
        // replacing what the last one left there.
        index.NotesSoundingAt(counter.Tick, sounding);
        answers += std::to_string(counter.Tick) + ":";
        for (const auto &n : sounding)
            answers += " " + std::to_string(n.Start) + "-" + std::to_string(n.End) + "/" + std::to_string(n.Key);
        for (int m = 0; m < counter.Msgs.Count(); ++m)
            if (counter.Msgs.Msg(m)->EffectiveStatus() == 0x90) {
                int32_t off = 0;
                // The call puts the note's end into off. A note the index cannot find is written
                // as "?", so a stale index gives a different text instead of a null pointer being
                // read.
                const TMidiMsg *on = index.NoteStartingAt(counter.Tick, counter.Msgs.Msg(m)->Data1, off);
                answers += " on" + std::to_string(counter.Msgs.Msg(m)->Data1) + (on ? ">" + std::to_string(off) : "?");
            }
        answers += "\n";
    }
    return answers;
}

// The range and the parts' bars of one pass are those the two scans give
// (the parts' where the range is a range of bars).
void ExpectBothInOnePass(TTapeSong &song, const TUndoBasisObject &record)
{
    const TUndoBars both = GetUndoBars(song, record);
    const TUndoBarRange range = GetUndoBarRange(song, record);
    EXPECT_EQ(std::tuple(both.Range.Result, both.Range.FromBar, both.Range.ToBar),
              std::tuple(range.Result, range.FromBar, range.ToBar));
    // When the result is not 2 the single pass must give no parts at all, so a caller never gets
    // bars of parts beside a range that means something else.
    EXPECT_EQ(Listed(both.Parts), range.Result == 2 ? Listed(GetUndoPartBars(song, record)) : TBars{});
}

}   // namespace

TEST(UndoPartBars, EachPartOfNoteRecordsGetsTheBarsOfItsOwnNotes)
{
    auto song = SongWithPart();   // track 2; 4/4 at 96 ticks per quarter: 384 ticks a bar
    // Gives the records for track 3 a part to refer to. Without it they would report nothing, as
    // the case on track 5 does.
    song->Track(3)->Parts->Add(std::make_unique<TPart>("Other", 0, 1919, 0, 2, 4, 1));
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TUndoBasisObject>()> record;
        TBars bars;
    };
    // At 384 ticks a bar, notes at 100 to 110 and at 1200 to 1600 span bars 1 to 5. The end counts
    // as a touched tick: 380 + 388 = 768 is the first tick of bar 3, so that note reaches bar 3.
    const Case cases[] = {
        {"notes of two parts: each its own bars",
         [] { return Compound(NotesAt(3, 1, {{800, 10}}), NotesAt(2, 2, {{0, 90}})); },
         {{2, 0, 1, 1}, {3, 0, 3, 3}}},
        {"notes going and coming in one part: the bars of both",
         [] { return Compound(NotesAt(2, 2, {{100, 10}}), NotesAt(2, 1, {{1200, 400}})); }, {{2, 0, 1, 5}}},
        {"a note to the end of its bar: the bar after it too", [] { return Compound(NotesAt(2, 1, {{380, 388}})); },
         {{2, 0, 1, 3}}},
        {"notes inside a compound inside the compound",
         [] { return Compound(Compound(NotesAt(3, 1, {{400, 10}}))); }, {{3, 0, 2, 2}}},
        {"a part that is not there: none", [] { return Compound(NotesAt(5, 1, {{400, 10}})); }, {}},
        {"notes with a key signature: none",
         [] {
             return Compound(NotesAt(2, 1, {{400, 10}}), std::make_unique<TUndoGlobalObject>(13205, ukGlobal, 0));
         },
         {}},
        {"notes with an arrangement symbol: none",
         [] {
             // A symbol at tick 1200 does have a bar range, bar 4, but it is no note record, and
             // one such record in the compound empties the list for the notes beside it as well.
             auto score = std::make_unique<TUndoNotenObject>(13240, ukScore, 0);
             auto symbols = std::make_unique<TUndoNotenObject>(13240, ukScore, 4);
             symbols->AddGraficChar(TGraficCharCounter(1200, 0, 0, 110, 0, 0, 0));
             score->Items.Add(std::move(symbols));
             return Compound(NotesAt(2, 1, {{400, 10}}), std::move(score));
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = c.record();
        const std::vector<TUndoPartBars> bars = GetUndoPartBars(*song, *record);
        EXPECT_EQ(Listed(bars), c.bars);
        ExpectBothInOnePass(*song, *record);
        // With no parts listed there is nothing to join; the range may then be of any kind and has
        // been compared above.
        if (bars.empty())
            continue;
        const TUndoBarRange range = GetUndoBarRange(*song, *record);
        // The extremes give way to the first part's bars, and the list is not empty here. Parts
        // with bars 1 to 1 and 3 to 3 join to 1 to 3, which must be the range of the whole record.
        int32_t from = INT32_MAX, to = INT32_MIN;
        for (const TUndoPartBars &b : bars) {
            from = std::min(from, b.FromBar);
            to = std::max(to, b.ToBar);
        }
        EXPECT_EQ(range.Result, 2);
        EXPECT_EQ(range.FromBar, from);
        EXPECT_EQ(range.ToBar, to);
    }
}

TEST(UndoPartBars, EveryOperationChangesNoPartOutsideItsBars)
{
    auto song = ImportSong("bach_846.mid");
    opfixtures::PrepareSong(*song);
    // Counts the operations that reported bars, so that the test cannot pass without having
    // compared an index.
    int reported = 0;
    for (const opfixtures::TOperationCase &operation : opfixtures::AllOperations()) {
        SCOPED_TRACE(operation.Name);
        // The indexes are made anew before every operation, because the song is not reset: each
        // edit works on what the earlier ones left. The keys are plain pointers, so a part's Notes
        // must remain the same object through an edit that reports bars.
        std::map<TMidiCounterColl *, std::unique_ptr<TPartNoteIndex>> indexes;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int p = 0; song->Track(t) && p < song->Track(t)->Parts->Count(); ++p) {
                TMidiCounterColl &notes = *song->Track(t)->Parts->Part(p)->Notes;
                indexes[&notes] = std::make_unique<TPartNoteIndex>(notes);
            }
        const auto record = operation.Edit(*song);
        // An operation that returns no record has nothing to report bars for.
        if (!record)
            continue;
        ExpectBothInOnePass(*song, *record);
        const std::vector<TUndoPartBars> bars = GetUndoPartBars(*song, *record);
        if (bars.empty())
            continue;
        ++reported;
        std::map<TMidiCounterColl *, std::pair<int32_t, int32_t>> changed;   // part ticks
        for (const TUndoPartBars &b : bars) {
            const TPart &part = *song->GetPart(b.Track, b.PartIndex);
            // The second tick is the start of the bar after the last one. Subtracting PartStart
            // turns song ticks into ticks of the part: with 384 ticks a bar and a part starting at
            // 384, bars 2 to 3 become 0 to 768.
            changed[part.Notes.get()] = {song->TaktArtList.BarToTick(b.FromBar) - part.PartStart,
                                         song->TaktArtList.BarToTick(b.ToBar + 1) - part.PartStart};
        }
        for (auto &[notes, index] : indexes) {
            if (const auto at = changed.find(notes); at != changed.end()) {
                // The index learns of these ticks alone. A change outside them would stay unknown
                // to it and show up in the comparison with a fresh index below.
                ASSERT_TRUE(index->Update(at->second.first, at->second.second));
            } else {
                // A part without reported bars gets no update, so its old index must still hold
                // over the whole span of ticks.
                EXPECT_TRUE(index->Reads(INT32_MIN, INT32_MAX)) << "a part changed outside the bars";
            }
            EXPECT_EQ(IndexAnswers(*index, *notes), IndexAnswers(TPartNoteIndex(*notes), *notes));
        }
    }
    EXPECT_GT(reported, 0);
}
