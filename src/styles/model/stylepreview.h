#pragma once
// The style maker's loop preview, producing side: walks the working song's
// tracks in time order, driven by a time-ordered list of actions (one per
// track, one for position reports every 100 ms, one for the play structure
// of start, loop and end markers), and writes what is due into event banks,
// each record stamped with its play-out time in ms from the preview's
// start. Harmony patterns are fitted to the two chords chosen. GUI thread
// only: the song is the GUI's; the player thread only reads banks.
#include "styles/model/partgenerator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TTapeSong;
class TTrackHeader;

enum TPreviewRecordKind : uint8_t { prMidi = 1, prPosition = 2, prBankEnd = 5, prEnd = 6 };
inline constexpr uint32_t PreviewHeadSize = 10;
inline constexpr uint32_t PreviewMidiSize = 14;
// About this much play-out time goes into one bank.
inline constexpr double PreviewBankMs = 600;

// One event bank: the producer writes the records, then sets Filled with
// release; the player takes Filled with acquire before it reads a byte and
// clears it when it has played the bank out.
struct TPreviewBank {
    std::vector<uint8_t> Bytes;
    bool Last = false;   // holds the end of play: no refill after it
    std::atomic<bool> Filled{false};
};

// The head of a record at pos (10 bytes must lie there).
struct TPreviewRecord {
    uint32_t Time = 0;
    int32_t Tick = 0;
    uint8_t Port = 0;
    uint8_t Kind = 0;
};
TPreviewRecord ReadPreviewHead(const std::vector<uint8_t> &bank, size_t pos);

void WriteMidiRecord(std::vector<uint8_t> &bank, uint32_t time, int32_t tick, uint8_t port, uint8_t status,
                     uint8_t data1, uint8_t data2, uint8_t track);
void WritePositionRecord(std::vector<uint8_t> &bank, uint32_t time, int32_t tick);
void WriteBankEndRecord(std::vector<uint8_t> &bank, uint32_t time, int32_t tick);

struct TPlayMarker {
    enum : uint8_t { Start = 1, End = 2, LoopStart = 3, LoopEnd = 4 };
    int32_t Tick = 0;
    uint8_t Kind = Start;
    int32_t Count = 0;    // a loop end: passes left
    int32_t Target = 0;   // a loop end: the index of its loop start
};

// Markers in tick order; at one tick a new marker goes right after a start
// marker, otherwise before the markers already there.
class TPlayStruct {
public:
    TPlayStruct() { markers_.push_back({}); }
    // [start, loop start at 0, loop end (99 passes), end].
    void Setup(int32_t startTick, int32_t endTick);
    int InsertMarker(int32_t tick, uint8_t kind, int32_t count, int32_t target);
    int Count() const { return int(markers_.size()); }
    TPlayMarker &Marker(int index) { return markers_[size_t(index)]; }
    int32_t LoopEnd() const { return loopEnd_; }

private:
    std::vector<TPlayMarker> markers_;
    int32_t loopEnd_ = 0;
};

// The sounding key of a pattern note and up to four chord tones (0: none),
// each brought into 0..127 by octaves.
struct TPreviewNote {
    uint8_t Key = 0;
    std::array<uint8_t, 4> Added{};   // third, fifth, seventh slot, ninth slot
};
TPreviewNote MapPreviewNote(int32_t key, uint8_t generatorType, const TGenChord &current, const TGenChord &next,
                            uint16_t flags);

class TStylePreview;

class TActionObject {
public:
    virtual ~TActionObject() = default;
    int32_t NextTick = 0;
    virtual bool Start(TStylePreview &preview, int32_t tick) = 0;
    virtual bool Next(TStylePreview &preview, int32_t tick) = 0;
    virtual bool Emit(TStylePreview &preview, std::vector<uint8_t> &bank, uint8_t port) = 0;
    virtual void Finish() {}
};

struct TPreviewSetup {
    double Tempo = 120;
    int32_t TicksPerQuarter = 96;
    int32_t StartTick = 0;
    int32_t BarLength = 384;
    TGenChord Current;
    TGenChord Next;
    bool Harmonise = false;
    // The style instruments' generator types for tracks 1..5.
    std::array<uint8_t, 5> GeneratorTypes{};
};

class TStylePreview {
public:
    // The working song outlives the preview.
    explicit TStylePreview(const TTapeSong &song);
    ~TStylePreview();
    TStylePreview(const TStylePreview &) = delete;
    TStylePreview &operator=(const TStylePreview &) = delete;

    // Empties the actions and sets up one bar played 99 times from the
    // start tick; the first record is due 50 ms after the preview's start.
    void Prepare(const TPreviewSetup &setup);
    // About 600 ms of records into the bank (emptied first); true when the
    // end of play was written.
    bool FillBank(std::vector<uint8_t> &bank, uint8_t port);
    void Relocate(int32_t tick, int markerIndex);

    // ---- The producer's state ----
    double ScheduleMs = 0;
    int32_t LastTick = 0;
    double MsPerTick = 0;
    bool Harmonise = false;
    bool EndWritten = false;
    TGenChord Current;
    TGenChord Next;
    TPlayStruct PlayStruct;
    const TTapeSong &Song;

    // Advances the schedule to the tick (every Emit first).
    void AdvanceTo(int32_t tick);
    uint32_t TimeNow() const;

private:
    void InsertSorted(TActionObject *action);
    void Resort(TActionObject *action);
    void ClearActions();

    std::vector<TActionObject *> actions_;   // by NextTick; not owning
    std::vector<std::unique_ptr<TActionObject>> owned_;
    TActionObject *marker_ = nullptr;
    TActionObject *play_ = nullptr;
    std::array<TActionObject *, 64> tracks_{};
    std::array<uint8_t, 64> generatorTypes_{};
};
