// The part note index: where every note-on has its note-off it answers as
// the part's own searches do, at every tick; a key started or ended twice, or
// a note that never ends, gives the notes NoteStartingAt pairs.
#include "engine/partnotes.h"

#include "song/events/collections.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// One MIDI message: 0x90 starts a key and 0x80 ends it, both on the first channel. A 0x90 with
// velocity 0 counts as a note-off too.
struct TEventRow {
    int32_t Tick;
    uint8_t Status;
    uint8_t Key;
    uint8_t Velocity;
};

// Adds the rows in the order given, which also settles the order of messages that share a tick.
// Call it before making the index, which is then compared with the part as filled.
void Fill(TNoteCounterColl &notes, const std::vector<TEventRow> &events)
{
    for (const TEventRow &e : events)
        notes.AddMsg(e.Tick, e.Status, e.Key, e.Velocity, 0, nullptr);
}

// Turns the notes into tuples, which the test library can compare and print. The order is kept, so
// two lists with the same notes in another order differ.
std::vector<std::tuple<int32_t, int32_t, int>> Listed(const std::vector<TCarriedVoice::TNote> &notes)
{
    std::vector<std::tuple<int32_t, int32_t, int>> list;
    for (const TCarriedVoice::TNote &n : notes)
        list.emplace_back(n.Start, n.End, n.Key);
    return list;
}

// The name ends up in the test's name, so it must be unique and hold just letters, digits and
// underscores. Events must not be empty, and the last row must have the highest tick, since the
// tests sweep up to it.
struct TCleanCase {
    std::string Name;
    std::vector<TEventRow> Events;
};

// The cases also cover a key that is played again later and ticks where one note ends as another
// starts. In the last case key 72 ends at 30 through a note-on of velocity 0, while 74 starts
// there.
const std::vector<TCleanCase> CleanCases = {
    {"chords_and_melody", {{0, 0x90, 60, 90}, {0, 0x90, 64, 90}, {48, 0x80, 60, 0}, {96, 0x80, 64, 0},
                           {96, 0x90, 60, 80}, {192, 0x80, 60, 0}, {200, 0x90, 67, 70}, {300, 0x80, 67, 0}}},
    {"overlapping_keys", {{0, 0x90, 48, 90}, {10, 0x90, 60, 90}, {20, 0x90, 55, 90}, {40, 0x80, 60, 0},
                          {50, 0x90, 62, 90}, {60, 0x80, 55, 0}, {80, 0x80, 62, 0}, {90, 0x80, 48, 0}}},
    {"zero_velocity_off", {{0, 0x90, 72, 90}, {30, 0x90, 72, 0}, {30, 0x90, 74, 90}, {60, 0x90, 74, 0},
                           {60, 0x90, 72, 50}, {90, 0x80, 72, 0}}},
};

class PartNoteIndexClean : public ::testing::TestWithParam<TCleanCase> {};

TEST_P(PartNoteIndexClean, AnswersAsThePartSearchesAtEveryTick)
{
    TNoteCounterColl notes;
    Fill(notes, GetParam().Events);
    const TPartNoteIndex index(notes);
    ASSERT_TRUE(index.Indexed());
    std::vector<TCarriedVoice::TNote> expected, got;
    // The sweep starts before the first event and ends two ticks after the last, so the silence on
    // both sides is compared as well.
    for (int32_t tick = -1; tick <= GetParam().Events.back().Tick + 2; ++tick) {
        NotesSoundingIn(notes, tick, expected);
        index.NotesSoundingAt(tick, got);
        EXPECT_EQ(Listed(got), Listed(expected)) << "tick " << tick;
        for (const TEventRow &e : GetParam().Events) {
            // Both variables start from the same value, which is no tick of the part. If one
            // search sets its note-off and the other leaves it alone, the comparison of the two
            // shows it, even where no note is found.
            int32_t expectedOff = -7, gotOff = -7;
            EXPECT_EQ(index.NoteStartingAt(tick, e.Key, gotOff), NoteStartingIn(notes, tick, e.Key, expectedOff))
                << "tick " << tick << " key " << int(e.Key);
            EXPECT_EQ(gotOff, expectedOff) << "tick " << tick << " key " << int(e.Key);
        }
    }
}

TEST_P(PartNoteIndexClean, FindsTheNoteStartingAtATickInAnyOrderOfAsking)
{
    // The index starts each search from where the last one ended: walks
    // forward, backward and by leaps answer alike.
    TNoteCounterColl notes;
    Fill(notes, GetParam().Events);
    // One index serves all three orders, so the backward walk begins where the forward one
    // stopped.
    const TPartNoteIndex index(notes);
    const int32_t last = GetParam().Events.back().Tick + 2;
    std::vector<int32_t> forward;
    for (int32_t tick = -1; tick <= last; ++tick)
        forward.push_back(tick);
    const std::vector<int32_t> backward(forward.rbegin(), forward.rend());
    std::vector<int32_t> leaps;
    // 37 is prime and divides none of the list sizes (304 and 94), so every tick comes up exactly
    // once. With 94 ticks the positions run 0, 37, 74, 17, jumping both ways. A case whose last
    // tick plus 4 is a multiple of 37 would skip ticks.
    for (size_t i = 0; i < forward.size(); ++i)
        leaps.push_back(forward[(i * 37) % forward.size()]);
    for (const auto &[order, ticks] : {std::pair{"forward", forward}, {"backward", backward}, {"leaps", leaps}})
        for (const int32_t tick : ticks)
            for (const TEventRow &e : GetParam().Events) {
                int32_t expectedOff = -7, gotOff = -7;
                EXPECT_EQ(index.NoteStartingAt(tick, e.Key, gotOff), NoteStartingIn(notes, tick, e.Key, expectedOff))
                    << order << ", tick " << tick << " key " << int(e.Key);
                EXPECT_EQ(gotOff, expectedOff) << order << ", tick " << tick << " key " << int(e.Key);
            }
}

INSTANTIATE_TEST_SUITE_P(Parts, PartNoteIndexClean, ::testing::ValuesIn(CleanCases),
                         [](const auto &info) { return info.param.Name; });

// Sounding holds start, end and key of each note expected at Tick, in the order the index gives
// them. It is written out by hand, not taken from a search of the part.
struct TOddCase {
    std::string Name;
    std::vector<TEventRow> Events;
    int32_t Tick;
    std::vector<std::tuple<int32_t, int32_t, int>> Sounding;
};

// In "on_twice" both notes sound at tick 30 and both end at 48, the later start listed first; the
// note-off at 72 finds nothing left to end. In "off_first" the note-off at 20 comes before any
// note-on, and tick 25 is silent.
const std::vector<TOddCase> OddCases = {
    // The second note-off of a key ends nothing.
    {"off_twice_before", {{0, 0x90, 60, 90}, {48, 0x80, 60, 0}, {60, 0x80, 60, 5}, {96, 0x90, 62, 90}, {120, 0x80, 62, 0}},
     100, {{96, 120, 62}}},
    {"off_twice_after", {{0, 0x90, 50, 90}, {10, 0x80, 50, 0}, {20, 0x90, 52, 90}, {30, 0x80, 52, 0},
                         {40, 0x90, 60, 90}, {50, 0x80, 60, 0}, {60, 0x80, 60, 4}, {70, 0x90, 60, 90},
                         {80, 0x80, 60, 0}, {90, 0x80, 60, 3}}, 45, {{40, 50, 60}}},
    // Both note-ons of a key end at its next note-off.
    {"on_twice", {{0, 0x90, 60, 90}, {24, 0x90, 60, 80}, {48, 0x80, 60, 0}, {72, 0x80, 60, 2}}, 30,
     {{24, 48, 60}, {0, 48, 60}}},
    // A note-on without a note-off sounds nowhere.
    {"never_ends", {{0, 0x90, 48, 90}, {10, 0x90, 60, 90}, {40, 0x80, 60, 0}}, 20, {{10, 40, 60}}},
    {"off_first", {{20, 0x80, 55, 0}, {30, 0x90, 55, 90}, {60, 0x80, 55, 0}}, 25, {}},
};

class PartNoteIndexOdd : public ::testing::TestWithParam<TOddCase> {};

TEST_P(PartNoteIndexOdd, GivesTheNotesNoteStartingAtPairs)
{
    TNoteCounterColl notes;
    Fill(notes, GetParam().Events);
    const TPartNoteIndex index(notes);
    std::vector<TCarriedVoice::TNote> got;
    // Indexed is not asserted here: the notes must be right whatever it says.
    index.NotesSoundingAt(GetParam().Tick, got);
    EXPECT_EQ(Listed(got), GetParam().Sounding);
}

INSTANTIATE_TEST_SUITE_P(Parts, PartNoteIndexOdd, ::testing::ValuesIn(OddCases),
                         [](const auto &info) { return info.param.Name; });

} // namespace

namespace {

TEST(PartNoteIndex, ReadsThePartUntilItsNotesChange)
{
    TNoteCounterColl notes;
    Fill(notes, CleanCases[0].Events);
    const TPartNoteIndex index(notes);
    EXPECT_TRUE(index.Reads(0, 400));
    // Tick 96 already has messages, so the number of ticks stays the same and only the messages at
    // that tick tell the change.
    notes.AddMsg(96, 0x90, 72, 80, 0, nullptr);   // a message more at a tick that has some
    EXPECT_FALSE(index.Reads(90, 100));
    // A second part is needed, since the first index is already behind its own.
    TNoteCounterColl moved;
    Fill(moved, CleanCases[0].Events);
    const TPartNoteIndex other(moved);
    moved.AddMsg(250, 0x90, 72, 80, 0, nullptr);   // a new tick
    EXPECT_FALSE(other.Reads(240, 260));
}

} // namespace
