// The song view state: initial values from the settings store and what is
// saved back to it.
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "song/document/songviewstate.h"

#include <gtest/gtest.h>

namespace {

// A store in memory only: it is never loaded or saved.
TConfigFile MemoryStore() { return TConfigFile("/nonexistent/viewstate.cfd", SettingsFileVersion); }

} // namespace

TEST(SongViewState, InitialValuesWithoutAStore)
{
    // Zoom and LastByte hold other values beforehand, so the checks show that the initialisation
    // overwrites a used state and does not rely on fresh members.
    TSongViewState state;
    state.Zoom = 9;
    state.LastByte = 4;
    InitSongViewState(state, nullptr);
    EXPECT_EQ(state.ViewKind, 3);
    EXPECT_TRUE(state.SwitchA);
    EXPECT_TRUE(state.SwitchB);
    EXPECT_EQ(state.ModeB, 1);
    EXPECT_EQ(state.Values2, (std::array<int32_t, 2>{1, 1}));
    EXPECT_EQ(state.Byte3, 1);
    EXPECT_EQ(state.Values3, (std::array<int32_t, 2>{-1, -1}));
    EXPECT_EQ(state.Zoom, 3.0);
    EXPECT_EQ(state.LevelByte, 144);
    EXPECT_EQ(state.Bytes5, (std::array<uint8_t, 2>{0, 3}));
    EXPECT_TRUE(state.SwitchC);
    EXPECT_FALSE(state.SwitchD);
    EXPECT_EQ(state.Values6, (std::array<int32_t, 5>{1, 0, 8, 1, 1}));
    EXPECT_EQ(state.ScoreToolGroup, 1);
    EXPECT_EQ(state.BellowsButtons, (std::array<int32_t, 2>{1, 1}));
    EXPECT_EQ(state.LastByte, 0);
}

// Each setting is given a value unlike the one used without a store, so a field that ignored its
// setting would fail.
TEST(SongViewState, InitialValuesFollowTheStore)
{
    TConfigFile store = MemoryStore();
    store.SetInteger(1110, 2);
    store.SetBoolean(1203, false);
    store.SetInteger(1213, 4);
    store.SetInteger(1236, 176);
    store.SetBoolean(1242, true);
    store.SetInteger(1339, 2);
    store.SetInteger(1340, 3);
    store.SetInteger(1341, 5);
    TSongViewState state;
    InitSongViewState(state, &store);
    EXPECT_EQ(state.ViewKind, 2);
    EXPECT_FALSE(state.SwitchA);
    // Setting 1212 was not put into the store, so SwitchB keeps its initial value while its
    // neighbour SwitchA follows 1203.
    EXPECT_TRUE(state.SwitchB);
    EXPECT_EQ(state.ModeB, 4);
    EXPECT_EQ(state.LevelByte, 176);
    EXPECT_TRUE(state.SwitchD);
    EXPECT_EQ(state.BellowsButtons, (std::array<int32_t, 2>{2, 3}));
    EXPECT_EQ(state.ScoreToolGroup, 5);
}

// The store holds 32-bit integers but the field is a byte. 256 and -1 are the nearest values
// outside 0 to 255; plain narrowing would turn them into 0 and 255 unnoticed, so they have to be
// refused.
TEST(SongViewState, LevelByteOutsideAByteIsARangeError)
{
    for (int32_t level : {256, -1}) {
        TConfigFile store = MemoryStore();
        store.SetInteger(1236, level);
        TSongViewState state;
        EXPECT_THROW(InitSongViewState(state, &store), ERangeError) << level;
    }
}

TEST(SongViewState, SaveWritesItsSettingsAndClearsTheLastFields)
{
    TConfigFile store = MemoryStore();
    TSongViewState state;
    // Fills the fields not set below; SwitchA is true from here, which the check of setting 1203
    // relies on.
    InitSongViewState(state, nullptr);
    state.ViewKind = 2;
    state.SwitchB = false;
    state.ModeB = 7;
    state.LevelByte = 224;
    state.SwitchC = false;
    state.SwitchD = true;
    state.ScoreToolGroup = 6;
    state.LastByte = 9;
    state.LastPoint = {10, 20};
    SaveSongViewState(state, store);
    // Each default passed here differs from the value expected, so a setting that was not written
    // cannot pass by its default. Only 1341 is checked the other way round: getting 77 back,
    // though the state holds 6, shows that nothing was stored.
    EXPECT_EQ(store.GetInteger(1110, 0), 2);
    EXPECT_TRUE(store.GetBoolean(1203, false));
    EXPECT_FALSE(store.GetBoolean(1212, true));
    EXPECT_EQ(store.GetInteger(1213, 0), 7);
    EXPECT_EQ(store.GetInteger(1236, 0), 224);
    EXPECT_FALSE(store.GetBoolean(1241, true));
    EXPECT_TRUE(store.GetBoolean(1242, false));
    EXPECT_EQ(store.GetInteger(1341, 77), 77);   // not written back
    // Saving changes the state it is given as well: these fields are reset, so a caller that still
    // needs them has to copy them first.
    EXPECT_EQ(state.LastByte, 0);
    EXPECT_EQ(state.LastPoint.X, 0);
    EXPECT_EQ(state.LastPoint.Y, 0);
}
