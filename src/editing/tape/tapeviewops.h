#pragma once
// What the tape view changes of the tracks besides its panels' edits: what
// the engine plays of the tracks' volumes and controllers, kept with the
// tracks for the mixer and the track column (no change of the music:
// nothing recorded, published or marked modified; a window that holds its
// song const takes these operations for it), and the track's own volume set
// with undo into a caller's step.
#include <cstdint>

class TInstrLib;
class TTapeSong;
class TUndoBasisObject;

// Every used track plays at its own volume again: the played change of the
// volume dropped, the boost off, the current volume the one in force at the
// tick (the track's own without a library).
void ResetPlayedVolumes(const TTapeSong &song, const TInstrLib *library, int32_t tick);

// The track's own volume takes the value, the track's header recorded into
// the step first. False without the track.
bool DoTrackHeaderVolume(TUndoBasisObject &step, TTapeSong &song, int track, uint8_t volume);
