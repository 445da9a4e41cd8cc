#pragma once
// The section sequencer of a keyboard style: walks the style's track at the
// current tempo, hands every channel event to the style voice engine, plays
// the section asked for at each section end and jumps into the fill at once
// on request. It has no thread and no clock of its own: its owner (the style
// player) tells it the time; every event is due at an absolute time counted
// from an anchor that a section start or a tempo change moves, so no error
// adds up over a long play.
#include "styles/model/stylereader.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One of the eight voices (output channels 9 to 16) as the channel tables
// set it up.
struct TStyleVoice {
    uint8_t SourceChn = 0;
    uint8_t TableChord = 0;   // 255: the voice is off
    TCtabRange Rules;         // NTR, NTT, highest key, limits, RTR
    bool operator==(const TStyleVoice &) const = default;
};

// A channel event of the style as the voice engine gets it.
struct TStyleChannelEvent {
    uint8_t Status = 0;   // source channel in the low nibble
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;    // 0 for program change and channel pressure
    uint8_t Voice = 255;  // the voice the source channel maps to, 255 none
    uint32_t TicksPlayed = 0;
    std::chrono::steady_clock::time_point Due{};   // on the engine's clock
};

// Where the voice engine and the sequencer send to.
class TStyleOutput {
public:
    virtual ~TStyleOutput() = default;
    virtual void Send(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // Ends every note sounding on the voices' channels.
    virtual void EndNotes() = 0;
};

// The style voice engine: transposes, keeps and sends the notes.
class TStyleVoiceSink {
public:
    virtual ~TStyleVoiceSink() = default;
    // The voice was set up anew: its held notes end and its slots are free.
    virtual void VoiceSet(int voice, const TStyleVoice &setup, TStyleOutput &output) = 0;
    virtual void ChannelEvent(const TStyleChannelEvent &event, TStyleOutput &output) = 0;
    // The chord changed from the old root and kind (root 255: none yet).
    virtual void ChordSet(uint8_t oldRoot, uint8_t oldKind, uint8_t root, uint8_t kind, TStyleOutput &output) = 0;
    // Playback ends: forget every sounding note (the output ends them).
    virtual void EndNotes(TStyleOutput &output) = 0;
    // Recording went on or off: notes sent from now on are recorded or not.
    virtual void RecordingSet(bool on) { (void)on; }
};

// What the sequencer tells its owner.
class TStyleReports {
public:
    virtual ~TStyleReports() = default;
    // A section starts while recording: its record line.
    virtual void SectionLine(const std::string &line) = 0;
    // An ending reached its end: playback is over and its notes ended.
    virtual void EndReached() = 0;
};

class TStyleSequencer {
public:
    using TTimePoint = std::chrono::steady_clock::time_point;

    TStyleSequencer(std::shared_ptr<const TKeyboardStyle> file, TStyleVoiceSink &voices, TStyleOutput &output,
                    TStyleReports &reports);

    // From Main A with its start tables, no chord yet.
    void Play(TTimePoint now);
    // Ends the notes; nothing is handed over after it.
    void Stop();
    // The player's section buttons: 0..3 Main A..D, 4 break, 6 intro/ending.
    void SectionCommand(int command, TTimePoint now);
    // A section button: the section of the code (0..14) is played at the
    // next section end, its channel tables apply at once.
    void RequestSection(uint8_t code);
    // Root 0..11, kind 0 major, 1 minor, 2 seventh, 3 diminished seventh.
    void SetChord(uint8_t root, uint8_t kind);
    void SetTempo(double bpm, TTimePoint now);
    void SetFlags(bool recording, bool showJumps);
    // Hands over every event due by now; the due time of the next event,
    // none when playback is over.
    std::optional<TTimePoint> RunUntil(TTimePoint now);

    bool Playing() const { return playing_; }
    uint8_t CurrentCode() const { return currentCode_; }
    uint8_t RequestCode() const { return uint8_t(requestOffset_ + requestBase_); }
    uint8_t PartKind() const { return partKind_; }
    double Tempo() const { return tempo_; }
    int32_t BarLength() const { return barLength_; }
    uint32_t TicksPlayed() const { return ticksPlayed_; }
    int64_t SectionTick() const { return tick_; }
    // The section tick at a time (not before the last event handed over).
    double TickAt(TTimePoint now) const;
    const std::array<uint8_t, 16> &ChannelMap() const { return channelMap_; }
    const TStyleVoice &Voice(int v) const { return voices_[size_t(v)]; }
    bool ShowJumps() const { return showJumps_; }

private:
    void SetDefaultVoices();
    void Request(uint8_t offset, uint8_t base);
    void SetTempoAt(double bpm, double tick, TTimePoint at);
    TTimePoint TimeOfTick(int64_t tick) const;
    void Handle(const TStyleEvent &event, TTimePoint at, bool send);
    void SectionChange(TTimePoint at);
    void EndOfData(TTimePoint at);
    void StartSection(int slot, TTimePoint at);
    void LoadSectionTables();
    void LoadStartTables();
    void JumpToFill(TTimePoint now);
    void FastForward(int64_t target, TTimePoint now);
    void Finish();
    std::string SectionLine() const;

    std::shared_ptr<const TKeyboardStyle> file_;
    TStyleVoiceSink &voiceSink_;
    TStyleOutput &output_;
    TStyleReports &reports_;

    size_t pos_ = 0;
    uint8_t running_ = 0;
    int64_t tick_ = 0;            // of the last event handed over, from the section start
    double anchorTick_ = 0;
    TTimePoint anchorTime_{};
    double nsPerTick_ = 0;
    double tempo_ = 120;
    int32_t barLength_ = 1;
    uint32_t ticksPlayed_ = 0;
    std::array<uint8_t, 16> channelMap_{};
    std::array<TStyleVoice, 8> voices_{};
    uint8_t chordRoot_ = 255;
    uint8_t chordKind_ = 0;
    uint8_t requestOffset_ = 1;
    uint8_t requestBase_ = 0;
    uint8_t currentCode_ = 0;
    uint8_t partKind_ = 0;
    int nextSlot_ = scMainA;
    bool playing_ = false;
    bool noNoteYet_ = true;
    bool recording_ = false;
    bool showJumps_ = false;
    int emptySections_ = 0;       // section changes in a row without a tick between
};
