#pragma once
// What the tape view, the arrangement and the mixers change in a song they
// hold const other than through an edit: the levels the tracks play with at
// the play position (the current volume, the master volume's and the boost's percentages, the
// boost a channel shares, the mixer's controller values) and the bars the
// arrangement's range reaches. The player and a move of the play position
// set them again from the song's events; none is recorded, published or
// marked modified. The music changes only through an edit (editing/songedit.h).
#include <cstddef>
#include <cstdint>

class TInstrLib;
class TTapeSong;
struct TCtrlState;

// The volume in force for the track at the tick (the track notes whether
// its header's volume is the one in force).
uint8_t TrackVolumeAt(const TTapeSong &song, int track, const TInstrLib &library, int32_t tick);
// The volume the track plays with now.
void SetTrackPlayVolume(const TTapeSong &song, int track, uint8_t volume);
// The master volume's change the track is sent with.
void SetTrackVolumePercent(const TTapeSong &song, int track, int32_t percent);
// The boost's change the track is sent with; with boosted the track takes
// the boost of its channel.
void SetTrackBoostLevel(const TTapeSong &song, int track, int32_t percent, bool boosted);
// The mixer's value of a controller (0 pan, 1 reverb, 2 chorus, 3 the further one).
void SetTrackMixerState(const TTapeSong &song, int track, size_t index, const TCtrlState &state);
// The bars the arrangement's range reaches at least.
void SetSongMinBars(const TTapeSong &song, int32_t bars);
// Each track's volume and the states of its pan, reverb, chorus and the
// song's mixer controller in force at the tick, where the mixer and the track
// column show them and an auditioned note takes its volume.
void FollowMixerValues(const TTapeSong &song, const TInstrLib &library, int32_t tick);
// Every used track plays at its own volume again: the played change of the
// volume dropped, the boost off, the current volume the one in force at the
// tick (the track's own without a library).
void ResetPlayedVolumes(const TTapeSong &song, const TInstrLib *library, int32_t tick);
