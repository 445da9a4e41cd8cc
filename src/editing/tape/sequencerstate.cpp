/*
 * Writes the tracks' play levels and the song's least bar count straight into a song received as
 * const, with no undo record and no modified mark. The cast sits in one helper, and the setters
 * reach their track through it and do nothing when the song has no such track. ResetPlayedVolumes
 * drops what SetTrackPlayVolume and SetTrackBoostLevel set.
 */
#include "editing/tape/sequencerstate.h"

#include "document/song.h"
#include "song/document/track.h"
#include "song/partkinds.h"

namespace {

// Every song is made mutable; a window holds it const for what it may not
// change. These operations are its way to the play levels, no change of the music.
TTapeSong &LiftedSong(const TTapeSong &song)
{
    // Writing through this cast is defined behaviour only while the song object itself was not
    // created const.
    return const_cast<TTapeSong &>(song);
}

TTrackHeader *OwnTrack(const TTapeSong &song, int track)
{
    return LiftedSong(song).Track(track);
}

} // namespace

uint8_t TrackVolumeAt(const TTapeSong &song, int track, const TInstrLib &library, int32_t tick)
{
    TTrackHeader *header = OwnTrack(song, track);
    return header ? header->VolumeAt(library, tick) : 0;
}

void SetTrackPlayVolume(const TTapeSong &song, int track, uint8_t volume)
{
    if (TTrackHeader *header = OwnTrack(song, track))
        header->CurVolume = volume;
}

void SetTrackVolumePercent(const TTapeSong &song, int track, int32_t percent)
{
    if (TTrackHeader *header = OwnTrack(song, track))
        header->VolumePercent = percent;
}

void SetTrackBoostLevel(const TTapeSong &song, int track, int32_t percent, bool boosted)
{
    TTrackHeader *header = OwnTrack(song, track);
    if (!header)
        return;
    // False leaves a flag set earlier in place; ResetPlayedVolumes is what clears it here.
    if (boosted)
        header->Condition |= NTC_BoostTrack;
    header->VolumePercent2 = percent;
}

void SetTrackMixerState(const TTapeSong &song, int track, size_t index, const TCtrlState &state)
{
    TTrackHeader *header = OwnTrack(song, track);
    // An index past the track's controller states is ignored.
    if (header && index < header->CtrlStates.size())
        header->CtrlStates[index] = state;
}

void SetSongMinBars(const TTapeSong &song, int32_t bars)
{
    LiftedSong(song).MinBarCount = bars;
}

void FollowMixerValues(const TTapeSong &song, const TInstrLib &library, int32_t tick)
{
    LiftedSong(song).UpdateMixerValues(library, tick);
}

void ResetPlayedVolumes(const TTapeSong &song, const TInstrLib *library, int32_t tick)
{
    TTapeSong &played = LiftedSong(song);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *played.Track(t);
        if (track.IsUnused())
            continue;
        // VolumePercent, the master volume's share, is not touched here, so it outlasts the reset.
        track.VolumePercent2 = 0;
        track.Condition &= uint8_t(~NTC_BoostTrack);
        track.CurVolume = library ? track.VolumeAt(*library, tick) : track.HdrVolume;
    }
}
