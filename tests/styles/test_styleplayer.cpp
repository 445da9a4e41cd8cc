// The style player on the MIDI engine with a clock the test moves: when each
// event reaches the voice engine, the sections it plays on request, the end
// of an ending and a stop.
#include "shell/song/enginestylesound.h"
#include "stylemodel/stylefixture.h"

#include "platform/midi/midiengine.h"
#include "styles/model/styleplayer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>

using namespace std::chrono_literals;

namespace {

using TTimePoint = TMidiClock::TTimePoint;

struct Handed {
    TTimePoint Time;
    TStyleChannelEvent Event;
};

// Records what the voice engine gets, with the engine clock's time, and
// sends each event on as it came.
class RecordingVoices : public TStyleVoiceSink {
public:
    explicit RecordingVoices(const TMidiClock &clock) : clock_(clock) {}
    void VoiceSet(int voice, const TStyleVoice &setup, TStyleOutput &) override
    {
        std::lock_guard guard(lock_);
        sets_.emplace_back(voice, setup);
    }
    void ChannelEvent(const TStyleChannelEvent &event, TStyleOutput &output) override
    {
        {
            std::lock_guard guard(lock_);
            events_.push_back({clock_.Now(), event});
        }
        output.Send(event.Status, event.Data1, event.Data2);
    }
    void ChordSet(uint8_t oldRoot, uint8_t, uint8_t root, uint8_t, TStyleOutput &) override
    {
        std::lock_guard guard(lock_);
        chords_.emplace_back(oldRoot, root);
    }
    void EndNotes(TStyleOutput &) override
    {
        std::lock_guard guard(lock_);
        ++endNotes_;
    }
    std::vector<Handed> Events() const
    {
        std::lock_guard guard(lock_);
        return events_;
    }
    // The keys of the note-ons handed over, in order.
    std::vector<int> NoteOnKeys() const
    {
        std::vector<int> keys;
        for (const Handed &h : Events())
            if ((h.Event.Status & 0xF0) == 0x90 && h.Event.Data2 > 0)
                keys.push_back(h.Event.Data1);
        return keys;
    }
    std::vector<std::pair<int, TStyleVoice>> Sets() const
    {
        std::lock_guard guard(lock_);
        return sets_;
    }
    std::vector<std::pair<uint8_t, uint8_t>> Chords() const
    {
        std::lock_guard guard(lock_);
        return chords_;
    }
    int EndNotesCalls() const
    {
        std::lock_guard guard(lock_);
        return endNotes_;
    }

private:
    const TMidiClock &clock_;
    mutable std::mutex lock_;
    std::vector<Handed> events_;
    std::vector<std::pair<int, TStyleVoice>> sets_;
    std::vector<std::pair<uint8_t, uint8_t>> chords_;
    int endNotes_ = 0;
};

// The player's window: keeps the events the player thread posted.
class Receiver : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() != TStylePlayerEvent::EventType())
            return QObject::event(e);
        const auto *posted = static_cast<TStylePlayerEvent *>(e);
        kinds.push_back(posted->Kind);
        if (posted->Kind == TStylePlayerEvent::EndReached)
            messages.emplace_back(posted->Message, posted->Param);
        if (posted->Kind == TStylePlayerEvent::SectionLine)
            lines.push_back(posted->Line);
        return true;
    }
    void Deliver() { QCoreApplication::sendPostedEvents(this); }
    std::vector<TStylePlayerEvent::TKind> kinds;
    std::vector<std::pair<int, int>> messages;
    std::vector<std::string> lines;
};

// A player on an engine with a memory port and a clock the test moves.
class Rig {
public:
    explicit Rig(const Bytes &style)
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
        file = ReadStyleFile(style);
        player = std::make_unique<TStylePlayer>(file, *sound, engine->MemoryPortNumber(), voices, &receiver);
    }
    ~Rig() { player.reset(); }
    // Lets the thread take what was posted, at the present time.
    void Settle() { clock.Advance(0ns); }
    void Play()
    {
        ASSERT_TRUE(player->Play());
        start = clock.Now();
        Settle();
    }
    // Moves the clock to start + at.
    void AdvanceTo(std::chrono::nanoseconds at) { clock.Advance(start + at - clock.Now()); }

    TManualMidiClock clock;
    std::unique_ptr<TMidiEngine> engine;
    std::unique_ptr<TEngineStyleSound> sound;
    RecordingVoices voices{clock};
    Receiver receiver;
    std::shared_ptr<const TKeyboardStyle> file;
    std::unique_ptr<TStylePlayer> player;
    TTimePoint start;
};

std::chrono::nanoseconds Beats(double beats, double bpm)
{
    return std::chrono::nanoseconds(int64_t(beats * 60e9 / bpm + 0.5));
}

TEST(StylePlayer, EachEventReachesTheVoiceEngineAtItsDueTime)
{
    struct Case {
        const char *what;
        uint16_t division;
        double tempo;                      // set before Play
        std::optional<uint32_t> meta;      // a tempo event at each section start
        double plays;                      // beats per minute played
    };
    const Case cases[] = {
        {"96 ppq at 30", 96, 30, {}, 30},
        {"480 ppq at 240", 480, 240, {}, 240},
        {"480 ppq at 160", 480, 160, {}, 160},
        {"a tempo event of 200", 96, 60, 300000, 200},
        {"a tempo event of 300 gives 120", 480, 90, 200000, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StyleSpec spec;
        spec.Division = c.division;
        spec.TempoMicros = c.meta;
        spec.Casm = DefaultCasm();
        Rig r(KeyboardStyleBytes(spec));
        ASSERT_TRUE(r.player->Tempo(c.tempo));
        r.Play();
        // Two bars of Main A: the second is the section played again. The
        // first note is due at once.
        for (int n = 0; n < 16; ++n) {
            const double beat = n / 2.0;
            if (n > 0) {
                const size_t before = r.voices.Events().size();
                r.AdvanceTo(Beats(beat, c.plays) - 1us);
                ASSERT_EQ(r.voices.Events().size(), before) << "event " << n << " before its time";
                r.AdvanceTo(Beats(beat, c.plays) + 1us);
            }
            const std::vector<Handed> events = r.voices.Events();
            ASSERT_EQ(events.size(), size_t(n + 1)) << "event " << n;
            const TStyleChannelEvent &e = events.back().Event;
            EXPECT_EQ(e.Status, n % 2 ? 0x88 : 0x98);
            EXPECT_EQ(e.Data1, SectionKey("Main A"));
            EXPECT_EQ(e.Voice, 0);
            EXPECT_EQ(e.TicksPlayed, uint32_t(beat * c.division + 0.5));
            EXPECT_LE(std::chrono::abs(e.Due - (r.start + Beats(beat, c.plays))), 1us);
        }
        EXPECT_DOUBLE_EQ(r.player->CurrentTempo(), c.plays);
        EXPECT_EQ(r.player->BarLength(), 4 * c.division);
        // What the voice engine sent went out on the player's port.
        EXPECT_EQ(r.engine->MemoryPort()->Entries().size(), 16u);
    }
}

TEST(StylePlayer, MainBWhilePlayingJumpsIntoItsFillAtTheSameBarPositionThenPlaysMainB)
{
    Rig r(KeyboardStyleBytes());
    ASSERT_TRUE(r.player->Flags(true, false));
    r.Play();
    EXPECT_EQ(r.voices.Sets().size(), 8u);   // every voice set up at the start
    r.AdvanceTo(Beats(1.5, 120));
    ASSERT_TRUE(r.player->Section(1));
    r.Settle();
    EXPECT_EQ(r.player->RequestCode(), scMainB);
    EXPECT_EQ(r.player->PartKind(), 2);
    // The fill's third beat is due where Main A's would have been.
    r.AdvanceTo(Beats(2, 120) - 1us);
    const size_t before = r.voices.Events().size();
    r.AdvanceTo(Beats(2, 120) + 1us);
    ASSERT_EQ(r.voices.Events().size(), before + 1);
    EXPECT_EQ(r.voices.Events().back().Event.Data1, SectionKey("Fill In BB"));
    r.AdvanceTo(Beats(12, 120));
    const int a = SectionKey("Main A"), fill = SectionKey("Fill In BB"), b = SectionKey("Main B");
    EXPECT_EQ(r.voices.NoteOnKeys(), (std::vector<int>{a, a, fill, fill, b, b, b, b, b, b, b, b, b}));
    EXPECT_EQ(r.player->CurrentCode(), scMainB);
    // Fill In BB played with Main B's tables: source channel 9 on voice 2.
    bool mainBTables = false;
    for (const auto &[voice, setup] : r.voices.Sets())
        mainBTables |= voice == 2 && setup.SourceChn == 9;
    EXPECT_TRUE(mainBTables);
    r.receiver.Deliver();
    EXPECT_EQ(r.receiver.lines,
              (std::vector<std::string>{"V_B - V_fill_in", "V_B - V_main", "V_B - V_main", "V_B - V_main"}));
}

TEST(StylePlayer, IntroEndingInMainDPlaysEndingBAndItsEndStopsThePlayer)
{
    Rig r(KeyboardStyleBytes());
    r.Play();
    ASSERT_TRUE(r.player->Section(3));   // Main D, through its fill
    r.Settle();
    r.AdvanceTo(Beats(4.5, 120));
    EXPECT_EQ(r.player->CurrentCode(), scMainD);
    ASSERT_TRUE(r.player->Section(6));
    r.Settle();
    EXPECT_EQ(r.player->RequestCode(), scEndingB);
    r.AdvanceTo(Beats(40, 120));
    const int a = SectionKey("Main A"), dd = SectionKey("Fill In DD"), d = SectionKey("Main D"),
              bb = SectionKey("Fill In BB"), end = SectionKey("Ending B");
    EXPECT_EQ(r.voices.NoteOnKeys(), (std::vector<int>{a, dd, dd, dd, d, bb, bb, bb, end, end, end, end}));
    EXPECT_FALSE(r.player->Playing());
    EXPECT_EQ(r.voices.EndNotesCalls(), 1);
    r.receiver.Deliver();
    EXPECT_EQ(r.receiver.messages, (std::vector<std::pair<int, int>>{{99, 134}}));
    // The notes of the voices' channels were ended on the port.
    int allNotesOff = 0;
    for (const TMidiLogEntry &entry : r.engine->MemoryPort()->Entries())
        allNotesOff += entry.Bytes.size() == 3 && (entry.Bytes[0] & 0xF0) == 0xB0 && entry.Bytes[1] == 123;
    EXPECT_EQ(allNotesOff, 8);
}

TEST(StylePlayer, StopMidBarHandsOverNothingAfterIt)
{
    Rig r(KeyboardStyleBytes());
    r.Play();
    r.AdvanceTo(Beats(2.25, 120));
    const size_t handed = r.voices.Events().size();
    EXPECT_EQ(handed, 5u);
    ASSERT_TRUE(r.player->Stop());
    r.AdvanceTo(Beats(2.5, 120));   // the next note-off's time
    r.AdvanceTo(Beats(20, 120));
    EXPECT_EQ(r.voices.Events().size(), handed);
    EXPECT_FALSE(r.player->Playing());
    EXPECT_EQ(r.voices.EndNotesCalls(), 1);
    r.receiver.Deliver();
    EXPECT_EQ(r.receiver.kinds, (std::vector<TStylePlayerEvent::TKind>{TStylePlayerEvent::Stopped}));
    EXPECT_TRUE(r.receiver.messages.empty());
    // Played again, it starts over from Main A.
    r.Play();
    r.AdvanceTo(1us);
    EXPECT_EQ(r.voices.Events().size(), handed + 1);
    EXPECT_EQ(r.voices.Events().back().Event.TicksPlayed, 0u);
}

TEST(StylePlayer, ATempoChangeWhilePlayingMovesOnlyWhatIsStillToCome)
{
    Rig r(KeyboardStyleBytes());
    r.Play();
    r.AdvanceTo(Beats(1.25, 120));
    ASSERT_TRUE(r.player->Tempo(60));
    r.Settle();
    // Half a beat was left at 120 until the next note-off at beat 1.5; a quarter of one has passed.
    const size_t before = r.voices.Events().size();
    r.AdvanceTo(Beats(1.25, 120) + Beats(0.25, 60) - 1us);
    EXPECT_EQ(r.voices.Events().size(), before);
    r.AdvanceTo(Beats(1.25, 120) + Beats(0.25, 60) + 1us);
    EXPECT_EQ(r.voices.Events().size(), before + 1);
}

TEST(StylePlayer, AChordReachesTheVoiceEngineAndDecidesWhichTablesApply)
{
    // Main B: voice 1 for chord type 1, voice 2 for chord type 3 only.
    StyleSpec spec;
    spec.Casm = CasmBuilder()
                    .Segment("Main A", {CtabChunk(8, 8)})
                    .Segment("Main B", {CtabChunk(8, 8), CtabChunk(10, 9, 1), CtabChunk(11, 10, 3)})
                    .Chunk();
    Rig r(KeyboardStyleBytes(spec));
    r.Play();
    ASSERT_TRUE(r.player->Chord(2, 1));
    ASSERT_TRUE(r.player->Section(1));
    r.Settle();
    EXPECT_EQ(r.voices.Chords(), (std::vector<std::pair<uint8_t, uint8_t>>{{255, 2}}));
    std::vector<std::pair<int, TStyleVoice>> sets = r.voices.Sets();
    ASSERT_EQ(sets.size(), 10u);
    // At the start only Main A's voice 0 plays; the others are off.
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(sets[size_t(v)].second.TableChord, v == 0 ? 0 : 255) << v;
    EXPECT_EQ(sets[8].first, 0);
    EXPECT_EQ(sets[9].first, 1);
    EXPECT_EQ(sets[9].second, (TStyleVoice{10, 1, TCtabRange{1, 0, 6, 40, 70, 3}}));
    EXPECT_EQ(r.file->TableCount[scMainB], 3);
}

} // namespace

namespace {

TEST(StylePlayer, WithoutChannelTablesEveryVoiceStartsFromItsDefaults)
{
    StyleSpec spec;   // no style section
    Rig r(KeyboardStyleBytes(spec));
    r.Play();
    const std::vector<std::pair<int, TStyleVoice>> sets = r.voices.Sets();
    ASSERT_EQ(sets.size(), 8u);
    const TCtabRange melody{1, 1, 6, 40, 70, 3}, chord{1, 2, 6, 40, 70, 3}, bypass{1, 0, 6, 40, 70, 3};
    const TCtabRange expected[8] = {bypass, {0, 3, 3, 28, 54, 4}, chord, chord, chord, melody, melody, bypass};
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(sets[size_t(v)].first, v);
        EXPECT_EQ(sets[size_t(v)].second, (TStyleVoice{0, 0, expected[v]})) << v;
    }
    // Source channels 8..14 play on voices 0..6; channel 15 on none.
    r.AdvanceTo(1us);
    EXPECT_EQ(r.voices.Events().back().Event.Voice, 0);
}

} // namespace
