#pragma once
// Edits the song window and its tape view make on tracks, recorded into the
// caller's compound step as they change the song: a controller value set
// for a track, a chosen program and bank given to the track's first part,
// and the step of a recording taken over.
#include <cstdint>
#include <memory>
#include <vector>

class TPart;
class TTapeSong;
class TUndoBasisObject;

// Where a track's controller value went.
enum class TTrackCtrlResult : uint8_t {
    None,          // nowhere: no track, a value out of range, no part to hold it
    EventChanged,  // the event in force at the tick changed
    TrackVolume,   // the track's own volume (no event of the volume in force)
    EventInserted, // a new event at the position, in a part made there when none held it
};

// The controller's value for the track at the tick: the event in force
// there changes; without one, the volume (volumeController) becomes the
// track's own, and another controller is inserted at the position, in the
// part that holds it or in a new part of that bar.
TTrackCtrlResult DoTrackControllerValue(TUndoBasisObject &step, TTapeSong &song, int track, int controller,
                                        int value, int32_t tick, int32_t position, int volumeController);

// The controller's value at the start of the track: the track's first event
// of the controller changes; without one, an event is inserted where the
// track's first part starts (in a new part of bar 1 when it has none).
TTrackCtrlResult DoTrackStartController(TUndoBasisObject &step, TTapeSong &song, int track, int controller,
                                        int value, int volumeController);

// The program change of the track's first part takes the program (none:
// below 0), its bank selects the bank (none: below 0; the old bank
// selects are removed either way).
void DoTrackProgramToFirstPart(TUndoBasisObject &step, TTapeSong &song, int track, int program, int bank);

// ---- A recording taken over ----
// The compound the take's records go into.
std::unique_ptr<TUndoBasisObject> NewTakeRecord();
// Before anything of the track changes: the whole track as it was, which
// undo swaps back in and redo swaps out again.
void RecordWholeTrack(TUndoBasisObject &step, const TTapeSong &song, int track);
// Recording empties the record track while it runs: every part of the
// track taken out, recorded into the step (undo puts them back last).
void ClearRecordTrack(TUndoBasisObject &step, TTapeSong &song, int track);

// ---- Play states and the resolution (kept out of the undo store) ----
// Each counts the song as changed and publishes its change report as an
// edit does, without an undo step.
// The track's mute toggled alone, the other flags kept. True when the
// track is muted now.
bool ToggleTrackMute(const TTapeSong &song, int track);
// The boost of the track and of every used track on its channel set or
// cleared; nothing changed, nothing reported.
void SetChannelBoost(const TTapeSong &song, int track, bool on);
// The solo of a track mutes every other track by its "m" mute
// (NTC_SoloHide) and ends every boost; the "m" mutes the tracks carried when
// it began come back when it ends. Each of these returns true when the
// flags of more than the one track changed.
// The track's "m" pressed: on a track that carries it, a solo in force ends
// (boosts too), else the mute goes; on a track without it (and not muted),
// a solo in force ends and the track takes it, without its boost.
bool ToggleSoloMute(const TTapeSong &song, int track);
// The track's "m" taken off (a solo in force ends, boosts kept), or set
// where the track has none.
bool ClearSoloMute(const TTapeSong &song, int track);
// The track soloed; nothing for a muted track (false).
bool StartSolo(const TTapeSong &song, int track);
// The track leaves the solo: it keeps the band's and the delete flags and
// takes the "m" mute; when it was the soloed track the solo ends. Nothing
// for a track that is only muted.
bool LeaveSolo(const TTapeSong &song, int track);
// The solo in force ends (with clearBoost every boost too).
bool EndTrackSolo(const TTapeSong &song, bool clearBoost);
// Every tick of the song rescaled to the resolution (the song empties its
// undo store, whose records hold the old ticks). The number of notes lost.
// One of the unrecorded changes a window may ask of the song it holds
// const: the operation changes it and publishes the change.
int ChangeSongResolution(const TTapeSong &song, int32_t ticksPerQuarter);
