// The tape view's repaints of what the engine plays (volumes and controllers
// of the tracks), which no change report carries, its rebuild after a track
// command, and the key forwarders. Every panel hears the song's change
// reports itself.
#include "shell/song/tapeview.h"

#include "document/song.h"
#include "editing/windowstate.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"

#include <algorithm>
#include <vector>

void TTapeView::RefreshSequencerAndList()
{
    if (eventList_) {
        // The first selected part, or none.
        ::CollectSelectedParts(song_);
        if (song_.SelectedParts.Count() > 0) {
            const TSelListObject &selected = *song_.SelectedParts.Entry(0);
            eventList_->RebuildList(selected.TrackNr, PartOfSong(selected.TrackNr, selected.Part));
        } else {
            eventList_->RebuildList(-1, nullptr);
        }
    }
    arrangement_->UpdatePartSelection();
}

void TTapeView::RefreshTrackVolume(int track)
{
    if (globalCtrl_)
        globalCtrl_->RepaintMixerStrip(track, false);
    arrangement_->RepaintTrack(track);
}

void TTapeView::RefreshMixerController(int track, int value)
{
    (void)value;   // the strip reads it from the track
    if (globalCtrl_)
        globalCtrl_->RepaintMixerStrip(track, false);
}

void TTapeView::ShowBarInScore(int32_t bar)
{
    if (scorePanel_)
        scorePanel_->ShowBar(bar);
}

void TTapeView::MarkArrangementRange(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick)
{
    arrangement_->ShowRangeMarker(track, trackCount, fromTick, toTick);
}

bool TTapeView::EventListHasEditFocus() const
{
    return eventList_ && eventList_->HasEditFocus();
}

void TTapeView::EndEventListEdit()
{
    if (eventList_)
        eventList_->EndEdit();
}

