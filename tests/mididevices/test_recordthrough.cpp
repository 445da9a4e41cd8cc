// The whole way through the engine: a take recorded from the memory input
// port lands in the song at the ticks it was played at.
#include "document/recordtake.h"
#include "document/song.h"
#include "mididevices/songplaysnapshot.h"
#include "platform/midi/midiengine.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Recording started at tick 384 (the second bar): the take counts from 385.
constexpr int32_t RecordStart = 385;

using Note = std::tuple<int32_t, uint8_t, uint8_t>;   // part tick, status, key

std::vector<Note> NotesOf(const TPart &part)
{
    std::vector<Note> notes;
    for (const TMidiCounter *c : *part.Notes)
        for (int j = 0; j < c->Msgs.Count(); ++j)
            notes.push_back({c->Tick, c->Msgs.Msg(j)->Status, c->Msgs.Msg(j)->Data1});
    return notes;
}

TTakeOverOptions IntoTrack(int track)
{
    TTakeOverOptions options;
    options.Query = {track, 2, nullptr, false};
    return options;
}

} // namespace

// The whole way: the engine records from the memory input port while the
// song plays from tick 384, and the notes land at the ticks they were played at.
TEST(RecordTake, RecordingThroughTheMemoryInputPortLandsWhereItWasPlayed)
{
    TManualMidiClock clock;
    TMidiEngineOptions engineOptions;
    engineOptions.UseAlsa = false;
    engineOptions.MemoryPort = true;
    engineOptions.SynthAudio = false;
    engineOptions.Clock = &clock;
    TMidiEngine engine(engineOptions);
    ASSERT_TRUE(engine.OpenPorts({}, {}, engine.MemoryInPortNumber()));
    TTapeSong song("s");
    TPlayRange range;
    range.StartTick = 384;
    range.EndTick = NoTick;
    range.RecordStart = RecordStart;
    range.RecordEnd = NoTick - 1;
    ASSERT_EQ(engine.PrepareRecord(BuildPlaySnapshot(song, range, nullptr)), rpReady);
    engine.StartPlay();
    clock.Advance(0ms);
    // 96 ticks a quarter at 120: 24 ticks are 125 ms.
    const auto start = clock.Now();
    struct Input {
        int32_t tick;
        std::vector<uint8_t> message;
    } inputs[] = {{480, {0x90, 60, 100}}, {528, {0x80, 60, 0}}, {576, {0x90, 62, 90}}, {624, {0x80, 62, 0}}};
    for (const Input &input : inputs)
        ASSERT_TRUE(engine.MemoryInPort()->Inject(start + (input.tick - 384) / 24 * 125ms, input.message));
    clock.Advance(1300ms);
    engine.Stop();
    clock.Advance(0ms);
    ASSERT_EQ(TakeOverRecording(song, engine.FinishedTake(), RecordStart, IntoTrack(3)), TTakeResult::TakenOver);
    const TPart &part = *song.GetPart(3, 0);
    EXPECT_EQ(part.PartStart, 384);
    EXPECT_EQ(NotesOf(part), (std::vector<Note>{{96, 0x90, 60}, {144, 0x80, 60}, {192, 0x90, 62}, {240, 0x80, 62}}));
}
