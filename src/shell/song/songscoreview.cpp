// The score view in the song window: the page editor of the song's current
// arrangement, with the song window as its host for undo steps and messages.
// The score editor form (tabs, scroll bars, tool strips) comes later; until
// then the editor scrolls and zooms itself.
#include "shell/song/songscoreview.h"

#include "controls/messagedlg.h"
#include "document/song.h"
#include "scoreeditor/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "shell/song/songform.h"

#include <QWheelEvent>

namespace {

class TSongScoreView : public TSongView, public TScoreEditorHost {
public:
    TSongScoreView(TSongForm &window, TTapeSong &song)
        : window_(window), song_(song), editor_(new TScoreEditor(&window, *this))
    {
        editor_->SetSong(&song, 0);
    }
    ~TSongScoreView() override { delete editor_; }

    // ---- The view ----
    QWidget *Widget() override { return editor_; }
    int Kind() const override { return 3; }
    bool IsPageEditor() const override { return true; }
    int ScoreMode() const override { return 4; }
    int CurrentArrangement() const override { return editor_->CurrentArrangement(); }
    void SelectScoreArrangement(int index) override { editor_->SwitchArrangement(index); }
    void ZoomIn() override { editor_->ZoomIn(); }
    void ZoomOut() override { editor_->ZoomOut(); }
    void ZoomInMenu() override { editor_->ZoomIn(); }
    void ZoomOutMenu() override { editor_->ZoomOut(); }
    void SetPosition(int32_t tick, bool playing, bool) override
    {
        if (playing)
            editor_->SetPlayCursor(tick);
    }
    void MouseWheel(QWheelEvent &event) override { editor_->MouseWheelAt(event.modifiers(), event.angleDelta().y()); }
    void Refresh(const TRefreshStep &step) override
    {
        switch (step.Kind) {
        case TRefreshKind::ScoreRelayout:
        case TRefreshKind::ScoreRebuild: editor_->Relayout(); break;
        case TRefreshKind::ScoreRebuildBars: editor_->RebuildSongBars(step.A, step.B); break;
        case TRefreshKind::ScoreRepaint: editor_->update(); break;
        case TRefreshKind::SelectArrangement: editor_->SwitchArrangement(step.A); break;
        default: break;
        }
    }

    // ---- The song window as the editor's host ----
    void PushUndo(std::unique_ptr<TUndoBasisObject> record) override { window_.PushUndo(&song_, std::move(record)); }
    void PagesChanged(int, bool) override {}
    void CurrentPageChanged(int) override {}
    void ScrollChanged(QSize, int32_t, int32_t) override {}
    void ZoomStepChanged(int) override {}
    void BarsSelected(bool) override { window_.UpdateEditMenus(); }
    void ShowMessage(int captionId, int textId) override { ShowMessageBoxById(editor_, captionId, textId, 0); }
    void ShowError(const std::string &text) override { ShowMessageBox(editor_, "Sonavia", text, 0); }
    void PointerOver(const TScoreHit &) override {}

private:
    TSongForm &window_;
    TTapeSong &song_;
    TScoreEditor *editor_;
};

} // namespace

void RegisterScoreSongView()
{
    if (!SongViewRegistered(3))
        RegisterSongView(3, [](TSongForm &window, TTapeSong &song) {
            return std::make_unique<TSongScoreView>(window, song);
        });
}
