// The score view in the song window: the score view form on the song, and
// the song window as the form's host.
#include "shell/song/songscoreview.h"

#include "document/song.h"
#include "scoreeditor/editortools.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "shell/song/songform.h"
#include "shell/song/songformhost.h"

#include <QWheelEvent>

namespace {

// Puts the score form into the song window by standing between the two. Calls of the TSongView
// interface go from the window to the form or its editor form, and calls of the TScoreFormHost
// interface go from the form back to the window, its host or its playback. The view reads the song
// through a const reference and hands bar commands, undo and positions to the window.
// RegisterScoreSongView stores the factory under kind 3, and ScoreFormOf gets the form back out of
// a view.
class TSongScoreView : public TSongView, public TScoreFormHost {
public:
    // The song window hands the document to the score form it makes; the
    // view itself reads it.
    TSongScoreView(TSongForm &window, const TTapeSong &song) : window_(window), song_(song)
    {
        // The form receives this view as its host while form_ is still null. The host methods
        // below use window_ and song_ directly, both set before this body runs, and must not come
        // to rely on form_.
        form_ = new TScoreForm(&window, this, PageViewFlag(song.ViewState) ? 4 : 6);
        // A window lower than 4 pixels gives height 0: a height of 3 would otherwise ask for -1.
        form_->resize(window.width() - 4, std::max(0, window.height() - 4));
        form_->SetSong(&song, PageViewFlag(song.ViewState), false);
    }
    // The view owns the form, so a pointer got from Form() or ScoreFormOf is valid only as long as
    // the view lives.
    ~TSongScoreView() override { delete form_; }

    TScoreForm &Form() { return *form_; }

    // ---- The view ----
    QWidget *Widget() override { return form_; }
    int Kind() const override { return 3; }
    void StoreViewState() override { form_->SaveToolState(); }
    void StoreToolState() override { form_->SaveToolState(); }
    void TranslateCaptions() override { form_->Retranslate(); }
    // The out-parameters are set whatever is returned, and the result is stricter than hasBars: it
    // also needs the page editor in its system bar selection. CheckRecordStart ignores the result
    // and reads hasBars alone.
    bool BarSelection(bool &hasBars, bool &severalStaves) const override
    {
        int32_t first, last, staff;
        int mode;
        form_->GetSelectedBars(first, last, staff, mode);
        // Bar index 0 is a valid selection; a negative first bar means none.
        hasBars = first >= 0;
        severalStaves = mode == 2;
        // The page editor is null while another editor is shown, so it is tested before its
        // selection mode is read.
        const TScoreEditor *editor = form_->EditorForm()->PageEditor();
        return hasBars && editor && editor->ScreenSubSelectMode() == ssm_SystemBars;
    }
    bool FullScoreStaffSelection() const override { return form_->IsFullScoreSeveralStaves(); }
    bool IsPageEditor() const override { return form_->EditorForm()->PageEditor() != nullptr; }
    int ScoreMode() const override { return form_->EditorForm()->EditorMode(); }
    void SetPosition(int32_t tick, bool playing, bool seek) override { form_->SetSongPosition(tick, playing, seek); }
    void ZoomIn() override { form_->ZoomIn(); }
    void ZoomOut() override { form_->ZoomOut(); }
    void ZoomInMenu() override { form_->ZoomStepIn(); }
    void ZoomOutMenu() override { form_->ZoomStepOut(); }
    int PrintPageCount() const override { return form_->PageCount(); }
    void SelectScoreArrangement(int index) override { form_->SetArrangement(index); }
    void OpenArrangeMenu(QPoint screen) override { window_.Host().OpenArrangeMenu(screen.x(), screen.y()); }
    void ShowScoreOptions(int page) override { form_->EditScoreOptions(page, -1); }
    void ChangeLayout() override { form_->ChangeLayout(); }
    int CurrentArrangement() const override { return form_->CurrentArrangement(); }
    std::string ScoreTitleText() const override { return form_->ArrangementName(); }
    // A copy of the arrangement shown under the name, as one edit; its index.
    int AddArrangementFromText(const std::string &name) override { return form_->DuplicateArrangement(name); }
    bool NewArrangement(int presetIndex) override { return form_->NewArrangement(presetIndex); }
    // Just the vertical wheel delta is passed on; a purely horizontal turn arrives as 0.
    void MouseWheel(QWheelEvent &event) override { form_->WheelZoom(event.angleDelta().y(), event.modifiers()); }
    // Keys, note values and remote messages go to the editor form.
    int MapHotKey(uint16_t key, int index) override { return form_->EditorForm()->FilterToolKey(key, index); }
    bool StepCommand(int index, Qt::KeyboardModifiers modifiers) override
    {
        return form_->EditorForm()->HandleStepKey(index, ShiftStateOf(modifiers));
    }
    void SelectNoteValue(int value) override { form_->EditorForm()->ToolBoxes().SetNoteValue(value); }
    void StepNote(int32_t length, int value, bool) override { form_->EditorForm()->StepMove(length, value); }
    void StepKey(uint32_t packed, uint8_t stepMode) override
    {
        // Bit 0 of the step mode decides the flag: mode 3 gives true, mode 2 false. In step mode
        // HandleStepKey has already taken the remote play, continue and record commands, so those
        // do not arrive here.
        form_->EditorForm()->HandleRemoteCommand(packed, (stepMode & 1) != 0, window_.Host().RemoteKeys());
    }
    // Step recording off discards the keys still held.
    void ScoreStepInputEnded() override
    {
        // SetStepRecording calls this whenever it sets mode 0, even if step input was off before,
        // so there may be no active editor.
        if (TScoreEditorBase *editor = form_->EditorForm()->ActiveEditor())
            ClearStepNotes(*editor);
    }
    bool BuildChordNotes(const std::vector<std::array<uint8_t, 4>> &keys, int32_t start, int32_t end, int &track,
                         const TPart *&part, std::vector<std::unique_ptr<TNoteMsg>> &notes,
                         std::vector<std::unique_ptr<TNoteMsg>> &replaced) override
    {
        TLineEditor *editor = form_->EditorForm()->LineEditor();
        // Without a line editor the caller gets false, and track, part and both note lists stay as
        // they were.
        if (!editor)
            return false;
        // The staff index is set first because the insertion below receives track as an argument.
        track = editor->CurrentStaffIndex();
        editor->InsertKeyboardLayoutNote(keys, track, part, notes, replaced, start, end);
        return true;
    }
    void HideSelection() override { form_->ReleaseSelectionMarks(); }
    void RepaintScore() override { form_->RefreshAfterUndo(); }

    // ---- The song window as the form's host ----
    bool IsPlaying() const override { return static_cast<const TSongWindow &>(window_).Playing(); }
    int32_t StartTick() const override { return window_.GetStartPosition(); }
    void SetStartPosition(int32_t tick) override { window_.SetStartPosition(tick); }
    int32_t PlayPosition() const override { return window_.Host().PlayPosition(); }
    void Locate(int32_t tick) override
    {
        // The player moves first, so that the tempo shown afterwards belongs to the new position.
        window_.Host().LocatePlayer(song_, tick);
        window_.ShowTempoAtPosition();
    }
    void UpdateEditMenus() override { window_.UpdateEditMenus(); }
    // This goes through the full switch: the playback refuses a mode with bit 0 while playing,
    // tells the MIDI layer, and on mode 0 calls ScoreStepInputEnded of the window's view.
    void SetStepRecording(int mode) override { window_.Playback().SetStepRecording(uint8_t(mode)); }
    void UndoLastStep() override { window_.UndoRedo(true); }
    const TInstrLib *AuditionLibrary() const override { return window_.Host().Library(); }
    std::vector<std::string> *LyricsBuffer() override { return window_.Host().LyricsBuffer(); }
    void BarCommand(int command) override
    {
        // Commands not listed are ignored.
        switch (command) {
        case sbcCopy: window_.CopyBars(); break;
        case sbcCut: window_.CutBars(); break;
        case sbcPaste: window_.PasteBars(); break;
        case sbcDelete: window_.DeleteBars(); break;
        case sbcInsertEmpty: window_.InsertEmptyBars(); break;
        default: break;
        }
    }
    // The note or bar clip items and the page export follow the editor shown.
    void EditorModeChanged(int) override { window_.UpdateEditMenus(); }
    // The interface asks for this method, but the song window takes nothing from it; the void
    // casts only keep the parameters from being reported as unused.
    void UpdateLayoutMenus(int mode, bool hasLayout) override { (void)mode, (void)hasLayout; }
    void FocusMainPanel() override { window_.Host().FocusMainPanel(); }
    void ShowKeyboardLayout(int track) override { window_.ShowKeyboardLayout(track); }

private:
    TSongForm &window_;
    const TTapeSong &song_;
    TScoreForm *form_ = nullptr;
};

} // namespace

void RegisterScoreSongView()
{
    // The 3 is the number Kind() returns. A second call leaves the registered factory in place.
    if (!SongViewRegistered(3))
        RegisterSongView(3, [](TSongForm &window, const TTapeSong &song) {
            return std::make_unique<TSongScoreView>(window, song);
        });
}

TScoreForm *ScoreFormOf(TSongView *view)
{
    // The cast yields null for a null view as well, so callers can pass a window's view without
    // testing it first.
    auto *score = dynamic_cast<TSongScoreView *>(view);
    return score ? &score->Form() : nullptr;
}
