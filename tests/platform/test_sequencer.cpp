// The engine's sequencer on a driven clock: what it sends, when, and what it
// records, with the memory ports.
#include "enginefixture.h"

#include "platform/midi/alsaports.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/timecode.h"

#include <QCoreApplication>

#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Holds for any channel. A velocity of 0 is excluded because MIDI treats such a message as a
// note-off, which IsNoteOff accepts.
bool IsNoteOn(const Bytes &m)
{
    return m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0;
}

bool IsNoteOff(const Bytes &m)
{
    return m.size() == 3 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
}

// Collects the times in log order and on any channel, so a test that cares about the channel has
// to look at the messages itself.
std::vector<int64_t> NoteOnTimes(const std::vector<Sent> &log, uint8_t key)
{
    std::vector<int64_t> times;
    for (const Sent &sent : log)
        if (IsNoteOn(sent.Message) && sent.Message[1] == key)
            times.push_back(sent.Ms);
    return times;
}

// Every note-on is ended by a note-off of its key and channel, and no
// channel is left with its sustain pedal down.
void ExpectNothingLeftSounding(const std::vector<Sent> &log, const char *what)
{
    // Both maps keep the last state seen, the notes by channel and key and the pedal by channel,
    // so what is left after the log is what a synthesizer would still hold.
    std::map<std::pair<int, int>, bool> sounding;
    std::map<int, int> sustain;
    for (const Sent &sent : log) {
        const Bytes &m = sent.Message;
        if (IsNoteOn(m))
            sounding[{m[0] & 0x0F, m[1]}] = true;
        else if (IsNoteOff(m))
            sounding[{m[0] & 0x0F, m[1]}] = false;
        else if (m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 64)
            sustain[m[0] & 0x0F] = m[2];
    }
    for (const auto &[note, on] : sounding)
        EXPECT_FALSE(on) << what << ": channel " << note.first << " key " << note.second << " still sounds";
    // In MIDI a sustain value of 64 or more means pedal down. Channels that never sent controller
    // 64 are not in the map.
    for (const auto &[channel, value] : sustain)
        EXPECT_LT(value, 64) << what << ": sustain held on channel " << channel;
}

// Gives -1 when the key is never struck, which cannot be mistaken for a time because the log
// counts from 0.
int64_t FirstNoteOnTime(const std::vector<Sent> &log, uint8_t key)
{
    for (const Sent &sent : log)
        if (sent.Message.size() == 3 && (sent.Message[0] & 0xF0) == 0x90 && sent.Message[2] > 0 && sent.Message[1] == key)
            return sent.Ms;
    return -1;
}

int64_t FirstNoteOffTime(const std::vector<Sent> &log, uint8_t key)
{
    for (const Sent &sent : log)
        if (IsNoteOff(sent.Message) && sent.Message[1] == key)
            return sent.Ms;
    return -1;
}

} // namespace

TEST_F(EngineOnClock, EventsPlayAtTheirTimesThroughTheTempoMap)
{
    SnapshotMaker song(Port, 3000);
    song.Track(1, 0).Note(0, 100, 1, 0, 60).Note(500, 100, 1, 0, 62).Note(1000, 100, 1, 0, 64);
    song.Note(1500, 100, 1, 0, 65).Tempo(1000, 60);
    Play(song.Done());
    // Long enough to pass the end: 1000 ms for the first 1000 ticks and 2 * 2000 ms for the rest
    // make 5000.
    Run(5100);
    // 1 ms a tick up to tick 1000, then 2 ms; the song ends at tick 3000.
    const std::vector<Sent> expected = {
        {0, {0x90, 60, 100}},    {100, {0x80, 60, 0}},    {500, {0x90, 62, 100}},  {600, {0x80, 62, 0}},
        {1000, {0x90, 64, 100}}, {1200, {0x80, 64, 0}},   {2000, {0x90, 65, 100}}, {2200, {0x80, 65, 0}},
        {5000, {0xB0, 64, 0}},   {5000, {0xB0, 123, 0}},
    };
    EXPECT_EQ(Taken(), expected);
    const std::vector<TEngineNotification> notes = Notifications();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Code, ecTempoChanged);
    EXPECT_EQ(notes[0].Value, 60);
    EXPECT_EQ(notes[1].Code, ecSongEnd);
    EXPECT_FALSE(Engine.Playing());
    // After the end the position rests on the end tick and does not go back to the start.
    EXPECT_EQ(Engine.Position(), 3000);
}

TEST_F(EngineOnClock, AnExactTempoPlaysAtItsMicrosecondsNotItsWholeBeats)
{
    // 610,000 microseconds a quarter is 98.36 beats a minute, shown as 98:
    // 1.22 ms a tick at 500 ticks a quarter, where 98 would give 1.2245.
    SnapshotMaker song(Port, 3000);
    song.Track(1, 0).Note(0, 100, 1, 0, 60).Note(2000, 100, 1, 0, 64).Tempo(1000, 98, 610000);
    Play(song.Done());
    Run(2300);
    // Tick 2000 is 1000 ticks past the change, hence 1000 * 1.22 ms after it. Working from the
    // rounded 98 would put the note about 4 ms later.
    EXPECT_EQ(FirstNoteOnTime(Taken(), 64), 1000 + 1220);
}

TEST_F(EngineOnClock, PositionFollowsTempoLoopsAndStop)
{
    SnapshotMaker song(Port, 4000);
    // The loop end belongs to the loop: tick 1999 is still played and the jump comes where tick
    // 2000 would be. The tempo change lies inside the range, so each pass runs at two speeds.
    song.Track(1, 0).Note(100, 10, 1, 0, 60).Tempo(1500, 60).Loop(1000, 1999, 1);
    Engine.PreparePlay(song.Done());
    Settle();
    EXPECT_EQ(Engine.Position(), 0);
    Engine.StartPlay();
    // The cases must rise in time, as the clock only moves forward. At 1700 ms the tick is 1500 +
    // 200 / 2 = 1600. The jump at 2500 ms also restores the tempo in force at tick 1000, so 2800
    // gives 1300. At 4000 the one repeat is used up and the song goes on to tick 2000.
    struct Case {
        int64_t atMs;
        int32_t position;
    } cases[] = {{0, 0}, {999, 999}, {1500, 1500}, {1700, 1600}, {2499, 1999}, {2500, 1000},
                 {2800, 1300}, {3500, 1750}, {4000, 2000}};
    for (const Case &c : cases) {
        Run(c.atMs - Now());
        EXPECT_EQ(Engine.Position(), c.position) << c.atMs << " ms";
    }
    Engine.Stop();
    // Time goes on after the stop while the position must not.
    Run(100);
    EXPECT_EQ(Engine.Position(), 2000);
    EXPECT_FALSE(Engine.Playing());
}

TEST_F(EngineOnClock, StartMidSongFirstSendsWhatEachTrackHasInForce)
{
    SnapshotMaker song(Port, 3000);
    // The lists are what each track sets up before its first event. Volume 100 here is overtaken
    // by the 80 at tick 200, so only the later value may be sent.
    song.Track(1, 0, {{0xC0, 5, 0}, {0xB0, 7, 100}}).Track(2, 1, {{0xC1, 33, 0}});
    song.Message(100, 1, 0xC0, 10, 0).Message(200, 1, 0xB0, 7, 80).Message(300, 1, 0xB0, 10, 20);
    // Bank and program share tick 400. They replace program 10 from tick 100, which must not be
    // sent at all.
    song.Message(400, 1, 0xB0, 0, 1).Message(400, 1, 0xB0, 32, 2).Message(400, 1, 0xC0, 12, 0);
    // The pitch bend is brought up to date at the start, but controller 101 is not: it has no
    // entry in the expected log.
    song.Message(450, 1, 0xE0, 0, 70).Message(460, 1, 0xB0, 101, 0);
    song.Note(1000, 100, 1, 0, 60).Message(1200, 1, 0xC0, 20, 0).Start(1000);
    Play(song.Done());
    Run(250);
    // The bank messages come ahead of the program because a program change picks from the bank
    // selected at that moment. All of this goes out at 0 ms and before the note, so the note
    // already sounds with the right settings. The program at tick 1200 is then played in its
    // normal place.
    const std::vector<Sent> expected = {
        {0, {0xB0, 0, 1}},    {0, {0xB0, 32, 2}}, {0, {0xC0, 12}},   {0, {0xB0, 7, 80}},
        {0, {0xB0, 10, 20}},  {0, {0xE0, 0, 70}}, {0, {0xC1, 33}},   {0, {0x90, 60, 100}},
        {100, {0x80, 60, 0}}, {200, {0xC0, 20}},
    };
    EXPECT_EQ(Taken(), expected);
}

// Each repeat of ticks 1000 to 1999 adds 1000 ms: with one repeat the note at 1500 sounds again at
// 2500 and the end moves from 2500 to 3500. A range whose end is not after its start is no loop,
// whatever its count.
TEST_F(EngineOnClock, LoopsRepeatTheirRangeTheCountedTimes)
{
    struct Case {
        const char *what;
        int32_t loopStart, loopEnd, count;
        std::vector<int64_t> noteOns;   // of both keys, in order
        int jumps;
        int64_t endMs;
    } cases[] = {
        {"no loop", 1000, 1999, 0, {500, 1500}, 0, 2500},
        {"once again", 1000, 1999, 1, {500, 1500, 2500}, 1, 3500},
        {"twice again", 1000, 1999, 2, {500, 1500, 2500, 3500}, 2, 4500},
        {"end not after start", 1000, 1000, 3, {500, 1500}, 0, 2500},
        {"end before start", 1500, 1000, 3, {500, 1500}, 0, 2500},
    };
    for (const Case &c : cases) {
        // A fresh run for each case, so that the times in the log count from 0 again.
        Restart();
        SnapshotMaker song(Port, 2500);
        song.Track(1, 0).Note(500, 100, 1, 0, 60).Note(1500, 100, 1, 0, 60).Loop(c.loopStart, c.loopEnd, c.count);
        Play(song.Done());
        Run(5000);
        const std::vector<Sent> log = Taken();
        EXPECT_EQ(NoteOnTimes(log, 60), c.noteOns) << c.what;
        ExpectNothingLeftSounding(log, c.what);
        const std::vector<uint16_t> codes = Codes();
        // One such notification goes with each jump back, which makes it a count of the jumps.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), ecVolumesChanged), c.jumps) << c.what;
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), ecSongEnd) << c.what;
        // The last message in the log belongs to the song end, so its time is the length of the
        // song with its repeats.
        EXPECT_EQ(log.back().Ms, c.endMs) << c.what;
    }
}

TEST_F(EngineOnClock, MetronomeClicksTheBeatsOfTheTimeSignatureAccentingEachBar)
{
    struct Case {
        uint8_t numerator, denominator;
        std::vector<std::pair<int64_t, uint8_t>> clicks;   // time, velocity over two bars
    } cases[] = {
        {4, 4, {{0, 127}, {500, 64}, {1000, 64}, {1500, 64}, {2000, 127}, {2500, 64}, {3000, 64}, {3500, 64}}},
        {6, 8, {{0, 127}, {250, 64}, {500, 64}, {750, 64}, {1000, 64}, {1250, 64},
                {1500, 127}, {1750, 64}, {2000, 64}, {2250, 64}, {2500, 64}, {2750, 64}}},
        {7, 8, {{0, 127}, {250, 64}, {500, 64}, {750, 64}, {1000, 64}, {1250, 64}, {1500, 64},
                {1750, 127}, {2000, 64}, {2250, 64}, {2500, 64}, {2750, 64}, {3000, 64}, {3250, 64}}},
    };
    Engine.SetMetronome(true);
    for (const Case &c : cases) {
        Restart();
        // A bar in ticks, and here also in milliseconds: 2000 for 4/4, 1500 for 6/8 and 1750 for
        // 7/8. The clicks lie 2000 / denominator apart.
        const int32_t bar = c.numerator * 2000 / c.denominator;
        // The extra 100 ticks let the song run past the second bar. The first click of the third
        // bar falls at 2 * bar and is left out by the time condition below.
        SnapshotMaker song(Port, 2 * bar + 100);
        song.Track(1, 0).TimeSig(0, c.numerator, c.denominator).Click(9, 37);
        Play(song.Done());
        Run(2 * bar + 200);
        std::vector<std::pair<int64_t, uint8_t>> clicks;
        const std::vector<Sent> log = Taken();
        for (const Sent &sent : log)
            if (IsNoteOn(sent.Message) && sent.Message[0] == 0x99 && sent.Message[1] == 37 && sent.Ms < 2 * bar)
                clicks.push_back({sent.Ms, sent.Message[2]});
        EXPECT_EQ(clicks, c.clicks) << int(c.numerator) << "/" << int(c.denominator);
        ExpectNothingLeftSounding(log, "metronome");
        Notifications();
    }
    // Off: no click.
    Engine.SetMetronome(false);
    SnapshotMaker song(Port, 1000);
    song.TimeSig(0, 4, 4).Click(9, 37);
    Play(song.Done());
    Run(1100);
    // Taken empties the log, so the clicks of the cases above are no longer in it.
    EXPECT_TRUE(NoteOnTimes(Taken(), 37).empty());
}

TEST_F(EngineOnClock, CurrentKaraokeTextFollowsThePosition)
{
    SnapshotMaker song(Port, 4000);
    // Two texts share tick 1000. The later one counts, which is why the index goes from 0 straight
    // to 2.
    song.Karaoke({0, 1000, 1000, 2500});
    EXPECT_EQ(Engine.CurrentKaraokeIndex(), -1);
    Play(song.Done());
    struct Case {
        int64_t atMs;
        int32_t index;
    } cases[] = {{0, 0}, {999, 0}, {1000, 2}, {2499, 2}, {2500, 3}, {3900, 3}};
    for (const Case &c : cases) {
        Run(c.atMs - Now());
        EXPECT_EQ(Engine.CurrentKaraokeIndex(), c.index) << c.atMs << " ms";
    }
    Engine.Stop();
    Settle();
    // Once stopped there is no current text, the same as before the first start.
    EXPECT_EQ(Engine.CurrentKaraokeIndex(), -1);
}

// A held note (key 60 on channel 0 with the sustain pedal down, key 67 on
// channel 1 of track 2) and a short one (key 64 from 400 to 600): whatever
// happens while they sound, the log ends every note-on and lifts the pedal.
TEST_F(EngineOnClock, NoNoteIsLeftSounding)
{
    // Hands back the maker and not a finished snapshot, so a case can still add a loop or a tempo
    // before Done.
    auto song = [this](int32_t end = 4000) {
        SnapshotMaker maker(Port, end);
        maker.Track(1, 0).Track(2, 1).Message(0, 1, 0xB0, 64, 127).Note(0, 3000, 1, 0, 60);
        maker.Note(400, 200, 1, 0, 64).Note(0, 3000, 2, 1, 67);
        return maker;
    };
    // Each case acts on a fresh engine. The time of the first note-off shows that the action
    // itself ended the note, and the number of note-ons shows whether the key was struck again. A
    // loop jump at 1000 strikes key 60 a second time; a locate to 3500 must not.
    struct Case {
        const char *what;
        std::function<void()> act;
        uint8_t key;       // the key whose first note-off is checked
        int64_t endedAt;   // at that time
        int noteOnsOfKey;
    } cases[] = {
        {"stop mid-note", [&] { Play(song().Done()); Run(500); Engine.Stop(); Settle(); }, 60, 500, 1},
        {"panic",
         [&] {
             Play(song().Done());
             // Key 70 comes from PlayNote and not from the song. Its note-off is expected at 500,
             // when the channels are reset, and not at 600, when the engine stops.
             Engine.PlayNote(Port, 2, 70, 100, 0, 60000);
             Run(500);
             Engine.ResetChannels(Port);
             Run(100);
             Engine.Stop();
             Settle();
         },
         70, 500, 1},
        {"loop jump over a held note",
         [&] { Play(song().Loop(0, 999, 1).Done()); Run(5100); }, 60, 1000, 2},
        {"locate", [&] { Play(song().Done()); Run(500); Engine.Locate(3500, nullptr); Settle(); Run(600); }, 60, 500, 1},
        {"mute and solo",
         [&] {
             Play(song().Done());
             Run(500);
             // The same song without track 2, as muting would leave it. Key 67 must end at the
             // update, while key 60, still in the snapshot, sounds on without a new note-on.
             SnapshotMaker solo(Port, 4000);
             solo.Track(1, 0).Message(0, 1, 0xB0, 64, 127).Note(0, 3000, 1, 0, 60).Note(400, 200, 1, 0, 64);
             Engine.UpdateSnapshot(solo.Done());
             Settle();
             // From 500 ms to 4100, past the end of the song, so the notes that were kept can end
             // too.
             Run(3600);
         },
         67, 500, 1},
        {"deleting a sounding note",
         [&] {
             Play(song().Done());
             Run(500);
             // Drops only key 64, which at tick 500 is halfway through its 200 ticks. Its note-off
             // comes with the update at 500 and not at 600.
             SnapshotMaker without(Port, 4000);
             without.Track(1, 0).Track(2, 1).Message(0, 1, 0xB0, 64, 127).Note(0, 3000, 1, 0, 60);
             without.Note(0, 3000, 2, 1, 67);
             Engine.UpdateSnapshot(without.Done());
             Settle();
             Run(3600);
         },
         64, 500, 1},
        {"tempo change",
         [&] {
             Play(song().Done());
             Run(500);
             // The new tempo holds from tick 0 but shows from the current tick on: the 100 ticks
             // key 64 has left take 200 ms, so it ends at 700.
             Engine.UpdateSnapshot(song().Tempo(0, 60).Done());
             Settle();
             // The remaining 3500 ticks take 7000 ms at the new tempo, so the wait has to be
             // longer than in the other cases.
             Run(7100);
         },
         64, 700, 1},
        {"song end with sustain held", [&] { Play(song(1000).Done()); Run(1100); }, 60, 1000, 1},
    };
    for (const Case &c : cases) {
        Restart();
        c.act();
        const std::vector<Sent> log = Taken();
        ExpectNothingLeftSounding(log, c.what);
        EXPECT_EQ(FirstNoteOffTime(log, c.key), c.endedAt) << c.what;
        EXPECT_EQ(NoteOnTimes(log, c.key).size(), size_t(c.noteOnsOfKey)) << c.what;
    }
}

TEST_F(EngineOnClock, ASnapshotTakenWhilePlayingPlaysNothingTwice)
{
    // past: a note added behind the current tick; late: one added ahead of it.
    auto song = [this](int32_t past, bool late) {
        SnapshotMaker maker(Port, 1500);
        maker.Track(1, 0);
        // Ten notes 100 ticks apart, each 50 long and on a key of its own from 60 to 69.
        for (int32_t tick = 0; tick < 1000; tick += 100)
            maker.Note(tick, 50, 1, 0, uint8_t(60 + tick / 100));
        if (past >= 0)
            maker.Note(past, 50, 1, 0, 90);
        if (late)
            maker.Note(1200, 50, 1, 0, 91);
        return maker.Done();
    };
    Play(song(-1, false));
    // The updates come at 30, 130 and so on up to 930 ms, each in the middle of a sounding note.
    // At 430 the snapshot gains a note that began at tick 420 and would still be sounding; from
    // 630 on it holds the one at 1200.
    for (int round = 0; round < 10; ++round) {
        Run(round == 0 ? 30 : 100);
        Engine.UpdateSnapshot(song(round == 4 ? int32_t(Now()) - 10 : -1, round >= 6));
        Settle();
    }
    Run(600);
    const std::vector<Sent> log = Taken();
    std::vector<int64_t> ons;
    for (const Sent &sent : log)
        if (IsNoteOn(sent.Message))
            ons.push_back(sent.Ms);
    // No 420, because a note that began behind the current tick is not started late. 1200 appears
    // once although four updates brought it.
    EXPECT_EQ(ons, (std::vector<int64_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1200}));
    ExpectNothingLeftSounding(log, "edits");
}

TEST_F(EngineOnClock, RecordingTakesTheInputInsideThePunchRange)
{
    TMidiStatusSet everything = AllChannelStatuses();
    // The set has a byte for every eight statuses from 0x80 up: F0 is 112 above it, so byte 14,
    // bit 0. By the same count byte 12 holds E0 to E7.
    everything[14] |= 0x01;   // F0
    Engine.SetBaseFilter(everything);
    TMidiStatusSet record = everything;
    record[12] = 0;   // no pitch bend (E0..E7)
    Engine.SetRecordFilter(record);
    SnapshotMaker song(Port, PlayNoTick);
    // Both ends of the range belong to it. Playing starts 500 ticks earlier, so the take begins
    // 500 ms after the start.
    song.Start(500).Record(1000, 1999);
    ASSERT_EQ(Engine.PrepareRecord(song.Done()), rpReady);
    Engine.StartPlay();
    Settle();
    // The song runs from tick 500 at a millisecond a tick.
    struct Played {
        int64_t ms;
        Bytes message;
    } inputs[] = {
        {300, {0x90, 59, 100}},                 // tick 800: before the range
        {500, {0x90, 60, 100}},                 // tick 1000: the first tick of the take
        {600, {0xE0, 0, 80}},                   // filtered
        {700, {0x80, 60, 64}},
        {800, {0xB3, 1, 64}},
        {900, {0xF0, 0x7E, 0x01, 0xF7}},
        {1499, {0x91, 62, 90}},                 // tick 1999: the last tick of the range
        {1500, {0x81, 62, 0}},                  // tick 2000: after it
    };
    // The messages are queued with their time stamps before the clock moves; Run then brings them
    // due in order.
    for (const Played &input : inputs)
        ASSERT_TRUE(Input.Inject(At(input.ms), input.message));
    Run(1600);
    Engine.Stop();
    Settle();
    std::vector<uint16_t> codes = Codes();
    // Incoming messages report activity as well. Those reports are removed so that the order of
    // the remaining two can be checked: the take is finished before the stop is reported.
    std::erase(codes, uint16_t(ecInputActivity));
    EXPECT_EQ(codes, (std::vector<uint16_t>{ecTakeFinished, ecStopped}));
    const TRecordedTake take = Engine.FinishedTake();
    // Times count from the start of the range: 700 ms is tick 1200 and so 200 in the take. Key 62
    // has no note-off here because its release came at tick 2000, one past the end.
    EXPECT_EQ(take.Notes, (std::vector<TRecordedEvent>{{0, 0x90, 60, 100}, {200, 0x80, 60, 64}, {999, 0x91, 62, 90}}));
    EXPECT_EQ(take.Controllers, (std::vector<TRecordedEvent>{{300, 0xB3, 1, 64}}));
    // The take keeps notes, controllers and system exclusive messages in separate lists on the
    // same time scale.
    EXPECT_EQ(take.Sysex, (std::vector<TRecordedSysex>{{400, {0xF0, 0x7E, 0x01, 0xF7}}}));
    Engine.DiscardTake();
    EXPECT_TRUE(Engine.FinishedTake().Empty());
}

TEST_F(EngineOnClock, RecordingCountsInWithTheMetronomeAndKeepsThePositionAtTheStart)
{
    Engine.SetMetronome(true);
    SnapshotMaker song(Port, PlayNoTick);
    // The last argument of Click asks for one bar of count-in, which is 2000 ms in 4/4.
    song.Track(1, 0).TimeSig(0, 4, 4).Click(9, 37, 1).Note(500, 10, 1, 0, 50).Note(1000, 100, 1, 0, 60);
    song.Start(1000).Record(1000, PlayNoTick - 1);
    ASSERT_EQ(Engine.PrepareRecord(song.Done()), rpReady);
    Engine.StartPlay();
    Settle();
    ASSERT_TRUE(Input.Inject(At(1500), Bytes{0x90, 40, 100}));   // during the count-in
    // The song starts moving at 2000 ms from tick 1000, so 2100 ms is tick 1100 and 100 in the
    // take.
    ASSERT_TRUE(Input.Inject(At(2100), Bytes{0x90, 41, 100}));   // tick 1100
    Run(1000);
    // Halfway through the count-in the clock has moved by 1000 ms and the position by nothing.
    EXPECT_EQ(Engine.Position(), 1000);
    Run(1300);
    Engine.Stop();
    Settle();
    const std::vector<Sent> log = Taken();
    // One bar of clicks before the song moves; the song's note at 1000 plays
    // when the count-in ends, the one before the start never.
    EXPECT_EQ(NoteOnTimes(log, 37), (std::vector<int64_t>{0, 500, 1000, 1500, 2000}));
    EXPECT_EQ(NoteOnTimes(log, 60), (std::vector<int64_t>{2000}));
    EXPECT_TRUE(NoteOnTimes(log, 50).empty());
    EXPECT_EQ(Engine.FinishedTake().Notes, (std::vector<TRecordedEvent>{{100, 0x90, 41, 100}}));
    ExpectNothingLeftSounding(log, "count-in");
}

TEST_F(EngineOnClock, RecordingIsRefusedWithAReason)
{
    SnapshotMaker song(Port, 1000);
    EXPECT_EQ(Engine.PrepareRecord(nullptr), rpNoSnapshot);
    // The end lies before the start, which leaves nothing to record.
    EXPECT_EQ(Engine.PrepareRecord(song.Record(500, 400).Done()), rpEmptyRange);
    // The range in the next call is valid, so the closed input is what is left to refuse.
    Engine.ClosePorts();
    EXPECT_EQ(Engine.PrepareRecord(song.Record(500, 600).Done()), rpNoInput);
}

TEST_F(EngineOnClock, InputGoesThruToStepKeysAndActivityAsTheFiltersLetIt)
{
    TMidiStatusSet thru = AllChannelStatuses();
    // Applies to what is passed on and nothing else: the note-off still reaches the step keys and
    // the activity reports below.
    thru[0] = 0;   // no note-offs of channels 1-8
    Engine.SetThruFilter(thru);
    Engine.SetThruTarget({Port, 5, -1, -1, -1});
    Engine.SetThruActive(true);
    Engine.SetStepMode(1);
    TMidiStatusSet base = AllChannelStatuses();
    // The base filter comes before the other uses, so the control change shows up in none of the
    // three results.
    base[6] = 0;   // no control changes (B0..B7)
    Engine.SetBaseFilter(base);
    for (const Bytes &message : {Bytes{0x90, 60, 100}, Bytes{0x80, 60, 0}, Bytes{0xB0, 7, 10}, Bytes{0xC0, 3}})
        ASSERT_TRUE(Input.Inject(message));
    Settle();
    // The target channel 5 replaces the channel of the input: 0x90 goes out as 0x95 and 0xC0 as
    // 0xC5.
    EXPECT_EQ(TakenBytes(), (std::vector<Bytes>{{0x95, 60, 100}, {0xC5, 3}}));
    std::vector<uint32_t> keys;
    uint32_t key = 0;
    while (Engine.StepKeys().Take(key))
        keys.push_back(key);
    // A key packs velocity, key and status from high to low: 0x64, 0x3C, 0x90 is velocity 100 on
    // key 60. The program change is no key and is left out.
    EXPECT_EQ(keys, (std::vector<uint32_t>{0x643C90, 0x003C80}));
    std::vector<int32_t> levels;
    for (const TEngineNotification &n : Notifications())
        if (n.Code == ecInputActivity)
            levels.push_back(n.Value);
    // The level is the velocity of a note-on and 0 for the note-off and the program change.
    EXPECT_EQ(levels, (std::vector<int32_t>{100, 0, 0}));

    Engine.SetThruActive(false);
    Engine.SetStepMode(0);
    ASSERT_TRUE(Input.Inject(Bytes{0x90, 61, 100}));
    Settle();
    EXPECT_TRUE(TakenBytes().empty());
    EXPECT_FALSE(Engine.StepKeys().Take(key));
}

TEST_F(EngineOnClock, ANoteThePlayerHoldsThruOutlivesEditsAndTheStop)
{
    Engine.SetThruTarget({Port, 5, -1, -1, -1});
    Engine.SetThruActive(true);
    SnapshotMaker song(Port, 4000);
    song.Track(1, 0).Note(0, 1000, 1, 0, 60);
    Play(song.Done());
    Run(100);
    ASSERT_TRUE(Input.Inject(Bytes{0x90, 72, 100}));
    Settle();
    // An update and a stop end notes of the song, but this note belongs to the player, whose own
    // release has to end it.
    Engine.UpdateSnapshot(song.Done());
    Settle();
    Engine.Stop();
    Settle();
    ASSERT_TRUE(Input.Inject(Bytes{0x80, 72, 0}));
    Settle();
    std::vector<Bytes> channelFive;
    // The song plays on channel 0, so looking at channel 5 alone leaves out its note and what the
    // stop sends.
    for (const Bytes &message : TakenBytes())
        if ((message[0] & 0x0F) == 5)
            channelFive.push_back(message);
    // Exactly one note-off: a second one would mean that the update or the stop had ended the note
    // as well.
    EXPECT_EQ(channelFive, (std::vector<Bytes>{{0x95, 72, 100}, {0x85, 72, 0}}));
}

TEST_F(EngineOnClock, ALocateBeforeTheStartMovesWhereItStarts)
{
    SnapshotMaker song(Port, 4000);
    song.Track(1, 0).Message(100, 1, 0xC0, 7, 0).Note(500, 100, 1, 0, 60).Note(2000, 100, 1, 0, 62);
    Engine.PreparePlay(song.Done());
    // Comes between preparing and starting, so the start has to use tick 1900 and not the start of
    // the snapshot.
    Engine.Locate(1900, nullptr);
    Settle();
    EXPECT_EQ(Engine.Position(), 1900);
    Engine.StartPlay();
    Settle();
    Run(300);
    // Program 7 from tick 100 is in force at 1900 and goes out first. The note at 500 is passed
    // over, and the one at 2000 follows 100 ms after the start.
    EXPECT_EQ(Taken(), (std::vector<Sent>{{0, {0xC0, 7}}, {100, {0x90, 62, 100}}, {200, {0x80, 62, 0}}}));
}

TEST_F(EngineOnClock, TimeCodeIsSentAsQuarterFramesFromThePosition)
{
    Engine.SetMtcSetup({1, 0, Port, 0});   // 25 frames per second: a quarter frame every 10 ms
    Engine.SetTimeCode(TTimeCodeMode::Send);
    // In the full frame the rate is kept above the hours: 1 << 5 gives 0x20 for 25 frames at hour
    // 0. Tick 61000 is 61 seconds, so minute 1 and second 1. A quarter frame has the piece number
    // in its high half, so the 1s appear as 0x21 and 0x41. Eight pieces take 80 ms, or two frames,
    // which is why the next set opens with 0x02.
    struct Case {
        int32_t start;
        Bytes fullFrame;
        std::vector<uint8_t> pieces;   // the first ten quarter frames
    } cases[] = {
        {0, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 0, 0, 0xF7},
         {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x72, 0x02, 0x10}},
        {61000, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 1, 1, 0, 0xF7},
         {0x00, 0x10, 0x21, 0x30, 0x41, 0x50, 0x60, 0x72, 0x02, 0x10}},
    };
    for (const Case &c : cases) {
        Restart();
        SnapshotMaker song(Port, 100000);
        Play(song.Start(c.start).Done());
        // Ends between the tenth quarter frame at 90 ms and the next at 100.
        Run(95);
        const std::vector<Sent> log = Taken();
        ASSERT_FALSE(log.empty());
        // The full frame goes out before the quarter frames, as these need eight pieces to tell a
        // whole position.
        EXPECT_EQ(log.front().Message, c.fullFrame);
        std::vector<uint8_t> pieces;
        std::vector<int64_t> times;
        for (const Sent &sent : log)
            if (sent.Message.size() == 2 && sent.Message[0] == 0xF1) {
                pieces.push_back(sent.Message[1]);
                times.push_back(sent.Ms - log.front().Ms);
            }
        EXPECT_EQ(pieces, c.pieces) << c.start;
        EXPECT_EQ(times, (std::vector<int64_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90})) << c.start;
    }
}

TEST_F(EngineOnClock, ReceivedTimeCodeStartsLocatesAndStopsPlayback)
{
    Engine.SetMtcSetup({1, 0, 0, 0});
    Engine.SetTimeCode(TTimeCodeMode::Receive);
    SnapshotMaker song(Port, 100000);
    song.Track(1, 0).Note(2100, 10, 1, 0, 60);
    Engine.PreparePlay(song.Done());
    Settle();
    // Two sets of quarter frames from 00:00:02:00 on, then nothing.
    for (int set = 0; set < 2; ++set) {
        // Frame 50 at 25 a second is 2 seconds. A set of eight pieces spans two frames, so the
        // second set names frame 52.
        const TTimeCode code = FramesToTimeCode(50 + 2 * set, 1);
        for (int piece = 0; piece < 8; ++piece)
            ASSERT_TRUE(Input.Inject(At(1000 + 80 * set + 10 * piece),
                                     Bytes{0xF1, QuarterFrameData(code, piece, 1)}));
    }
    // One millisecond short of piece 7. Seven pieces are not enough to know the time, so playback
    // may not have begun.
    Run(1069);
    EXPECT_FALSE(Engine.Playing());
    Run(1);
    // Piece 7 arrives 1.75 frames into the set: 2000 + 70 ms.
    EXPECT_TRUE(Engine.Playing());
    EXPECT_EQ(Engine.Position(), 2070);
    Run(80);
    EXPECT_EQ(Engine.Position(), 2150);
    // The last piece arrived at 1150 ms. Playback goes on for 150 ms without new time code, so it
    // still runs at 1299 and stops at 1300.
    Run(149);
    EXPECT_TRUE(Engine.Playing());
    Run(1);
    EXPECT_FALSE(Engine.Playing());
    // Tick 2100 is 30 ticks after the 2070 at which playback began at 1070 ms.
    EXPECT_EQ(NoteOnTimes(Taken(), 60), (std::vector<int64_t>{1100}));
    const std::vector<uint16_t> codes = Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), ecTimeCodeStopped);
    // A full frame locates.
    ASSERT_TRUE(Input.Inject(Bytes{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 0, 5, 0xF7}));
    Settle();
    // Five frames of 40 ms each; the locate works although playback has stopped.
    EXPECT_EQ(Engine.Position(), 200);
}

// Modes 0, 1 and 2 count 24, 25 and 30 frames a second. Mode 3 also counts 30 but leaves out
// labels 0 and 1 at each minute that is no multiple of ten: frame 1800 is labelled 0:01:00:02, and
// ten minutes are 18000 - 18 = 17982 frames.
TEST(TimeCode, FramesAndLabelsConvertBothWays)
{
    struct Case {
        uint8_t mode;
        int64_t frames;
        TTimeCode code;
    } cases[] = {
        {0, 0, {0, 0, 0, 0}},        {0, 24 * 61 + 5, {0, 1, 1, 5}},   {1, 25 * 3600, {1, 0, 0, 0}},
        {2, 1800, {0, 1, 0, 0}},     {3, 1799, {0, 0, 59, 29}},      {3, 1800, {0, 1, 0, 2}},
        {3, 17982, {0, 10, 0, 0}},   {3, 17981, {0, 9, 59, 29}},     {3, 3598, {0, 2, 0, 2}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FramesToTimeCode(c.frames, c.mode), c.code) << int(c.mode) << " " << c.frames;
        EXPECT_EQ(TimeCodeToFrames(c.code, c.mode), c.frames) << int(c.mode) << " " << c.frames;
        TQuarterFrameDecoder decoder;
        TTimeCode decoded;
        // A value outside the four modes, so the comparison below can pass only if the decoder has
        // written the mode.
        uint8_t mode = 9;
        for (int piece = 0; piece < 8; ++piece)
            EXPECT_EQ(decoder.Add(QuarterFrameData(c.code, piece, c.mode), decoded, mode), piece == 7);
        EXPECT_EQ(decoded, c.code);
        EXPECT_EQ(mode, c.mode);
        EXPECT_TRUE(ParseFullFrame(FullFrameMessage(c.code, c.mode), decoded, mode));
        EXPECT_EQ(decoded, c.code);
        EXPECT_EQ(mode, c.mode);
    }
    // Pieces out of order complete nothing.
    TQuarterFrameDecoder decoder;
    TTimeCode decoded;
    uint8_t mode = 0;
    // Piece 3 is skipped, so even the final piece 7 must not complete a time.
    for (int piece : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_FALSE(decoder.Add(uint8_t(piece << 4), decoded, mode));
}

TEST(EngineNotifications, AFullRingKeepsTheNewestValueOfEachKindAndWakesOnce)
{
    // Room for four, fewer than the thirteen posts below, so the rest has to be kept aside.
    TNotificationRing ring(4);
    uint64_t wakes = 0;
    auto countWakes = [&] {
        uint64_t count = 0;
        // Reading gives the wakes since the last read, and they are added up over the test.
        if (read(ring.WakeDescriptor(), &count, sizeof count) == sizeof count)
            wakes += count;
        return wakes;
    };
    ring.Post({ecTempoChanged, 0, 100});
    for (int value = 1; value <= 9; ++value)
        ring.Post({ecControllerPlayed, 1, value | 7 << 16});
    // Controller and value share one number, the controller in the upper 16 bits. This one has
    // another controller, and the next another second field, so neither replaces the value 9
    // posted just before.
    ring.Post({ecControllerPlayed, 1, 5 | 10 << 16});
    ring.Post({ecControllerPlayed, 2, 6 | 7 << 16});
    ring.Post({ecTakeFinished, 0, 0});
    EXPECT_EQ(countWakes(), 1u);
    std::vector<std::pair<uint16_t, int32_t>> taken;
    TEngineNotification n;
    while (ring.Take(n))
        taken.push_back({n.Code, n.Value});
    // The first four posts filled the ring. Values 4 to 9 of controller 7 shrank to the 9, which
    // with three other kinds makes four kept entries, just enough for the emptied ring. Moving
    // them in causes the second wake.
    EXPECT_FALSE(ring.Flush());   // everything kept fits again
    EXPECT_EQ(countWakes(), 2u);
    while (ring.Take(n))
        taken.push_back({n.Code, n.Value});
    const std::vector<std::pair<uint16_t, int32_t>> expected = {
        {ecTempoChanged, 100},          {ecControllerPlayed, 1 | 7 << 16}, {ecControllerPlayed, 2 | 7 << 16},
        {ecControllerPlayed, 3 | 7 << 16}, {ecControllerPlayed, 9 | 7 << 16}, {ecControllerPlayed, 5 | 10 << 16},
        {ecControllerPlayed, 6 | 7 << 16}, {ecTakeFinished, 0},
    };
    EXPECT_EQ(taken, expected);
}

TEST(SequencerPorts, WithoutASequencerTheEngineStartsAndPlaysOnTheSynthesizer)
{
    if (!std::filesystem::exists(TSynthMidiPort::DefaultSoundFont))
        GTEST_SKIP() << "no General MIDI soundfont installed";
    TManualMidiClock clock;
    TMidiEngineOptions options;   // ALSA when there is a sequencer
    // The test draws the sound itself through RenderFloat below, so no audio output is needed.
    options.SynthAudio = false;
    options.Clock = &clock;
    TMidiEngine engine(options);
    if (!AlsaSequencerAvailable())
        EXPECT_EQ(engine.OutPortCount(), 1);
    ASSERT_TRUE(engine.OpenPorts(PortSet({engine.SynthPortNumber()}), {}, -1));
    SnapshotMaker song(engine.SynthPortNumber(), 2000);
    song.Track(1, 0, {{0xC0, 0, 0}}).Note(0, 1000, 1, 0, 60).Note(0, 1000, 1, 0, 64);
    engine.PreparePlay(song.Done());
    engine.StartPlay();
    // Moves the engine past tick 0, so the program and both notes have reached the synthesizer
    // before it is asked to render.
    clock.Advance(1ms);
    ASSERT_TRUE(engine.Playing());
    TSynthMidiPort &synth = engine.SynthPort();
    // A quarter of a second, well inside the notes, which last 1000 ticks.
    const size_t frames = size_t(synth.SampleRate() / 4);
    std::vector<float> left(frames), right(frames);
    ASSERT_TRUE(synth.RenderFloat(left, right));
    double sum = 0;
    for (float s : left)
        sum += double(s) * s;
    // Compares the root mean square of the left channel with a small threshold, so silence fails
    // but the exact sound does not matter.
    EXPECT_GT(std::sqrt(sum / double(frames)), 1e-3);
}

namespace {

// A window that takes what waits each time the engine's event arrives.
class EngineWindow : public QObject {
public:
    // The two types are the numbers the test registers for notifications and step keys. Each event
    // empties its queue, because one event may stand for several entries; taking just one would
    // leave the rest waiting.
    bool event(QEvent *e) override
    {
        if (e->type() == TMidiNotifyEvent::EventType(99)) {
            ++Events;
            TEngineNotification n;
            while (MidiTakeNotification(n))
                Codes.push_back(n.Code);
            return true;
        }
        if (e->type() == TMidiNotifyEvent::EventType(1111)) {
            ++Events;
            uint32_t key = 0;
            while (MidiTakeStepKey(key))
                Keys.push_back(key);
            return true;
        }
        return QObject::event(e);
    }
    // Runs the event loop until the events came, or a while.
    void AwaitEvents(int count)
    {
        for (int i = 0; i < 2000 && Events < count; ++i) {
            QCoreApplication::processEvents();
            if (Events < count)
                std::this_thread::sleep_for(1ms);
        }
    }

    int Events = 0;
    std::vector<uint16_t> Codes;
    std::vector<uint32_t> Keys;
};

} // namespace

TEST(MidiApi, TheWindowGetsOneEventForEachBatchOfNotificationsAndKeys)
{
    TManualMidiClock clock;
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.MemoryPort = true;
    options.SynthAudio = false;
    options.Clock = &clock;
    StartMidiEngine(options);
    EngineWindow window;
    MidiSetNotifyWindow(&window, 99);
    MidiSetStepNotifyWindow(&window, 1111);
    TMidiEngine &engine = *MidiEngine();
    ASSERT_TRUE(MidiOpenPorts(PortSet({engine.MemoryPortNumber()}), {}, engine.MemoryInPortNumber()));

    SnapshotMaker song(engine.MemoryPortNumber(), 1000);
    song.Tempo(100, 100).Tempo(200, 90).Tempo(300, 80);
    SeqPreparePlay(song.Done());
    SeqStartPlay();
    // Passes the three tempo changes and the end, which comes after about 1404 ms, in a single
    // step, so their four notifications can share one event.
    clock.Advance(2s);
    window.AwaitEvents(1);
    EXPECT_EQ(window.Events, 1);
    EXPECT_EQ(window.Codes, (std::vector<uint16_t>{ecTempoChanged, ecTempoChanged, ecTempoChanged, ecSongEnd}));
    EXPECT_EQ(SeqGetTempo(), 80);

    MidiSetStepMode(1);
    ASSERT_TRUE(engine.MemoryInPort()->Inject(Bytes{0x90, 64, 70}));
    clock.Advance(0ms);
    // One event from before, one for the step key and one for the activity report.
    window.AwaitEvents(3);
    EXPECT_EQ(window.Keys, (std::vector<uint32_t>{0x464090}));
    EXPECT_EQ(window.Codes.back(), ecInputActivity);

    // The window is a local object, so it is unregistered before it goes out of scope.
    MidiSetNotifyWindow(nullptr, 99);
    MidiSetStepNotifyWindow(nullptr, 1111);
    StopMidiEngine();
}

// While stopped, a locate is the position at once, before the engine's
// thread has taken it; the last of several wins, and it stays once taken.
TEST_F(EngineOnClock, AStoppedLocateIsThePositionAtOnce)
{
    // In {900, 0} the last locate is the smaller one, so taking the furthest would fail. A
    // negative tick counts as 0.
    for (const std::vector<int32_t> &locates : {std::vector<int32_t>{1500}, {300, 700}, {900, 0}, {-20}}) {
        for (const int32_t tick : locates)
            Engine.Locate(tick, nullptr);
        const int32_t expected = std::max(0, locates.back());
        // Checked before Settle and again after it, so both the pending locate and the one taken
        // over must give the same position.
        EXPECT_EQ(Engine.Position(), expected);
        Settle();
        EXPECT_EQ(Engine.Position(), expected);
    }
}
