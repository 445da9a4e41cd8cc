// The tape view's refreshes: which panel rebuilds what after a change, each
// skipping the panel that made it (the caller kind), and the key forwarders.
#include "shell/song/tapeview.h"

#include "document/song.h"
#include "sequencer/sequenzerform.h"
#include "sequencer/tapepanel.h"

void TTapeView::RefreshAfterChordEdit(uint8_t caller)
{
    if (eventList_)
        eventList_->RefreshList();
    if (globalCtrl_)
        globalCtrl_->RebuildChordText();
    if (bandPanel_ && caller != tpBand)
        bandPanel_->Refresh();
    if (scorePanel_ && caller != tpScore)
        scorePanel_->RefreshLineView();
}

void TTapeView::RefreshAfterLyricEdit(uint8_t caller)
{
    if (eventList_)
        eventList_->RefreshList();
    if (globalCtrl_ && caller != tpGlobalCtrl)
        globalCtrl_->RebuildKaraokeText();
    if (scorePanel_ && caller != tpScore)
        scorePanel_->RefreshLineView();
}

void TTapeView::RefreshAfterMetaEdit(uint8_t caller)
{
    if (eventList_ && caller != tpEventList)
        eventList_->RefreshList();
    if (caller != tpArrangement)
        arrangement_->RefreshRulerAndVolume();
}

void TTapeView::RefreshAfterKeyEdit(uint8_t caller)
{
    if (eventList_ && caller != tpEventList)
        eventList_->RefreshList();
    if (caller != tpArrangement)
        arrangement_->RefreshRulerAndVolume();
    if (bandPanel_ && caller != tpBand)
        bandPanel_->Refresh();
    if (scorePanel_)
        scorePanel_->RefreshLineView();
}

void TTapeView::RefreshAfterTempoEdit(uint8_t caller)
{
    if (eventList_ && caller != tpEventList)
        eventList_->RefreshList();
    if (globalCtrl_ && caller != tpGlobalCtrl)
        globalCtrl_->RepaintLane();
    if (caller != tpArrangement)
        arrangement_->RefreshRulerAndVolume();
    if (noteEditor_ && caller != tpNoteEditor)
        noteEditor_->RepaintControllerLanes();
}

void TTapeView::RefreshAfterNoteEdit(uint8_t caller)
{
    if (eventList_)
        eventList_->RefreshKeepSelection();
    if (caller != tpArrangement) {
        arrangement_->RefreshParts();
        arrangement_->RefreshRulerAndVolume();
    }
    if (noteEditor_ && caller != tpNoteEditor)
        noteEditor_->RefreshViews(caller, 1);
    if (scorePanel_)
        scorePanel_->RefreshLineView();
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

void TTapeView::RefreshAll()
{
    RefreshSequencerAndList();
    RefreshGlobalCtrlPanel();
    RefreshSequencerTracks();
    arrangement_->UpdatePartSelection();
    arrangement_->RefreshRulerAndVolume();
    ReopenCurrentPart();
}

void TTapeView::RefreshNoteViews()
{
    if (eventList_)
        eventList_->RefreshList();
    if (noteEditor_)
        noteEditor_->SyncToSongPosition(0);
    if (scorePanel_)
        scorePanel_->SyncStaves();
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

void TTapeView::RebuildScore()
{
    if (scorePanel_)
        scorePanel_->SyncStaves();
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

void TTapeView::ForwardKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    switch (activePanel_) {
    case tpEventList:
        if (eventList_)
            eventList_->KeyDown(key, modifiers);
        break;
    case tpNoteEditor:
        if (noteEditor_)
            noteEditor_->KeyDown(key, modifiers);
        break;
    case tpScore:
        if (scorePanel_)
            scorePanel_->KeyDown(key, modifiers);
        break;
    default: break;
    }
}

void TTapeView::ForwardKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (activePanel_ == tpScore && scorePanel_)
        scorePanel_->KeyUp(key, modifiers);
}

void TTapeView::ForwardStepCommand(int code, Qt::KeyboardModifiers)
{
    if (code == 1)
        return;
    if (activePanel_ == tpScore && scorePanel_)
        scorePanel_->HotKeyCommand(code);
    else if (activePanel_ == tpNoteEditor && noteEditor_)
        noteEditor_->HotKeyCommand(code);
}

void TTapeView::StepInputNote(uint32_t packed, bool stepRecording, const TMidiCmdInterpreter *keys)
{
    if (scorePanel_)
        scorePanel_->StepInput(packed, stepRecording, keys);
    else if (noteEditor_)
        noteEditor_->StepInput(packed, stepRecording, keys);
}
