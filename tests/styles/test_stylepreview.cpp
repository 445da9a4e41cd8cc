// The style maker's loop preview: what the producer writes into the event
// banks from a working song of five one-bar pattern tracks at 96 ppq, and
// how the player thread sends the banks on the engine's memory port under
// a clock the test moves.
#include "document/song.h"
#include "platform/midi/memoryport.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "shell/song/enginestylesound.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "styles/model/stylepreviewplayer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;

namespace {

constexpr uint16_t ChordNote = 1u << 10;
constexpr uint16_t OnNextChord = 1u << 11;
constexpr int32_t PreviewBar = 384;

struct PreviewNote {
    int32_t Tick;
    int32_t Length;
    uint8_t Key;
    uint16_t Flags = 0;
};

// A working song: tracks 1..5 each with one one-bar part of the notes given
// (on MIDI channel = track - 1), track 6 with a note too.
class PreviewSong {
public:
    PreviewSong() : song("preview") {}
    PreviewSong &Track(int nr, std::vector<PreviewNote> notes)
    {
        TTrackHeader &track = *song.Track(nr);
        track.Condition = 0;
        track.MidiChannel = uint8_t(nr - 1);
        int index = 0;
        TPart *part = track.CreatePart("P", 0, PreviewBar - 1, 2, 1, 0, index);
        for (const PreviewNote &n : notes) {
            part->Notes->AddMsg(n.Tick, 0x90, n.Key, 100, n.Flags, nullptr);
            part->Notes->AddMsg(n.Tick + n.Length, 0x80, n.Key, 0, 0, nullptr);
        }
        return *this;
    }
    TTapeSong song;
};

struct BankRecord {
    TPreviewRecord Head;
    std::array<uint8_t, 4> Midi{};   // status, data 1, data 2, track
};

std::vector<BankRecord> BankRecords(const std::vector<uint8_t> &bank)
{
    std::vector<BankRecord> records;
    for (size_t pos = 0; pos + PreviewHeadSize <= bank.size();) {
        BankRecord r{ReadPreviewHead(bank, pos), {}};
        pos += PreviewHeadSize;
        if (r.Head.Kind == prMidi) {
            for (size_t i = 0; i < 4; ++i)
                r.Midi[i] = bank[pos + i];
            pos += 4;
        }
        records.push_back(r);
    }
    return records;
}

TPreviewSetup PreviewSetupFor(const char *current = "C", const char *next = "F", bool harmonise = true)
{
    TPreviewSetup setup;
    setup.Tempo = 120;
    setup.TicksPerQuarter = 96;
    setup.BarLength = PreviewBar;
    setup.Current = ParseSlotChord(current, 0);
    setup.Next = ParseSlotChord(next, 0);
    setup.Harmonise = harmonise;
    setup.GeneratorTypes = {1, 2, 3, 4, 4};
    return setup;
}

// All banks of a whole preview, filled one after the other.
std::vector<std::vector<uint8_t>> FillAll(TStylePreview &preview)
{
    std::vector<std::vector<uint8_t>> banks;
    bool finished = false;
    while (!finished && banks.size() < 1000) {
        banks.emplace_back();
        finished = preview.FillBank(banks.back(), 7);
    }
    return banks;
}

// The MIDI records of the first pass, as (tick, status, key, velocity).
std::vector<std::array<int, 4>> FirstPassNotes(const PreviewSong &fixture, const TPreviewSetup &setup, int track)
{
    TStylePreview preview(fixture.song);
    preview.Prepare(setup);
    std::vector<std::array<int, 4>> notes;
    int32_t last = 0;
    for (int b = 0; b < 5; ++b) {
        std::vector<uint8_t> bank;
        preview.FillBank(bank, 7);
        for (const BankRecord &r : BankRecords(bank)) {
            if (r.Head.Kind == prBankEnd)
                continue;
            if (r.Head.Tick < last)
                return notes;
            last = r.Head.Tick;
            if (r.Head.Kind == prMidi && r.Midi[3] == track)
                notes.push_back({r.Head.Tick, r.Midi[0], r.Midi[1], r.Midi[2]});
        }
    }
    return notes;
}

TEST(StylePreview, FitsPatternNotesToTheChordsByGeneratorType)
{
    using Notes = std::vector<std::array<int, 4>>;
    struct Case {
        const char *what;
        int track;   // generator types 1, 2, 3, 4, 4 for tracks 1..5
        std::vector<PreviewNote> notes;
        TPreviewSetup setup;
        Notes expected;
    };
    const Case cases[] = {
        {"a chord note under C sounds with its third and fifth", 4, {{0, 96, 60, ChordNote}}, PreviewSetupFor("C"),
         {{0, 0x93, 60, 100}, {0, 0x93, 64, 100}, {0, 0x93, 67, 100}, {96, 0x83, 60, 0}, {96, 0x83, 64, 0},
          {96, 0x83, 67, 0}}},
        {"a single note of the chord instrument sounds alone", 5, {{0, 96, 60}}, PreviewSetupFor("C"),
         {{0, 0x94, 60, 100}, {96, 0x84, 60, 0}}},
        {"a note on the next chord moves to it, its note-off too, not the next note-on of its key", 2,
         {{0, 96, 60, OnNextChord}, {96, 96, 60}}, PreviewSetupFor("C", "D"),
         {{0, 0x91, 62, 100}, {96, 0x81, 62, 0}, {96, 0x91, 60, 100}, {192, 0x81, 60, 0}}},
        {"without harmonising every note keeps its key", 4, {{0, 96, 60, ChordNote | OnNextChord}},
         PreviewSetupFor("D", "E", false), {{0, 0x93, 60, 100}, {96, 0x83, 60, 0}}},
        {"a drum note is never harmonised", 1, {{0, 96, 36}}, PreviewSetupFor("D", "E"),
         {{0, 0x90, 36, 100}, {96, 0x80, 36, 0}}},
        {"keys beyond 127 fold by octaves, the note-off with them", 3, {{0, 96, 120}}, PreviewSetupFor("H"),
         {{0, 0x92, 119, 100}, {96, 0x82, 119, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PreviewSong fixture;
        fixture.Track(c.track, c.notes);
        EXPECT_EQ(FirstPassNotes(fixture, c.setup, c.track), c.expected);
    }
    // Track 6 and above play as stored, also with the harmoniser on.
    PreviewSong fixture;
    fixture.Track(6, {{0, 96, 61, ChordNote}});
    EXPECT_EQ(FirstPassNotes(fixture, PreviewSetupFor("E"), 6), (Notes{{0, 0x95, 61, 100}, {96, 0x85, 61, 0}}));
}

TEST(StylePreview, ReportsPositionsEvery19TicksFillsAbout600MsABankAndEndsAfter99Passes)
{
    PreviewSong fixture;
    fixture.Track(1, {{0, 48, 36}, {192, 48, 38}}).Track(5, {{0, 96, 60}, {96, 96, 62}, {288, 96, 64}});
    TStylePreview preview(fixture.song);
    preview.Prepare(PreviewSetupFor());
    EXPECT_NEAR(preview.MsPerTick, 5.2083, 1e-4);
    const std::vector<std::vector<uint8_t>> banks = FillAll(preview);
    int passes = 1, positions = 0;
    int32_t lastTick = 0, lastPosition = -1;
    uint32_t lastTime = 0, bankStart = 50;
    for (size_t b = 0; b < banks.size(); ++b) {
        const std::vector<BankRecord> records = BankRecords(banks[b]);
        ASSERT_FALSE(records.empty());
        const bool last = b + 1 == banks.size();
        EXPECT_EQ(records.back().Head.Kind, last ? prEnd : prBankEnd) << b;
        // Each bank holds a little over 600 ms of play-out time.
        if (!last) {
            const uint32_t span = records.back().Head.Time - bankStart;
            EXPECT_GE(span, 600u) << b;
            EXPECT_LE(span, 700u) << b;
            bankStart = records.back().Head.Time;
        }
        for (const BankRecord &r : records) {
            EXPECT_GE(r.Head.Time, lastTime);
            lastTime = r.Head.Time;
            if (r.Head.Kind == prBankEnd)
                continue;
            if (r.Head.Tick < lastTick)
                ++passes;
            lastTick = r.Head.Tick;
            if (r.Head.Kind == prPosition) {
                if (lastPosition >= 0 && r.Head.Tick > lastPosition)
                    EXPECT_EQ(r.Head.Tick - lastPosition, 19);
                lastPosition = r.Head.Tick;
                ++positions;
            }
        }
    }
    EXPECT_EQ(passes, 99);
    EXPECT_TRUE(preview.EndWritten);
    // 99 bars of 2 s: the end is due 198 s after the first record.
    EXPECT_NEAR(double(lastTime), 50 + 99 * 2000.0, 2);
    EXPECT_GT(positions, 99 * 20);
}

TEST(StylePreview, ADenseBarGrowsItsBanksInsteadOfWritingPastThem)
{
    std::vector<PreviewNote> dense;
    for (int32_t tick = 0; tick < PreviewBar; tick += 1)
        for (uint8_t key : {40, 50, 60, 70})
            dense.push_back({tick, 1, uint8_t(key + tick % 8)});
    PreviewSong fixture;
    fixture.Track(5, dense);
    TStylePreview preview(fixture.song);
    preview.Prepare(PreviewSetupFor());
    std::vector<uint8_t> bank;
    EXPECT_FALSE(preview.FillBank(bank, 7));
    EXPECT_GT(bank.size(), 4097u);
    // Every record is whole, and the bank ends with its bank-end record.
    const std::vector<BankRecord> records = BankRecords(bank);
    size_t bytes = 0;
    for (const BankRecord &r : records)
        bytes += r.Head.Kind == prMidi ? PreviewMidiSize : PreviewHeadSize;
    EXPECT_EQ(bytes, bank.size());
    EXPECT_EQ(records.back().Head.Kind, prBankEnd);
}

// ---- The player thread ----

// The style maker stand-in: keeps what the player posts and refills banks
// when asked, unless told to hold back.
class PreviewHost : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() != TPreviewPlayerEvent::EventType())
            return QObject::event(e);
        const auto *posted = static_cast<TPreviewPlayerEvent *>(e);
        if (posted->Message == TPreviewPlayerEvent::MaskMessage) {
            masks.emplace_back(uint32_t(posted->Code), uint32_t(posted->Param));
            return true;
        }
        codes.emplace_back(posted->Code, posted->Param);
        if (posted->Code == TPreviewPlayerEvent::RecordError && posted->Param == TPreviewPlayerEvent::UnknownRecord)
            errors.push_back(PreviewErrorLine(*posted));
        if (posted->Code == TPreviewPlayerEvent::Refill) {
            if (holdRefills)
                held.push_back(int(posted->Param));
            else if (refill)
                refill(int(posted->Param));
        }
        return true;
    }
    std::vector<std::pair<int, int64_t>> codes;
    std::vector<std::pair<uint32_t, uint32_t>> masks;
    std::vector<std::string> errors;
    std::vector<int> held;
    bool holdRefills = false;
    std::function<void(int)> refill;
};

class PreviewRig {
public:
    explicit PreviewRig(PreviewSong &fixture) : preview(fixture.song)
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
        port = uint8_t(engine->MemoryPortNumber());
        player = std::make_unique<TStylePreviewPlayer>(*sound, &host);
        host.refill = [this](int bank) { RefillPreview(preview, *player, bank, port); };
    }
    ~PreviewRig() { player.reset(); }
    void Start(const TPreviewSetup &setup)
    {
        preview.Prepare(setup);
        start = clock.Now();
        StartPreview(preview, *player, port);
        Deliver();
    }
    // Moves the clock to start + at; what the player posted is delivered.
    void At(std::chrono::milliseconds at)
    {
        clock.Advance(start + at - clock.Now());
        Deliver();
    }
    void Deliver() { QCoreApplication::sendPostedEvents(&host); }
    std::vector<TMidiLogEntry> Sent() const { return engine->MemoryPort()->Entries(); }
    std::map<std::pair<int, int>, int> Sounding() const
    {
        std::map<std::pair<int, int>, int> held;
        for (const TMidiLogEntry &entry : Sent()) {
            const int kind = entry.Bytes[0] & 0xF0, channel = entry.Bytes[0] & 0x0F;
            if (kind == 0x90 && entry.Bytes[2] > 0)
                ++held[{channel, entry.Bytes[1]}];
            else if ((kind == 0x80 || kind == 0x90) && held[{channel, entry.Bytes[1]}] > 0)
                --held[{channel, entry.Bytes[1]}];
        }
        std::erase_if(held, [](const auto &entry) { return entry.second == 0; });
        return held;
    }

    TManualMidiClock clock;
    std::unique_ptr<TMidiEngine> engine;
    std::unique_ptr<TEngineStyleSound> sound;
    PreviewHost host;
    TStylePreview preview;
    std::unique_ptr<TStylePreviewPlayer> player;
    uint8_t port = 0;
    TMidiClock::TTimePoint start;
};

PreviewSong &QuarterNotes(PreviewSong &fixture)
{
    return fixture.Track(5, {{0, 48, 60}, {96, 48, 62}, {192, 48, 64}, {288, 48, 65}});
}

TEST(StylePreviewPlayer, SendsEachRecordAtItsTimeAndRefillsBankByBank)
{
    PreviewSong fixture;
    PreviewRig r(QuarterNotes(fixture));
    r.Start(PreviewSetupFor("C", "C", false));
    r.At(49ms);
    EXPECT_TRUE(r.Sent().empty());
    r.At(50ms);
    ASSERT_EQ(r.Sent().size(), 1u);
    EXPECT_EQ(r.Sent()[0].Bytes, (std::vector<uint8_t>{0x94, 60, 100}));
    // Times are truncated: 48 ticks of 5.208 ms after 50 ms is due at 299.
    r.At(298ms);
    EXPECT_EQ(r.Sent().size(), 1u);
    r.At(299ms);
    EXPECT_EQ(r.Sent().size(), 2u);
    // Four bars: banks were refilled as they were played out, nothing was late.
    for (auto at = 300ms; at <= 8050ms; at += 50ms)
        r.At(at);
    EXPECT_EQ(r.Sent().size(), 33u);
    int refills = 0;
    for (const auto &[code, param] : r.host.codes) {
        EXPECT_NE(code, TPreviewPlayerEvent::RecordError) << param;
        refills += code == TPreviewPlayerEvent::Refill;
    }
    EXPECT_GE(refills, 12);
    // Position reports every 100 ms; the masks light track 5 only while notes start.
    ASSERT_FALSE(r.host.masks.empty());
    EXPECT_EQ(r.host.masks[0], (std::pair<uint32_t, uint32_t>{1u << 4, 0}));
    EXPECT_EQ(r.host.masks[2], (std::pair<uint32_t, uint32_t>{0, 0}));   // 250 ms: the note-off only
}

TEST(StylePreviewPlayer, ABankRefilledLateIsWaitedForInSilenceReportedAndPlayedWithoutABurst)
{
    PreviewSong fixture;
    PreviewRig r(QuarterNotes(fixture));
    r.host.holdRefills = true;
    r.Start(PreviewSetupFor("C", "C", false));
    // The three first banks hold about 1.9 s; then the player waits.
    for (auto at = 0ms; at <= 2600ms; at += 100ms)
        r.At(at);
    const size_t before = r.Sent().size();
    r.At(4100ms);
    EXPECT_EQ(r.Sent().size(), before);
    const std::pair<int, int64_t> lateReport{TPreviewPlayerEvent::RecordError, TPreviewPlayerEvent::BankLate};
    const auto late = std::find(r.host.codes.begin(), r.host.codes.end(), lateReport);
    EXPECT_NE(late, r.host.codes.end());
    // Now the refills come: the bank plays from now, spaced as written.
    r.host.holdRefills = false;
    for (int bank : r.host.held)
        RefillPreview(r.preview, *r.player, bank, r.port);
    r.host.held.clear();
    r.At(4100ms);
    EXPECT_LE(r.Sent().size(), before + 1);
    r.At(4360ms);
    EXPECT_LE(r.Sent().size(), before + 2);
    EXPECT_TRUE(r.player->Playing());
}

TEST(StylePreviewPlayer, StopMidBarEndsEveryStartedNoteThenReportsAndSendsNothingMore)
{
    PreviewSong fixture;
    fixture.Track(4, {{0, 384, 60, ChordNote}}).Track(5, {{0, 300, 70}});
    PreviewRig r(fixture);
    r.Start(PreviewSetupFor("C"));
    r.At(700ms);
    EXPECT_EQ(r.Sounding().size(), 4u);
    r.player->Stop();
    r.At(700ms);
    EXPECT_TRUE(r.Sounding().empty());
    ASSERT_FALSE(r.host.codes.empty());
    EXPECT_EQ(r.host.codes.back(), (std::pair<int, int64_t>{TPreviewPlayerEvent::Stopped, 0}));
    const size_t sent = r.Sent().size();
    r.At(5000ms);
    EXPECT_EQ(r.Sent().size(), sent);
    EXPECT_FALSE(r.player->Playing());
}

TEST(StylePreviewPlayer, ATempoChangeStopsWithTheTickToRestartAt)
{
    PreviewSong fixture;
    PreviewRig r(QuarterNotes(fixture));
    r.Start(PreviewSetupFor("C", "C", false));
    r.At(560ms);
    r.player->Stop(true);
    r.At(560ms);
    ASSERT_FALSE(r.host.codes.empty());
    EXPECT_EQ(r.host.codes.back().first, TPreviewPlayerEvent::TempoStop);
    // The tick of the record read last: the next due (a position at 114 or the note at 96..).
    EXPECT_GE(r.host.codes.back().second, 96);
    EXPECT_LE(r.host.codes.back().second, 120);
    // Started again from there at 60 beats per minute.
    TPreviewSetup slower = PreviewSetupFor("C", "C", false);
    slower.Tempo = 60;
    slower.StartTick = int32_t(r.host.codes.back().second);
    r.Start(slower);
    r.At(2000ms);
    EXPECT_TRUE(r.player->Playing());
}

TEST(StylePreviewPlayer, AnUnknownRecordStopsThePlayerWithItsErrorLine)
{
    PreviewSong fixture;
    PreviewRig r(fixture);
    r.player->ResetBanks();
    std::vector<uint8_t> &bank = r.player->BankBytes(0);
    bank.clear();
    WritePositionRecord(bank, 0, 0);
    const std::vector<uint8_t> unknown = {20, 0, 0, 0, 7, 0, 0, 0, 0, 9};
    bank.insert(bank.end(), unknown.begin(), unknown.end());
    r.player->MarkFilled(0);
    r.start = r.clock.Now();
    ASSERT_TRUE(r.player->Start());
    r.At(30ms);
    EXPECT_EQ(r.host.errors, (std::vector<std::string>{"TH_MEMORYERROR: 20:7:9"}));
    ASSERT_FALSE(r.host.codes.empty());
    EXPECT_EQ(r.host.codes.back(), (std::pair<int, int64_t>{TPreviewPlayerEvent::Stopped, 0}));
    EXPECT_FALSE(r.player->Playing());
    // A bank without its end record is an overrun: reported, and the thread ends.
    r.player->ResetBanks();
    bank.clear();
    WritePositionRecord(bank, 0, 0);
    r.player->MarkFilled(0);
    r.host.codes.clear();
    ASSERT_TRUE(r.player->Start());
    r.At(60ms);
    EXPECT_EQ(r.host.codes, (std::vector<std::pair<int, int64_t>>{{TPreviewPlayerEvent::Position, 0},
                                                                   {TPreviewPlayerEvent::RecordError, 11},
                                                                   {TPreviewPlayerEvent::Stopped, 0}}));
    EXPECT_FALSE(r.player->Playing());
}

TEST(StylePreviewPlayer, ABankPlayedOutAsksForARefillUnlessTheEndIsWrittenAhead)
{
    for (const bool endAhead : {false, true}) {
        SCOPED_TRACE(endAhead);
        PreviewSong fixture;
        PreviewRig r(fixture);
        r.player->ResetBanks();
        std::vector<uint8_t> &first = r.player->BankBytes(0);
        first.clear();
        WriteBankEndRecord(first, 10, 5);
        r.player->MarkFilled(0);
        std::vector<uint8_t> &second = r.player->BankBytes(1);
        second.clear();
        WritePositionRecord(second, 20, 5);
        if (endAhead)
            second.insert(second.end(), {30, 0, 0, 0, 6, 0, 0, 0, 0, prEnd});
        else
            WriteBankEndRecord(second, 30, 6);
        r.player->MarkFilled(1, endAhead);
        r.host.holdRefills = true;
        r.start = r.clock.Now();
        ASSERT_TRUE(r.player->Start());
        r.At(25ms);
        EXPECT_EQ(r.host.held, endAhead ? std::vector<int>{} : std::vector<int>{0});
        r.player->Stop();
        r.At(40ms);
        EXPECT_FALSE(r.player->Playing());
    }
}

} // namespace
