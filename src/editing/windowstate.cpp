#include "editing/windowstate.h"

#include "document/song.h"

namespace {

// Every song is made mutable; a window holds it const for what it may not
// change. These operations are its way to what is no change of the music.
TTapeSong &Own(const TTapeSong &song)
{
    return const_cast<TTapeSong &>(song);
}

} // namespace

void SetTrackSelected(const TTapeSong &song, int track, bool selected)
{
    if (TTrackHeader *header = Own(song).Track(track))
        header->Selected = selected;
}

void SetPartSelected(const TTapeSong &song, const TPart &part, bool selected)
{
    (void)song;
    const_cast<TPart &>(part).Selected = selected;
}

void CollectSelectedParts(const TTapeSong &song)
{
    TPart *part = nullptr;
    int track = -1;
    Own(song).CollectSelectedParts(part, track);
}

void RecordTrackFollows(const TTapeSong &song, int track)
{
    TTapeSong &own = Own(song);
    TTrackHeader *record = own.Track(1);
    const TTrackHeader *source = own.Track(track);
    if (!record || !source || track == 1)
        return;
    record->AssignSettings(*source);
    record->TrackName = "RECORD";
}

void KeepGridScrollRow(const TTapeSong &song, int track, int row)
{
    if (TTrackHeader *header = Own(song).Track(track))
        header->GridScrollPos = row;
}

TMarkedList &SongMarks(const TTapeSong &song)
{
    return Own(song).MarkedList;
}

void KeepViewState(const TTapeSong &song, const std::function<void(TSongViewState &)> &keep)
{
    keep(Own(song).ViewState);
}

void ClearPlayedActivity(const TTapeSong &song)
{
    Own(song).ActivityRing.Clear();
}
