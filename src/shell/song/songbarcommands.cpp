// The bar commands of the song window's Edit menu: copy, cut, paste, delete,
// insert empty bars and change the time signature, on what the view has
// selected: bars of the whole song (the tape view's arrangement), a range of
// the current part (the note editor), bars of one or several score staves,
// or band bars (the band panel). Each asks for the range in the insert and
// delete bars dialog (the band-bar dialog for band bars), runs the song's
// operations into one record and pushes it as one undo step; a cancelled
// dialog, a refused range or a clip of another resolution changes nothing.
// Also the beat commands: beats inserted into or deleted from the parts at a
// position, and a range inserted into or deleted from the current part.
#include "shell/song/songform.h"
#include "shell/song/focusclipkey.h"

#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/dialogs/messagedlg.h"
#include "dialogs/songdialogs/deleteinsertbandbarsdlg.h"
#include "dialogs/songdialogs/deleteinsertbarsdlg.h"
#include "document/rangeclips.h"
#include "document/song.h"
#include "editing/bandbars.h"
#include "editing/song/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/songedit.h"
#include "editing/song/songtimeline.h"
#include "editing/staffspans.h"
#include "editing/scoresymbols.h"
#include "editing/events/textoperations.h"
#include "editing/song/trackranges.h"
#include "editing/tape/tapeundo.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/song/songscoreview.h"
#include "shell/song/songformhost.h"
#include "song/document/banddata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"

#include <cmath>

namespace {

// Dialog modes of the whole-song bar commands.
enum TSongBarMode : int {
    sbInsertEmpty = 1,
    sbDelete = 2,
    sbTimeSignature = 3,
    sbCopy = 4,
    sbCut = 5,
    sbPaste = 6,
    sbInsertRange = 9,
    sbDeleteRange = 10,
    sbInsertBeats = 16,
    sbDeleteBeats = 17,
};

// What a selection of the view is: nothing usable, bars of the whole song,
// a range of the current part, bars of one staff or of several, band bars.
enum TBarRangeKind : int { brNone = 0, brSong = 1, brPart = 7, brStaff = 14, brStaves = 21, brBand = 26 };

enum TBarCommandKind : int { bcCopy, bcCut, bcPaste, bcDelete, bcInsert };

// The dialog mode of a command by range kind (song, part, staff, staves, band).
constexpr int BarDialogModes[5][5] = {
    {4, 11, 18, 23, 29},   // copy
    {5, 12, 19, 24, 28},   // cut
    {6, 13, 20, 25, 30},   // paste
    {2, 8, 15, 22, 28},    // delete
    {1, 7, 14, 21, 27},    // insert empty
};

int BarDialogMode(int command, int kind)
{
    const int column = kind == brSong ? 0 : kind == brPart ? 1 : kind == brStaff ? 2 : kind == brStaves ? 3 : 4;
    return BarDialogModes[command][column];
}

// Undo texts of the records made here.
enum : int32_t {
    txInsertPartRange = 13292,
    txDeleteRange = 13294,
    txDeleteScoreBars = 13300,
    txInsertScoreBars = 13301,
    txPasteBars = 13213,
    txCutBars = 1105,
    txPasteBarsItem = 1106,
    txPasteIntoPart = 1118,
    txInsertBeats = 13265,
};

// What a bar step gives the views to rebuild: the time line, parts, lists and the score.

}   // namespace

struct TSongBarRange {
    int32_t StartTick = -1;
    int32_t Length = 0;
    uint16_t Signature = 0;
    int32_t Count = 0;
    int32_t StartBar = 0;
};

// The view's selection the bar commands act on.
struct TBarSelection {
    int Kind = brNone;
    const TPart *Part = nullptr;
    int Track = -1;
    int32_t Start = -1, End = -1;
    TScoreBarRange Score;
};

namespace {

TTapeClip &SongBarsClip()
{
    InitStartGlobals();
    return *SongBarsClipboard;
}

TBarSelection CurrentBarSelection(const TSongForm &form)
{
    TBarSelection selection;
    TSongView *view = form.View();
    if (!view)
        return selection;
    const int panel = view->ActivePanel();
    const auto fromScore = [&] {
        selection.Score = view->ScoreBars();
        const TScoreBarRange &score = selection.Score;
        if (score.First < 0 || score.Last < score.First || score.FirstStaff < 0 || score.StaffMode < 1)
            return;
        selection.Kind = score.StaffMode == 1 ? brStaff : brStaves;
        selection.Track = -1;
        selection.Start = form.Song().TaktArtList.BarToTick(score.First + 1);
        selection.End = form.Song().TaktArtList.BarToTick(score.Last + 2);
    };
    if (form.ScoreView()) {
        fromScore();
        return selection;
    }
    if (!form.TapeView())
        return selection;
    if (!view->LoopRange(selection.Start, selection.End))
        selection.Start = selection.End = -1;
    switch (panel) {
    // Before a panel is made active the tape view acts on its arrangement.
    case apNone:
    case apArrangement:
    case apGlobalCtrl:
        selection.Kind = brSong;
        break;
    case apNoteEditor: {
        const TViewPlayInfo info = view->PlayInfo();
        if (info.CurrentPart && form.Song().Track(info.CurrentTrack)) {
            selection.Kind = brPart;
            selection.Part = info.CurrentPart;
            selection.Track = info.CurrentTrack;
        }
        break;
    }
    case apBand:
        selection.Kind = brBand;
        break;
    case apScorePanel:
        fromScore();
        break;
    default:
        break;
    }
    return selection;
}

// The dialog of the mode set up from the selection; false when it was
// cancelled or gave no range.
// lyricsMode: the lyric conversion chosen (-1 none) when the dialog offered it.
bool AskBars(TSongForm &form, const TBarSelection &selection, int mode, TSongBarRange &range,
             int *lyricsMode = nullptr)
{
    const TTapeSong &song = form.Song();
    TDeleteInsertBarsDlg dialog(&form);
    dialog.Setup(song, form.Host().PlayPosition(), mode, selection.Track, selection.Part, selection.End,
                 selection.Start);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (lyricsMode)
        *lyricsMode = dialog.Ins_ModeLyricsCheck->isEnabled() && dialog.Ins_ModeLyricsCheck->Checked()
                          ? std::max(0, dialog.Ins_ModeLyricsCombo->ItemIndex())
                          : -1;
    const bool paste = mode == 6 || mode == 13 || mode == 20 || mode == 25;
    return dialog.GetTickRange(range.StartTick, range.Length, range.Signature, range.Count, range.StartBar) &&
           (paste || range.StartTick >= 0) && range.Count > 0;
}

// The band dialog of the mode on the band panel's selection: the count, or 0.
int32_t AskBandBars(TSongForm &form, int mode, int32_t &firstBar)
{
    const TTapeSong &song = form.Song();
    int32_t count = 0;
    if (!song.BandSong || !form.View() || !form.View()->BandSelection(firstBar, count) || firstBar < 1)
        return 0;
    TDeleteInsertBandBarsDlg dialog(&form);
    dialog.Setup(mode, firstBar, std::max(1, count), song.BandSong->BarCount());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return std::max(0, dialog.GetBarCount());
}

// 0 insert, 1 mix, 2 replace, from the paste mode setting.
int PasteModeSetting()
{
    const int32_t setting = SettingsFile ? SettingsFile->GetInteger(sidPasteMode, 0) : 0;
    return setting == 0 ? 0 : setting == 2 ? 2 : 1;
}

// The score the selection's staves belong to: the shown one, else the main score.
const TScoreData *SelectionScore(TSongForm &form, int &arrangement)
{
    arrangement = -1;
    if (const TScoreData *shown = form.View() ? form.View()->ShownScore(arrangement) : nullptr)
        return shown;
    const TScoreData *score = form.Song().GetScoreData(0);
    arrangement = score ? 0 : -1;
    return score;
}

// The selected staves: the one at the first staff, or every print track.
std::vector<const TPrintTrackObject *> SelectedStaves(const TScoreData &score, const TBarSelection &selection)
{
    std::vector<const TPrintTrackObject *> staves;
    const TPrintTrackList &list = *score.PrintSection->PrintTrackList;
    if (selection.Score.StaffMode == 1) {
        if (const TPrintTrackObject *track = list.TrackAt(selection.Score.FirstStaff))
            staves.push_back(track);
        return staves;
    }
    for (int i = 0; i < list.Count(); ++i)
        staves.push_back(list.Track(i));
    return staves;
}

// The tracks of the selected staves.
std::vector<int32_t> StaffTracks(const TScoreData &score, const TBarSelection &selection)
{
    std::vector<int32_t> tracks;
    for (const TPrintTrackObject *staff : SelectedStaves(score, selection))
        tracks.push_back(staff->TrackNr);
    return tracks;
}

// The one staff the selection names, or -1 for all of them.
int32_t SelectedStaffIndex(const TBarSelection &selection)
{
    return selection.Score.StaffMode == 1 ? selection.Score.FirstStaff : -1;
}

// The bar of the tick and the ticks of its bar in its time signature.
void BarOfTick(const TTapeSong &song, int32_t tick, int32_t &bar, int32_t &barTicks)
{
    int32_t snapped = 0;
    song.TaktArtList.SnapTick(tick, false, bar, snapped);
    uint16_t style = 0;
    int32_t start = 0;
    song.TaktArtList.BarSignature(bar, style, start);
    const int numerator = style & 0xFF, denominator = std::max(1, style >> 8);
    barTicks = std::max(1, numerator * int32_t(std::lround(4.0 * song.TaktArtList.TicksPerQuarter() / denominator)));
}

int32_t BarsCovering(int32_t length, int32_t barTicks)
{
    return length / barTicks + (length % barTicks ? 1 : 0);
}

// The part clip's copy choices of the dialog's part group.
TPartCopyFilter PartFilterFromSettings()
{
    TPartCopyFilter filter;
    if (SettingsFile) {
        filter.Notes = SettingsFile->GetBoolean(sidPartCopyNotes, true);
        filter.Sysex = SettingsFile->GetBoolean(sidPartCopyNotes + 1, true);
        filter.Lyrics = SettingsFile->GetBoolean(sidPartCopyNotes + 2, true);
        // The controller statuses and drum keys chosen in the dialog's lists.
        TBoolArray statuses{}, keys{};
        statuses.fill(true);
        std::fill_n(keys.begin(), 128, true);
        SettingsFile->GetBoolArray(sidPartCopyStatuses, statuses);
        SettingsFile->GetBoolArray(sidPartCopyKeys, keys);
        for (size_t i = 0; i < statuses.size(); ++i) {
            filter.Statuses[i] = statuses[i] ? 1 : 0;
            filter.Keys[i] = keys[i] ? 1 : 0;
        }
    }
    return filter;
}

void CopyPartRange(const TTapeSong &song, const TBarSelection &selection, const TSongBarRange &range)
{
    InitStartGlobals();
    TPartClip &clip = *PartClipboard;
    clip.Clear();
    clip.ClipLength = 0;
    if (range.Count < 1 || !selection.Part)
        return;
    const bool drums = song.Track(selection.Track)->KeyTyp == 8;
    selection.Part->CopyRangeToClip(range.StartTick - selection.Part->PartStart, range.Length, clip, drums,
                                    PartFilterFromSettings());
    clip.ClipTicksPerQuarter = song.ppQTickerRes;
}

// The staves' ranges into the score clip (emptied first).
void CopyStaves(TSongForm &form, const TBarSelection &selection, const TSongBarRange &range, int mode)
{
    InitStartGlobals();
    TTapeClip &clip = *TrackRangeClipboard;
    clip.Clear();
    clip.ClipLength = 0;
    if (range.Count < 1)
        return;
    int arrangement = -1;
    const TScoreData *score = SelectionScore(form, arrangement);
    if (!score)
        return;
    const TScoreData *shown = form.ScoreView() ? score : nullptr;
    for (const TPrintTrackObject *staff : SelectedStaves(*score, selection))
        form.Song().CopyTrackRangeToClip(staff->TrackNr, range.StartTick, AddTicks(range.StartTick, range.Length),
                                         mode, staff, shown, clip);
    if (clip.HasContent())
        clip.ClipTicksPerQuarter = form.Song().ppQTickerRes;
}

// The range of the selection into its clip, for a copy or a cut (command);
// the paste command follows what the clip holds. A copy of staves' bars in
// the score view takes the arrangement's range along.
void CopySelectedRange(TSongForm &form, const TBarSelection &selection, const TSongBarRange &range, int command)
{
    const TTapeSong &song = form.Song();
    switch (selection.Kind) {
    case brSong:
    case brStaves: {
        TTapeClip &clip = SongBarsClip();
        song.CopyBarsToClip(range.StartBar, range.Count, BarDialogMode(command, selection.Kind),
                            selection.Kind == brSong, clip);
        int arrangement = -1;
        if (command == bcCopy && selection.Kind == brStaves && form.ScoreView())
            if (const TScoreData *score = SelectionScore(form, arrangement))
                song.CopyArrangementRange(range.StartBar, range.Count, 23, *score, clip);
        clip.ClipTicksPerQuarter = song.ppQTickerRes;
        break;
    }
    case brPart:
        CopyPartRange(song, selection, range);
        break;
    case brStaff:
        CopyStaves(form, selection, range, command == bcCopy ? 18 : 19);
        break;
    default:
        return;
    }
    NotifyClipsChanged();
}

}   // namespace

// The band bars the band dialog of a delete or a cut gives, deleted.
void TSongForm::DeleteBandBars()
{
    int32_t first = 0;
    if (const int32_t count = AskBandBars(*this, 28, first); count > 0)
        PushBarStep([&](TTapeSong &song) { return DoBandBarsInsertDelete(song, leDelete, first, count); });
}

// The range of the selection deleted, as a delete or the end of a cut.
void TSongForm::DeleteSelectedRange(const TBarSelection &selection, const TSongBarRange &range)
{
    switch (selection.Kind) {
    case brSong:
    case brStaves:
        PushBarStep([&](TTapeSong &song) { return DoRemoveBars(song, range.StartBar, range.Count); });
        break;
    case brPart: {
        TSongEdit edit(Song(), txDeleteRange);
        DoDeletePartRange(edit.Record(), edit.Song(), selection.Track, true, false, range.Length, range.StartTick,
                          EditedPart(edit, selection.Track, *selection.Part));
        CommitBarStep(edit);
        break;
    }
    case brStaff:
        DeleteStaffBars(selection.Score.StaffMode, selection.Score.FirstStaff, range.StartTick, range.Length,
                        range.Count);
        break;
    default:
        break;
    }
}


TScoreEditorBase *TSongForm::NoteClipEditor() const
{
    if (!IsPageEditor() || !view_ || view_->ActivePanel() != apScoreView)
        return nullptr;
    TScoreForm *score = ScoreFormOf(view_.get());
    if (!score || !score->EditorForm())
        return nullptr;
    TScoreEditorBase *editor = score->EditorForm()->ActiveEditor();
    return editor && editor == score->EditorForm()->PageEditor() ? editor : nullptr;
}

bool ProgramClipHolds(TClipKind kind)
{
    switch (kind) {
    case TClipKind::SongBars:
        return SongBarsClipboard && SongBarsClipboard->ClipLength > 0 && SongBarsClipboard->HasContent();
    case TClipKind::PartRange:
        return PartClipboard && PartClipboard->ClipLength > 0 && PartClipboard->ContentCount() > 0;
    case TClipKind::ScoreBars:
        return TrackRangeClipboard && TrackRangeClipboard->HasContent();
    case TClipKind::BandBars:
        return BandBarsClipboard && BandBarsClipboard->BarCount > 0;
    }
    return false;
}

bool TSongForm::CopyEnabled() const
{
    if (FocusClipKeyText(*this, TClipKey::Copy))
        return true;
    // Bars are asked for in the copy's dialog; the page editor copies marked notes.
    const TScoreEditorBase *editor = NoteClipEditor();
    return !editor || editor->HasMarkedNotes();
}

bool TSongForm::PasteEnabled() const
{
    if (FocusClipKeyText(*this, TClipKey::Paste))
        return true;
    if (const TScoreEditorBase *editor = NoteClipEditor())
        return editor->CanPasteNotes();
    const int panel = view_ ? view_->ActivePanel() : apNone;
    if (ScoreView() || panel == apScorePanel) {
        // Marked bars of one staff take the staff clip, of several the song's bars.
        switch (CurrentBarSelection(*this).Kind) {
        case brStaff: return host_.ClipHolds(TClipKind::ScoreBars);
        case brStaves: return host_.ClipHolds(TClipKind::SongBars);
        default: return false;
        }
    }
    switch (panel) {
    case apArrangement:
    case apGlobalCtrl: return host_.ClipHolds(TClipKind::SongBars);
    case apNoteEditor: return host_.ClipHolds(TClipKind::PartRange);
    case apBand: return host_.ClipHolds(TClipKind::BandBars);
    default: return false;
    }
}

bool TSongForm::BarCommand(const std::string &name)
{
    // The clip keys' items do what the key does where the focus is.
    for (const auto &[item, key] : {std::pair{"CopyMenu", TClipKey::Copy}, std::pair{"DeleteCopyMenu", TClipKey::Cut},
                                    std::pair{"InsertMenu", TClipKey::Paste}})
        if (name == item && RunFocusClipKey(*this, key)) {
            host_.CommandStatesChanged();
            return true;
        }
    // The page editor cuts, copies and pastes notes.
    if (name == "CopyMenu" || name == "DeleteCopyMenu" || name == "InsertMenu")
        if (TScoreEditorBase *editor = NoteClipEditor()) {
            if (name == "InsertMenu")
                editor->PasteNotes();
            else
                editor->CopyMarkedNotes(name == "DeleteCopyMenu");
            host_.CommandStatesChanged();
            return true;
        }
    static const std::pair<const char *, int> commands[] = {
        {"CopyMenu", bcCopy}, {"DeleteCopyMenu", bcCut}, {"InsertMenu", bcPaste},
        {"DeleteBarsMenu", bcDelete}, {"InsertEmptyBarsMenu", bcInsert},
    };
    if (name == "ChangeBarStyleMenu") {
        if (!TapeView() && !ScoreView())
            return false;
        ChangeTimeSignature();
        return true;
    }
    if (name == "InsertBeatsMenu" || name == "DeleteBeatsMenu")
        return BeatCommand(name == "InsertBeatsMenu");
    for (const auto &[command, kind] : commands) {
        if (name != command)
            continue;
        if (CurrentBarSelection(*this).Kind == brNone)
            return false;
        switch (kind) {
        case bcCopy: CopyBars(); break;
        case bcCut: CutBars(); break;
        case bcPaste: PasteBars(); break;
        case bcDelete: DeleteBars(); break;
        default: InsertEmptyBars(); break;
        }
        return true;
    }
    return false;
}

void TSongForm::PushBarStep(const TBarOperation &operation)
{
    TSongEdit edit(Song(), std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(operation(edit.Song()));
    CommitBarStep(edit);
}

void TSongForm::CommitBarStep(TSongEdit &edit)
{
    edit.Commit();
}

void TSongForm::CopyBars()
{
    const TBarSelection selection = CurrentBarSelection(*this);
    const TTapeSong &song = Song();
    if (selection.Kind == brBand) {
        int32_t first = 0;
        const int32_t count = AskBandBars(*this, 29, first);
        if (count < 1)
            return;
        InitStartGlobals();
        song.BandSong->CopyBarsToClip(first, count, *BandBarsClipboard);
        BandBarsClipboard->TicksPerQuarter = song.ppQTickerRes;
        NotifyClipsChanged();
        return;
    }
    TSongBarRange range;
    if (selection.Kind == brNone || !AskBars(*this, selection, BarDialogMode(bcCopy, selection.Kind), range))
        return;
    CopySelectedRange(*this, selection, range, bcCopy);
}

void TSongForm::CutBars()
{
    const TBarSelection selection = CurrentBarSelection(*this);
    if (selection.Kind == brBand) {
        // Band bars cut are deleted; the band clip stays as it is.
        DeleteBandBars();
        return;
    }
    TSongBarRange range;
    if (selection.Kind == brNone || !AskBars(*this, selection, BarDialogMode(bcCut, selection.Kind), range))
        return;
    CopySelectedRange(*this, selection, range, bcCut);
    // The step says what the item did: the bars were cut, not only deleted.
    const TStepName name(Song(), txCutBars);
    DeleteSelectedRange(selection, range);
}

void TSongForm::DeleteStaffBars(int staffMode, int32_t firstStaff, int32_t startTick, int32_t length, int32_t count)
{
    TBarSelection selection;
    selection.Score.StaffMode = staffMode;
    selection.Score.FirstStaff = firstStaff;
    int arrangement = -1;
    const TScoreData *score = SelectionScore(*this, arrangement);
    if (!score)
        return;
    TSongEdit edit(Song(), txDeleteScoreBars);
    DoDeleteStaffBars(edit.Record(), edit.Song(), StaffTracks(*score, selection), arrangement,
                      SelectedStaffIndex(selection), length, startTick, count);
    CommitBarStep(edit);
}

void TSongForm::PasteBars()
{
    const TBarSelection selection = CurrentBarSelection(*this);
    const TTapeSong &song = Song();
    // The step is named as the item: the bars, or the range of the part.
    const TStepName name(song, BarMenus().Mode == 2 ? txPasteIntoPart : txPasteBarsItem);
    InitStartGlobals();
    if (selection.Kind == brBand) {
        const TBandClip &clip = *BandBarsClipboard;
        if (clip.BarCount < 1)
            return;
        if (clip.TicksPerQuarter != song.ppQTickerRes) {
            ShowMessageBoxById(this, 12166, 12247, 0);
            return;
        }
        int32_t first = 0;
        if (const int32_t count = AskBandBars(*this, 30, first); count > 0)
            PushBarStep([&](TTapeSong &edited) { return DoPasteBandBars(edited, first, count, clip); });
        return;
    }
    // After the dialog, a clip of another resolution is refused.
    const int32_t clipRes = selection.Kind == brPart    ? PartClipboard->ClipTicksPerQuarter
                            : selection.Kind == brStaff ? TrackRangeClipboard->ClipTicksPerQuarter
                                                        : SongBarsClip().ClipTicksPerQuarter;
    TSongBarRange range;
    int lyricsMode = -1;
    if (selection.Kind == brNone ||
        !AskBars(*this, selection, BarDialogMode(bcPaste, selection.Kind), range, &lyricsMode))
        return;
    if (clipRes != song.ppQTickerRes) {
        ShowMessageBoxById(this, 12166, 12247, 0);
        return;
    }
    switch (selection.Kind) {
    case brSong:
    case brStaves: {
        const int32_t setting = SettingsFile ? SettingsFile->GetInteger(sidPasteMode, 0) : 0;
        const auto mode =
            setting == 2 ? TBarPasteMode::Replace : setting == 1 ? TBarPasteMode::Mix : TBarPasteMode::Insert;
        const TTapeClip &clip = SongBarsClip();
        TSongEdit edit(song, std::unique_ptr<TUndoBasisObject>());
        TTapeSong &edited = edit.Song();
        auto step = DoPasteBarsToSong(edited, clip, range.Count, range.StartBar, mode);
        if (!step) {
            ShowMessageBoxById(this, 12166, 12190, 0);
            return;
        }
        // A system of a shown arrangement brings its score items: each copied
        // staff's symbols and free texts into the staff of its place, and the
        // arrangement's own symbols.
        int arrangement = -1;
        if (selection.Kind == brStaves && ScoreView() && View()->ShownScore(arrangement) && arrangement >= 0) {
            const int32_t start = song.TaktArtList.BarToTick(range.StartBar);
            const int staves = PrintTrackClipCount(clip);
            for (int staff = 0; staff < staves; ++staff)
                PasteStaffContent(*step, edited, arrangement, range.Count, clip.ClipLength, start, staff, clip, staff);
            PasteArrangementSymbols(*step, edited, arrangement, range.Count, clip.ClipLength, start, clip);
        }
        // New tracks may come with the bars: the track column shows them.
        edit.Adopt(std::move(step));
        CommitBarStep(edit);
        break;
    }
    case brPart: {
        const TPartClip &clip = *PartClipboard;
        TSongEdit edit(song, txPasteBars);
        TPart &part = EditedPart(edit, selection.Track, *selection.Part);
        const int32_t first = part.StartTaktNr + 1;
        if (range.StartBar >= first && range.StartBar <= first + part.TaktNum && clip.ClipLength > 0)
            DoPasteBarsToTrack(edit.Record(), edit.Song(), selection.Track, PasteModeSetting(), true, clip, range.Count,
                               range.StartBar, part);
        if (edit.Record().Items.Count() == 0) {
            ShowMessageBoxById(this, 12166, 12190, 0);
            return;
        }
        CommitBarStep(edit);
        break;
    }
    case brStaff:
        PasteStaves(selection.Score.StaffMode, selection.Score.FirstStaff, range.StartTick, range.Count, lyricsMode);
        break;
    default:
        break;
    }
}

void TSongForm::PasteStaves(int staffMode, int32_t firstStaff, int32_t startTick, int32_t count, int lyricsMode)
{
    const TTapeClip &clip = *TrackRangeClipboard;
    int arrangement = -1;
    const TScoreData *score = SelectionScore(*this, arrangement);
    const int64_t pasted = int64_t(clip.ClipLength) * count;
    if (!score || firstStaff < 0 || clip.UsedPartClipCount() != staffMode || pasted <= 0) {
        ShowMessageBoxById(this, 12169, 12196, 0);
        return;
    }
    // The pasted bars must end on a bar line.
    int32_t bar = 0, snapped = 0;
    if (int64_t(startTick) + pasted >= NoTick) {
        ShowMessageBoxById(this, 12169, 12197, 0);
        return;
    }
    Song().TaktArtList.SnapTick(int32_t(startTick + pasted), false, bar, snapped);
    if (snapped != startTick + pasted) {
        ShowMessageBoxById(this, 12169, 12197, 0);
        return;
    }
    int32_t startBar = 0;
    Song().TaktArtList.SnapTick(startTick, false, startBar, snapped);
    const int32_t bars = std::max(1, bar - startBar);
    const int mode = PasteModeSetting();
    TBarSelection selection;
    selection.Score.StaffMode = staffMode;
    selection.Score.FirstStaff = firstStaff;
    TSongEdit edit(Song(), txPasteBars);
    TTapeSong &song = edit.Song();
    int clipIndex = 0, clipStaff = 0;
    int32_t staffIndex = staffMode == 1 ? firstStaff : 0;
    for (const TPrintTrackObject *staff : SelectedStaves(*score, selection)) {
        const TPartClip *part = clip.NextUsedPartClip(clipIndex);
        if (!part)
            break;
        if (mode == 0)
            DoInsertEmptyBarsInTrack(edit.Record(), song, staff->TrackNr, int32_t(pasted), startTick, bars);
        else if (mode == 2)
            DoDeleteTrackRange(edit.Record(), song, staff->TrackNr, false, false, int32_t(pasted), startTick, bars);
        // With a lyric conversion the clip's lyrics follow it, not the paste.
        const bool convert = staffMode == 1 && lyricsMode >= 0;
        TPart *into = PasteClipIntoTrackAtBar(edit.Record(), song, staff->TrackNr, !convert, *part, count, clip.ClipLength,
                                              startBar);
        if (convert && into)
            PasteConvertedLyrics(edit, staff->TrackNr, *into, *part, lyricsMode, startTick, count);
        // The copied staff's symbols and free texts go into the target staff.
        if (arrangement >= 0)
            PasteStaffContent(edit.Record(), song, arrangement, count, clip.ClipLength, startTick, staffIndex, clip, clipStaff);
        ++staffIndex;
        ++clipStaff;
    }
    // The clip's song-wide items: score symbols, meta events, chords and,
    // unless its lyrics were converted, karaoke texts.
    if (arrangement >= 0 && edit.Record().Items.Count() > 0) {
        PasteArrangementSymbols(edit.Record(), song, arrangement, count, clip.ClipLength, startTick, clip);
        PasteSongMetas(edit.Record(), song, clip.Metas, count, clip.ClipLength, startTick);
        if (lyricsMode < 1)
            PasteSongTexts(edit.Record(), song, gsKaraokeInsert, clip.KaraokeTexts, count, clip.ClipLength, startTick);
        PasteSongTexts(edit.Record(), song, gsChordInsert, clip.ChordTexts, count, clip.ClipLength, startTick);
    }
    CommitBarStep(edit);
}

void TSongForm::PasteConvertedLyrics(TSongEdit &edit, int track, TPart &part, const TPartClip &clip, int lyricsMode,
                                     int32_t startTick, int32_t count)
{
    // The choices: 0 replaces the lyrics of the pasted bars, 1 merges the
    // clip's lyrics with their verses, 2 to 4 take them as verse 1 to 3
    // (verse codes 0 to 2), 5 as karaoke texts. A clip without lyrics gives
    // its karaoke texts.
    TUndoBasisObject &step = edit.Record();
    TTapeSong &song = edit.Song();
    const TTapeClip &tapeClip = *TrackRangeClipboard;
    const bool ownLyrics = !clip.Lyrics->Empty();
    const TStrCounterColl &texts = ownLyrics ? *clip.Lyrics : tapeClip.KaraokeTexts;
    if (lyricsMode == 0)
        if (auto removed = DeleteTextsInRange(song, track, part, 0, int32_t(int64_t(tapeClip.ClipLength) * count),
                                              startTick))
            step.Items.Add(std::move(removed));
    if (lyricsMode == 5) {
        PasteSongTexts(step, song, gsKaraokeInsert, texts, count, tapeClip.ClipLength, startTick);
        return;
    }
    for (int32_t k = 0; k < count; ++k) {
        const int32_t at = AddTicks(startTick, int64_t(k) * tapeClip.ClipLength);
        if (lyricsMode <= 1 && ownLyrics)
            PasteLyricsToPart(step, song, track, at, clip, part);
        else
            PasteTextsToPart(step, song, track, lyricsMode <= 1 ? 0 : lyricsMode - 2, at, texts, part);
    }
}

void TSongForm::DeleteBars()
{
    const TBarSelection selection = CurrentBarSelection(*this);
    if (selection.Kind == brBand) {
        DeleteBandBars();
        return;
    }
    TSongBarRange range;
    if (selection.Kind == brNone || !AskBars(*this, selection, BarDialogMode(bcDelete, selection.Kind), range))
        return;
    DeleteSelectedRange(selection, range);
}

void TSongForm::InsertEmptyBars()
{
    const TBarSelection selection = CurrentBarSelection(*this);
    if (selection.Kind == brBand) {
        int32_t first = 0;
        if (const int32_t count = AskBandBars(*this, 27, first); count > 0)
            PushBarStep([&](TTapeSong &song) { return DoBandBarsInsertDelete(song, leInsert, first, count); });
        return;
    }
    TSongBarRange range;
    if (selection.Kind == brNone || !AskBars(*this, selection, BarDialogMode(bcInsert, selection.Kind), range))
        return;
    switch (selection.Kind) {
    case brSong:
    case brStaves:
        PushBarStep([&](TTapeSong &song) { return DoInsertBars(song, range.StartBar, range.Count, range.Signature); });
        break;
    case brPart: {
        TSongEdit edit(Song(), txInsertPartRange);
        if (!DoInsertPartGap(edit.Record(), edit.Song(), selection.Track, range.Length, range.StartTick, range.Count,
                             range.StartBar, EditedPart(edit, selection.Track, *selection.Part))) {
            ShowMessageBoxById(this, 12166, 12189, 0);
            return;
        }
        CommitBarStep(edit);
        break;
    }
    case brStaff: {
        int arrangement = -1;
        const TScoreData *score = SelectionScore(*this, arrangement);
        if (!score)
            return;
        TSongEdit edit(Song(), txInsertScoreBars);
        // The staff's symbols and free texts of the shown arrangement move with its bars.
        if (!DoInsertStaffBars(edit.Record(), edit.Song(), StaffTracks(*score, selection), arrangement,
                               SelectedStaffIndex(selection), range.Length, range.StartTick, range.Count)) {
            ShowMessageBoxById(this, 12169, 12195, 0);
            return;
        }
        CommitBarStep(edit);
        break;
    }
    default:
        break;
    }
}

void TSongForm::ChangeTimeSignature()
{
    TBarSelection selection;
    if (TapeView() && !View()->LoopRange(selection.Start, selection.End))
        selection.Start = selection.End = -1;
    TSongBarRange range;
    if (!AskBars(*this, selection, sbTimeSignature, range))
        return;
    const bool whole = range.Length == WholeSongLength;
    if (!Song().CanChangeBars(range.StartTick, range.Length, range.Signature)) {
        ShowMessageBoxById(this, 12152, 12172, 0);
        return;
    }
    PushBarStep([&](TTapeSong &song) {
        return whole ? DoChangeTaktartSong(song, range.Signature)
                     : DoChangeTaktartRange(song, range.StartTick, range.Length, range.Signature);
    });
}

bool TSongForm::BeatCommand(bool insert)
{
    const int panel = View() ? View()->ActivePanel() : apNone;
    if (TapeView()) {
        if (panel == apArrangement || panel == apNone || panel == apScorePanel)
            ChangeBeats(insert);
        else if (panel == apNoteEditor)
            ChangeRangeInPart(insert);
        else
            return false;
        return true;
    }
    if (!ScoreView())
        return false;
    const TScoreBarRange score = ScoreView()->ScoreBars();
    if (!insert || score.StaffMode > 1)
        ChangeBeats(insert);
    else if (score.StaffMode == 1)
        ChangeRangeInPart(true);
    return true;
}

void TSongForm::ChangeRangeInPart(bool insert)
{
    const TTapeSong &song = Song();
    TBarSelection selection;
    const int32_t position = host_.PlayPosition();
    if (ScoreView()) {
        // One staff of the score: the part of its track at the position.
        const TScoreBarRange score = ScoreView()->ScoreBars();
        int arrangement = -1;
        const TScoreData *data = SelectionScore(*this, arrangement);
        const int32_t track = data ? data->PrintTrackNumber(score.FirstStaff) : -1;
        int index = -1;
        if (const TTrackHeader *header = song.Track(track);
            header && header->PartAtTick(position, selection.Part, index))
            selection.Track = track;
        selection.Start = selection.End = position;
    } else {
        const TViewPlayInfo info = View()->PlayInfo();
        selection.Part = info.CurrentPart;
        selection.Track = info.CurrentTrack;
        if (!View()->LoopRange(selection.Start, selection.End))
            selection.Start = selection.End = -1;
    }
    TDeleteInsertBarsDlg dialog(this);
    dialog.Setup(song, position, insert ? sbInsertRange : sbDeleteRange, -1, selection.Part, selection.End,
                 selection.Start);
    if (dialog.exec() != QDialog::Accepted || !selection.Part || !song.Track(selection.Track))
        return;
    int32_t start = 0, length = 0;
    if (!dialog.GetBeatRange(start, length) || length < 1)
        return;
    if (!insert) {
        TSongEdit edit(song, txDeleteRange);
        DoDeletePartRange(edit.Record(), edit.Song(), selection.Track, true, false, length, start,
                          EditedPart(edit, selection.Track, *selection.Part));
        CommitBarStep(edit);
        return;
    }
    int32_t bar = 1, barTicks = 1;
    BarOfTick(song, start, bar, barTicks);
    TSongEdit edit(song, txInsertPartRange);
    if (!DoInsertPartGap(edit.Record(), edit.Song(), selection.Track, length, start, BarsCovering(length, barTicks),
                         bar, EditedPart(edit, selection.Track, *selection.Part))) {
        ShowMessageBoxById(this, 12166, 12189, 0);
        return;
    }
    CommitBarStep(edit);
}

void TSongForm::ChangeBeats(bool insert)
{
    const TTapeSong &song = Song();
    // The tracks: those of the selected staves, else every track.
    std::vector<int> tracks;
    const TScoreBarRange score = View()->ScoreBars();
    if (ScoreView() || View()->ActivePanel() == apScorePanel) {
        int arrangement = -1;
        const TScoreData *data = SelectionScore(*this, arrangement);
        if (data && score.FirstStaff >= 0)
            for (int32_t staff = score.FirstStaff; staff <= std::max(score.FirstStaff, score.LastStaff); ++staff)
                if (const int32_t track = data->PrintTrackNumber(staff);
                    song.Track(track) && std::find(tracks.begin(), tracks.end(), track) == tracks.end())
                    tracks.push_back(track);
    } else {
        for (int track = 1; track <= TTapeSong::TrackCount; ++track)
            tracks.push_back(track);
    }
    if (tracks.empty())
        return;
    const int32_t position = host_.PlayPosition();
    TDeleteInsertBarsDlg dialog(this);
    dialog.Setup(song, position, insert ? sbInsertBeats : sbDeleteBeats, -1, nullptr, position, position);
    if (ScoreView() && score.First >= 0)
        dialog.SetBarNumber(score.First + 1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int32_t start = 0, length = 0;
    if (!dialog.GetBeatRange(start, length) || length < 1)
        return;
    int32_t bar = 1, barTicks = 1;
    BarOfTick(song, start, bar, barTicks);
    TSongEdit edit(song, insert ? txInsertBeats : txDeleteRange);
    TTapeSong &edited = edit.Song();
    int withPart = 0, changed = 0;
    for (const int track : tracks) {
        TPart *part = nullptr;
        int index = -1;
        if (!edited.Track(track)->PartAtTick(start, part, index) || !part)
            continue;
        ++withPart;
        if (!insert)
            DoDeletePartRange(edit.Record(), edited, track, true, false, length, start, *part);
        else if (DoInsertPartGap(edit.Record(), edited, track, length, start, BarsCovering(length, barTicks), bar,
                                 *part))
            ++changed;
    }
    if (insert && withPart > 0 && changed == 0) {
        // Nothing could take the beats: nothing changes.
        ShowMessageBoxById(this, 12166, 12189, 0);
        return;
    }
    if (auto shift = DoShiftGlobalCtrl(edited, start, insert ? length : -length))
        edit.Record().Items.Add(std::move(shift));
    CommitBarStep(edit);
    if (insert && changed < withPart)
        ShowMessageBoxById(this, 12166, 12219, 0);
}
