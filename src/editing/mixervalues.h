#pragma once
// The mixer's values at a position: each track's volume and the states of
// its pan, reverb, chorus and the song's mixer controller in force at the
// tick, kept in the track headers, where the mixer and the track column
// show them and an auditioned note takes its volume. They follow the song's
// events and the play position: nothing is recorded, published or marked
// modified. One of the unrecorded operations a window may ask of the song
// it holds const (editing/windowstate.h names the others).
#include <cstdint>

class TInstrLib;
class TTapeSong;

void FollowMixerValues(const TTapeSong &song, const TInstrLib &library, int32_t tick);
