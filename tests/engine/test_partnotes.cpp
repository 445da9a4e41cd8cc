// The part note index answers as the part's own searches do, at every tick,
// also for notes that start twice, end twice or never end.
#include "engine/partnotes.h"

#include "song/events/collections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TEventRow {
    int32_t Tick;
    uint8_t Status;
    uint8_t Key;
    uint8_t Velocity;
};

struct TPartCase {
    std::string Name;
    std::vector<TEventRow> Events;
};

const std::vector<TPartCase> PartCases = {
    {"paired", {{0, 0x90, 60, 90}, {0, 0x90, 64, 90}, {48, 0x80, 60, 0}, {96, 0x80, 64, 0}, {96, 0x90, 60, 80},
                {192, 0x80, 60, 0}, {200, 0x90, 67, 70}, {300, 0x80, 67, 0}}},
    {"note_off_twice", {{0, 0x90, 60, 90}, {48, 0x80, 60, 0}, {60, 0x80, 60, 5}, {96, 0x90, 60, 90},
                        {120, 0x80, 60, 0}, {150, 0x80, 60, 3}, {150, 0x90, 62, 90}, {190, 0x80, 62, 0}}},
    {"note_on_twice", {{0, 0x90, 60, 90}, {24, 0x90, 60, 80}, {48, 0x80, 60, 0}, {72, 0x80, 60, 2},
                       {96, 0x90, 64, 90}, {130, 0x80, 64, 0}, {140, 0x90, 60, 70}, {160, 0x80, 60, 0}}},
    {"late_off_twice", {{0, 0x90, 50, 90}, {10, 0x80, 50, 0}, {20, 0x90, 52, 90}, {30, 0x80, 52, 0}, {40, 0x90, 53, 90},
                        {50, 0x80, 53, 0}, {200, 0x90, 60, 90}, {205, 0x90, 70, 90}, {208, 0x80, 70, 0},
                        {210, 0x80, 60, 0}, {220, 0x80, 60, 4}}},
    {"never_ends", {{0, 0x90, 48, 90}, {10, 0x90, 60, 90}, {40, 0x80, 60, 0}, {50, 0x90, 62, 90}, {80, 0x80, 62, 0}}},
    {"off_without_on", {{20, 0x80, 55, 0}, {30, 0x90, 55, 90}, {60, 0x80, 55, 0}, {60, 0x90, 57, 90},
                        {90, 0x80, 57, 0}}},
    {"same_tick_on_off", {{0, 0x90, 60, 90}, {0, 0x80, 60, 0}, {40, 0x90, 60, 90}, {40, 0x80, 60, 1},
                          {80, 0x80, 60, 0}, {80, 0x90, 60, 60}, {120, 0x80, 60, 0}}},
    {"zero_velocity_off", {{0, 0x90, 72, 90}, {30, 0x90, 72, 0}, {30, 0x90, 74, 90}, {60, 0x90, 74, 0},
                           {60, 0x90, 72, 50}, {90, 0x80, 72, 0}}},
};

class PartNoteIndexCases : public ::testing::TestWithParam<TPartCase> {};

TEST_P(PartNoteIndexCases, AnswersAsThePartSearchesAtEveryTick)
{
    TNoteCounterColl notes;
    int32_t last = 0;
    for (const TEventRow &e : GetParam().Events) {
        notes.AddMsg(e.Tick, e.Status, e.Key, e.Velocity, 0, nullptr);
        last = std::max(last, e.Tick);
    }
    const TPartNoteIndex index(notes);
    ASSERT_TRUE(index.Indexed());
    std::vector<TCarriedVoice::TNote> expected, got;
    for (int32_t tick = -1; tick <= last + 2; ++tick) {
        NotesSoundingIn(notes, tick, expected);
        index.NotesSoundingAt(tick, got);
        ASSERT_EQ(got.size(), expected.size()) << "tick " << tick;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Start, expected[i].Start) << "tick " << tick << " note " << i;
            EXPECT_EQ(got[i].End, expected[i].End) << "tick " << tick << " note " << i;
            EXPECT_EQ(got[i].Key, expected[i].Key) << "tick " << tick << " note " << i;
        }
        for (const TEventRow &e : GetParam().Events) {
            int32_t expectedOff = -7, gotOff = -7;
            EXPECT_EQ(index.NoteStartingAt(tick, e.Key, gotOff), NoteStartingIn(notes, tick, e.Key, expectedOff))
                << "tick " << tick << " key " << int(e.Key);
            EXPECT_EQ(gotOff, expectedOff) << "tick " << tick << " key " << int(e.Key);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, PartNoteIndexCases, ::testing::ValuesIn(PartCases),
                         [](const auto &info) { return info.param.Name; });

} // namespace
