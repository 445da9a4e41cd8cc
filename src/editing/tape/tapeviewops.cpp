/*
 * Puts used tracks back to their own playing volume without an undo step, and sets a track's own
 * volume with its header recorded first.
 */
#include "editing/tape/tapeviewops.h"

#include "document/song.h"
#include "editing/trackoperations.h"
#include "song/document/track.h"
#include "song/partkinds.h"

namespace {

// Every song is made mutable; what the engine plays is no change of it.
TTapeSong &Played(const TTapeSong &song)
{
    return const_cast<TTapeSong &>(song);
}

} // namespace

void ResetPlayedVolumes(const TTapeSong &song, const TInstrLib *library, int32_t tick)
{
    TTapeSong &played = Played(song);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *played.Track(t);
        if (track.IsUnused())
            continue;
        track.VolumePercent2 = 0;
        track.Condition &= uint8_t(~NTC_BoostTrack);
        track.CurVolume = library ? track.VolumeAt(*library, tick) : track.HdrVolume;
    }
}

bool DoTrackHeaderVolume(TUndoBasisObject &step, TTapeSong &song, int track, uint8_t volume)
{
    TTrackHeader *header = song.Track(track);
    if (!header)
        return false;
    // The record copies the header as it stands, so it must come before the assignment, or undo
    // would restore the new volume.
    RecordTrackHeader(step, song, track);
    header->HdrVolume = volume;
    return true;
}
