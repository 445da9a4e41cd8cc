/*
 * Goes through the song's tracks, numbered from 1 to TrackCount, and leaves the sending to the
 * track functions. Instruments and volumes skip unused tracks, while a solo changes the song
 * before it ends the other tracks' notes.
 */
#include "mididevices/songsending.h"

#include "document/song.h"
#include "mididevices/tracksending.h"
#include "song/partkinds.h"

void SoloTrack(TTapeSong &song, int trackNr)
{
    song.SoloTrack(trackNr);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (t != trackNr)
            NotesOff(*song.Track(t));
}

void SendAllPatches(const TTapeSong &song, const TInstrLib &library)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        // The last argument is the skip switch; true would send nothing.
        if (track.Condition != NTC_None)
            SelectInstrument(track, library, false);
    }
}

void SendVolumes(const TTapeSong &song, const TInstrLib &library)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.Condition != NTC_None)
            SendVolume(track, library);
    }
}
