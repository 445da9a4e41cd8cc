/*
 * Keeps the view's picture of its song in step with the song: which arrangement is shown, which
 * ticks it spans, and which track part takes a recording. The choice of arrangement lives in the
 * song's own view state, and readers go through ShownArrangementIndex, which repairs a bad index
 * in place. Attaching a song first lays out the editor form, then subscribes to the song's
 * changes, then hands the song over. Changes to arrangements and parts go through a TSongEdit,
 * while zoom, selection and position calls pass down to the editor form or up to the host, which
 * may be null.
 */
#include "scoreeditor/forms/scoreform.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "document/songscores.h"
#include "editing/arrangementrecords.h"
#include "editing/score/scoreformedits.h"
#include "editing/partoperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "layout/barranges.h"
#include "layout/layoutpresets.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/scorepresets.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

// The undo texts of an arrangement made new and copied.
constexpr int CopyArrangementText = 13258;

} // namespace

// The editor form receives a reference to this object, so host_ and viewMode_ are set before it is
// built. SwitchEditor comes last, when editorForm_ is assigned and the caption is loaded, because
// the form can call back into this object.
TScoreForm::TScoreForm(QWidget *parent, TScoreFormHost *host, int viewMode)
    : QWidget(parent), host_(host), viewMode_(viewMode)
{
    setObjectName(QStringLiteral("TScoreForm"));
    editorForm_ = new TScoreEditorForm(*this);
    TranslateTexts();
    editorForm_->SwitchEditor(viewMode);
}

TScoreForm::~TScoreForm() = default;

// ---- Attaching ----

void TScoreForm::SetSong(const TTapeSong *song, bool pageMode, bool useWorkingScore)
{
    song_ = song;
    // Null clears song_ and goes no further, so neither the layout nor the editor form is touched;
    // the methods that read the song test song_ first.
    if (!song)
        return;
    // The helper returns a reference, so this writes the page flag into the song's view state. It
    // has to precede AttachSong, since CurrentScoreData and CurrentArrangement decide by this
    // flag.
    ScoreViewIsPage(song->ViewState) = pageMode;
    // The editor at its size before it reads the view the score keeps.
    LayoutEditorForm(true);
    ListenToSong();
    editorForm_->AttachSong(song, useWorkingScore);
}

// Unlike SetSong, this leaves the song's page flag as it is and passes a null song on to the
// editor form.
void TScoreForm::SetSongForPanel(const TTapeSong *song, bool resetArrangement, bool useWorkingScore)
{
    song_ = song;
    if (song && resetArrangement)
        ScoreArrangementIndex(song->ViewState) = 0;
    LayoutEditorForm(true);
    ListenToSong();
    editorForm_->AttachSong(song, useWorkingScore);
}

void TScoreForm::ListenToSong()
{
    // The former song's subscription is dropped first, so a null song leaves none and a second
    // attach does not report twice.
    changes_.Reset();
    if (song_)
        changes_ = song_->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); });
}

void TScoreForm::HearChange(const TSongChange &change)
{
    // Changes that do not concern arrangements are ignored, as is anything heard while no song is
    // attached.
    if (!song_ || change.Song != song_ || !change.Has(saArrangements))
        return;
    // An undo or redo that brings an arrangement back or takes one out shows
    // the one it names; its editor binds itself to it as it hears the change.
    if (const int32_t shown = change.ShownArrangement(); shown >= 0 && song_->GetScoreData(shown))
        ScoreArrangementIndex(song_->ViewState) = shown;
    // The box is refreshed even when the shown index stayed the same, because names or the list
    // itself may have changed.
    editorForm_->RefreshArrangementBox();
}

void TScoreForm::TranslateTexts()
{
    arrangeCaption_ = TranslateE(6000);
    (void)TranslateE(6001);
    (void)TranslateE(6002);
}

void TScoreForm::Retranslate()
{
    TranslateTexts();
    editorForm_->TranslateCaptions();
}

void TScoreForm::LayoutEditorForm(bool resizeEditor)
{
    // The geometry includes the position, so a move also lays the form out again. lastBounds_
    // starts at -1 throughout, which lets the first call through.
    if (geometry() == lastBounds_)
        return;
    // Mode 3 keeps back 5 pixels, the others 2: a height of 400 gives 395 or 398. A view lower
    // than that would go negative, hence the clamp to 0 below.
    const int height = this->height() - (viewMode_ == 3 ? 5 : 2);
    if (resizeEditor)
        editorForm_->SetBoundsAndArrange(1, 1, width(), std::max(0, height));
    lastBounds_ = geometry();
}

void TScoreForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden view skips the layout; showEvent makes up for it, since lastBounds_ still holds the
    // older geometry.
    if (isVisible())
        LayoutEditorForm(true);
}

void TScoreForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (host_)
        host_->FocusMainPanel();
    LayoutEditorForm(true);
}

// ---- The arrangements ----

int TScoreForm::ShownArrangementIndex()
{
    if (!song_)
        return 0;
    EnsureShownScore(*song_);   // a song without arrangements gets its default one
    // Taken by reference so that the repair below is stored in the song: index 5 in a list of
    // three becomes 0 for later readers too.
    int32_t &index = ScoreArrangementIndex(song_->ViewState);
    const int count = song_->ArrangeList.Count();
    // One answer for every reader: an index outside the list (or of a
    // marker entry) is arrangement 0.
    if (index < 0 || index >= count || !song_->GetScoreData(index))
        index = 0;
    return index;
}

const TScoreData *TScoreForm::CurrentScoreData()
{
    if (!song_)
        return nullptr;
    // Index -1 stands for the working score. It is used when the editor form works on it and the
    // view is not a page; a page view shows an arrangement regardless.
    if (editorForm_->UseWorkingScore() && !ScoreViewIsPage(song_->ViewState))
        return song_->GetScoreData(-1);
    return song_->GetScoreData(ShownArrangementIndex());
}

int TScoreForm::CurrentArrangement() const
{
    if (!song_)
        return -1;
    if (!ScoreViewIsPage(song_->ViewState) && editorForm_->UseWorkingScore())
        return -1;
    // The cast is needed because ShownArrangementIndex may create the default arrangement and
    // correct the stored index, so this const method can still change the song's view state.
    return const_cast<TScoreForm *>(this)->ShownArrangementIndex();
}

int TScoreForm::ArrangementOfScore(const TScoreData *score) const
{
    if (!song_ || !score)
        return -1;
    // Compares by address, not content, so a copy of a score does not match. Null was turned away
    // above, otherwise it would match an entry without a score.
    for (int i = 0; i < song_->ArrangeList.Count(); ++i)
        if (song_->ArrangeList.Entry(i)->Score.get() == score)
            return i;
    return -1;
}

std::string TScoreForm::ArrangementName() const
{
    const int index = CurrentArrangement();
    if (index < 0)
        return {};
    const std::string &name = song_->ArrangeList.Entry(index)->Name;
    // The stored name "Arrange" is a marker replaced by the caption in the current language; the
    // song itself keeps the untranslated word.
    return name == "Arrange" ? arrangeCaption_ : name;
}

void TScoreForm::RenameArrangement(const std::string &name)
{
    const int index = CurrentArrangement();
    if (index < 0)
        return;
    TSongEdit edit(*song_, nullptr);
    edit.Adopt(DoRenameArrangement(edit.Song(), index, name));
    if (edit.Commit())
        editorForm_->RefreshArrangementBox();
}

void TScoreForm::SetArrangement(int index)
{
    // A bad index is refused here and the shown arrangement stays, whereas ShownArrangementIndex
    // would fall back to 0.
    if (!song_ || index < 0 || index >= song_->ArrangeList.Count() || !song_->GetScoreData(index))
        return;
    ScoreArrangementIndex(song_->ViewState) = index;
    editorForm_->ChangeArrangement(index);
}

int TScoreForm::DuplicateArrangement(const std::string &name)
{
    const TScoreData *shown = CurrentScoreData();
    const int old = CurrentArrangement();
    if (!shown || !song_)
        return -1;
    // The zoom and scroll position are written into the score data before the copy is made, so the
    // copy opens at the same view.
    editorForm_->SavePageViewState();
    auto copy = TScoreData::CreateCopy(*shown);
    // The count before the addition is the index the copy gets at the end of the list: with three
    // arrangements it is 3. The print section must carry the same number.
    const int added = song_->ArrangeList.Count();
    if (copy->PrintSection)
        copy->PrintSection->PartNr = added;
    // The attributes of the shown arrangement go with the copy (one
    // arrangement's score never meets another's attributes).
    TSongEdit edit(*song_, nullptr);
    edit.Adopt(DoAddArrangement(edit.Song(), std::make_unique<TRegisterObject>(name, std::move(copy), rkScore), old,
                                CopyArrangementText));
    edit.Commit();
    editorForm_->RefreshArrangementBox();
    return added;
}

int32_t TScoreForm::FirstShownTick()
{
    const TScoreData *score = CurrentScoreData();
    if (!score || !score->FieldList || score->FieldList->Count() == 0)
        return 0;
    // BarStart counts from 0 and BarToTick from 1, hence the added 1.
    return song_->TaktArtList.BarToTick(score->FieldList->Range(0)->BarStart + 1);
}

int32_t TScoreForm::LastShownTick()
{
    const TScoreData *score = CurrentScoreData();
    // An empty score gives -1 here and 0 in FirstShownTick, so the last tick lies before the first
    // and the span is empty.
    if (!score || !score->FieldList || score->FieldList->Count() == 0)
        return -1;
    const TPrintFieldObject *last = score->FieldList->Range(score->FieldList->Count() - 1);
    // Takes the start of the bar after the range, less one tick. With BarStart 8 and BarNum 4 the
    // bars are 8 to 11, BarToTick(13) is the start of bar 12, and the tick before it ends bar 11.
    return song_->TaktArtList.BarToTick(last->BarStart + last->BarNum + 1) - 1;
}

bool TScoreForm::IsFullScoreSeveralStaves() const
{
    // An index of -1 means the working score is shown, or no song; any arrangement answers false,
    // whatever is selected.
    if (CurrentArrangement() != -1)
        return false;
    int32_t first, last, staff;
    int mode;
    GetSelectedBars(first, last, staff, mode);
    return staff >= 0 && mode == 2;
}

int32_t TScoreForm::EighthTicks() const
{
    return TickerResolution.Eighth;
}

void TScoreForm::ShowToolPanel(bool visible)
{
    // Visibility is set before the panels are arranged, so that the arrangement can take account
    // of it; the choice is then kept in the settings when there is a settings file.
    editorForm_->ScoreToolPanel()->setVisible(visible);
    editorForm_->ArrangePanels();
    if (SettingsFile)
        SettingsFile->SetBoolean(1319, visible);
}

void TScoreForm::ShowLeftPanel(bool visible)
{
    editorForm_->LeftPanel()->setVisible(visible);
    editorForm_->ArrangePanels();
    if (SettingsFile)
        SettingsFile->SetBoolean(1318, visible);
}

// ---- Position ----

void TScoreForm::Locate(int32_t tick)
{
    // In the tape view's score panel (mode 3) the song is not moved.
    if (viewMode_ != 3 && host_)
        host_->Locate(tick);
}

void TScoreForm::SetSongPosition(int32_t tick, bool playing, bool seek)
{
    // Tick -1 means the first shown bar, and the song is located there even when seek is false.
    if (tick == -1) {
        tick = FirstShownTick();
        Locate(tick);
    } else if (seek) {
        Locate(tick);
    }
    editorForm_->SetPlayPosition(tick, playing);
}

void TScoreForm::MoveStartPosition(int32_t tick)
{
    if (!IsPlaying()) {
        if (host_)
            host_->SetStartPosition(tick);
        // seek is false because the Locate below moves the song. During playback that Locate is
        // the only step, so the start position stays.
        SetSongPosition(tick, false, false);
    }
    Locate(tick);
}

// ---- Recording ----

bool TScoreForm::PrepareRecordPart(TSongEdit &edit, int &staffType, int32_t startBar, int32_t endBar,
                                   int32_t startTick, int32_t endTick, int printTrackIndex, int &track, int &part)
{
    staffType = 0;
    const TScoreData *score = CurrentScoreData();
    if (!song_ || !score || !score->PrintSection || printTrackIndex < 0)
        return false;
    // With -1 the staff supplies both the track and the key type; otherwise the given track's
    // header supplies the key type, which stays 0 if there is no such track.
    if (track == -1) {
        const TPrintTrackObject *staff = score->PrintSection->PrintTrackList->TrackAt(printTrackIndex);
        if (!staff)
            return false;
        track = staff->TrackNr;
        staffType = staff->KeyType;
    } else if (const TTrackHeader *header = song_->Track(track)) {
        staffType = header->KeyTyp;
    }
    TTapeSong &song = edit.Song();
    // Fetched from the edit's song, since song_ is const and the steps below change the track.
    TTrackHeader *header = song.Track(track);
    if (!header)
        return false;
    TUndoBasisObject &steps = edit.Record();
    TPart *first = nullptr;
    int firstIndex = -1;
    if (!header->PartAtTick(startTick, first, firstIndex)) {
        // The last tick of bar startBar: for startBar 4, BarToTick(6) is the start of bar 5
        // counted from 0, less one. The new part is one bar long and is lengthened further down if
        // the range needs more.
        const int32_t barEnd = song.TaktArtList.BarToTick(startBar + 2) - 1;
        first = DoNewPart(steps, song, startTick, "Rec", 1, startBar, track, barEnd);
        if (!first)
            return false;
        firstIndex = PartIndexIn(song, track, first);
    }
    TPart *last = nullptr;
    int lastIndex = -1;
    const bool atEnd = header->PartAtTick(endTick, last, lastIndex);
    // When endTick falls in a gap, the nearest part before it is the last to join; without one,
    // nothing is joined.
    if (!atEnd && !header->PartBeforeTick(endTick, last, lastIndex))
        last = first, lastIndex = firstIndex;
    // Every part from the first up to the last joined into the first.
    while (lastIndex > firstIndex) {
        // The right-hand neighbour is joined each time and later parts move down one index, so
        // lastIndex shrinks with them. With first 2 and last 4, part 3 is joined into 2 twice. The
        // pointer is fetched again because a join may change the part object.
        if (!DoJoinParts(steps, song, track, firstIndex + 1, firstIndex))
            return false;
        --lastIndex;
        first = header->Parts->Part(firstIndex);
    }
    // Then lengthened to the end bar when the range ends past it.
    const int32_t needed = endBar - (first->StartTaktNr + first->TaktNum) + 1;
    if (first->PartEnd < endTick && needed > 0) {
        DoMovePart(steps, song, track, needed, *first);
        // The end is tested again, because the recording needs the part to reach endTick; if it
        // still falls short the caller gets false.
        if (first->PartEnd < endTick)
            return false;
    }
    // Looked up only now, since creating, joining and lengthening can alter the part's place in
    // the list.
    part = PartIndexIn(song, track, first);
    // The recorded bars are shown when the score ends before them, in the same edit.
    if (score->FieldList && score->FieldList->EndSongBar() <= endBar) {
        std::unique_ptr<TUndoBasisObject> shown;
        DoShowHideBars(song, shown, CurrentArrangement(), true, score->FieldList->EndSongBar(), endBar);
        edit.AddAlways(std::move(shown));
        editorForm_->RebuildView();
    }
    return true;
}

// ---- Down to the editor form ----

void TScoreForm::SaveToolState()
{
    editorForm_->SaveToolState(true, true);
}

void TScoreForm::SaveEditorState()
{
    // The tool choices are saved while the editor still holds its data, which the next call
    // releases.
    SaveToolState();
    editorForm_->ReleaseEditorData();
}

int TScoreForm::PageCount() const
{
    return editorForm_->PageCount();
}

bool TScoreForm::IsPortrait()
{
    TScoreEditor *editor = editorForm_->PageEditor();
    // Portrait is the answer when there is no page editor or it has no score.
    return !editor || !editor->Score() || editor->Score()->Portrait;
}

void TScoreForm::ZoomIn() { editorForm_->ZoomIn(); }
void TScoreForm::ZoomOut() { editorForm_->ZoomOut(); }
void TScoreForm::ZoomStepIn() { editorForm_->ZoomStepIn(); }
void TScoreForm::ZoomStepOut() { editorForm_->ZoomStepOut(); }

void TScoreForm::GetSelectedBars(int32_t &firstBar, int32_t &lastBar, int32_t &staff, int &staffMode) const
{
    editorForm_->GetSelectedBars(firstBar, lastBar, staff, staffMode);
}

int TScoreForm::SelectedStaffCount() const
{
    // -1 tells the caller that no editor is active.
    return editorForm_->ActiveEditor() ? editorForm_->SelectedStaffCount() : -1;
}

int32_t TScoreForm::SelectedStaffTrack(int index) const
{
    return editorForm_->SelectedStaffTrack(index);
}

int32_t TScoreForm::ScorePositionBar() const
{
    return editorForm_->ScorePositionBar(host_ ? host_->PlayPosition() : 0);
}

void TScoreForm::RefreshAfterUndo() { editorForm_->RefreshAfterUndo(); }
void TScoreForm::ReleaseSelectionMarks() { editorForm_->ReleaseSelectionMarks(); }
void TScoreForm::WheelZoom(int delta, Qt::KeyboardModifiers modifiers) { editorForm_->WheelZoom(delta, modifiers); }
int32_t TScoreForm::PassageStartTick(int32_t tick) const { return editorForm_->PassageStartTick(tick); }
int TScoreForm::EditorArrangement() const { return editorForm_->EditorArrangement(); }
int TScoreForm::VertScrollPosition() const { return editorForm_->VertScrollPosition(); }
void TScoreForm::ShowTrack(int32_t track, int staffLine) { editorForm_->ShowTrack(track, staffLine); }
void TScoreForm::ScrollLineView(int32_t bar) { editorForm_->ScrollLineView(bar); }
void TScoreForm::RefreshLineView() { editorForm_->RefreshLineView(); }

// ---- Up to the window ----

bool TScoreForm::IsPlaying() const
{
    return host_ && host_->IsPlaying();
}

int32_t TScoreForm::StartTick() const
{
    // Only the line editor of the song window (mode 6) has a start tick from the host; the other
    // modes count from 0.
    return viewMode_ == 6 && host_ ? host_->StartTick() : 0;
}

void TScoreForm::UpdateEditMenus()
{
    if (host_)
        host_->UpdateEditMenus();
}

void TScoreForm::EditorModeChanged(int mode)
{
    // Set before the host is told, so a host that asks for ViewMode in reply gets the new mode.
    // Locate, BarCommand, StartTick and the layout margin depend on it.
    viewMode_ = mode;
    if (host_)
        host_->EditorModeChanged(mode);
}

void TScoreForm::SetStepRecording(int mode)
{
    if (host_)
        host_->SetStepRecording(mode);
}

void TScoreForm::BarCommand(int command)
{
    // As with Locate, the tape view's panel does not pass bar commands on.
    if (viewMode_ != 3 && host_)
        host_->BarCommand(command);
}
