// The note editor as the tape view's lower panel: the tape view's calls go
// to the editor container, the container's requests to the tape view, and
// each edit becomes one undo step on the song's store.
#include "document/song.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/notegridundo.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"

#include <QWidget>

namespace {

// One object with two faces: the tape view drives it as a TTapePanel, and the editor it owns calls
// it back as a TNoteEditorHost. Position and library are asked of the tape view when needed; the
// song pointer is the one piece of song state held here, set by SetSong and tested before a
// commit, so an edit arriving before a song is set does nothing. Edits travel from a form through
// TEditorForm to the three edit methods, which choose the commit that fits.
// RegisterNoteEditorPanel hands the tape view the factory for this class.
class TNoteEditorPanel : public TTapePanel, public TNoteEditorHost {
public:
    // The editor receives this object as its host while the panel is still being built. tape_ is
    // declared before editor_, and song_ lies between them, so both already hold their values if
    // the editor calls back from its constructor; keep that member order.
    TNoteEditorPanel(QWidget *parent, TTapeForm &tape) : tape_(tape), editor_(new TEditorForm(parent, *this))
    {
        editor_->show();
    }
    // The panel owns the editor although the editor is given a parent widget; a deleted QWidget
    // leaves its parent's child list, so Qt does not delete it again.
    ~TNoteEditorPanel() override { delete editor_; }

    // ---- The panel ----
    QWidget *Widget() override { return editor_; }
    uint8_t Number() const override { return tpNoteEditor; }
    // The panel holds the song const: its edits go through the note editor's operations.
    void SetSong(const TTapeSong *song) override
    {
        song_ = song;
        // Both loop ends go in as -1; the locators come separately through SetLocators.
        editor_->SetSong(song_, tape_.GetPlayPosition(), -1, -1, false);
    }
    void SetCaptionActive(bool active) override
    {
        if (active)
            editor_->ActivateCaption();
        else
            editor_->DeactivateCaption();
    }
    void TranslateCaptions() override { editor_->TranslateCaptions(); }
    void StoreState(const TTapeSong &) override { editor_->SaveCtrlView(); }
    void SetPlayPosition(int32_t tick, bool follow) override { editor_->SetPlayPosition(tick, follow); }
    void SetLocators(int32_t start, int32_t end) override { editor_->SetLoopRange(start, end); }
    void SetCurrentPart(int track, const TPart *part) override
    {
        // Without a part, RemovePart gets a null part, which drops whatever part the editor shows.
        if (part)
            editor_->ReloadPart(part, track, tape_.GetPlayPosition());
        else
            editor_->RemovePart(nullptr, track);
    }
    void DropCurrentPart() override { editor_->RemovePart(nullptr, -1); }
    void MouseWheel(int steps, QPoint point, Qt::KeyboardModifiers modifiers) override
    {
        editor_->MouseWheel(steps, point, modifiers);
    }
    void KeyDown(int key, Qt::KeyboardModifiers) override { editor_->KeyDown(key); }
    void StepInput(uint32_t packed, bool recording, const TMidiCmdInterpreter *keys) override
    {
        // The patterns are set before each event because StepInput judges the event by them; a
        // null pointer is passed on too, so patterns of an earlier call never linger.
        editor_->SetRemoteKeys(keys);
        editor_->StepInput(packed, recording);
    }
    bool HotKeyCommand(int command) override { return editor_->KeyCommand(command); }
    void RefreshViews(int source, int keepMarks) override { editor_->RefreshViews(source, keepMarks != 0); }
    void RefreshPartNotes(const std::vector<TChangedPartBars> &parts) override { editor_->RefreshPartNotes(parts); }
    void RepaintGrid() override
    {
        // Source 0 spares neither the grids nor the controller form, and the marks are kept.
        editor_->UpdateTrackButtons();
        editor_->RefreshViews(0, true);
    }
    void SyncToSongPosition(int flag) override { editor_->SyncToSongPosition(flag != 0); }

    // ---- The editor's host ----
    const TInstrLib *Library() const override { return tape_.Library(); }
    // Each edit is one step of the song's store; the tape view's panels follow its change report.
    void ReplacePartNotes(uint8_t, int track, const TPart &part, TNoteList newNotes, TNoteList oldNotes) override
    {
        if (song_)
            CommitPartNotes(*song_, track, part, newNotes, oldNotes);
    }
    void DoPartNoteEdit(int action, uint8_t, int track, const TPart &part, TNoteList list) override
    {
        if (!song_)
            return;
        // The lists are given as new notes and old notes: an insertion has no old ones, a deletion
        // no new ones. An action other than these three commits nothing.
        if (action == neInsert)
            CommitPartNotes(*song_, track, part, list, {});
        else if (action == neDelete)
            CommitPartNotes(*song_, track, part, {}, list);
        else if (action == neChange)
            CommitChangedNotes(*song_, track, part, list);
    }
    void DoPartCtrlEdit(int type, uint8_t, int track, const TPart &part, TCtrlList events) override
    {
        if (song_)
            CommitPartCtrls(*song_, track, part, type, events, tape_.Library());
    }
    void Activate() override { tape_.SetActivePanel(tpNoteEditor); }
    void MovePosition(int32_t tick) override { tape_.GotoPosition(tick); }
    void ReportLoopRange(int32_t start, int32_t end) override { tape_.SetLocatorsFromEditor(start, end); }
    void PlayFromRuler() override
    {
        // PressPlay is sent only while stopped, so a request during playback leaves it running.
        if (!tape_.IsPlaying())
            tape_.PressPlay();
    }
    void SelectPartInArrangement(const TPart *part, int track) override { tape_.SelectPartFromEditor(track, part); }
    void DeselectPart(const TPart *part, int track) override { tape_.DeselectPartFromEditor(track, part); }
    void TrackCommand(uint8_t command, int track) override { tape_.TrackCommand(command, track, true); }
    void SetStepRecording(int mode) override { tape_.SetStepRecording(mode); }
    int32_t EnginePosition() const override { return tape_.GetPlayPosition(); }
    void NotifyMarksChanged() override { tape_.SelectMarkedEvents(); }

private:
    TTapeForm &tape_;
    const TTapeSong *song_ = nullptr;
    TEditorForm *editor_;
};

}  // namespace

void RegisterNoteEditorPanel()
{
    // The factory captures nothing, so it can outlive this call; each call makes a new panel, and
    // the caller owns it together with its editor.
    RegisterTapePanel(tpNoteEditor, [](QWidget *parent, TTapeForm &tape) -> std::unique_ptr<TTapePanel> {
        return std::make_unique<TNoteEditorPanel>(parent, tape);
    });
}
