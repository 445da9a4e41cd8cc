/*
 * Shows the song's score as one line in the tape view by joining a line editor and a staff column
 * inside a shared holder widget. The editor leads: after a new song, a refresh or a change of
 * rows, its rows and first staff are passed on to the column. In return the column's callbacks
 * bring staff choices to the editor and spacing records into an undoable song edit. Positions set
 * in the editor go out through the tape form, and play positions come in from the view. The panel
 * can be made once its factory is registered.
 */
#include "shell/song/tapescorepanel.h"

#include "document/song.h"
#include "editing/score/scoreformedits.h"
#include "editing/songedit.h"
#include "editing/undorecords.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "scoreeditor/line/staffcolumn.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "song/document/undostore.h"

#include <QWidget>

namespace {

// The line shows the song's first arrangement, as the staff commands of the
// tape view address it.
constexpr int TapeScoreArrangement = 0;
constexpr int TapeScoreColumnWidth = 40;

class TTapeScorePanel : public TTapePanel, public TScoreEditorHost, public TLineEditorHost {
public:
    TTapeScorePanel(QWidget *parent, TTapeForm &tape) : tape_(tape), holder_(new QWidget(parent))
    {
        holder_->setObjectName(QStringLiteral("TapeScorePanel"));
        column_ = new TScoreTrackRoll(holder_);
        // The editor takes this panel as its host, and the callbacks below capture this too, so
        // neither widget may outlive the panel.
        editor_ = new TLineEditor(holder_, *this, this);
        column_->OnSpacing = [this](std::unique_ptr<TUndoBasisObject> record) { CommitSpacing(std::move(record)); };
        column_->OnRelayout = [this] { RefreshLineView(); };
        column_->OnSelect = [this](int32_t, int32_t index) { editor_->SelectStaff(index); };
    }
    // The column and the editor were built on the holder, so deleting it takes them along.
    ~TTapeScorePanel() override { delete holder_; }

    QWidget *Widget() override { return holder_; }
    uint8_t Number() const override { return tpScore; }

    void SetSong(const TTapeSong *song) override
    {
        song_ = song;
        // An imported song gets its default arrangement, as a score view builds it.
        if (song_)
            EnsureShownScore(*song_);
        editor_->SetSong(song_, TapeScoreArrangement, 0);
        // Comes last because the column is filled from what the editor now holds.
        SyncColumn();
    }
    void LayoutParts() override
    {
        const int w = holder_->width(), h = holder_->height();
        // The column starts below the ruler, while the editor draws the ruler itself and takes the
        // full height. In a holder 600 wide the editor gets 560 from x 40 on. The clamps keep
        // sizes from going negative in a tiny holder.
        column_->setGeometry(0, TLineEditor::RulerHeight, TapeScoreColumnWidth, std::max(0, h - TLineEditor::RulerHeight));
        editor_->setGeometry(TapeScoreColumnWidth, 0, std::max(0, w - TapeScoreColumnWidth), h);
    }
    void SetPlayPosition(int32_t tick, bool follow) override { editor_->SetPlayPosition(tick, follow); }
    void ShowBar(int32_t bar) override { editor_->SetFirstBar(bar); }
    // One less than the editor's own first bar, so 5 there reads as 4 here; -1 means the editor is
    // not active.
    int32_t FirstBar() const override { return editor_->Active() ? editor_->FirstBar() - 1 : -1; }
    void MouseWheel(int delta, QPoint, Qt::KeyboardModifiers modifiers) override
    {
        // The modifiers become a bit mask: Shift is 1, Ctrl is 4, both together 5.
        editor_->MouseWheel((modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 4 : 0),
                            delta);
    }
    bool ScoreSelection(int32_t &first, int32_t &last, int &staffMode, int32_t &firstStaff,
                        int32_t &lastStaff) const override
    {
        const TSelectedBarList::TRange range = editor_->BarSelectionRange();
        // Without a bar selection that names staves the caller's variables stay untouched.
        if (range.First < 0 || range.StaffMode < 1)
            return false;
        first = range.First;
        last = range.Last;
        staffMode = range.StaffMode;
        firstStaff = range.FirstStaff;
        // Mode 1 covers a single staff. In other modes the last staff never falls below the first:
        // first 3 with a last of 1 gives 3 to 3.
        lastStaff = range.StaffMode == 1 ? range.FirstStaff
                                         : std::max(range.FirstStaff, editor_->BarSelection().LastStaff);
        return true;
    }
    void RefreshLineView() override
    {
        editor_->RefreshLine();
        SyncColumn();
    }
    void SyncStaves() override { RefreshLineView(); }
    void Refresh() override { RefreshLineView(); }

    // The staff column's spacing steps.
    void CommitSpacing(std::unique_ptr<TUndoBasisObject> record)
    {
        // The record's ownership moves into the edit; with no record or no song there is nothing
        // to commit.
        if (!record || !song_)
            return;
        TSongEdit edit(*song_, std::move(record));
        edit.Commit();
    }

    // ---- The editor's host ----
    void PagesChanged(int, bool) override {}
    void CurrentPageChanged(int) override {}
    void ScrollChanged(QSize, int32_t, int32_t) override {}
    void ZoomStepChanged(int) override {}
    void BarsSelected(bool) override {}
    void ShowMessage(int, int) override {}
    void ShowError(const std::string &) override {}
    void PointerOver(const TScoreHit &) override {}
    void PositionChanged(int32_t tick) override { tape_.SetPositionAll(tick); }
    void PositionToSequencer(int32_t tick) override { tape_.SetPositionAll(tick); }
    void StaffSelected(int32_t track, int index) override { column_->SetCurrentTrack(track, index); }
    void RowsChanged(int, int) override { SyncColumn(); }

private:
    void SyncColumn()
    {
        // An inactive editor gives the column no song. Arrangement -1 stands for the editor's
        // working score; otherwise the column reads the same arrangement as the editor.
        column_->SetLine(editor_->Active() ? editor_->LineSong() : nullptr, &editor_->Rows(),
                         editor_->UseWorkingScore() ? -1 : TapeScoreArrangement, editor_->FirstStaff());
    }

    TTapeForm &tape_;
    QWidget *holder_;
    TScoreTrackRoll *column_ = nullptr;
    TLineEditor *editor_ = nullptr;
    const TTapeSong *song_ = nullptr;
};

}   // namespace

void RegisterTapeScorePanel()
{
    // Repeated calls do nothing, and a factory registered earlier keeps its place.
    if (TapePanelFactory(tpScore))
        return;
    RegisterTapePanel(tpScore, [](QWidget *parent, TTapeForm &tape) -> std::unique_ptr<TTapePanel> {
        return std::make_unique<TTapeScorePanel>(parent, tape);
    });
}
