// The tape view's rebuilds of its panels outside the song's change reports
// (which every panel hears itself), and the key forwarders.
#include "shell/song/tapeview.h"

#include "document/song.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"

#include <algorithm>
#include <vector>

void TTapeView::RefreshAfterBarChange()
{
    if (eventList_) {
        TPart *part = nullptr;
        int track = -1;
        song_.CollectSelectedParts(part, track);
        eventList_->RebuildList(track, part);
    }
    arrangement_->UpdatePartSelection();
    arrangement_->RefreshRulerAndVolume();
    if (noteEditor_)
        noteEditor_->SyncToSongPosition(0);
}

void TTapeView::RefreshSequencerAndList()
{
    if (eventList_) {
        TPart *part = nullptr;
        int track = -1;
        song_.CollectSelectedParts(part, track);
        eventList_->RebuildList(track, part);
    }
    arrangement_->UpdatePartSelection();
}

void TTapeView::RefreshSequencerTracks()
{
    arrangement_->RepaintTrackRows();
    if (noteEditor_)
        SetCurrentPart(CurrentTrack(), CurrentPart());
}

void TTapeView::RefreshAfterPartChange()
{
    arrangement_->UpdatePartSelection();
    if (noteEditor_)
        noteEditor_->SyncToSongPosition(1);
    if (scorePanel_)
        scorePanel_->SyncStaves();
}

void TTapeView::RefreshTrack(int track)
{
    if (globalCtrl_)
        globalCtrl_->RepaintMixerStrip(track, false);
    arrangement_->RepaintTrack(track);
}

void TTapeView::RefreshTrackVolume(int track)
{
    RefreshTrack(track);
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

void TTapeView::RefreshScoreLine()
{
    if (scorePanel_)
        scorePanel_->RefreshLineView();
}

void TTapeView::MarkArrangementRange(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick)
{
    arrangement_->ShowRangeMarker(track, trackCount, fromTick, toTick);
}

void TTapeView::RepaintArrangementParts(bool withTracks)
{
    if (noteEditor_)
        return;
    arrangement_->RefreshParts();
    if (withTracks)
        arrangement_->RepaintTrackRows();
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

