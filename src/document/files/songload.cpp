#include "document/files/songload.h"

#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/tickresolution.h"

void ApplyMinNoteLength(uint8_t notenMin)
{
    TTickerResolution &r = TickerResolution;
    switch (notenMin) {
    case 1: r.MinNoteLength = r.Eighth; break;
    case 2: r.MinNoteLength = r.Sixteenth; break;
    case 3: r.MinNoteLength = r.ThirtySecond; break;
    case 7: r.MinNoteLength = r.EighthTriplet; break;
    case 8: r.MinNoteLength = r.SixteenthTriplet; break;
    default: break;
    }
}

void TakeSongResolution(TTapeSong &song, int32_t ticksPerQuarter)
{
    if (ticksPerQuarter < 1 || ticksPerQuarter > TTickerResolution::MaxPPQ)
        throw ERangeError("Ungültige Auflösung: " + std::to_string(ticksPerQuarter));
    song.ppQTickerRes = ticksPerQuarter;
    song.TaktArtList.RecalcTicks(ticksPerQuarter);
    TickerResolution.SetPPQ(ticksPerQuarter);
}

void FinishTextSong(TTapeSong &song)
{
    song.GlobalCtrlColl.DefaultTempo = song.MasterTempo;
    TakeSongResolution(song, song.ppQTickerRes);
    ApplyMinNoteLength(song.NotenMin);
}
