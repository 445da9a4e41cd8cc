// Taking a recording over into the song: what lands where, in song ticks.
#include "document/recordtake.h"
#include "document/song.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Recording started at tick 384 (the second bar): the take counts from 385.
constexpr int32_t RecordStart = 385;

using Note = std::tuple<int32_t, uint8_t, uint8_t>;   // part tick, status, key

// One channel message as the tables below write it, with its tick counted from the start of the
// song, so that input and expected places can be compared by eye.
struct Played {
    int32_t songTick;
    uint8_t status, data1, data2;
};

// Builds a take from messages in song ticks by subtracting RecordStart, since a take counts from
// its own beginning: song tick 400 becomes take tick 15. Messages keep the order in which they are
// passed and are not sorted by tick.
TRecordedTake Take(std::vector<Played> notes, std::vector<Played> controllers = {},
                   std::vector<std::pair<int32_t, std::vector<uint8_t>>> sysex = {})
{
    TRecordedTake take;
    for (const Played &p : notes)
        take.Notes.push_back({p.songTick - RecordStart, p.status, p.data1, p.data2});
    for (const Played &p : controllers)
        take.Controllers.push_back({p.songTick - RecordStart, p.status, p.data1, p.data2});
    for (auto &[tick, bytes] : sysex)
        take.Sysex.push_back({tick - RecordStart, bytes});
    return take;
}

// Flattens a part's counters, each holding the messages of one tick, into a plain list. The order
// inside a counter is kept, so a comparison also checks which of two messages on the same tick
// comes first. Velocities are left out and go unchecked.
std::vector<Note> NotesOf(const TPart &part)
{
    std::vector<Note> notes;
    for (const TMidiCounter *c : *part.Notes)
        for (int j = 0; j < c->Msgs.Count(); ++j)
            notes.push_back({c->Tick, c->Msgs.Msg(j)->Status, c->Msgs.Msg(j)->Data1});
    return notes;
}

// Sets up track t with an empty part. The end tick is inclusive, hence the + 1 in the bar count: 0
// to 1535 gives 1536 / 384 = 4 bars. Track 2 gets channel 0, which is why takes with status 0x90
// belong to it.
TPart *UsedPart(TTapeSong &song, int t, int32_t start, int32_t end)
{
    TTrackHeader &track = *song.Track(t);
    track.Setup("T", 2, uint8_t(t - 1), 0, 100, 0, nullptr, true);
    int index = -1;
    return track.CreatePart("P", start, end, 2, (end + 1 - start) / 384, start / 384, index);
}

// The current part of track 2 shown in the note editor.
TTakeOverOptions InCurrentPart(TPart *current)
{
    TTakeOverOptions options;
    options.Query = {-1, 2, current, true};
    return options;
}

TTakeOverOptions IntoTrack(int track)
{
    // There is no current part here, so the take goes to the given track and needs a part made for
    // it.
    TTakeOverOptions options;
    options.Query = {track, 2, nullptr, false};
    return options;
}

} // namespace

TEST(RecordTake, EachEdgeCaseLandsWhereItWasPlayed)
{
    // The set-up is a function because the options may point to a part of the song, and each case
    // gets its own song only inside the loop.
    struct Case {
        const char *what;
        std::function<TTakeOverOptions(TTapeSong &)> setUp;
        TRecordedTake take;
        int track;                      // the track that receives the take
        int32_t partStart, partEnd;     // of the receiving part afterwards
        std::vector<Note> notes;        // of that part afterwards
    };
    const std::vector<uint8_t> reset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Receiving parts cover whole bars of 384 ticks. A note-off at 900 lies in the bar from 768 to
    // 1151, so a part ending at 767 grows to 1151. A new part for a note at 400 starts at 384, and
    // the note stands at 400 - 384 = 16 in it.
    Case cases[] = {
        {"fits the current part", [](TTapeSong &s) { return InCurrentPart(UsedPart(s, 2, 0, 1535)); },
         Take({{400, 0x90, 60, 100}, {450, 0x80, 60, 0}}), 2, 0, 1535, {{400, 0x90, 60}, {450, 0x80, 60}}},
        {"extends the current part", [](TTapeSong &s) { return InCurrentPart(UsedPart(s, 2, 0, 767)); },
         Take({{700, 0x90, 60, 100}, {900, 0x80, 60, 0}}), 2, 0, 1151, {{700, 0x90, 60}, {900, 0x80, 60}}},
        {"a new part in an unused track", [](TTapeSong &) { return IntoTrack(3); },
         Take({{400, 0x90, 60, 100}, {450, 0x80, 60, 0}}), 3, 384, 767, {{16, 0x90, 60}, {66, 0x80, 60}}},
        {"a new part where the current part is in the way",
         [](TTapeSong &s) {
             // The take reaches to 900, but the second part starts at 768, so the first cannot
             // grow. The take moves to track 3 instead, in a part from 384 to 1151, where 700
             // becomes 316 and 900 becomes 516.
             UsedPart(s, 2, 0, 767);
             UsedPart(s, 2, 768, 1535);
             return InCurrentPart(s.GetPart(2, 0));
         },
         Take({{700, 0x90, 60, 100}, {900, 0x80, 60, 0}}), 3, 384, 1151, {{316, 0x90, 60}, {516, 0x80, 60}}},
        {"over notes, answer 1 replaces them",
         [](TTapeSong &s) {
             // The old note lies within the span of the take, which is what makes the question of
             // replacing arise. The part starts at 0, so its ticks equal song ticks.
             TPart *part = UsedPart(s, 2, 0, 1535);
             part->Notes->AddMsg(400, 0x90, 50, 100, 0, nullptr);
             part->Notes->AddMsg(450, 0x80, 50, 0, 0, nullptr);
             TTakeOverOptions options = InCurrentPart(part);
             options.ReplaceExisting = [] { return true; };
             return options;
         },
         Take({{400, 0x90, 60, 100}, {500, 0x80, 60, 0}}), 2, 0, 1535, {{400, 0x90, 60}, {500, 0x80, 60}}},
        {"over notes, another answer mixes",
         [](TTapeSong &s) {
             // Both notes start at 400 and share one counter; the expected list has the recorded
             // key 60 ahead of the key 50 that was there before.
             TPart *part = UsedPart(s, 2, 0, 1535);
             part->Notes->AddMsg(400, 0x90, 50, 100, 0, nullptr);
             part->Notes->AddMsg(450, 0x80, 50, 0, 0, nullptr);
             TTakeOverOptions options = InCurrentPart(part);
             options.ReplaceExisting = [] { return false; };
             return options;
         },
         Take({{400, 0x90, 60, 100}, {500, 0x80, 60, 0}}), 2, 0, 1535,
         {{400, 0x90, 60}, {400, 0x90, 50}, {450, 0x80, 50}, {500, 0x80, 60}}},
        {"latency at the tempo of the record start",
         [](TTapeSong &s) {
             // At 96 ticks per quarter, tempo 60 gives 96 ticks a second, so 100 ms are 9.6,
             // rounded to 10. The note-off at 450 moves to 440, part tick 56. The note-on at 390
             // would move to 380, before the recording began, and is held at 385, part tick 1.
             s.GlobalCtrlColl.AddTempo(0, 120);
             s.GlobalCtrlColl.AddTempo(384, 60);   // 100 ms are 10 ticks here, 19 at tick 0
             TTakeOverOptions options = IntoTrack(3);
             options.Settings.CompensateLatency = true;
             options.Settings.LatencyMs = 100;
             return options;
         },
         Take({{390, 0x90, 61, 100}, {450, 0x80, 61, 0}, {500, 0x90, 60, 100}, {600, 0x80, 60, 0}}), 3, 384, 767,
         {{1, 0x90, 61}, {56, 0x80, 61}, {106, 0x90, 60}, {206, 0x80, 60}}},
        {"a note-off alone starts at the record start", [](TTapeSong &) { return IntoTrack(3); },
         Take({{500, 0x80, 62, 0}}), 3, 384, 767, {{1, 0x90, 62}, {116, 0x80, 62}}},
        {"system exclusive only", [](TTapeSong &) { return IntoTrack(3); }, Take({}, {}, {{600, reset}}), 3, 384,
         767, {}},
    };
    // Every case runs on a fresh song, so parts and tempos of one cannot reach the next.
    for (Case &c : cases) {
        TTapeSong song("s");
        const TTakeOverOptions options = c.setUp(song);
        ASSERT_EQ(TakeOverRecording(song, c.take, RecordStart, options), TTakeResult::TakenOver) << c.what;
        TPart *part = nullptr;
        // The part is looked up by its expected start. The lookup must succeed before the lines
        // below may use the pointer.
        ASSERT_TRUE(song.Track(c.track)->Parts->FindPartAtTick(c.partStart, part)) << c.what;
        EXPECT_EQ(part->PartStart, c.partStart) << c.what;
        EXPECT_EQ(part->PartEnd, c.partEnd) << c.what;
        EXPECT_EQ(NotesOf(*part), c.notes) << c.what;
        EXPECT_FALSE(song.Track(c.track)->Condition & NTC_None) << c.what;
        // Only the system exclusive case goes on from here. Its part is still created, although it
        // holds no notes.
        if (c.take.Sysex.empty())
            continue;
        ASSERT_EQ(part->Sysex->Count(), 1) << c.what;
        // The message was played at song tick 600 and the part starts at 384: 600 - 384 = 216.
        EXPECT_EQ(part->Sysex->Entry(0)->Tick, 216) << c.what;
        EXPECT_EQ(part->Sysex->Entry(0)->Msg->Data, reset) << c.what;
    }
}

// The low four bits of the status separate the channels: 0x90, 0x80 and 0xB0 stay with the current
// part on channel 0, while 0x92, 0x82, 0xB2 and 0xC2 move to a part of their own in track 3.
TEST(RecordTake, EachChannelOfATwoChannelTakeGetsItsOwnTrack)
{
    TTapeSong song("s");
    TPart *current = UsedPart(song, 2, 0, 1535);
    const TRecordedTake take = Take({{400, 0x90, 60, 100}, {450, 0x80, 60, 0}, {410, 0x92, 64, 90}, {460, 0x82, 64, 0}},
                                    {{400, 0xB2, 7, 90}, {400, 0xC2, 5, 0}, {420, 0xB0, 10, 30}});
    int partsMade = 0, tracksChanged = 0, partsChanged = 0;
    TTakeOverOptions options = InCurrentPart(current);
    options.Hooks.PartCreated = [&](int, TPart &) { ++partsMade; };
    options.Hooks.BeforeTrackChange = [&](int) { ++tracksChanged; };
    options.Hooks.BeforePartChange = [&](int, TPart &) { ++partsChanged; };
    ASSERT_EQ(TakeOverRecording(song, take, RecordStart, options), TTakeResult::TakenOver);

    EXPECT_EQ(song.Track(2)->MidiChannel, 0);
    EXPECT_EQ(NotesOf(*current), (std::vector<Note>{{400, 0x90, 60}, {450, 0x80, 60}}));
    EXPECT_EQ(current->Ctrls->Count(), 1);
    const TTrackHeader &further = *song.Track(3);
    EXPECT_EQ(further.MidiChannel, 2);
    // Controller 7 with value 90 on that channel also becomes the volume in the track header.
    EXPECT_EQ(further.HdrVolume, 90);
    ASSERT_EQ(further.Parts->Count(), 1);
    const TPart &own = *further.Parts->Part(0);
    EXPECT_EQ(own.PartStart, 384);
    EXPECT_EQ(NotesOf(own), (std::vector<Note>{{26, 0x90, 64}, {76, 0x80, 64}}));
    ASSERT_EQ(own.Ctrls->Count(), 1);
    // The controller and the program change were both played at tick 400, so they share a single
    // counter.
    EXPECT_EQ(own.Ctrls->Counter(0)->Msgs.Count(), 2);
    // One part is new, yet two changes of parts are announced. For tracks only a lower bound is
    // checked, so additional announcements are allowed.
    EXPECT_EQ(partsMade, 1);
    EXPECT_EQ(partsChanged, 2);
    EXPECT_GE(tracksChanged, 2);
}

TEST(RecordTake, WithoutAnythingOrAnyRoomNothingChanges)
{
    TTapeSong song("s");
    EXPECT_EQ(TakeOverRecording(song, TRecordedTake{}, RecordStart, IntoTrack(3)), TTakeResult::NothingRecorded);
    // Each track gets a part of ten bars, 0 to 3839, which covers the whole take, so neither track
    // 3 nor another one has room. Afterwards all these parts must still be empty.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        UsedPart(song, t, 0, 3839);
    EXPECT_EQ(TakeOverRecording(song, Take({{400, 0x90, 60, 100}, {450, 0x80, 60, 0}}), RecordStart, IntoTrack(3)),
              TTakeResult::NoTrackFree);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        EXPECT_EQ(NotesOf(*song.GetPart(t, 0)).size(), 0u) << t;
}

// Only the start is snapped and the length of 20 ticks is kept. Tick 30 goes to 48 on a grid of
// 48, to 24 on a grid of 24 and to 0 on a grid of 96; tick 100 goes to 96 on all three.
TEST(RecordTake, QuantisingSnapsStartsToTheGridOfTheMode)
{
    struct Case {
        int32_t mode;
        std::vector<Note> notes;
    } cases[] = {
        {0, {{48, 0x90, 60}, {68, 0x80, 60}, {96, 0x90, 62}, {116, 0x80, 62}}},   // eighths
        {1, {{24, 0x90, 60}, {44, 0x80, 60}, {96, 0x90, 62}, {116, 0x80, 62}}},   // sixteenths
        {3, {{0, 0x90, 60}, {20, 0x80, 60}, {96, 0x90, 62}, {116, 0x80, 62}}},    // quarters
    };
    for (const Case &c : cases) {
        TTapeSong song("s");
        TPart *part = UsedPart(song, 2, 0, 1535);
        TMidiCounterColl notes;
        for (auto [tick, key] : {std::pair{30, 60}, std::pair{100, 62}}) {
            notes.AddMsg(tick, 0x90, uint8_t(key), 100, 0, nullptr);
            notes.AddMsg(tick + 20, 0x80, uint8_t(key), 0, 0, nullptr);
        }
        // The notes are changed in place, so the result is read from the same collection and not
        // from the part.
        QuantizeTake(song, *part, notes, c.mode);
        std::vector<Note> placed;
        for (const TMidiCounter *counter : notes)
            for (int j = 0; j < counter->Msgs.Count(); ++j)
                placed.push_back({counter->Tick, counter->Msgs.Msg(j)->Status, counter->Msgs.Msg(j)->Data1});
        EXPECT_EQ(placed, c.notes) << c.mode;
    }
}
