#pragma once
// The notes the style player recorded taken into the song: sixteen
// instrument tracks, one per MIDI channel, each with one new part after the
// song's end that holds what was played on its channel.
#include "styles/model/stylevoices.h"

#include <vector>

class TInstrLib;
class TTapeSong;
class TUndoBasisObject;

// The first of the sixteen tracks; channel c goes to track StyleTakeOverTrack + c.
inline constexpr int StyleTakeOverTrack = 18;

// Sets up tracks 18..33 ("Instr 1".."Instr 16", channel 0..15, volume 100;
// channel 9 a drum track with the drum set of the library's output device)
// and gives each a part "new" from the bar four bars after the bar holding
// the song's last tick over 64 bars, more whole bars when the events reach
// further (after every part of the song, so no part is in the way); the
// parts these tracks had stay. Channel messages
// (0x80..0xEF, data up to 127) are added at their ticks from the part
// start; anything else is skipped. Every change is recorded in compound.
void DoStyleTakeOver(TUndoBasisObject &compound, TTapeSong &song, const std::vector<TStyleRecordedEvent> &events,
                     const TInstrLib *library = nullptr);
