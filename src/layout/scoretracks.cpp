// The print tracks of a score arrangement kept in step with the song's tracks.
#include "layout/barranges.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"

#include "song/document/part.h"
#include "song/document/track.h"

#include <algorithm>

TPrintTrackSource PrintTrackSourceOf(const TTrackHeader &track)
{
    TPrintTrackSource source;
    source.TrackNr = track.TrackNr;
    source.LyricsOn = track.LyricsOn;
    source.ChordsOn = track.ChordsOn;
    source.GitiChordsOn = track.GitiChordsOn;
    source.Name = track.TrackName;
    source.Tuning = track.Tabs;
    source.TabIdx = track.TabIdx;
    source.Voices = track.Voices;
    return source;
}

namespace {

// Both titles start as the track's name, while SecTrackNr and the two transpositions start at
// zero. The caller still has to set TrackNr from the table position.
std::unique_ptr<TPrintTrackObject> PrintTrackFor(const TTrackHeader &track)
{
    const TPrintTrackSource source = PrintTrackSourceOf(track);
    auto printTrack = std::make_unique<TPrintTrackObject>(&source, track.KeyTyp, track.yFirst, track.yNext,
                                                          track.ySec, track.yText, track.yChord);
    printTrack->TrackTitle = track.TrackName;
    printTrack->ShortTitle = track.TrackName;
    printTrack->SecTrackNr = 0;
    printTrack->Transpose = 0;
    printTrack->AbsTrans = 0;
    return printTrack;
}

}  // namespace

// Runs three passes whose order matters: add missing print tracks, drop those of unused song
// tracks, then fit the bar count to what is left. With adjustBars false nothing is touched, not
// even the tracks. The result is true when a track or bars were added or removed; a refreshed key
// or split alone leaves it false.
bool TScoreData::UpdatePrintTracks(TTrackTable &tracks, bool adjustBars)
{
    if (!adjustBars)
        return false;
    bool changed = false;
    TPrintTrackList &printTracks = *PrintSection->PrintTrackList;
    for (size_t n = 1; n < tracks.size(); ++n) {   // tracks 2..64
        TTrackHeader *track = tracks[n].get();
        if (!track || !track->ShowInMainScore)
            continue;
        if (TPrintTrackObject *existing = printTracks.FindTrack(int32_t(n + 1))) {
            existing->KeyType = track->KeyTyp;
            existing->SplitKey = track->SplitKey;
            continue;
        }
        auto printTrack = PrintTrackFor(*track);
        printTrack->TrackNr = uint8_t(n + 1);
        // A new track loses its Lyrics and Chords flags unless the list is still empty, so the
        // first print track keeps what its constructor set.
        if (printTracks.Count() > 0) {
            printTrack->Lyrics = false;
            printTrack->Chords = false;
        }
        printTracks.Add(std::move(printTrack));
        LineList->AddTrack(int32_t(n + 1));
        changed = true;
    }
    // Goes backwards, so that deleting entry i does not shift the entries still to be visited.
    // RemoveTrack takes the list position, whereas AddTrack above takes the track number.
    for (int i = printTracks.Count() - 1; i >= 0; --i) {
        const int32_t number = printTracks.Track(i)->TrackNr;
        TTrackHeader *track = number >= 1 && number <= 64 ? tracks[size_t(number - 1)].get() : nullptr;
        if (!track || !track->IsUnused())
            continue;
        track->ShowInMainScore = false;
        LineList->RemoveTrack(i);
        printTracks.DeleteItem(i);
        changed = true;
    }
    // The largest EndBar among the print tracks' song tracks with parts decides: with 40 bars
    // shown and 32 needed, RemoveBars gets 32 and 40.
    int32_t needed = 0;
    for (int i = 0; i < printTracks.Count(); ++i) {
        const int32_t number = printTracks.Track(i)->TrackNr;
        const TTrackHeader *track = number >= 1 && number <= 64 ? tracks[size_t(number - 1)].get() : nullptr;
        if (track && track->Parts && track->Parts->Count() > 0)
            needed = std::max(needed, track->Parts->EndBar());
    }
    const int32_t shown = FieldList->TotalBars();
    if (shown < needed) {
        FieldList->AddBars(shown, needed);
        changed = true;
    } else if (needed < shown) {
        FieldList->RemoveBars(needed, shown);
        changed = true;
    }
    return changed;
}
