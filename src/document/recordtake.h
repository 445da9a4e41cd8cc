#pragma once
// Taking a recording over into the song. The engine's take (ticks counted
// from the record start) becomes notes, controllers and system exclusive
// messages in song ticks, cleaned, aligned and split by channel; the part
// that receives it is found or made; and each channel's share is merged into
// its part. All of it works in song ticks, so a note played at song tick T
// lands at T.
//
// Nothing here records undo. TakeOverRecording announces each change to the
// song before it makes it (TTakeHooks), so that its caller can record the
// whole take-over as one undo step.
#include "platform/midishared/recordedtake.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TInstrLib;
class TPart;
class TTapeSong;

// The recording settings (7050-7061) as the song window reads them.
struct TTakeSettings {
    bool CompensateLatency = false;   // 7050
    int32_t LatencyMs = 0;            // 7051
    bool Quantize = false;            // 7053
    int32_t QuantizeMode = 1;         // 7058: 0 eighth, 1 sixteenth, 2 eighth triplet, 3 quarter
    bool RemoveShortNotes = false;    // 7060
    int32_t ShortNoteKind = 0;        // 7061: 0 shorter than a thirty-second, else than a sixty-fourth
};

// One channel's share of a take (the whole take when it is not channel-coded).
struct TChannelTake {
    int Channel = -1;   // -1: not channel-coded; the statuses carry no channel then either
    std::unique_ptr<TNoteCounterColl> Notes;
    std::unique_ptr<TCtrlCounterColl> Ctrls;
    std::unique_ptr<TSysexCounterColl> Sysex;   // the first share only
};

// A take ready to be merged: what it spans, in song ticks and bars (from 1).
struct TPreparedTake {
    int32_t FirstTick = 0;   // of its first event
    int32_t LastTick = 0;    // of its last event
    int32_t StartTick = 0;   // the first tick rounded to the nearest beat
    int32_t EndTick = 0;     // the start of the bar after the one holding the last tick
    int32_t FirstBar = 0;    // the bar holding StartTick
    int32_t EndBar = 0;      // the bar starting at EndTick
    bool ChannelCoded = false;
    std::vector<TChannelTake> Channels;   // lowest channel first
};

// The take in song ticks: only statuses the filter lets through (all without
// one); a note-off without its note-on gets one at the record start with
// velocity 80; with latency compensation every event moves earlier by the
// latency at the tempo in force at the record start, none before the record
// start. A take on two or more channels (or with the velocity coding) is
// split by channel, each share repaired from the take start on. Nothing when
// nothing was recorded.
std::optional<TPreparedTake> PrepareTake(const TTapeSong &song, const TRecordedTake &take, int32_t recordStart,
                                         const TTakeSettings &settings, const TStatusFilter *filter);

// Where the take goes: the song window's current track and part (tape view)
// and whether the note editor shows it.
struct TRecordQuery {
    int Track = -1;   // -1: the current track
    int CurrentTrack = -1;
    TPart *CurrentPart = nullptr;
    bool NoteEditorShown = false;
};

struct TRecordTarget {
    enum TKind { None, CurrentPart, LengthenCurrentPart, NewPart };
    TKind Kind = None;
    int Track = -1;
    TPart *Part = nullptr;    // the current part
    int32_t PartStart = 0;    // a new part: from the start of the take's first bar
    int32_t PartEnd = 0;      // a new or lengthened part: its last tick
};

// The receiving part: the current part when the note editor shows it and it
// holds the take (lengthened when no later part is in the way); else a new
// part in the first track from the asked one on that is unused or free over
// the take; else in the first such track of the song; None when there is none.
TRecordTarget FindRecordTarget(const TTapeSong &song, const TRecordQuery &query, const TPreparedTake &take);

// Announced before each change of the song.
struct TTakeHooks {
    std::function<void(int track, TPart &part)> BeforePartChange;   // lengthened, cleared or merged into
    std::function<void(int track, TPart &part)> PartCreated;
    std::function<void(int track)> BeforeTrackChange;               // channel, volume, instrument or set-up
};

struct TTakeOverOptions {
    TTakeSettings Settings;
    TRecordQuery Query;
    const TStatusFilter *Filter = nullptr;   // the record filter of the MIDI-in device
    const TInstrLib *Library = nullptr;
    // Asked when the receiving part holds events over the take: true replaces
    // them, false mixes the take in. Without it the take is mixed in.
    std::function<bool()> ReplaceExisting;
    TTakeHooks Hooks;
};

enum class TTakeResult { NothingRecorded, NoTrackFree, TakenOver };

// The whole take-over. The first (or only) share goes into the receiving
// part; each further channel of a channel-coded take into a new part of the
// next free track, which takes that channel. A channel-coded share sets its
// track's channel, volume and instrument from what was played.
TTakeResult TakeOverRecording(TTapeSong &song, const TRecordedTake &take, int32_t recordStart,
                              const TTakeOverOptions &options);

// ---- The steps, for callers that go their own way ----

// Makes the target's part (a new part is named "Rec" and sets an unused
// track up first); the part that receives the take.
TPart *ApplyRecordTarget(TTapeSong &song, const TRecordTarget &target, int channel, const TTakeHooks &hooks);
// Notes starting and controllers lying in [from, to] (song ticks) leave the part.
void ClearPartRange(TPart &part, int32_t from, int32_t to);
// Snaps each note start to the grid of the mode, counted from the part's
// start; lengths are kept, a note landing on a note of its key replaces it.
void QuantizeTake(const TTapeSong &song, const TPart &part, TMidiCounterColl &notes, int32_t mode);
// The track's volume and current volume from the first event of its
// device's volume controller, its instrument from the first program change.
void ApplyTakeVolumeAndProgram(TTapeSong &song, const TInstrLib *library, int trackNr, const TMidiCounterColl &ctrls);
// Merges one share (song ticks) into the part: short notes removed, notes
// repaired over the take, quantised, voices set by the split of a split
// track; the part is lengthened to the bar after the take's end when needed.
void MergeTake(TTapeSong &song, int trackNr, TPart &part, TChannelTake &share, const TPreparedTake &take,
               const TTakeSettings &settings);
