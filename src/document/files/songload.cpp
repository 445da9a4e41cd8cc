/*
 * Range checks on a song's tempos and ticks, and the last step of reading, which makes the song's
 * resolution the program-wide one. ReadSongTextLines runs CheckSongListTicks after each list block
 * it reads and FinishTextSong once at the end. TickerResolution is global, so a caller that reads
 * a song only as a check must restore it.
 */
#include "document/files/songload.h"

#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "song/events/ticklist.h"

void ApplyMinNoteLength(uint8_t notenMin)
{
    TTickerResolution &r = TickerResolution;
    switch (notenMin) {
    case 1: r.MinNoteLength = r.Eighth; break;
    case 2: r.MinNoteLength = r.Sixteenth; break;
    case 3: r.MinNoteLength = r.ThirtySecond; break;
    case 7: r.MinNoteLength = r.EighthTriplet; break;
    case 8: r.MinNoteLength = r.SixteenthTriplet; break;
    // Any other code keeps the MinNoteLength already set.
    default: break;
    }
}

void TakeSongResolution(TTapeSong &song, int32_t ticksPerQuarter)
{
    // Tested before anything changes, so a refused value leaves the time map and TickerResolution
    // untouched.
    if (ticksPerQuarter < 1 || ticksPerQuarter > TTickerResolution::MaxPPQ)
        throw ERangeError(ErrorText(1226, "Ungültige Auflösung: %1", std::to_string(ticksPerQuarter)));
    song.ppQTickerRes = ticksPerQuarter;
    song.TaktArtList.RecalcTicks(ticksPerQuarter);
    TickerResolution.SetPPQ(ticksPerQuarter);
}

void FinishTextSong(TTapeSong &song)
{
    song.GlobalCtrlColl.DefaultTempo = song.MasterTempo;
    TakeSongResolution(song, song.ppQTickerRes);
    // Comes after the resolution is taken, as it copies a tick length out of TickerResolution.
    ApplyMinNoteLength(song.NotenMin);
}

void CheckMasterTempo(int32_t tempo)
{
    // A malformed number, which ReadSongDataKey turns into 0, is refused here too.
    CheckedValue(tempo, 1, 65535, "MasterTempo");
}

void CheckSongListTicks(const TTapeSong &song)
{
    CheckEntryTicks(song.KaraokeList, 0, "Karaoke-Tick");
    CheckEntryTicks(song.ChordList, 0, "Akkord-Tick");
    CheckEntryTicks(song.MetaEvents, 0, "Meta-Tick");
    CheckEntryTicks(song.SysExColl, 0, "Sysex.Tick");
    CheckEntryTicks(song.GlobalCtrlColl, 0, "Tempo-Tick");
    for (const TMidiCounter *counter : song.GlobalCtrlColl)
        for (int i = 0; i < counter->Msgs.Count(); ++i) {
            const TMidiMsg &msg = *counter->Msgs.Msg(i);
            // Tempo messages carry their tempo in Flags; messages of another status pass
            // unchecked.
            if (msg.Status == TGlobalCtrlColl::TempoStatus)
                CheckedValue(msg.Flags, 1, 65535, "Tempo");
        }
}
