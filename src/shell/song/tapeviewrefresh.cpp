// The tape view's rebuilds: which panel rebuilds what after a change report
// of the song, and the key forwarders.
#include "shell/song/tapeview.h"

#include "document/song.h"
#include "editing/undoapply.h"
#include "editing/undokinds.h"
#include "editing/undowindow.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"

#include <algorithm>
#include <vector>

void TTapeView::HearChange(const TSongChange &change)
{
    if (change.Bits & rbNothing)
        return;
    // The score panel's line editor hears the report itself and rebuilds
    // once (staves new to the arrangement included): the steps leave it out.
    for (const TRefreshStep &step : RefreshSteps(change.Bits, TUndoBarRange{}, -1, true, false))
        switch (step.Kind) {
        case TRefreshKind::TapeLineView: break;
        case TRefreshKind::TapeAfterPartChange:
            arrangement_->UpdatePartSelection();
            if (noteEditor_)
                noteEditor_->SyncToSongPosition(1);
            break;
        default: Refresh(step); break;
        }
    // Notes changed: the part view and the note editor's grids and lanes show
    // them again; the note editor keeps its marks.
    if (!change.Parts.empty()) {
        // Only notes changed: the rows of their tracks are painted again.
        std::vector<int32_t> tracks;
        for (const TChangedPartBars &part : change.Parts)
            if (std::find(tracks.begin(), tracks.end(), part.Track) == tracks.end())
                tracks.push_back(part.Track);
        arrangement_->RefreshPartNotes(tracks);
        if (noteEditor_)
            noteEditor_->RefreshPartNotes(change.Parts);
    } else if (change.Bits & (rbParts | rbLines)) {
        arrangement_->RefreshParts();
        if (noteEditor_)
            noteEditor_->RefreshViews(0, 1);
    }
    if (change.Bits & rbTrackRoll) {
        arrangement_->RepaintTrackRows();
        RepaintAllMixerStrips();
    }
}

void TTapeView::Refresh(const TRefreshStep &step)
{
    switch (step.Kind) {
    case TRefreshKind::TapeRuler: RefreshSequencerAndEditor(); break;
    case TRefreshKind::TapePartSelection: UpdatePartSelection(); break;
    case TRefreshKind::TapeEventList: ReloadEventList(); break;
    case TRefreshKind::TapeGlobalCtrl: RefreshGlobalCtrlPanel(); break;
    case TRefreshKind::TapeTrackRoll: RefreshSequencerTracks(); break;
    case TRefreshKind::TapeAfterPartChange: RefreshAfterPartChange(); break;
    case TRefreshKind::TapeNotePosition: SyncEditorAndParts(); break;
    case TRefreshKind::TapeMixer: RefreshMixerAtPosition(); break;
    case TRefreshKind::TapeBand: RefreshBandPanel(); break;
    case TRefreshKind::TapeLineView: RefreshScoreLine(); break;
    default: break;
    }
}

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

void TTapeView::RefreshGlobalCtrlPanel()
{
    if (!globalCtrl_)
        return;
    globalCtrl_->RepaintLane();
    globalCtrl_->RebuildChordText();
    globalCtrl_->RebuildKaraokeText();
    globalCtrl_->RepaintMixer();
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

void TTapeView::RefreshSequencerAndEditor()
{
    arrangement_->RefreshRulerAndVolume();
    if (noteEditor_)
        noteEditor_->RepaintControllerLanes();
}

void TTapeView::SyncEditorAndParts()
{
    arrangement_->RefreshParts();
    if (noteEditor_)
        noteEditor_->SyncToSongPosition(0);
}

void TTapeView::UpdatePartSelection()
{
    arrangement_->UpdatePartSelection();
}

void TTapeView::ReloadEventList()
{
    if (eventList_)
        eventList_->ReloadList();
}

void TTapeView::RepaintAllMixerStrips()
{
    if (globalCtrl_)
        globalCtrl_->RepaintMixerStrip(-1, true);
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

void TTapeView::RefreshMixerAtPosition()
{
    if (!globalCtrl_)
        return;
    if (const TInstrLib *library = host_.Library())
        song_.UpdateMixerValues(*library, GetPlayPosition());
    globalCtrl_->RepaintMixer();
}

void TTapeView::RefreshBandPanel()
{
    if (bandPanel_)
        bandPanel_->Refresh();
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

