// The bar commands of the song window's Edit menu on bars of the whole song
// (the tape view's arrangement): copy, cut, paste, delete, insert empty bars
// and change the time signature. Each asks for the range in the insert and
// delete bars dialog, set up from the loop range or the play position, runs
// the song's operation and pushes it as one undo step; a cancelled dialog,
// a refused range or a clip of another resolution changes nothing.
#include "shell/song/songform.h"

#include "controls/messagedlg.h"
#include "dialogs/deleteinsertbarsdlg.h"
#include "document/song.h"
#include "editing/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/songtimeline.h"
#include "editing/undoapply.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "shell/song/songformhost.h"
#include "song/document/clips.h"
#include "song/document/startglobals.h"
#include "song/document/undostore.h"

namespace {

// Dialog modes of the whole-song bar commands.
enum TSongBarMode : int {
    sbInsertEmpty = 1,
    sbDelete = 2,
    sbTimeSignature = 3,
    sbCopy = 4,
    sbCut = 5,
    sbPaste = 6,
};

// What a bar step gives the views to rebuild: the time line, parts, lists and the score.
constexpr uint32_t BarStepBits = 0x2118 | 0x178 | rbPartSelection | rbRelayout;

struct TSongBarRange {
    int32_t StartTick = -1;
    int32_t Length = 0;
    uint16_t Signature = 0;
    int32_t Count = 0;
    int32_t StartBar = 0;
};

TTapeClip &SongBarsClip()
{
    InitStartGlobals();
    return *SongBarsClipboard;
}

}   // namespace

bool TSongForm::BarCommand(const std::string &name)
{
    const auto panel = view_ ? view_->ActivePanel() : apNone;
    const bool songBars = TapeView() && (panel == apArrangement || panel == apGlobalCtrl);
    if (name == "CopyMenu" && songBars)
        CopyBars();
    else if (name == "DeleteCopyMenu" && songBars)
        CutBars();
    else if (name == "InsertMenu" && songBars)
        PasteBars();
    else if (name == "DeleteBarsMenu" && songBars)
        DeleteBars();
    else if (name == "InsertEmptyBarsMenu" && songBars)
        InsertEmptyBars();
    else if (name == "ChangeBarStyleMenu" && songBars)
        ChangeTimeSignature();
    else
        return false;
    return true;
}

namespace {

// The dialog of the mode, set up from the loop range (else the play
// position); false when it was cancelled or gave no range.
bool AskSongBars(TSongForm &form, int mode, TSongBarRange &range)
{
    TTapeSong &song = form.Song();
    int32_t start = -1, end = -1;
    if (!form.View() || !form.View()->LoopRange(start, end))
        start = end = -1;
    TDeleteInsertBarsDlg dialog(&form);
    dialog.Setup(song, form.Host().PlayPosition(), mode, -1, nullptr, end, start);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return dialog.GetTickRange(range.StartTick, range.Length, range.Signature, range.Count, range.StartBar) &&
           (mode == sbPaste || range.StartTick >= 0) && range.Count > 0;
}

}   // namespace

void TSongForm::CopyBars()
{
    TSongBarRange range;
    if (!AskSongBars(*this, sbCopy, range))
        return;
    TTapeClip &clip = SongBarsClip();
    Song().CopyBarsToClip(range.StartBar, range.Count, sbCopy, true, clip);
    clip.ClipTicksPerQuarter = Song().ppQTickerRes;
    host_.EnableCommand("InsertMenu", clip.ClipLength > 0 && clip.HasContent());
}

void TSongForm::CutBars()
{
    TSongBarRange range;
    if (!AskSongBars(*this, sbCut, range))
        return;
    TTapeSong &song = Song();
    TTapeClip &clip = SongBarsClip();
    song.CopyBarsToClip(range.StartBar, range.Count, sbCut, true, clip);
    clip.ClipTicksPerQuarter = song.ppQTickerRes;
    host_.EnableCommand("InsertMenu", clip.ClipLength > 0 && clip.HasContent());
    if (auto step = DoRemoveBars(song, range.StartBar, range.Count)) {
        step->Song = &song;
        PushUndo(&song, std::move(step));
        RefreshViews(RefreshSteps(BarStepBits, TUndoBarRange{1, 0, 0}, -2, TapeViewShown(), ScoreViewShown()));
    }
}

void TSongForm::PasteBars()
{
    TSongBarRange range;
    if (!AskSongBars(*this, sbPaste, range))
        return;
    TTapeSong &song = Song();
    const TTapeClip &clip = SongBarsClip();
    if (clip.ClipTicksPerQuarter != song.ppQTickerRes) {
        ShowMessageBoxById(this, 12166, 12247, 0);
        return;
    }
    const int32_t setting = SettingsFile ? SettingsFile->GetInteger(sidPasteMode, 0) : 0;
    const auto mode = setting == 2 ? TBarPasteMode::Replace : setting == 1 ? TBarPasteMode::Mix : TBarPasteMode::Insert;
    auto step = DoPasteBarsToSong(song, clip, range.Count, range.StartBar, mode);
    if (!step) {
        ShowMessageBoxById(this, 12166, 12190, 0);
        return;
    }
    step->Song = &song;
    PushUndo(&song, std::move(step));
    RefreshViews(RefreshSteps(BarStepBits, TUndoBarRange{1, 0, 0}, -2, TapeViewShown(), ScoreViewShown()));
    RefreshSequencerTracks();
}

void TSongForm::DeleteBars()
{
    TSongBarRange range;
    if (!AskSongBars(*this, sbDelete, range))
        return;
    TTapeSong &song = Song();
    if (auto step = DoRemoveBars(song, range.StartBar, range.Count)) {
        step->Song = &song;
        PushUndo(&song, std::move(step));
        RefreshViews(RefreshSteps(BarStepBits, TUndoBarRange{1, 0, 0}, -2, TapeViewShown(), ScoreViewShown()));
    }
}

void TSongForm::InsertEmptyBars()
{
    TSongBarRange range;
    if (!AskSongBars(*this, sbInsertEmpty, range))
        return;
    TTapeSong &song = Song();
    if (auto step = DoInsertBars(song, range.StartBar, range.Count, range.Signature)) {
        step->Song = &song;
        PushUndo(&song, std::move(step));
        RefreshViews(RefreshSteps(BarStepBits, TUndoBarRange{1, 0, 0}, -2, TapeViewShown(), ScoreViewShown()));
    }
}

void TSongForm::ChangeTimeSignature()
{
    TSongBarRange range;
    if (!AskSongBars(*this, sbTimeSignature, range))
        return;
    TTapeSong &song = Song();
    const bool whole = range.Length == WholeSongLength;
    if (!song.CanChangeBars(range.StartTick, range.Length, range.Signature)) {
        ShowMessageBoxById(this, 12152, 12172, 0);
        return;
    }
    auto step = whole ? DoChangeTaktartSong(song, range.Signature)
                      : DoChangeTaktartRange(song, range.StartTick, range.Length, range.Signature);
    if (!step)
        return;
    step->Song = &song;
    PushUndo(&song, std::move(step));
    RefreshViews(RefreshSteps(BarStepBits, TUndoBarRange{1, 0, 0}, -2, TapeViewShown(), ScoreViewShown()));
}
