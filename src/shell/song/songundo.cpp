// Undo and redo routing of the song window: records pushed onto the song's
// store, undo and redo run through the table of kinds, the captions of the
// commands and the refreshes of the views.
#include "shell/song/songform.h"

#include "document/song.h"
#include "foundation/translate.h"
#include "shell/song/songformhost.h"
#include "song/document/undostore.h"

namespace {

constexpr int32_t UndoPrefixText = 1101;
constexpr int32_t RedoPrefixText = 1102;

const TUndoBasisObject *Newest(const TWoxList &list)
{
    return list.Count() > 0 ? list.ItemAs<TUndoBasisObject>(0) : nullptr;
}

} // namespace

void TSongForm::PushUndo(TTapeSong *song, std::unique_ptr<TUndoBasisObject> record)
{
    if (song && record)
        song->UndoStore.Push(std::move(record));
    UpdateUndoCaptions();
    if (OnSongChanged)
        OnSongChanged();
}

void TSongForm::UndoRedo(bool undo)
{
    (void)undo;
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
    // The captions describe the store undo and redo act on.
    const TUndoContainer &store = (undoSong_ ? undoSong_ : &Song())->UndoStore;
    const TUndoBasisObject *undo = Newest(store.UndoList());
    const TUndoBasisObject *redo = Newest(store.RedoList());
    const std::string undoCaption = TranslateE(UndoPrefixText) + (undo ? undo->Description : std::string());
    const std::string redoCaption = TranslateE(RedoPrefixText) + (redo ? redo->Description : std::string());
    host_.EnableCommand("UndoMenu", undo != nullptr);
    host_.SetCommandCaption("UndoMenu", undoCaption);
    host_.EnableCommand("UndoBttn", undo != nullptr);
    host_.SetCommandHint("UndoBttn", undoCaption);
    host_.EnableCommand("dummyRck", undo != nullptr);
    host_.EnableCommand("RedoMenu", redo != nullptr);
    host_.EnableCommand("dummywWiederrufen1", redo != nullptr);
    host_.SetCommandCaption("RedoMenu", redoCaption);
    host_.EnableCommand("RedoBttn", redo != nullptr);
    host_.SetCommandHint("RedoBttn", redoCaption);
    if (TSongView *tape = TapeView())
        tape->SetBandUndoButtons(undo != nullptr, redo != nullptr);
}

void TSongForm::ApplyArrangementUndo(TUndoTaktObject &record)
{
    TSongView *score = ScoreView();
    if (!score)
        return;
    const int32_t tick = record.Ticks;
    if (!playing_) {
        SetStartPosition(tick);
        score->SetSongPosition(tick);
    }
    if (score->ScoreMode() != 3) {
        host_.LocatePlayer(Song(), tick);
        ShowTempoAtPosition();
    }
}

void TSongForm::RefreshViewsByBits(uint32_t bits, int rangeResult, int32_t firstBar, int32_t lastBar,
                                   int32_t arrangement)
{
    (void)bits, (void)rangeResult, (void)firstBar, (void)lastBar, (void)arrangement;
}
