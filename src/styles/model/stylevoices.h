#pragma once
// The style voice engine: maps each channel event of the style to its voice
// (output channels 9 to 16), transposes notes written on C to the chord the
// player chose, keeps each voice's sounding notes so that a note-off ends
// the key its note-on sent, and re-sounds held notes when the chord changes.
// It lives on the style player's thread: the sequencer alone calls it.
#include "styles/model/stylesequencer.h"

#include <array>
#include <cstdint>

// A note the engine sent while recording: the style ticks played, the
// message as it went out.
struct TStyleRecordedEvent {
    uint32_t Tick = 0;
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    bool operator==(const TStyleRecordedEvent &) const = default;
};

class TStyleRecorder {
public:
    virtual ~TStyleRecorder() = default;
    virtual void Recorded(const TStyleRecordedEvent &event) = 0;
};

// The record line of a recorded note: "tick-status-data1-data2" in decimal.
std::string StyleRecordLine(const TStyleRecordedEvent &event);

// Channel volume a scaled by b percent and c of 127; above 126 gives 127.
uint8_t ScaleStyleVolume(int a, int b, int c);
// A key moved to the chord kind from its distance to the root.
int AdjustToChordType(int key, int root, uint8_t kind);
// A key brought into 0..127 by whole octaves.
uint8_t FoldStyleKey(int key);

class TStyleVoiceEngine final : public TStyleVoiceSink {
public:
    static constexpr int SlotCount = 5;
    static constexpr uint8_t Free = 255;

    struct TVoiceState {
        TStyleVoice Setup{0, 255, {}};   // TableChord 255: off
        std::array<uint8_t, SlotCount> SlotOut{Free, Free, Free, Free, Free};
        std::array<uint8_t, SlotCount> SlotKey{Free, Free, Free, Free, Free};
        std::array<uint8_t, SlotCount> ChordMem{Free, Free, Free, Free, Free};
        bool ChordMemFull = false;
        int Sounding = 0;
        uint8_t Volume = Free;   // the last channel volume received
    };

    // The recorder (may be null) gets every note sent while recording.
    explicit TStyleVoiceEngine(TStyleRecorder *recorder = nullptr) : recorder_(recorder) {}

    void VoiceSet(int voice, const TStyleVoice &setup, TStyleOutput &output) override;
    void ChannelEvent(const TStyleChannelEvent &event, TStyleOutput &output) override;
    void ChordSet(uint8_t oldRoot, uint8_t oldKind, uint8_t root, uint8_t kind, TStyleOutput &output) override;
    void EndNotes(TStyleOutput &output) override;
    void RecordingSet(bool on) override { recording_ = on; }

    const TVoiceState &Voice(int v) const { return voices_[size_t(v)]; }
    uint8_t ChordRoot() const { return root_; }
    uint8_t ChordKind() const { return kind_; }

private:
    void Send(TStyleOutput &output, uint8_t status, uint8_t data1, uint8_t data2);
    void EndSlots(int v, TStyleOutput &output);
    void NoteOff(int v, uint8_t status, uint8_t key, uint8_t velocity, TStyleOutput &output);
    void MelodyNoteOn(int v, uint8_t status, uint8_t key, bool adjust, uint8_t velocity, TStyleOutput &output);
    void ChordNoteOn(int v, uint8_t status, uint8_t key, uint8_t velocity, TStyleOutput &output);
    int PlaceInVoiceRange(int v, int key) const;
    void Occupy(int v, int slot, int out, uint8_t key, uint8_t status, uint8_t velocity, TStyleOutput &output);

    TStyleRecorder *recorder_;
    std::array<TVoiceState, 8> voices_{};
    uint8_t root_ = 255;
    uint8_t kind_ = 0;
    uint32_t tick_ = 0;
    bool recording_ = false;
};
