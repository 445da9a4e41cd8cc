// Undo and redo routing of the song window: records pushed onto the song's
// store, undo and redo run through the table of kinds (editing/undowindow.h),
// the captions of the commands and the refreshes of the views.
#include "shell/song/songform.h"

#include "controls/messagedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "shell/song/songformhost.h"
#include "sequencer/tapeundo.h"
#include "song/document/undostore.h"

namespace {

const TUndoBasisObject *Newest(const TWoxList &list)
{
    return list.Count() > 0 ? list.ItemAs<TUndoBasisObject>(0) : nullptr;
}

// A step of the tape view's own edits: its records run on the tape view's
// appliers (sequencer/tapeundo.h), the song window's through the table of kinds.
class TTapeViewStep : public TUndoBasisObject {
public:
    explicit TTapeViewStep(std::unique_ptr<TUndoBasisObject> record) : TUndoBasisObject(0, ukCompound, 0)
    {
        Description = record->Description;
        Song = record->Song;
        Items.Add(std::move(record));
    }
};

bool IsScoreStep(TRefreshKind kind)
{
    switch (kind) {
    case TRefreshKind::ScoreLayoutPass:
    case TRefreshKind::ScoreRelayout:
    case TRefreshKind::ScoreRepaint:
    case TRefreshKind::ScoreRebuild:
    case TRefreshKind::ScoreRebuildBars: return true;
    default: return false;
    }
}

} // namespace

void TSongForm::PushUndo(TTapeSong *song, std::unique_ptr<TUndoBasisObject> record)
{
    TTapeSong *target = song ? song : &Song();
    if (record)
        target->UndoStore.Push(std::move(record));
    UpdateUndoCaptions();
    emit SongChanged(target);
}

void TSongForm::PushTapeUndo(std::unique_ptr<TUndoBasisObject> record)
{
    if (record && RunsTapeUndo(*record))
        record = std::make_unique<TTapeViewStep>(std::move(record));
    PushUndo(&Song(), std::move(record));
}

void TSongForm::UndoRedo(bool undo)
{
    TTapeSong *source = UndoSong();
    const TWoxList &list = undo ? source->UndoStore.UndoList() : source->UndoStore.RedoList();
    const TUndoBasisObject *newest = Newest(list);
    if (newest && !playing_ && dynamic_cast<const TTapeViewStep *>(newest)) {
        TUndoBasisObject *record = undo ? source->UndoStore.PopUndo() : source->UndoStore.PopRedo();
        HideSelections();
        ApplyTapeUndo(record->Song ? *record->Song : *source, *record, undo);
        UpdateUndoCaptions();
        if (view_)
            view_->RefreshAll();
        emit SongChanged(source);
        return;
    }
    if (::UndoRedo(*this, undo))
        emit SongChanged(source);
}

void TSongForm::SetUndoSong(TTapeSong *song)
{
    undoSong_ = song;
    UpdateUndoCaptions();
}

bool TSongForm::GetUndoText(std::string &text) const
{
    const TUndoBasisObject *record = Newest(Song().UndoStore.UndoList());
    text = record ? record->Description : std::string();
    return record != nullptr;
}

bool TSongForm::GetRedoText(std::string &text) const
{
    const TUndoBasisObject *record = Newest(Song().UndoStore.RedoList());
    text = record ? record->Description : std::string();
    return record != nullptr;
}

void TSongForm::UpdateUndoCaptions()
{
    RefreshCaptions(*this);
}

void TSongForm::ShowCaptions(const TUndoCaptions &captions)
{
    host_.EnableCommand("UndoMenu", captions.UndoEnabled);
    host_.EnableCommand("dummyRck", captions.UndoEnabled);
    host_.SetCommandCaption("UndoMenu", captions.Undo);
    host_.EnableCommand("UndoBttn", captions.UndoEnabled);
    host_.SetCommandHint("UndoBttn", captions.Undo);
    host_.EnableCommand("RedoMenu", captions.RedoEnabled);
    host_.EnableCommand("dummywWiederrufen1", captions.RedoEnabled);
    host_.SetCommandCaption("RedoMenu", captions.Redo);
    host_.EnableCommand("RedoBttn", captions.RedoEnabled);
    host_.SetCommandHint("RedoBttn", captions.Redo);
    if (TSongView *tape = TapeView())
        tape->SetBandUndoButtons(captions.UndoEnabled, captions.RedoEnabled);
}

void TSongForm::SelectionsHidden()
{
    if (view_)
        view_->HideSelection();
}

void TSongForm::ShowError(const std::string &text)
{
    ShowMessageBox(this, TranslateE(12150), Utf8ToCodePage(text), 0);
}

void TSongForm::ApplyArrangementUndo(int32_t tick)
{
    TSongView *score = ScoreView();
    if (!score)
        return;
    if (!playing_) {
        SetStartPosition(tick);
        score->SetSongPosition(tick);
    }
    if (score->ScoreMode() != 3) {
        host_.LocatePlayer(Song(), tick);
        ShowTempoAtPosition();
    }
}

void TSongForm::RefreshViews(const std::vector<TRefreshStep> &steps)
{
    for (const TRefreshStep &step : steps) {
        switch (step.Kind) {
        case TRefreshKind::ScoreMenu:
            host_.RebuildScoreMenu(Song());
            break;
        case TRefreshKind::SelectArrangement:
            host_.ClickScoreMenuItem(step.A);
            break;
        default:
            if (TSongView *view = IsScoreStep(step.Kind) ? ScoreView() : TapeView())
                view->Refresh(step);
            break;
        }
    }
}
