// The style voice engine: which notes it sends for the voices' rules and
// the chord, what a chord change re-sounds, and that every note it starts
// ends, also when the player jumps, re-voices and stops on the engine.
#include "shell/song/enginestylesound.h"
#include "stylemodel/stylefixture.h"

#include "platform/midi/midiengine.h"
#include "styles/model/styleplayer.h"
#include "styles/model/stylevoices.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace std::chrono_literals;

namespace {

using Msg = std::array<int, 3>;
using Msgs = std::vector<Msg>;

class VoiceLog : public TStyleOutput {
public:
    void Send(uint8_t status, uint8_t data1, uint8_t data2) override { sent.push_back({status, data1, data2}); }
    void EndNotes() override {}
    Msgs sent;
};

class VoiceRecorder : public TStyleRecorder {
public:
    void Recorded(const TStyleRecordedEvent &event) override { events.push_back(event); }
    std::vector<TStyleRecordedEvent> events;
};

// A source event for the engine; voice 255 when its channel maps to none.
TStyleChannelEvent SourceEvent(uint8_t status, uint8_t data1, uint8_t data2, uint8_t voice, uint32_t tick = 0)
{
    TStyleChannelEvent event;
    event.Status = status;
    event.Data1 = data1;
    event.Data2 = data2;
    event.Voice = voice;
    event.TicksPlayed = tick;
    return event;
}

constexpr uint8_t NoChord = 255;
const TCtabRange Bypass{1, 0, 6, 40, 70, 3};
const TCtabRange Melody{0, 1, 6, 40, 70, 1};
const TCtabRange ChordNtr0{0, 2, 6, 40, 70, 3};
const TCtabRange ChordLeading{1, 2, 6, 40, 70, 3};

TEST(StyleVoiceEngine, SendsEachSourceEventAsItsVoiceRulesAndTheChordSay)
{
    struct Case {
        const char *what;
        TCtabRange rules;
        uint8_t tableChord;           // 255: the voice is off
        uint8_t root, kind;           // the chord chosen first (root 255: none)
        std::vector<TStyleChannelEvent> in;
        Msgs out;
    };
    const Case cases[] = {
        {"a channel mapped to no voice is dropped", Melody, 0, 0, 0, {SourceEvent(0x99, 60, 100, 255)}, {}},
        {"a voice switched off plays nothing", Melody, 255, 0, 0, {SourceEvent(0x99, 60, 100, 1)}, {}},
        {"note type 4 is not played", {0, 4, 6, 40, 70, 1}, 0, 0, 0, {SourceEvent(0x99, 60, 100, 1)}, {}},
        {"note type 5 is not played", {0, 5, 6, 40, 70, 1}, 0, 0, 0, {SourceEvent(0x99, 60, 100, 1)}, {}},
        {"no transposed note before the first chord", Melody, 0, NoChord, 0, {SourceEvent(0x99, 60, 100, 1)}, {}},
        {"a fixed bypass note plays before the first chord, unchanged on its voice",
         Bypass, 0, NoChord, 0,
         {SourceEvent(0x99, 60, 100, 1), SourceEvent(0x89, 60, 64, 1)},
         {{0x99, 60, 100}, {0x89, 60, 64}}},
        {"D minor plays E as F in a melody voice; its note-off ends F", Melody, 0, 2, 1,
         {SourceEvent(0x99, 64, 100, 1), SourceEvent(0x89, 64, 0, 1)},
         {{0x99, 65, 100}, {0x89, 65, 0}}},
        {"a note-on with velocity 0 ends the note with the note-on status", Melody, 0, 2, 1,
         {SourceEvent(0x99, 64, 100, 1), SourceEvent(0x99, 64, 0, 1)},
         {{0x99, 65, 100}, {0x99, 65, 0}}},
        {"a sixth melody note while five sound is not played", Melody, 0, 0, 0,
         {SourceEvent(0x99, 50, 90, 1), SourceEvent(0x99, 52, 90, 1), SourceEvent(0x99, 53, 90, 1),
          SourceEvent(0x99, 55, 90, 1), SourceEvent(0x99, 57, 90, 1), SourceEvent(0x99, 59, 90, 1)},
         {{0x99, 50, 90}, {0x99, 52, 90}, {0x99, 53, 90}, {0x99, 55, 90}, {0x99, 57, 90}}},
        {"a sixth chord note with voice leading ends slot 0 before it takes it", ChordLeading, 0, 0, 0,
         {SourceEvent(0x99, 48, 90, 1), SourceEvent(0x99, 52, 90, 1), SourceEvent(0x99, 55, 90, 1),
          SourceEvent(0x99, 58, 90, 1), SourceEvent(0x99, 62, 90, 1), SourceEvent(0x99, 64, 90, 1)},
         {{0x99, 48, 90}, {0x99, 52, 90}, {0x99, 55, 90}, {0x99, 58, 90}, {0x99, 62, 90}, {0x89, 48, 0},
          {0x99, 64, 90}}},
        {"a melody key struck again ends its note before it sounds anew", Melody, 0, 0, 0,
         {SourceEvent(0x99, 60, 90, 1), SourceEvent(0x99, 60, 80, 1), SourceEvent(0x89, 60, 0, 1),
          SourceEvent(0x89, 60, 0, 1)},
         {{0x99, 60, 90}, {0x89, 60, 0}, {0x99, 60, 80}, {0x89, 60, 0}}},
        {"a chord key struck twice without voice leading frees its slot and ends its note", ChordNtr0, 0, 0, 0,
         {SourceEvent(0x99, 60, 90, 1), SourceEvent(0x99, 60, 90, 1), SourceEvent(0x89, 60, 0, 1)},
         {{0x99, 60, 90}, {0x89, 60, 0}}},
        {"keys leave 0..127 by octaves and the note-off follows its note-on", {0, 1, 11, 0, 255, 1}, 0, 11, 0,
         {SourceEvent(0x99, 124, 90, 1), SourceEvent(0x89, 124, 0, 1)},
         {{0x99, 123, 90}, {0x89, 123, 0}}},
        {"channel volume 100 goes out as 39 on the voice's channel", Melody, 0, NoChord, 0,
         {SourceEvent(0xB3, 7, 100, 1), SourceEvent(0xB3, 10, 20, 1), SourceEvent(0xB3, 7, 100, 255)},
         {{0xB9, 7, 39}, {0xB9, 10, 20}}},
        {"pitch bend, pressure and program changes keep their source channel", Melody, 0, NoChord, 0,
         {SourceEvent(0xE3, 0, 64, 1), SourceEvent(0xC3, 5, 0, 1), SourceEvent(0xD3, 40, 0, 255),
          SourceEvent(0xA3, 60, 30, 255)},
         {{0xE3, 0, 64}, {0xC3, 5, 0}, {0xD3, 40, 0}, {0xA3, 60, 30}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStyleVoiceEngine engine;
        VoiceLog log;
        engine.VoiceSet(1, TStyleVoice{3, c.tableChord, c.rules}, log);
        if (c.root != NoChord)
            engine.ChordSet(NoChord, 0, c.root, c.kind, log);
        for (const TStyleChannelEvent &event : c.in)
            engine.ChannelEvent(event, log);
        EXPECT_EQ(log.sent, c.out);
    }
}

TEST(StyleVoiceEngine, AChordChangeResoundsHeldNotesByTheRetriggerRule)
{
    struct Case {
        const char *what;
        uint8_t rtr;
        uint8_t root, kind;
        Msgs out;   // after the held note-on
    };
    const Case cases[] = {
        {"stop ends the note", 0, 9, 0, {{0x89, 60, 0}}},
        {"pitch shift from C to A moves three down, velocity 70", 1, 9, 0, {{0x89, 60, 0}, {0x99, 57, 70}}},
        {"retrigger moves the same way", 3, 9, 0, {{0x89, 60, 0}, {0x99, 57, 70}}},
        {"pitch shift to C minor lowers the moved third", 1, 0, 1, {{0x89, 64, 0}, {0x99, 63, 70}}},
        {"pitch shift to root strikes the same key again", 2, 9, 0, {{0x89, 60, 0}, {0x99, 60, 70}}},
        {"retrigger to root strikes the same key again", 4, 9, 0, {{0x89, 60, 0}, {0x99, 60, 70}}},
        {"rule 5 does nothing", 5, 9, 0, {}},
        {"the same chord again does nothing", 1, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStyleVoiceEngine engine;
        VoiceLog log;
        engine.VoiceSet(1, TStyleVoice{3, 0, TCtabRange{0, 1, 6, 40, 70, c.rtr}}, log);
        engine.ChordSet(NoChord, 0, 0, 0, log);
        const uint8_t key = std::string(c.what).find("minor") != std::string::npos ? 64 : 60;
        engine.ChannelEvent(SourceEvent(0x93, key, 100, 1), log);
        log.sent.clear();
        engine.ChordSet(0, 0, c.root, c.kind, log);
        EXPECT_EQ(log.sent, c.out);
        // The source note-off ends what sounds now.
        log.sent.clear();
        engine.ChannelEvent(SourceEvent(0x83, key, 0, 1), log);
        const int last = c.out.empty() ? key : c.out.back()[1];
        EXPECT_EQ(log.sent, (Msgs{{0x89, last, 0}}));
    }
}

TEST(StyleVoiceEngine, VoiceLeadingMovesAChordNoteTowardsTheNearestNoteOfTheLastChord)
{
    TStyleVoiceEngine engine;
    VoiceLog log;
    engine.VoiceSet(2, TStyleVoice{9, 0, ChordLeading}, log);
    engine.ChordSet(NoChord, 0, 0, 0, log);
    // C E G struck and released fill the chord memory.
    for (uint8_t key : {48, 52, 55})
        engine.ChannelEvent(SourceEvent(0x99, key, 90, 2), log);
    for (uint8_t key : {48, 52, 55})
        engine.ChannelEvent(SourceEvent(0x89, key, 0, 2), log);
    EXPECT_TRUE(engine.Voice(2).ChordMemFull);
    log.sent.clear();
    // Key 62 (D): the first nearest remembered note is 48 (C), two semitones
    // within the octave, upwards, so D sounds as 50 beside the old chord.
    engine.ChannelEvent(SourceEvent(0x99, 62, 90, 2), log);
    EXPECT_EQ(log.sent, (Msgs{{0x9A, 50, 90}}));
}

TEST(StyleVoiceEngine, ResettingAVoiceOrEndingPlaybackEndsEveryHeldNoteOfAllEightVoices)
{
    TStyleVoiceEngine engine;
    VoiceLog log;
    for (int v = 0; v < 8; ++v)
        engine.VoiceSet(v, TStyleVoice{uint8_t(v), 0, Melody}, log);
    engine.ChordSet(NoChord, 0, 0, 0, log);
    for (int v = 0; v < 8; ++v)
        engine.ChannelEvent(SourceEvent(uint8_t(0x90 + v), uint8_t(50 + v), 90, uint8_t(v)), log);
    log.sent.clear();
    engine.VoiceSet(3, TStyleVoice{3, 0, ChordNtr0}, log);
    EXPECT_EQ(log.sent, (Msgs{{0x8B, 53, 0}}));
    EXPECT_EQ(engine.Voice(3).Sounding, 0);
    log.sent.clear();
    engine.EndNotes(log);
    Msgs expected;
    for (int v = 0; v < 8; ++v)
        if (v != 3)
            expected.push_back({0x88 + v, 50 + v, 0});
    EXPECT_EQ(log.sent, expected);
    // Voice 7's slots are free again for the next play.
    for (int s = 0; s < TStyleVoiceEngine::SlotCount; ++s)
        EXPECT_EQ(engine.Voice(7).SlotKey[size_t(s)], TStyleVoiceEngine::Free);
}

TEST(StyleVoiceEngine, RecordsTheNotesItSendsWithTheTicksPlayedWhileRecording)
{
    VoiceRecorder recorder;
    TStyleVoiceEngine engine(&recorder);
    VoiceLog log;
    engine.VoiceSet(1, TStyleVoice{3, 0, Melody}, log);
    engine.ChordSet(NoChord, 0, 2, 0, log);
    engine.ChannelEvent(SourceEvent(0x93, 60, 100, 1, 10), log);   // not recording yet
    engine.RecordingSet(true);
    engine.ChannelEvent(SourceEvent(0x83, 60, 0, 1, 48), log);
    engine.ChannelEvent(SourceEvent(0xB3, 7, 100, 1, 50), log);    // controllers are not recorded
    engine.ChannelEvent(SourceEvent(0x93, 64, 90, 1, 96), log);
    engine.EndNotes(log);
    EXPECT_EQ(recorder.events, (std::vector<TStyleRecordedEvent>{{48, 0x89, 62, 0}, {96, 0x99, 66, 90},
                                                                 {96, 0x89, 66, 0}}));
    EXPECT_EQ(StyleRecordLine(recorder.events[1]), "96-153-66-90");
}

TEST(StyleVoiceEngine, ScalesVolumeAndAdjustsKeysToTheChordKind)
{
    EXPECT_EQ(ScaleStyleVolume(100, 50, 127), 39);
    EXPECT_EQ(ScaleStyleVolume(127, 50, 127), 49);
    EXPECT_EQ(ScaleStyleVolume(127, 200, 127), 127);
    EXPECT_EQ(ScaleStyleVolume(0, 50, 127), 0);
    struct Case {
        int key, root;
        uint8_t kind;
        int expected;
    };
    const Case cases[] = {
        {63, 0, 0, 64}, {71, 0, 0, 72}, {70, 0, 0, 72}, {64, 0, 1, 63}, {71, 0, 1, 72}, {71, 0, 2, 70},
        {60, 0, 2, 58}, {67, 0, 3, 66},  {60, 0, 3, 58}, {60, 9, 0, 61}, {62, 0, 0, 62},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AdjustToChordType(c.key, c.root, c.kind), c.expected)
            << c.key << " on " << c.root << "/" << int(c.kind);
    for (const auto &[in, out] : std::vector<std::pair<int, int>>{{-5, 7}, {0, 0}, {127, 127}, {128, 116}, {270, 126}})
        EXPECT_EQ(FoldStyleKey(in), out) << in;
}

// ---- On the engine, through the player and its sequencer ----

class VoiceRig {
public:
    explicit VoiceRig(const Bytes &style)
    {
        TMidiEngineOptions options;
        options.UseAlsa = false;
        options.MemoryPort = true;
        options.SynthAudio = false;
        options.SoundFontPath.clear();
        options.Clock = &clock;
        engine = std::make_unique<TMidiEngine>(options);
        sound = std::make_unique<TEngineStyleSound>(*engine);
        TMidiPortSet ports{};
        MidiPortSetInclude(ports, engine->MemoryPortNumber());
        engine->OpenPorts(ports, {}, -1);
        player = std::make_unique<TStylePlayer>(ReadStyleFile(style), *sound, engine->MemoryPortNumber(), voices,
                                                nullptr);
    }
    ~VoiceRig() { player.reset(); }
    void At(double beats) { clock.Advance(start + std::chrono::nanoseconds(int64_t(beats * 5e8)) - clock.Now()); }
    // Per channel and key: how many notes the port still holds sounding.
    std::map<std::pair<int, int>, int> Sounding() const
    {
        std::map<std::pair<int, int>, int> held;
        for (const TMidiLogEntry &entry : engine->MemoryPort()->Entries()) {
            if (entry.Bytes.size() != 3)
                continue;
            const int kind = entry.Bytes[0] & 0xF0, channel = entry.Bytes[0] & 0x0F;
            if (kind == 0x90 && entry.Bytes[2] > 0)
                ++held[{channel, entry.Bytes[1]}];
            else if ((kind == 0x80 || kind == 0x90) && held[{channel, entry.Bytes[1]}] > 0)
                --held[{channel, entry.Bytes[1]}];
        }
        std::erase_if(held, [](const auto &entry) { return entry.second == 0; });
        return held;
    }
    int NoteOns() const
    {
        int count = 0;
        for (const TMidiLogEntry &entry : engine->MemoryPort()->Entries())
            count += entry.Bytes.size() == 3 && (entry.Bytes[0] & 0xF0) == 0x90 && entry.Bytes[2] > 0;
        return count;
    }

    TManualMidiClock clock;
    std::unique_ptr<TMidiEngine> engine;
    std::unique_ptr<TEngineStyleSound> sound;
    TStyleVoiceEngine voices;
    std::unique_ptr<TStylePlayer> player;
    TMidiClock::TTimePoint start;
};

TEST(StyleVoiceEngine, AfterJumpsChordChangesVoiceLeadingAndStopEveryNoteSentHasEnded)
{
    // Source channel 8 on a melody voice that re-sounds, channel 8 also on a
    // voice-leading chord voice in Main B, with other rules per section.
    StyleSpec spec;
    spec.Casm = CasmBuilder()
                    .Segment("Main A,Fill In AA", {CtabChunk(8, 8, 0, {0, 1, 6, 40, 70, 1})})
                    .Segment("Main B,Fill In BB", {CtabChunk(8, 10, 0, {1, 2, 6, 40, 70, 2})})
                    .Segment("Main D,Fill In DD,Ending A,Ending B", {CtabChunk(8, 12, 0, {0, 3, 6, 40, 70, 3})})
                    .Chunk();
    VoiceRig r(KeyboardStyleBytes(spec));
    ASSERT_TRUE(r.player->Play());
    r.start = r.clock.Now();
    r.At(0);
    ASSERT_TRUE(r.player->Chord(0, 0));
    r.At(1.25);   // the second beat's note is held
    EXPECT_FALSE(r.Sounding().empty());
    ASSERT_TRUE(r.player->Chord(9, 1));
    r.At(2.25);
    ASSERT_TRUE(r.player->Section(1));   // jumps into Fill In BB mid-note
    r.At(3.25);
    ASSERT_TRUE(r.player->Chord(4, 2));
    r.At(6.25);
    ASSERT_TRUE(r.player->Section(3));
    r.At(9.25);
    ASSERT_TRUE(r.player->Chord(7, 3));
    r.At(10.25);
    EXPECT_FALSE(r.Sounding().empty());
    ASSERT_TRUE(r.player->Stop());
    r.At(10.3);
    EXPECT_GT(r.NoteOns(), 10);
    EXPECT_TRUE(r.Sounding().empty());
    EXPECT_FALSE(r.player->Playing());
}

} // namespace
