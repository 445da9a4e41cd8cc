// The tape view in the song window: the song window's view interface on the
// tape view, and the song window as the tape view's host.
#include "shell/song/songtapeview.h"

#include "shell/song/songscoreview.h"
#include "shell/song/tapescorepanel.h"

#include "document/song.h"
#include "shell/song/songform.h"
#include "shell/song/songformhost.h"
#include "shell/song/tapeview.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/arrangement/trackroll.h"
#include "platform/midi/midiapi.h"
#include "editing/songedit.h"
#include "editing/undocaptions.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/globalpanel/globalctrlform.h"
#include "sequencer/tapepanel.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"
#include "styles/windows/bandform.h"
#include "styles/windows/bandservices.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// The names, kind, program and bank of a picked instrument; a drum kit's
// program and bank are its own, and the bank counts only on a device that
// sends bank selects.
TInstrumentChoice InstrumentChoiceOf(const TInstrResolution &picked)
{
    TInstrumentChoice choice;
    // A pick without a device or family gives the default choice, with no names filled in.
    if (!picked.Device || !picked.Family)
        return choice;
    choice.Device = picked.Device->DevName;
    choice.Family = picked.Family->FamName;
    choice.FamilyType = picked.Family->FamType;
    if (picked.Family->FamType == ftDrums) {
        const int32_t program = picked.Family->GetDrumProgram(), bank = picked.Family->GetDrumBank();
        // A drum kit's program and bank stand or fall together: program 127 keeps both, while
        // program 130 with bank 5 gives -1 for both.
        choice.Program = program <= 127 ? program : -1;
        choice.Bank = program <= 127 ? bank : -1;
    } else if (picked.Instrument) {
        choice.Instrument = picked.Instrument->Name;
        choice.Program = picked.Instrument->PatchNr;
        choice.Bank = picked.Instrument->BankNr;
    }
    // This comes last because it overrules both branches: program 12 with bank 3 becomes program
    // 12 with bank -1 on a device without the bank option.
    if (!picked.Device->OptionIs(TOutDevice::ofSendBank))
        choice.Bank = -1;
    return choice;
}

// Joins the tape view to the song window in both directions: TSongView calls go to tape_,
// TTapeViewHost calls go to the window, its host, its playback or the MIDI engine. The song is
// held const, so changes to it go through a TSongEdit or the window's edits.
class TSongTapeView : public TSongView, public TTapeViewHost {
public:
    // The tape view gets this object as its host before tape_ has a value. The host methods use
    // window_ and song_ directly, which are declared and therefore set earlier; keep tape_ last
    // among the members.
    TSongTapeView(TSongForm &window, const TTapeSong &song)
        : window_(window), song_(song), tape_(new TTapeView(&window, *this, song))
    {
    }
    ~TSongTapeView() override { delete tape_; }

    // ---- The view ----
    QWidget *Widget() override { return tape_; }
    int Kind() const override { return 2; }
    void RestoreViewState() override { tape_->RestoreViewState(&song_); }
    void StoreViewState() override { tape_->StoreViewState(&song_); }
    void StoreToolState() override { tape_->StoreToolState(&song_); }
    void TranslateCaptions() override { tape_->TranslatePanels(); }
    int ActivePanel() const override { return tape_->ActivePanel(); }
    bool LoopRange(int32_t &start, int32_t &end) const override
    {
        // Both locators are written even when the result is false. A loop needs a length: 0 to
        // 1920 counts, 480 to 480 does not.
        start = tape_->LoopStart();
        end = tape_->LoopEnd();
        return start >= 0 && end > start;
    }
    TScoreBarRange ScoreBars() const override
    {
        TScoreBarRange range;
        const TTapePanel *panel = tape_->LowerPanel();
        // When the score panel reports no selection, the range is reset, so that nothing it may
        // have written on the way reaches the caller.
        if (panel && panel->Number() == tpScore &&
            !panel->ScoreSelection(range.First, range.Last, range.StaffMode, range.FirstStaff, range.LastStaff))
            range = {};
        return range;
    }
    bool BandSelection(int32_t &firstBar, int32_t &count) const override
    {
        const TTapePanel *panel = tape_->LowerPanel();
        // Unless the band panel is the lower panel, the out-parameters are left untouched.
        return panel && panel->Number() == tpBand && panel->BandSelection(firstBar, count);
    }
    void SetPosition(int32_t tick, bool, bool seek) override { tape_->SetPlayPosition(tick, seek); }
    int32_t FirstShownTick() const override { return song_.TaktArtList.BarToTick(tape_->FirstVisibleBar()); }
    // A negative start switches the loop off. The count passed in is not used; PlayInfo reads the
    // count from the tape view.
    void SetLoop(int32_t start, int32_t end, int32_t) override { tape_->SetLoop(start >= 0, start, end); }
    // Gathered afresh on each call, so the playback sees the locators as they are now. It takes
    // the loop only from start 0 and end 1 upwards and plays to the tick before the end: 0 to 3840
    // becomes 0 to 3839. CurrentPart may be null, which the callers test.
    TViewPlayInfo PlayInfo() const override
    {
        TViewPlayInfo info;
        info.LoopStart = tape_->LoopStart();
        info.LoopEnd = tape_->LoopEnd();
        info.LoopCount = tape_->LoopCount();
        info.CurrentTrack = tape_->CurrentTrack();
        info.CurrentPart = tape_->CurrentPart();
        // Shown and active differ: an open note editor split counts as shown even while another
        // panel is active. The take-over reads the first; Play and Back to start read the second
        // to begin at the current part.
        info.NoteEditorShown = SplitOpen(song_.ViewState) && NoteEditorSplit(SplitKind(song_.ViewState));
        info.NoteEditorActive = tape_->ActivePanel() == apNoteEditor;
        return info;
    }
    void ActivateArrangement() override { tape_->ActivateArrangement(); }
    // The activity meters of the track column and the mixer, fed from the
    // song's activity ring.
    void DecayMeters() override
    {
        tape_->Arrangement().TrackColumn->DecayActivity();
        if (TGlobalCtrlForm *panel = GlobalCtrl())
            panel->DecayMixerMeters();
    }
    void ClearMeters() override
    {
        tape_->Arrangement().TrackColumn->ClearActivity();
        if (TGlobalCtrlForm *panel = GlobalCtrl())
            panel->ResetMixerMeters();
    }
    void ShowInputActivity(int level) override
    {
        if (TGlobalCtrlForm *panel = GlobalCtrl())
            panel->ShowInputLevel(level);
    }
    void DrainActivityRing() override
    {
        TTrackRoll &column = *tape_->Arrangement().TrackColumn;
        TGlobalCtrlForm *panel = GlobalCtrl();
        // Values from 1 to 127 are shown as they are, and anything else as full level: 64 stays
        // 64, while 0 and 200 become 127. The mixer gets a fixed 100 for each slot.
        song_.ActivityRing.Drain([&](const TActivity &slot) {
            column.SetActivity(slot.Track, slot.Value > 0 && slot.Value <= 127 ? slot.Value : 127);
            if (panel)
                panel->ShowTrackActivity(slot.Track, 100);
        });
    }
    void RefreshTrackVolume(int track) override { tape_->RefreshTrackVolume(track); }
    void RefreshMixerController(int track, int value) override { tape_->RefreshMixerController(track, value); }
    void SelectTrackInSequencer(int track) override { tape_->SetCurrentTrack(track); }
    void ShowArrangementTools(bool shown) override { tape_->ShowArrangementTools(shown); }
    TTextEntry TextEntry() const override
    {
        // Play asks this and then calls FinishTextEntry, so that a pending event list edit is
        // ended before the engine's snapshot is built.
        return tape_->EventListHasEditFocus() ? TTextEntry::EventList : TTextEntry::None;
    }
    void FinishTextEntry() override { tape_->EndEventListEdit(); }
    void KeyDown(QKeyEvent &event) override { tape_->ForwardKeyDown(event.key(), event.modifiers()); }
    void KeyUp(QKeyEvent &event) override { tape_->ForwardKeyUp(event.key(), event.modifiers()); }
    bool StepCommand(int index, Qt::KeyboardModifiers modifiers) override
    {
        return tape_->ForwardStepCommand(index, modifiers);
    }
    void StepKey(uint32_t packed, uint8_t stepMode) override
    {
        // As in the score view, only bit 0 of the step mode sets the flag.
        tape_->StepInputNote(packed, (stepMode & 1) != 0, window_.Host().RemoteKeys());
    }
    void MouseWheel(QWheelEvent &event) override { tape_->TurnWheel(event); }

    // ---- The song window as the tape view's host ----
    void UndoRedo(bool undo) override { window_.UndoRedo(undo); }
    bool Playing() const override { return static_cast<const TSongWindow &>(window_).Playing(); }
    int32_t PlayPosition() const override { return window_.Host().PlayPosition(); }
    void LocatePlayer(int32_t tick) override
    {
        // The player is moved before the volumes and the tempo are refreshed for the new position.
        window_.Host().LocatePlayer(song_, tick);
        window_.UpdateTrackVolumes(tick);
        window_.ShowTempoAtPosition();
    }
    // The tick is not needed, because the queued update reads the locators again through PlayInfo.
    // Several moves in one turn of the event loop end in one snapshot; while stopped nothing is
    // queued, and while recording the loop range is kept.
    void SendLoopStart(int32_t) override { window_.Playback().ScheduleSnapshotUpdate(); }
    void SendTempo(int32_t tempo) override
    {
        // A tempo change while stopped is not sent; Play sets the engine's tempo from the song at
        // its start tick.
        if (static_cast<const TSongWindow &>(window_).Playing())
            SeqSetTempo(tempo);
    }
    void SetStartPosition(int32_t tick) override { window_.SetStartPosition(tick); }
    const TInstrLib *Library() const override { return InstrLib.get(); }
    void PressPlay() override { window_.Host().PlayBttnClick(); }
    void UpdateMenusForPanel(uint8_t) override { window_.UpdateMenusForPanel(); }
    void UpdateEditMenus() override { window_.UpdateEditMenus(); }
    void UpdatePrintButton() override { window_.Host().CommandStatesChanged(); }
    void FocusMainPanel() override { window_.Host().FocusMainPanel(); }
    // This only stores the mode for HandleStepKey to read; unlike SetStepRecording it neither
    // calls the MIDI layer nor checks whether the song plays.
    void SetStepRecording(int mode) override { window_.Playback().SetStepMode(uint8_t(mode)); }
    void SetTrackInstrument(int track, const TInstrResolution &choice) override
    {
        window_.Edits().SetTrackInstrument(track, InstrumentChoiceOf(choice));
    }
    void SetTrackController(int track, int controller, int value) override
    {
        // Each call opens and commits an edit of its own, so one controller change is one edit.
        TSongEdit edit(song_, ucControllerChange);
        window_.Edits().SetTrackVolume(edit, track, controller, value);
        edit.Commit();
    }
    std::shared_ptr<TBandServices> BandServices() override { return window_.Host().BandServices(); }

private:
    // Null when there is no lower panel or it is another kind, so each caller tests the result.
    TGlobalCtrlForm *GlobalCtrl() const { return dynamic_cast<TGlobalCtrlForm *>(tape_->LowerPanel()); }

    TSongForm &window_;
    const TTapeSong &song_;
    TTapeView *tape_;
};

} // namespace

void RegisterShellSongViews()
{
    RegisterNoteEditorPanel();
    RegisterEventListPanel();
    RegisterTapeScorePanel();
    RegisterGlobalCtrlPanel();
    // The panel knows its tape only as a TTapeForm; the cast finds the services when that form is
    // a TTapeView and gives null otherwise.
    RegisterBandPanel([](TTapeForm &tape) -> std::shared_ptr<TBandServices> {
        auto *view = dynamic_cast<TTapeView *>(&tape);
        return view ? view->BandServices() : nullptr;
    });
    // The 2 matches Kind() of the tape view, and a factory already registered for it is kept.
    if (!SongViewRegistered(2))
        RegisterSongView(2, [](TSongForm &window, const TTapeSong &song) {
            return std::make_unique<TSongTapeView>(window, song);
        });
    // The score view is registered here too, so one call provides both kinds of view.
    RegisterScoreSongView();
}
