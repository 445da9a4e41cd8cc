/*
 * Checks the MIDI engine: its list of ports, the messages it sends, the ending of played notes,
 * its settings, the program-wide functions and the built-in synthesizer. Most tests send through
 * the memory port, whose log keeps the bytes, time and thread of a message. Note-offs are sent by
 * the engine's own thread when the clock reaches their time, so MemoryPortEngine puts the engine
 * on a clock moved by hand and reads exact times from the log. Ports have to be opened before
 * anything gets through, and the tests of real ALSA ports or of audible sound are skipped where
 * the system lacks them.
 */
#include "enginefixture.h"
#include "platform/midi/alsaports.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Upper limit for a wait on the real clock; a wait ends as soon as the entries are there, so a
// large value costs time only on failure.
constexpr auto Generous = 5s;

// The synthesizer stays in the list as port 0 even here, merely without audio output, and the
// memory port follows as port 1.
TMidiEngineOptions MemoryOnly()
{
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.MemoryPort = true;
    options.SynthAudio = false;
    return options;
}

// Drops times and threads, so that a log can be compared with a plain list of messages.
std::vector<Bytes> LoggedBytes(const TMemoryMidiPort &port)
{
    std::vector<Bytes> bytes;
    for (const TMidiLogEntry &entry : port.Entries())
        bytes.push_back(entry.Bytes);
    return bytes;
}

// An engine with the memory port open and no ALSA ports, on a clock the test
// moves: a note-off is sent when the clock reaches its time, and the log holds
// the clock's times.
class MemoryPortEngine : public ::testing::Test {
protected:
    MemoryPortEngine()
        : Engine(OnClock(MemoryOnly(), Clock)), Port(Engine.MemoryPortNumber()), Log(*Engine.MemoryPort()),
          Start(Clock.Now())
    {
        // The last argument is the number of an input port; -1 opens none.
        EXPECT_TRUE(Engine.OpenPorts(PortSet({Port}), {}, -1));
    }

    // Static, because the constructor calls it while Engine is still to be built.
    static TMidiEngineOptions OnClock(TMidiEngineOptions options, TManualMidiClock &clock)
    {
        options.Clock = &clock;
        return options;
    }

    // The times of the logged messages, in milliseconds since the fixture began.
    std::vector<int64_t> LoggedTimes() const
    {
        std::vector<int64_t> times;
        for (const TMidiLogEntry &entry : Log.Entries())
            times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(entry.Time - Start).count());
        return times;
    }

    // Has to stay in front of Engine: the engine is built with a pointer to this clock and, as
    // members are destroyed in reverse order, must be gone before it.
    TManualMidiClock Clock;
    TMidiEngine Engine;
    int32_t Port;
    // Refers to the port inside Engine, so Engine has to be declared before it.
    TMemoryMidiPort &Log;
    TMidiClock::TTimePoint Start;
};

} // namespace

TEST(MidiEngine, StartsWithoutAlsaWithSynthFirstAndMemoryPortLast)
{
    TMidiEngine engine(MemoryOnly());
    ASSERT_EQ(engine.OutPortCount(), 2);
    ASSERT_EQ(engine.InPortCount(), 1);

    TMidiPortCaps caps;
    ASSERT_TRUE(engine.OutPortCaps(0, caps));
    EXPECT_EQ(caps.Name, "Sonavia GM Synthesizer");
    EXPECT_EQ(caps.Kind, TMidiPortKind::Software);
    EXPECT_TRUE(caps.Synthesizer);
    EXPECT_EQ(caps.Technology, MidiTechSwSynth);
    EXPECT_EQ(engine.SynthPortNumber(), 0);

    ASSERT_TRUE(engine.OutPortCaps(1, caps));
    EXPECT_EQ(caps.Name, "Sonavia Memory Port");
    EXPECT_EQ(engine.MemoryPortNumber(), 1);

    // Numbers outside the list are answered with false, so a caller may probe them.
    EXPECT_FALSE(engine.OutPortCaps(2, caps));
    EXPECT_FALSE(engine.OutPortCaps(-1, caps));
    ASSERT_TRUE(engine.InPortCaps(0, caps));
    EXPECT_EQ(caps.Name, "Sonavia Memory Input");
    EXPECT_EQ(engine.MemoryInPortNumber(), 0);
    EXPECT_FALSE(engine.InPortCaps(1, caps));
    EXPECT_FALSE(engine.IsOutPortOpen(0));
}

TEST(MidiEngine, WithoutSequencerTheDefaultEngineHasOnlyItsOwnPorts)
{
    // With a sequencer present the counts below would depend on the machine.
    if (AlsaSequencerAvailable())
        GTEST_SKIP() << "an ALSA sequencer is present";
    TMidiEngineOptions options = DefaultMidiEngineOptions();
    options.MemoryPort = false;
    options.SynthAudio = false;
    TMidiEngine engine(options);
    EXPECT_EQ(engine.OutPortCount(), 1);
    EXPECT_EQ(engine.InPortCount(), 0);
    // An engine without a memory port reports -1 and a null pointer, which callers have to check
    // before using the log.
    EXPECT_EQ(engine.MemoryPortNumber(), -1);
    EXPECT_EQ(engine.MemoryPort(), nullptr);
    EXPECT_TRUE(EnumerateAlsaPorts(true).empty());
    EXPECT_TRUE(EnumerateAlsaPorts(false).empty());
}

TEST(MidiEngine, SequencerPortsHaveUniqueNamesAndOpenAndClose)
{
    if (!AlsaSequencerAvailable())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";
    TMidiEngineOptions options;
    options.SynthAudio = false;
    TMidiEngine engine(options);
    for (bool outputs : {true, false}) {
        const int32_t count = outputs ? engine.OutPortCount() : engine.InPortCount();
        // Made anew for outputs and inputs: names must be unique within one direction, while an
        // output and an input may share one.
        std::set<std::string> names;
        for (int32_t port = 0; port < count; ++port) {
            TMidiPortCaps caps;
            ASSERT_TRUE(outputs ? engine.OutPortCaps(port, caps) : engine.InPortCaps(port, caps));
            EXPECT_FALSE(caps.Name.empty());
            EXPECT_TRUE(names.insert(caps.Name).second) << caps.Name;
        }
    }
    // Opening the sequencer's ports and closing them again sends nothing.
    TMidiPortSet outputs{};
    // Begins at 1 to leave out the synthesizer at port 0.
    for (int32_t port = 1; port < engine.OutPortCount(); ++port)
        MidiPortSetInclude(outputs, port);
    // Whether a given port of the system can be opened is not tested; the result is ignored and
    // what counts is that none stays open.
    engine.OpenPorts(outputs, {}, engine.InPortCount() > 0 ? 0 : -1);
    engine.ClosePorts();
    for (int32_t port = 0; port < engine.OutPortCount(); ++port)
        EXPECT_FALSE(engine.IsOutPortOpen(port));
}

TEST(MidiEngine, ClassifiesAlsaPortTypes)
{
    // The hardware or software bit decides the kind. Where both are missing, the port bit gives
    // hardware and the application bit software. The synthesizer bit then chooses the technology:
    // MidiTechSwSynth for software, MidiTechSynth for hardware, and MidiTechMidiPort without it.
    struct Case {
        unsigned int type;
        TMidiPortKind kind;
        bool synthesizer;
        uint16_t technology;
    } cases[] = {
        {SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT,
         TMidiPortKind::Hardware, false, MidiTechMidiPort},
        {SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE, TMidiPortKind::Software, false,
         MidiTechMidiPort},
        {SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE | SND_SEQ_PORT_TYPE_SYNTHESIZER,
         TMidiPortKind::Software, true, MidiTechSwSynth},
        {SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_SYNTHESIZER,
         TMidiPortKind::Hardware, true, MidiTechSynth},
        {SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_PORT, TMidiPortKind::Hardware, false, MidiTechMidiPort},
        {SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION, TMidiPortKind::Software, false,
         MidiTechMidiPort},
    };
    for (const Case &c : cases) {
        TMidiPortCaps caps;
        ClassifyAlsaPortType(c.type, caps);
        EXPECT_EQ(caps.Kind, c.kind) << std::hex << c.type;
        EXPECT_EQ(caps.Synthesizer, c.synthesizer) << std::hex << c.type;
        EXPECT_EQ(caps.Technology, c.technology) << std::hex << c.type;
    }
}

TEST_F(MemoryPortEngine, ShortMessagesAreSentWithTheirOwnLengthAndSevenBitData)
{
    // The status decides the length: program change and channel pressure take one data byte, F8
    // and FF none. Data bytes are cut to seven bits, so 0xC8 goes out as 0x48. Nothing is sent for
    // 0x45, which is no status, for F0 and F7, which belong to SendSysex, or for the undefined F4.
    struct Case {
        uint8_t status, data1, data2;
        Bytes sent;   // empty: nothing may be sent
    } cases[] = {
        {0x93, 60, 100, {0x93, 60, 100}},
        {0x80, 60, 64, {0x80, 60, 64}},
        {0xB5, 7, 127, {0xB5, 7, 127}},
        {0xC2, 19, 99, {0xC2, 19}},
        {0xD0, 50, 99, {0xD0, 50}},
        {0xE1, 0, 64, {0xE1, 0, 64}},
        {0x90, 0xC8, 0xFF, {0x90, 0x48, 0x7F}},
        {0xF2, 1, 2, {0xF2, 1, 2}},
        {0xF1, 0x21, 9, {0xF1, 0x21}},
        {0xF8, 1, 2, {0xF8}},
        {0xFF, 0, 0, {0xFF}},
        {0x45, 1, 2, {}},
        {0xF0, 1, 2, {}},
        {0xF7, 1, 2, {}},
        {0xF4, 1, 2, {}},
    };
    for (const Case &c : cases) {
        Log.Clear();
        Engine.SendShort(Port, c.status, c.data1, c.data2);
        const std::vector<Bytes> logged = LoggedBytes(Log);
        if (c.sent.empty())
            EXPECT_TRUE(logged.empty()) << std::hex << int(c.status);
        else
            EXPECT_EQ(logged, std::vector<Bytes>{c.sent}) << std::hex << int(c.status);
    }
}

TEST_F(MemoryPortEngine, SysexBlocksAreSentWholeOrNotAtAll)
{
    // A block may hold several messages, which are logged one by one, but it is judged as a whole:
    // in F0 41 F7 00 the trailing byte also keeps back the complete message before it.
    struct Case {
        Bytes block;
        std::vector<Bytes> sent;
    } cases[] = {
        {{0xF0, 0x41, 0x10, 0x42, 0xF7}, {{0xF0, 0x41, 0x10, 0x42, 0xF7}}},
        {{0xF0, 0xF7}, {{0xF0, 0xF7}}},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF0, 0x43, 0x10, 0xF7},
         {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xF0, 0x43, 0x10, 0xF7}}},
        {{}, {}},
        {{0xF0, 0x41, 0x10}, {}},               // no end
        {{0x41, 0x10, 0xF7}, {}},               // no start
        {{0xF0, 0x41, 0x90, 0x10, 0xF7}, {}},   // a status byte inside
        {{0xF0, 0x41, 0xF7, 0x00}, {}},         // trailing byte
    };
    for (const Case &c : cases) {
        Log.Clear();
        Engine.SendSysex(Port, c.block);
        EXPECT_EQ(LoggedBytes(Log), c.sent) << testing::PrintToString(c.block);
    }
}

TEST_F(MemoryPortEngine, PlayedNoteEndsAfterItsDurationFromTheSchedulerThread)
{
    // After the port come channel, key, velocity, release velocity and duration in milliseconds;
    // the 64 returns as the last byte of the note-off.
    Engine.PlayNote(Port, 3, 60, 100, 64, 200);
    EXPECT_TRUE(Engine.NoteSounds(Port, 3, 60));
    // One millisecond short of the duration, to show that the note-off doesn't come early.
    Clock.Advance(199ms);
    EXPECT_EQ(LoggedBytes(Log), (std::vector<Bytes>{{0x93, 60, 100}}));
    Clock.Advance(1ms);
    const std::vector<TMidiLogEntry> log = Log.Entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Bytes, (Bytes{0x93, 60, 100}));
    EXPECT_EQ(log[1].Bytes, (Bytes{0x83, 60, 64}));
    EXPECT_EQ(LoggedTimes(), (std::vector<int64_t>{0, 200}));
    EXPECT_EQ(log[0].Thread, std::this_thread::get_id());
    // The note-on leaves on the caller's thread and the note-off on another, so a port has to cope
    // with calls from both.
    EXPECT_NE(log[1].Thread, std::this_thread::get_id());
    EXPECT_FALSE(Engine.NoteSounds(Port, 3, 60));
}

TEST_F(MemoryPortEngine, NotesEndInTheOrderOfTheirDurations)
{
    Engine.PlayNote(Port, 0, 60, 100, 0, 120);
    Engine.PlayNote(Port, 0, 64, 100, 0, 40);
    Clock.Advance(10ms);
    Engine.PlayNote(Port, 1, 67, 100, 0, 70);   // due at 80, between the two
    Clock.Advance(1s);
    // The note-offs are due at 40, 80 and 120, so the key struck first ends last.
    const std::vector<Bytes> expected = {{0x90, 60, 100}, {0x90, 64, 100}, {0x91, 67, 100},
                                         {0x80, 64, 0},   {0x81, 67, 0},   {0x80, 60, 0}};
    EXPECT_EQ(LoggedBytes(Log), expected);
    // A single move of the clock past several due times sends them all at once.
    EXPECT_EQ(LoggedTimes(), (std::vector<int64_t>{0, 0, 10, 1010, 1010, 1010}));
}

TEST_F(MemoryPortEngine, NoteOffsAreSentAtTheirDueTimes)
{
    struct Note {
        uint8_t channel, key;
        uint16_t durationMs;
    } notes[] = {{0, 60, 120}, {0, 64, 40}, {1, 67, 80}, {2, 60, 40}, {3, 72, 1}};
    for (const Note &note : notes)
        Engine.PlayNote(Port, note.channel, note.key, 100, 0, note.durationMs);
    // Removes the five note-ons, so that the log holds nothing but note-offs.
    Log.Clear();
    // Stepping by a millisecond, each note-off arrives at its due time; equal
    // times keep the order the notes were played in.
    for (int ms = 0; ms < 130; ++ms)
        Clock.Advance(1ms);
    const std::vector<Bytes> expected = {{0x83, 72, 0}, {0x80, 64, 0}, {0x82, 60, 0}, {0x81, 67, 0}, {0x80, 60, 0}};
    EXPECT_EQ(LoggedBytes(Log), expected);
    // Two notes are due at 40; key 64 was played before key 60 on channel 2 and ends before it.
    EXPECT_EQ(LoggedTimes(), (std::vector<int64_t>{1, 40, 40, 80, 120}));
}

TEST_F(MemoryPortEngine, KeyStruckAgainEndsOnceAfterItsNewDuration)
{
    Engine.PlayNote(Port, 0, 60, 100, 64, 300);
    Clock.Advance(20ms);
    // The second stroke replaces the pending end of the first: instead of 300 the note is now due
    // at 20 + 50 = 70.
    Engine.PlayNote(Port, 0, 60, 90, 64, 50);
    Clock.Advance(49ms);
    // At 69 there are just the two note-ons; striking the key again sends no note-off in between.
    EXPECT_EQ(Log.Entries().size(), 2u);
    Clock.Advance(1ms);
    ASSERT_EQ(Log.Entries().size(), 3u);
    Clock.Advance(1s);   // past the first duration: nothing more
    const std::vector<TMidiLogEntry> log = Log.Entries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].Bytes, (Bytes{0x80, 60, 64}));
    EXPECT_EQ(LoggedTimes(), (std::vector<int64_t>{0, 20, 70}));
}

TEST_F(MemoryPortEngine, ChannelNotesOffEndsEveryKnownNoteOfTheChannelOnly)
{
    Engine.PlayNote(Port, 2, 64, 100, 64, 150);
    Engine.PlayNote(Port, 2, 60, 100, 64, 150);
    // Notes begun with a plain message are tracked as well, and can be ended without PlayNote
    // having known them.
    Engine.SendShort(Port, 0x92, 67, 80);
    Engine.SendShort(Port, 0x92, 72, 80);
    Engine.SendShort(Port, 0x92, 72, 0);   // ended by a note-on of velocity 0
    Engine.SendShort(Port, 0x95, 70, 80);
    Log.Clear();

    Engine.ChannelNotesOff(Port, 2);
    // The notes end in key order, not in the order played, and with velocity 0 instead of the
    // release velocity handed to PlayNote. Controller 123, all notes off, follows for notes the
    // engine doesn't know of.
    const std::vector<Bytes> expected = {{0x82, 60, 0}, {0x82, 64, 0}, {0x82, 67, 0}, {0xB2, 123, 0}};
    EXPECT_EQ(LoggedBytes(Log), expected);
    EXPECT_FALSE(Engine.NoteSounds(Port, 2, 60));
    EXPECT_TRUE(Engine.NoteSounds(Port, 5, 70));
    // The pending note-offs of the channel are gone with their notes.
    Clock.Advance(1s);
    EXPECT_EQ(LoggedBytes(Log), expected);

    Log.Clear();
    Engine.ChannelNotesOff(Port, 2);
    // With no note known the controller is sent all the same.
    EXPECT_EQ(LoggedBytes(Log), (std::vector<Bytes>{{0xB2, 123, 0}}));
}

TEST_F(MemoryPortEngine, NothingReachesAClosedMissingPortOrChannel)
{
    Engine.SendShort(99, 0x90, 60, 100);
    Engine.SendShort(-1, 0x90, 60, 100);
    // Channels run from 0 to 15. A larger number has to be refused, since it would spill into the
    // upper half of the status byte.
    Engine.PlayNote(Port, 16, 60, 100, 64, 10);
    Engine.PlayNote(Port, 255, 60, 100, 64, 10);
    Engine.ChannelNotesOff(Port, 16);
    Engine.ChannelNotesOff(99, 0);
    // Port 0, the synthesizer, is not open.
    Engine.SendShort(0, 0x90, 60, 100);
    Engine.PlayNote(0, 0, 60, 100, 64, 10);
    // A note that could not be sent must not be remembered as sounding either.
    EXPECT_FALSE(Engine.NoteSounds(0, 0, 60));
    EXPECT_TRUE(Log.Entries().empty());
}

TEST_F(MemoryPortEngine, PortsOpenAndCloseRepeatedlyAndClosingEndsSoundingNotes)
{
    // A round has to leave the engine as it found it, with the port open and no note pending, or
    // the next one fails.
    for (int round = 0; round < 20; ++round) {
        Log.Clear();
        ASSERT_TRUE(Engine.IsOutPortOpen(Port));
        // Ten seconds on a clock that stands still here, so it is the closing that ends the note.
        Engine.PlayNote(Port, 0, 60, 100, 64, 10000);
        Engine.SendShort(Port, 0x91, 62, 100);
        Engine.ClosePorts();
        EXPECT_FALSE(Engine.IsOutPortOpen(Port));
        // Closing sends the note-offs before the port shuts, for the played note and the plainly
        // sent one alike, with velocity 0.
        const std::vector<Bytes> expected = {{0x90, 60, 100}, {0x91, 62, 100}, {0x80, 60, 0}, {0x81, 62, 0}};
        EXPECT_EQ(LoggedBytes(Log), expected);

        Engine.SendShort(Port, 0x90, 61, 100);
        Engine.SendSysex(Port, Bytes{0xF0, 0x01, 0xF7});
        // Messages to the closed port vanish without an error and without an entry.
        EXPECT_EQ(Log.Entries().size(), expected.size());
        ASSERT_TRUE(Engine.OpenPorts(PortSet({Port}), {}, -1));
    }
    // Opening a port that is open already keeps it open.
    EXPECT_TRUE(Engine.OpenPorts(PortSet({Port}), {}, -1));
    EXPECT_TRUE(Engine.IsOutPortOpen(Port));
}

TEST_F(MemoryPortEngine, OpeningMissingPortsFailsButOpensTheOthers)
{
    Engine.ClosePorts();
    // One missing port makes the result false, yet the others are open afterwards, so false
    // doesn't mean that nothing was opened.
    EXPECT_FALSE(Engine.OpenPorts(PortSet({Port, 200}), {}, -1));
    EXPECT_TRUE(Engine.IsOutPortOpen(Port));
    Engine.ClosePorts();
    // The second set names output ports too: Port is opened from it although the first set is
    // empty. The result is false because of input 3.
    EXPECT_FALSE(Engine.OpenPorts({}, PortSet({Port}), 3));   // no input ports here
    EXPECT_TRUE(Engine.IsOutPortOpen(Port));
    EXPECT_FALSE(Engine.IsInPortOpen(3));
}

TEST_F(MemoryPortEngine, SendingFromManyThreadsKeepsEveryMessageWhole)
{
    // The thread number serves as channel and the loop counter as key, so 4 * 100 different notes
    // sound at once.
    constexpr int Threads = 4, PerThread = 100;   // distinct keys: no note-off replaces another
    std::vector<std::thread> senders;
    for (int t = 0; t < Threads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                Engine.PlayNote(Port, static_cast<uint8_t>(t), static_cast<uint8_t>(i), 100, 0, 1);
                Engine.SendSysex(Port, Bytes{0xF0, static_cast<uint8_t>(t), 0xF7});
            }
        });
    for (std::thread &sender : senders)
        sender.join();
    // The clock stood still while the threads were sending, so one millisecond makes the 400
    // note-offs due.
    Clock.Advance(1ms);
    // A note-on, a sysex message and a note-off for each of 400 notes make 1200 entries.
    ASSERT_EQ(Log.Entries().size(), size_t(Threads * PerThread * 3));
    for (const TMidiLogEntry &entry : Log.Entries()) {
        ASSERT_FALSE(entry.Bytes.empty());
        // The order between threads is open, so the shape of an entry is checked instead: three
        // bytes for a note message, or F0, one data byte and F7.
        const uint8_t kind = entry.Bytes[0] & 0xF0;
        EXPECT_TRUE((kind == 0x90 || kind == 0x80) ? entry.Bytes.size() == 3
                                                    : entry.Bytes == Bytes({0xF0, entry.Bytes[1], 0xF7}));
    }
}

TEST(MidiEngine, KeepsTheSettingsItIsHanded)
{
    TMidiEngine engine(MemoryOnly());
    EXPECT_EQ(engine.Tempo(), 120);
    EXPECT_FALSE(engine.ThruActive());
    EXPECT_EQ(engine.ThruFilter(), AllChannelStatuses());
    EXPECT_EQ(engine.RecordFilter(), AllChannelStatuses());
    EXPECT_EQ(engine.ThruTarget(), TMidiThruTarget{});

    const TMidiThruTarget target{1, 9, 25, 0, 8};
    engine.SetThruTarget(target);
    engine.SetThruActive(true);
    // A status set has one bit per status from 0x80 up: byte 0 covers 0x80 to 0x87, which is why
    // 0x87 is found below and 0x88 is not.
    TMidiStatusSet thru{};
    thru[0] = 0xFF;   // notes of channels 1-8
    TMidiStatusSet record = AllChannelStatuses();
    // Byte 14 begins at status 0x80 + 14 * 8 = 0xF0. The value 0x81 sets its bits 0 and 7, thus F0
    // and F7.
    record[14] = 0x81;   // F0 and F7 too
    engine.SetThruFilter(thru);
    engine.SetRecordFilter(record);
    engine.SetMtcSetup({1, 2, 3, 0});
    engine.SetTempo(96);
    // A tempo of 0 is ignored, and the 96 set before stays.
    engine.SetTempo(0);

    EXPECT_EQ(engine.ThruTarget(), target);
    EXPECT_TRUE(engine.ThruActive());
    EXPECT_EQ(engine.ThruFilter(), thru);
    EXPECT_EQ(engine.RecordFilter(), record);
    EXPECT_TRUE(MidiStatusSetHas(record, 0xF0));
    EXPECT_TRUE(MidiStatusSetHas(record, 0xF7));
    EXPECT_FALSE(MidiStatusSetHas(record, 0xF8));
    EXPECT_TRUE(MidiStatusSetHas(thru, 0x87));
    EXPECT_FALSE(MidiStatusSetHas(thru, 0x88));
    EXPECT_EQ(engine.MtcSettings(), (TMtcSetup{1, 2, 3, 0}));
    EXPECT_EQ(engine.Tempo(), 96);
}

TEST(MidiEngine, PortSetsHoldBitNInByteNDiv8)
{
    TMidiPortSet set{};
    MidiPortSetInclude(set, 0);
    MidiPortSetInclude(set, 9);
    MidiPortSetInclude(set, 255);
    MidiPortSetInclude(set, 257);   // taken mod 256
    // Port 0 gives bit 0, and 257 wraps to port 1 and gives bit 1, together 0x03. Port 255 is bit
    // 7 of byte 31.
    EXPECT_EQ(set[0], 0x03);
    EXPECT_EQ(set[1], 0x02);
    EXPECT_EQ(set[31], 0x80);
    EXPECT_TRUE(MidiPortSetHas(set, 9));
    EXPECT_FALSE(MidiPortSetHas(set, 8));
    EXPECT_FALSE(MidiPortSetHas(set, -1));
    // Asking doesn't wrap as including does: bit 0 is set, but 256 is not taken for port 0.
    EXPECT_FALSE(MidiPortSetHas(set, 256));
}

TEST(MidiEngine, ProgramWideOperationsReachTheStartedEngineOnly)
{
    // The engine is shared by the whole program, so one left running has to go first.
    StopMidiEngine();
    TMidiPortCaps caps;
    EXPECT_EQ(MidiEngine(), nullptr);
    EXPECT_EQ(MidiOutGetNumDevs(), 0);
    EXPECT_EQ(MidiInGetNumDevs(), 0);
    EXPECT_FALSE(MidiOutGetDevCaps(0, caps));
    EXPECT_FALSE(MidiOpenPorts(PortSet({0}), {}, -1));
    // Without an engine these calls do nothing, and the tempo reads as the default 120.
    MidiSendShort(0, 0x90, 60, 100);
    MidiPlayNote(0, 0, 60, 100, 64, 10);
    EXPECT_EQ(SeqGetTempo(), 120);

    StartMidiEngine(MemoryOnly());
    ASSERT_NE(MidiEngine(), nullptr);
    ASSERT_EQ(MidiOutGetNumDevs(), 2);
    ASSERT_TRUE(MidiOutGetDevCaps(1, caps));
    EXPECT_EQ(caps.Name, TMemoryMidiPort::PortName);
    // Belongs to the running engine and must not be used after StopMidiEngine below.
    TMemoryMidiPort &log = *MidiEngine()->MemoryPort();
    EXPECT_TRUE(MidiOpenPorts(PortSet({1}), {}, -1));
    MidiSendShort(1, 0xC0, 5, 0);
    MidiSendSysex(1, Bytes{0xF0, 0x7E, 0xF7});
    MidiPlayNote(1, 9, 37, 90, 64, 20);
    // This engine is not on a hand-moved clock, so the note-off comes after 20 real milliseconds.
    // Going on before this fourth entry would let MidiChannelNotesOff end the note, with velocity
    // 0 instead of 64.
    ASSERT_TRUE(log.WaitForEntries(4, Generous));
    MidiChannelNotesOff(1, 9);
    const std::vector<Bytes> expected = {{0xC0, 5}, {0xF0, 0x7E, 0xF7}, {0x99, 37, 90}, {0x89, 37, 64}, {0xB9, 123, 0}};
    EXPECT_EQ(LoggedBytes(log), expected);

    MidiSetThruActive(true);
    MidiSetThruTarget({1, 0, 0, -1, -1});
    MtcSetup(2, 0, 1, 0);
    SeqSetTempo(140);
    EXPECT_TRUE(MidiEngine()->ThruActive());
    EXPECT_EQ(MidiEngine()->ThruTarget().Port, 1);
    EXPECT_EQ(MidiEngine()->MtcSettings().SyncMode, 2);
    EXPECT_EQ(SeqGetTempo(), 140);
    MidiClosePorts();
    EXPECT_FALSE(MidiEngine()->IsOutPortOpen(1));
    StopMidiEngine();
    EXPECT_EQ(MidiEngine(), nullptr);
}

namespace {

// Root mean square, a measure of loudness: near 0 for silence. An empty buffer counts as silent
// and avoids dividing by 0.
double Rms(const std::vector<float> &samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

struct Rendered {
    std::vector<float> left, right;
};

// Pulls sound from the synthesizer directly, as no audio output does so here. The number of frames
// is the sample rate times the seconds.
Rendered Render(TSynthMidiPort &synth, double seconds)
{
    const size_t frames = static_cast<size_t>(synth.SampleRate() * seconds);
    Rendered out{std::vector<float>(frames), std::vector<float>(frames)};
    EXPECT_TRUE(synth.RenderFloat(out.left, out.right));
    return out;
}

TMidiEngineOptions SynthOnly(std::string soundFont = TSynthMidiPort::DefaultSoundFont)
{
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.SynthAudio = false;
    options.SoundFontPath = std::move(soundFont);
    return options;
}

} // namespace

TEST(MidiSynth, PlayedNoteSoundsAfterSilence)
{
    if (!std::filesystem::exists(TSynthMidiPort::DefaultSoundFont))
        GTEST_SKIP() << "no General MIDI soundfont installed";
    TMidiEngine engine(SynthOnly());
    TSynthMidiPort &synth = engine.SynthPort();
    std::vector<float> l(16), r(16);
    EXPECT_FALSE(synth.RenderFloat(l, r));   // not loaded before the port opens
    // Opening the port loads the soundfont, so rendering works from here on.
    ASSERT_TRUE(engine.OpenPorts(PortSet({engine.SynthPortNumber()}), {}, -1));
    EXPECT_TRUE(synth.HasSoundFont());
    EXPECT_FALSE(synth.HasAudio());

    // Taken before the note, to show that the sound measured later comes from the note and not
    // from noise of the synthesizer.
    const Rendered before = Render(synth, 0.05);
    EXPECT_LT(Rms(before.left), 1e-5);
    EXPECT_LT(Rms(before.right), 1e-5);

    // Lasts 1000 ms, longer than the quarter second rendered next, so that no note-off falls into
    // the measured part.
    engine.PlayNote(engine.SynthPortNumber(), 0, 60, 100, 64, 1000);
    const Rendered during = Render(synth, 0.25);
    EXPECT_GT(Rms(during.left), 1e-3);
    EXPECT_GT(Rms(during.right), 1e-3);
}

TEST(MidiSynth, WithoutSoundFontItStillOpensAndTakesMessagesSilently)
{
    TMidiEngine engine(SynthOnly("/nonexistent/none.sf2"));
    // A soundfont that can't be found doesn't make opening fail; HasSoundFont tells the
    // difference.
    ASSERT_TRUE(engine.OpenPorts(PortSet({0}), {}, -1));
    EXPECT_FALSE(engine.SynthPort().HasSoundFont());
    engine.SendShort(0, 0xC0, 5, 0);
    engine.SendSysex(0, Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    engine.PlayNote(0, 0, 60, 100, 64, 1000);
    // Render also checks that rendering succeeds, so the port delivers silence here and not an
    // error.
    EXPECT_LT(Rms(Render(engine.SynthPort(), 0.05).left), 1e-5);
    engine.ClosePorts();
    // Closing with a note pending must leave the port fit to be opened again.
    ASSERT_TRUE(engine.OpenPorts(PortSet({0}), {}, -1));
}
