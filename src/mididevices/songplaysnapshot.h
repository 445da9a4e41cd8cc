#pragma once
// What the MIDI engine plays, built from the song on the GUI thread.
#include "platform/midishared/playsnapshot.h"

class TInstrLib;
class TMetronome;
class TTapeSong;

// The events of the used, sounding tracks (not hidden, not silenced by a
// solo or the band) in tick order, with each track's channel, transposition
// and volume percentages, the song's own meta events and system exclusive
// messages; the tempo and time-signature maps, the ticks of the karaoke
// texts and chords, what each track's header selects, the click of
// the metronome and the song's activity ring.
TPlaySnapshotPtr BuildPlaySnapshot(const TTapeSong &song, const TPlayRange &range, const TInstrLib *library,
                                   const TMetronome *metronome = nullptr);
