// Step input into the score on real songs at 96 and 480 ticks per quarter:
// keys pressed, the position stepped on and back, keys released, and the
// notes that enter the part; nothing of a held key in a save or in the
// parts' messages that playing reads meanwhile.
#include "test_scorecommandsfixture.h"

#include "editing/noteoperations.h"
#include "editing/undoapply.h"
#include "foundation/tickresolution.h"
#include "scoreeditor/commands/scorecommands.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"

#include <gtest/gtest.h>

namespace {

// The channel messages in every part of the song: what playing it sends.
size_t PartMessages(const TTapeSong &song)
{
    size_t count = 0;
    for (const auto &track : song.Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            for (const TMidiCounter *c : *part.Notes)
                count += size_t(c->Msgs.Count());
            for (const TMidiCounter *c : *part.Ctrls)
                count += size_t(c->Msgs.Count());
        }
    return count;
}

// One event of a case; ticks are offsets from the start of the cleared range,
// "end" counts from the part's end (its last tick + 1).
struct TStepEvent {
    enum Kind { On, Off, To, Reset } What;
    int32_t Key = 0;
    int32_t Offset = 0;   // in thirty-seconds
    bool FromEnd = false;
};

struct TStepCase {
    const char *Name;
    std::vector<TStepEvent> Events;
    // Notes in the range afterwards: start offset and length in thirty-seconds, key.
    struct TExpected {
        int32_t Start, Length, Key;
    };
    std::vector<TExpected> Notes;
    bool FromEnd = false;   // the expected starts count from the part's end
};

class StepInputAt : public ::testing::TestWithParam<int> {};

TEST_P(StepInputAt, KeysHeldSteppedAndReleasedEnterThePart)
{
    mousetest::TSession s("bach_846.mid", GetParam());
    TTapeSong &song = *s.Song;
    const TTickerResolution ticks(song.ppQTickerRes);
    const int32_t t32 = ticks.ThirtySecond;
    const int32_t track = cmdtest::TrackWithNotes(s.E(), 1);
    const TPart &part = *song.GetPart(track, 0);
    const int32_t q = song.ppQTickerRes;
    const int32_t base = (part.PartEnd - part.PartStart) / 2 / (4 * q) * (4 * q);
    const int32_t partEnd = part.PartEnd + 1 - part.PartStart;
    using E = TStepEvent;
    const std::vector<TStepCase> cases = {
        {"chord", {{E::On, 60, 0}, {E::On, 64, 0}, {E::To, 0, 8}, {E::Off, 60, 8}, {E::Off, 64, 8}},
         {{0, 8, 60}, {0, 8, 64}}},
        {"no growth", {{E::On, 60, 0}, {E::Off, 60, 0}}, {}},
        {"one thirty-second", {{E::On, 62, 0}, {E::To, 0, 1}, {E::Off, 62, 1}}, {{0, 1, 62}}},
        {"stepped back", {{E::On, 62, 0}, {E::To, 0, 4}, {E::To, 0, 0}, {E::Off, 62, 0}}, {}},
        {"released past the part end",
         {{E::On, 65, -4, true}, {E::To, 0, 12, true}, {E::Off, 65, 12, true}},
         {{-4, 4, 65}},
         true},
        {"step mode ended while held", {{E::On, 67, 0}, {E::To, 0, 8}, {E::Reset}, {E::Off, 67, 8}}, {}},
    };
    for (const TStepCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int32_t from = c.FromEnd ? partEnd - 8 * t32 : base;
        cmdtest::PutNotes(song, track, 0, from - 4 * q, from + 4 * q, {});
        s.E().Relayout();
        const std::string saved = s.Text();
        const size_t events = PartMessages(song);
        ASSERT_GT(events, 0u);
        SetStepTarget(s.E(), track, 0);
        std::string released = saved;
        size_t releasedEvents = events;
        for (const TStepEvent &e : c.Events) {
            const int32_t tick = part.PartStart + (e.FromEnd ? partEnd : base) + e.Offset * t32;
            switch (e.What) {
            case E::On: StepNote(s.E(), true, tick, 70, e.Key); break;
            case E::Off: StepNote(s.E(), false, tick, 0, e.Key); break;
            case E::To: StepNotesTo(s.E(), tick); break;
            case E::Reset: ResetStepInput(s.E()); break;
            }
            if (e.What == E::Off) {
                released = s.Text();
                releasedEvents = PartMessages(song);
            }
            if (StepNotesHeld(s.E()) > 0) {
                // Nothing held is in a save or in what the engine plays.
                EXPECT_EQ(cmdtest::FirstDifference(s.Text(), released), "");
                EXPECT_EQ(PartMessages(song), releasedEvents);
            }
        }
        EXPECT_EQ(StepNotesHeld(s.E()), 0);
        TNoteList inRange;
        part.NotesInRange(from - 4 * q, from + 4 * q, inRange);
        ASSERT_EQ(inRange.size(), c.Notes.size());
        for (size_t i = 0; i < inRange.size(); ++i) {
            EXPECT_EQ(inRange[i]->StartTick, from + c.Notes[i].Start * t32 + (c.FromEnd ? 8 * t32 : 0)) << i;
            EXPECT_EQ(inRange[i]->Length, c.Notes[i].Length * t32) << i;
            EXPECT_EQ(inRange[i]->Key, c.Notes[i].Key) << i;
            EXPECT_EQ(inRange[i]->Velocity, 70) << i;
        }
        // Every insertion undone gives the saved song.
        while (song.UndoStore.CanUndo())
            ApplyUndoRecord(*song.UndoStore.PopUndo(), song, song, true, {});
        song.UndoStore.Clear();
        EXPECT_EQ(cmdtest::FirstDifference(s.Text(), saved), "");
    }
}

TEST_P(StepInputAt, WithoutATargetOrAPartNothingIsHeld)
{
    mousetest::TSession s("bach_846.mid", GetParam());
    StepNote(s.E(), true, 0, 90, 60);
    EXPECT_EQ(StepNotesHeld(s.E()), 0);
    const int32_t track = cmdtest::TrackWithNotes(s.E(), 1);
    SetStepTarget(s.E(), track, 0);
    const TPart &last = *s.Song->Track(track)->Parts->Part(s.Song->Track(track)->Parts->Count() - 1);
    StepNote(s.E(), true, last.PartEnd + 10 * s.Song->ppQTickerRes, 90, 60);
    EXPECT_EQ(StepNotesHeld(s.E()), 0);
    StepNote(s.E(), true, last.PartStart, 90, 60);
    StepNote(s.E(), true, last.PartStart, 90, 60);
    EXPECT_EQ(StepNotesHeld(s.E()), 1);
    ClearStepNotes(s.E());
    EXPECT_EQ(StepNotesHeld(s.E()), 0);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, StepInputAt, ::testing::Values(96, 480));

}  // namespace
