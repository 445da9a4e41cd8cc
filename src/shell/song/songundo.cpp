// Undo and redo routing of the song window: records pushed onto the song's
// store, undo and redo run through the table of kinds (editing/undowindow.h),
// the captions of the commands and the main window's arrangement menu.
#include "shell/song/songform.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "scoreeditor/forms/scoreform.h"
#include "shell/song/songformhost.h"
#include "song/document/undostore.h"

namespace {

const TUndoBasisObject *Newest(const TWoxList &list)
{
    return list.Count() > 0 ? list.ItemAs<TUndoBasisObject>(0) : nullptr;
}

} // namespace

void TSongForm::UndoRedo(bool undo)
{
    ::UndoRedo(*this, undo);
}

void TSongForm::SetUndoSong(TTapeSong *song)
{
    undoSong_ = song;
    ListenToSongs();
    UpdateUndoCaptions();
}

void TSongForm::ListenToSongs()
{
    ListenTo({&Song(), undoSong_});
    // The commands read the views as well: they are asked again once every
    // listener of the song heard the change.
    commandsHeard_.clear();
    const TTapeSong *songs[] = {&Song(), undoSong_ != &Song() ? undoSong_ : nullptr};
    for (const TTapeSong *song : songs)
        if (song)
            commandsHeard_.push_back(song->Changes.SubscribeAfterAll([this](const TSongChange &) {
                if (!HeldWhileHidden())
                    host_.CommandStatesChanged();
            }));
}

bool TSongForm::HeldWhileHidden() const
{
    // A window never shown yet (a test's) is not held.
    return isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void TSongForm::HearChange(const TSongChange &change)
{
    // The main window's commands are another song's while the window is
    // hidden behind that song's: they follow when it shows again. A window
    // never shown yet (a test's) hears at once.
    if (HeldWhileHidden()) {
        heldScoreMenu_ = heldScoreMenu_ || change.Has(saArrangements);
        return;
    }
    // The undo items read the song's store alone and follow at once. The
    // other commands read the views, which hear the change before or after
    // this window: they are asked once every listener heard it.
    hearingChange_ = true;
    TUndoWindow::HearChange(change);
    hearingChange_ = false;
    if (change.Song != &Song() || !change.Has(saArrangements))
        return;
    // The arrangement an undo or redo brings to view is the one the menu
    // marks, whether the score view has heard the change yet or not.
    if (const int32_t shown = change.ShownArrangement(); ScoreView() && shown >= 0 && Song().GetScoreData(shown))
        ScoreArrangementIndex(Document().ViewState) = shown;
    host_.RebuildScoreMenu(Song());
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

bool TSongForm::CanUndoRedo(bool undo) const
{
    // The store undo and redo take their records from.
    const TUndoContainer &store = (undoSong_ ? *undoSong_ : Song()).UndoStore;
    return undo ? store.CanUndo() : store.CanRedo();
}

std::string TSongForm::UndoCaption(bool undo) const
{
    const TUndoCaptions captions = UndoCaptions(undoSong_ ? undoSong_ : &Song());
    return undo ? captions.Undo : captions.Redo;
}

void TSongForm::ShowCaptions(const TUndoCaptions &captions)
{
    // The main window asks the undo items' captions and states again; for a
    // change heard, the other commands follow once every listener heard it.
    if (hearingChange_)
        host_.UndoCaptionsChanged();
    else
        host_.CommandStatesChanged();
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

TEditSender *TSongForm::Sender()
{
    return host_.EditSender();
}

void TSongForm::ApplyArrangementUndo(int32_t tick)
{
    TSongView *score = ScoreView();
    if (!score)
        return;
    if (!playback_.Playing()) {
        SetStartPosition(tick);
        score->SetSongPosition(tick);
    }
    if (score->ScoreMode() != 3) {
        host_.LocatePlayer(Song(), tick);
        ShowTempoAtPosition();
    }
}
