/*
 * Holds the two halves of the note editor, a note grid above and controller lanes below with a
 * splitter strip between them, as children placed by hand. Calls from outside are passed to
 * whichever of the two forms exists, and the forms' own requests come back here to be handed to
 * the host. The lanes take track, part, zoom and start bar from the grid, so the grid is loaded or
 * reloaded before they are attached. The current part and the lanes' open state are kept in the
 * song's view state, from which SetSong rebuilds the display; no form is created until it has been
 * given a song.
 */
#include "sequencer/noteeditor/editorform.h"

#include "controls/sliders/alscrollbar.h"
#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "sequencer/noteeditor/grafikctrlform.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeviewstate.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace {

// The song's view state entries of the note editor.
bool EfCtrlEditorOpen(const TSongViewState &s) { return s.Byte3 != 0; }
void EfSetCtrlEditorOpen(const TTapeSong &song, bool open)
{
    KeepViewState(song, [open](TSongViewState &s) { s.Byte3 = open ? 1 : 0; });
}

// The song's list of selected parts follows the parts' flags; its first entry, or none.
const TPart *FirstSelectedPart(const TTapeSong &song, int &track)
{
    CollectSelectedParts(song);
    // An empty selection gives a null part and track -1, which fails SetSong's test for track
    // numbers from 1 up.
    const TSelListObject *first = song.SelectedParts.Count() > 0 ? song.SelectedParts.Entry(0) : nullptr;
    track = first ? first->TrackNr : -1;
    return first ? first->Part : nullptr;
}

}  // namespace

TEditorForm::TEditorForm(QWidget *parent, TNoteEditorHost &host) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("EditorForm"));
    // The desktop's window colour, so that labels stay readable in a dark palette.
    setAutoFillBackground(true);
    // The strip is a bare widget without handlers of its own; its mouse events reach
    // SplitterPanelMouseMove through eventFilter.
    splitter_ = new QWidget(this);
    splitter_->setObjectName(QStringLiteral("SplitterPanel"));
    splitter_->setCursor(Qt::SizeVerCursor);
    splitter_->setAccessibleName(ToQString(TranslateE(14937)));
    splitter_->setAutoFillBackground(true);
    splitter_->installEventFilter(this);
    splitter_->hide();
    // Taken as stored. LayoutPanels raises it to MinCtrlHeight once the lanes are open.
    ctrlHeight_ = SeqIntSetting(sidCtrlPanelHeight);
    // The thirty-second triplet is a choice of the plain drum grid too.
    if (SeqIntSetting(sidDrumGridResolution) < 1 || SeqIntSetting(sidDrumGridResolution) > 6)
        SetSeqIntSetting(sidDrumGridResolution, 3);
    settingsHeard_ = SettingsChanges().Subscribe([this](const TSettingsChange &change) {
        if (change.Has(sidGridColourScheme))
            UpdateBackgroundPattern();
    });
}

TEditorForm::~TEditorForm()
{
    // Both forms hold a reference to this object, so they are deleted while it is still whole;
    // left to QWidget's destructor, they would go after this class's members. Clearing ctrl_ first
    // also makes a call back from the dying grid skip the lanes.
    delete ctrl_;
    ctrl_ = nullptr;
    delete grid_;
    grid_ = nullptr;
}

// The flag in the view state alone is not enough: OpenCtrlForm sets it before the form is built,
// so callers that go on to use ctrl_ need all three conditions.
bool TEditorForm::CtrlPanelOpen() const { return song_ && EfCtrlEditorOpen(song_->ViewState) && ctrl_; }

void TEditorForm::SetStyleMakerMode()
{
    // The mode is remembered because the grid may not exist yet; EnsureForms passes it to a grid
    // made later. Nothing here switches it off again.
    styleMaker_ = true;
    if (SeqIntSetting(sidWideDrumGridResolution) == 6)
        SetSeqIntSetting(sidWideDrumGridResolution, 5);
    if (grid_)
        grid_->SetStyleMaker(true);
}

// ---- The forms ----------------------------------------------------------------------

void TEditorForm::EnsureForms(int kind)
{
    // Brings the forms in line with the view state's open flag and the kind: 0 and 1 remove the
    // grid, other kinds keep the present one or create it. On a first load the lanes are created
    // before the grid, so CreateCtrlForm cannot attach them yet and SetSong does it after loading
    // the grid.
    if (!song_)
        return;
    if (!EfCtrlEditorOpen(song_->ViewState)) {
        delete ctrl_;
        ctrl_ = nullptr;
    } else if (!ctrl_)
        CreateCtrlForm();
    if (kind == 0 || kind == 1) {
        delete grid_;
        grid_ = nullptr;
    } else if (!grid_) {
        grid_ = new TMultiGridForm(this, *this);
        grid_->SetStyleMaker(styleMaker_);
        grid_->show();
    }
}

void TEditorForm::CreateCtrlForm()
{
    // With a grid present the lanes get its part at once. The splitter is older than the new form
    // and Qt stacks later siblings on top, hence the raise.
    ctrl_ = new TGraficCtrlForm(this, *this);
    ctrl_->show();
    if (grid_ && song_)
        AttachCtrlForm(EnginePosition());
    splitter_->show();
    splitter_->raise();
}

void TEditorForm::AttachCtrlForm(int32_t position)
{
    if (!ctrl_ || !grid_ || !song_)
        return;
    // Everything but the play position is read from the grid, so that both forms show the same
    // part on the same time scale from the same bar.
    ctrl_->SetPart(song_, grid_->CurrentTrack(), grid_->CurrentPart(), grid_->Zoom(), position);
    ctrl_->SetStartBar(grid_->StartBar());
}

void TEditorForm::SetSong(const TTapeSong *song, int32_t position, int32_t loopStart, int32_t loopEnd,
                          bool styleMaker)
{
    // Loading the same song again, as ReloadPart and RemovePart do, keeps the running
    // subscription, so a change is not heard twice. A null song puts an empty subscription in its
    // place.
    if (song != song_ || !heard_.Active())
        heard_ = song ? song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); })
                      : TSongChangeSubscription();
    // Must be set before EnsureForms, which does nothing without a song.
    song_ = song;
    if (styleMaker)
        styleMaker_ = true;
    EnsureForms(2);
    if (grid_) {
        // Used only when there is no song; otherwise the zoom comes from the resolution and the
        // track type.
        double zoom = 9.0;
        if (song) {
            const TSongViewState &state = song->ViewState;
            int track = -1;
            const TPart *part = FirstSelectedPart(*song, track);
            // The part the tape view made current, when it is one of the selected.
            const int current = CurrentTrackNr(state);
            // Track numbers count from 1, part indexes from 0. Current track 3 with index 1 shows
            // the second part of track 3, whatever the first selected part is; an index of -1 or
            // past the end falls back on that first selected part.
            const TTrackHeader *header =
                current >= 1 && current <= TTapeSong::TrackCount ? song->Track(current) : nullptr;
            const int index = CurrentPartIndex(state);
            if (header && index >= 0 && index < header->Parts->Count()) {
                part = header->Parts->Part(index);
                track = current;
            }
            header = track >= 1 && track <= TTapeSong::TrackCount ? song->Track(track) : nullptr;
            const int32_t ppq = song->ppQTickerRes;
            // Tracks of a type other than 2 get the grid's own scale; type 2, or no track at all,
            // gets the general one.
            zoom = header && header->TrackType != 2 ? TicksPerPixelGrid(ppq, styleMaker_)
                                                    : TicksPerPixel(ppq, styleMaker_);
            KeepViewState(*song, [zoom](TSongViewState &kept) { kept.Zoom = zoom; });
            grid_->Load(song, track, part, zoom, position, false);
        } else
            grid_->Load(nullptr, -1, nullptr, zoom, position, false);
        grid_->SetLoopRange(loopStart, loopEnd);
    }
    // Runs after the grid has loaded, since the lanes copy its width, part and zoom. Only widths
    // are set here; LayoutPanels settles the vertical places below.
    if (ctrl_ && song && grid_) {
        ctrl_->resize(grid_->GridFormWidth(), ctrl_->height());
        ctrl_->SetView(ControlView1(song->ViewState), ControlView2(song->ViewState) != 0);
        ctrl_->SetLoopRange(loopStart, loopEnd);
        AttachCtrlForm(position);
        splitter_->setGeometry(0, splitter_->y(), grid_->GridFormWidth(), 4);
        ctrl_->UpdateVelocityScroller();
    }
    LayoutPanels();
}

void TEditorForm::ReloadPart(const TPart *part, int track, int32_t position)
{
    if (!song_)
        return;
    // The lanes' view has to be stored first, because SetSong sets the lanes from the stored
    // values again.
    SaveCtrlView();
    int partIndex = -1;
    const TTrackHeader *header = part && track >= 1 && track <= TTapeSong::TrackCount ? song_->Track(track) : nullptr;
    // The part is looked up by address in its track. If it is not there the index stays -1, and
    // SetSong shows the first selected part instead.
    if (header)
        for (int i = 0; i < header->Parts->Count(); ++i)
            if (header->Parts->Part(i) == part)
                partIndex = i;
    // SetSong takes no part as an argument; it finds the one to show through these two entries, so
    // they are written before it is called.
    KeepViewState(*song_, [&](TSongViewState &state) {
        CurrentTrackNr(state) = track;
        CurrentPartIndex(state) = partIndex;
    });
    // Done while the grid still shows the part in which the step notes were begun.
    CancelStepNotes();
    SetSong(song_, position, -1, -1, false);
}

void TEditorForm::RemovePart(const TPart *part, int track)
{
    if (!song_ || !grid_)
        return;
    // Only the part shown is dropped; another part's removal leaves the editor alone.
    if (part && part != grid_->CurrentPart())
        return;
    CancelStepNotes();
    // Index -1 keeps SetSong from choosing a current part, so the first selected part comes up, or
    // an empty grid. The removed part is only compared by address and never read. A null part
    // passes the test above and always reloads.
    KeepViewState(*song_, [&](TSongViewState &state) {
        CurrentPartIndex(state) = -1;
        CurrentTrackNr(state) = track;
    });
    SetSong(song_, 0, -1, -1, false);
}

void TEditorForm::SyncToSongPosition(bool detach)
{
    if (!grid_)
        return;
    grid_->ReloadCurrent(EnginePosition(), true);
    if (ctrl_) {
        // With no part left in the grid, the lanes are given track -1 and a quarter of the
        // resolution as ticks per pixel: 480 gives 120. Dividing by 4.0 keeps fractions, so 30
        // gives 7.5.
        if (detach && !grid_->CurrentPart() && song_)
            ctrl_->SetPart(song_, -1, nullptr, song_->ppQTickerRes / 4.0, 0);
        ctrl_->resize(grid_->GridFormWidth(), ctrl_->height());
        splitter_->setGeometry(0, splitter_->y(), grid_->GridFormWidth(), 4);
        AttachCtrlForm(EnginePosition());
    }
}

void TEditorForm::SetPlayPosition(int32_t tick, bool follow)
{
    if (ctrl_)
        ctrl_->SetPlayPosition(tick);
    if (grid_)
        grid_->SetPlayPosition(tick, follow);
}

void TEditorForm::SetLoopRange(int32_t start, int32_t end)
{
    if (grid_)
        grid_->SetLoopRange(start, end);
    if (ctrl_)
        ctrl_->SetLoopRange(start, end);
}

void TEditorForm::HideSelection()
{
    if (grid_)
        grid_->HideMarks();
    if (song_)
        SongMarks(*song_).ClearItems();
}

void TEditorForm::ShowSelection()
{
    if (!grid_)
        return;
    grid_->ShowMarks();
    if (ctrl_)
        ctrl_->UpdateVelocityScroller();
}

void TEditorForm::MarkNoteAt(int32_t tick, int key)
{
    if (!grid_)
        return;
    grid_->MarkNoteAt(tick, key);
    if (ctrl_)
        ctrl_->UpdateVelocityScroller();
}

void TEditorForm::RefreshViews(int source, bool keepMarks)
{
    // The source decides who is left out: 9 and 10 skip the grid, 11 skips the lanes, and other
    // values such as 0 refresh both.
    if (grid_ && source != 9 && source != 10)
        grid_->RefreshGrids(keepMarks);
    if (ctrl_ && source != 11)
        ctrl_->RefreshLanes();
}

void TEditorForm::HearChange(const TSongChange &change)
{
    if (!grid_)
        return;
    // The first branch that fits handles the change, so one that touches both parts and notes
    // takes the parts branch and reloads everything once. A change of notes alone redraws just the
    // bars it names.
    if (change.NotesOnly()) {
        RefreshPartNotes(change.Parts);
    } else if (change.Has(saParts | saTracks | saTimeSignature)) {
        // The part may be gone, moved or shown in another grid: taken again
        // where it is, among the selected parts as their flags now say.
        if (song_)
            CollectSelectedParts(*song_);
        // Comes before the refresh, which would otherwise draw the part as the grid held it before
        // the change.
        SyncToSongPosition(true);
        RefreshViews(0, true);
    } else if (change.Has(saNotes | saLyrics)) {
        RefreshViews(0, true);
    } else if (change.Has(saPartEvents | saTempo)) {
        RefreshViews(9, true);   // the lanes alone
    }
    // Stands outside the chain, because such a change can come together with one handled above.
    if (change.Has(saGlobalMaps | saSongEvents | saTexts))
        RepaintRuler();
}

void TEditorForm::RefreshPartNotes(const std::vector<TChangedPartBars> &parts)
{
    if (grid_)
        grid_->RefreshPartNotes(parts);
    if (ctrl_)
        ctrl_->RefreshLanes(parts);
}

void TEditorForm::RepaintRuler()
{
    if (grid_)
        grid_->RepaintRuler();
}

void TEditorForm::KeyDown(int key)
{
    // Delete is left out here, since keyPressEvent passes it to the grid; a key handed in by both
    // ways would otherwise act twice.
    if (grid_ && key != Qt::Key_Delete)
        grid_->KeyDown(key);
}

void TEditorForm::keyPressEvent(QKeyEvent *event)
{
    // Delete with Ctrl or Alt, and other keys, go to QWidget, which ignores them so that the
    // parent widget gets its turn. Shift with Delete still deletes.
    if (event->key() != Qt::Key_Delete || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || !grid_) {
        QWidget::keyPressEvent(event);
        return;
    }
    grid_->KeyDown(event->key());
    event->accept();
}

bool TEditorForm::KeyCommand(int command)
{
    return grid_ && grid_->KeyCommand(command);
}

void TEditorForm::MouseWheel(int steps, QPoint screenPoint, Qt::KeyboardModifiers modifiers)
{
    if (!grid_)
        return;
    QPoint point = screenPoint;
    // Over a lane the point is moved up by half the height of the grid's vertical scroll bar, so
    // that it can fall inside the grid and scroll it. The grid receives the moved point too; a
    // point still outside is dropped.
    if (ctrl_ && ctrl_->WheelOverLane(point))
        point.ry() -= grid_->VertScrollbar().height() / 2;
    const QPoint local = mapFromGlobal(point);
    if (grid_->geometry().contains(local))
        grid_->MouseWheel(steps, point, modifiers);
}

void TEditorForm::StepPosition(int32_t distance, bool back)
{
    if (!grid_)
        return;
    // Stepping back stops at the song's start: from 100 by 480 gives 0, from 960 gives 480. The
    // position moves first, then the held step notes are stretched to the same tick.
    const int32_t tick = back ? std::max(0, EnginePosition() - distance) : EnginePosition() + distance;
    MovePosition(tick);
    grid_->StretchStepNotes(tick);
}

void TEditorForm::StepInput(uint32_t packed, bool stepRecording)
{
    if (grid_)
        grid_->StepInput(packed, EnginePosition(), stepRecording, remoteKeys_);
}

void TEditorForm::CancelStepNotes()
{
    if (grid_)
        grid_->CancelStepNotes();
}

void TEditorForm::UpdateTrackButtons()
{
    if (grid_)
        grid_->UpdateTrackButtons();
}

void TEditorForm::FillBackgroundPatterns(const std::vector<TBackgroundSlot> &entries, int editedSlot)
{
    if (grid_)
        grid_->FillBackgroundPatterns(entries, editedSlot);
}

std::array<int, 4> TEditorForm::GetBackgroundPatterns() const
{
    // Without a grid the result is four zeros.
    return grid_ ? grid_->GetBackgroundPatterns() : std::array<int, 4>{};
}

void TEditorForm::UpdateBackgroundPattern()
{
    if (grid_)
        grid_->UpdateBackgroundPattern();
}

void TEditorForm::ActivateCaption()
{
    if (grid_)
        grid_->SetCaptionActive(true);
}

void TEditorForm::DeactivateCaption()
{
    if (grid_)
        grid_->SetCaptionActive(false);
}

void TEditorForm::TranslateCaptions()
{
    if (grid_)
        grid_->TranslateCaptions();
    if (ctrl_)
        ctrl_->TranslateCaptions();
}

void TEditorForm::SaveCtrlView()
{
    // View 0 is not stored, so the last real view stays in the song.
    if (!song_ || !ctrl_ || ctrl_->View() == 0)
        return;
    const int view = ctrl_->View(), singleKey = ctrl_->SingleKey() ? 1 : 0;
    KeepViewState(*song_, [&](TSongViewState &state) {
        ControlView1(state) = view;
        ControlView2(state) = singleKey;
    });
}

// ---- Layout --------------------------------------------------------------------------

void TEditorForm::LayoutPanels()
{
    if (!grid_)
        return;
    // With a height of 600 and lanes of 150, the grid gets 450 pixels from y 1, the splitter 4
    // from y 451 and the lanes 141 from y 456. With the lanes closed the grid gets 599. The lower
    // limits of 0 and 1 keep sizes valid in a tiny window.
    int32_t w = std::max(0, width() - 4);
    const int32_t h = height();
    int32_t g = h - 1;
    const bool open = CtrlPanelOpen();
    if (open) {
        // The raised height is written back, so the setting agrees with what is shown.
        if (ctrlHeight_ < MinCtrlHeight) {
            ctrlHeight_ = MinCtrlHeight;
            SetSeqIntSetting(sidCtrlPanelHeight, ctrlHeight_);
        }
        g = std::max(1, h - ctrlHeight_);
    }
    g = std::max(1, g);
    if (grid_->geometry() != QRect(1, 1, w, g))
        grid_->setGeometry(1, 1, w, g);
    grid_->show();
    // Asked only after the grid has been placed, because the lanes and the splitter follow the
    // grid's width and not the container's.
    w = grid_->GridFormWidth();
    if (open) {
        ctrl_->setGeometry(1, g + 6, w, std::max(0, h - g - 9));
        ctrl_->show();
        splitter_->setGeometry(0, g + 1, w, 4);
        splitter_->show();
    } else
        splitter_->hide();
    splitter_->raise();
}

void TEditorForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (grid_)
        LayoutPanels();
}

void TEditorForm::SplitterPanelMouseMove(int32_t y, Qt::MouseButtons buttons)
{
    // The left button must be the only one held; a move with a second button down is ignored.
    if (buttons != Qt::LeftButton)
        return;
    // The upper bound is never below the lower one, as std::clamp requires. At a height of 600, a
    // splitter at 451 dragged up by 20 gives a top of 431 and, within the limits, lanes of 169.
    const int32_t h = height();
    // A short container keeps the top limit: the lanes get what is left.
    const int32_t top = std::clamp(splitter_->y() + y, MinSplitTop, std::max(MinSplitTop, h - MinCtrlHeight));
    ctrlHeight_ = std::max(MinCtrlHeight, h - top);
    SetSeqIntSetting(sidCtrlPanelHeight, ctrlHeight_);
    LayoutPanels();
}

bool TEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == splitter_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            // Keeps where inside the strip it was grabbed. Mouse positions are relative to the
            // strip, which moves along with the drag, so each move's difference from this value is
            // just the distance still to go.
            splitPress_ = int32_t(mouse->position().y());
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            SplitterPanelMouseMove(int32_t(mouse->position().y()) - splitPress_, mouse->buttons());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TEditorForm::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    Activate();
}

// ---- The forms' requests ---------------------------------------------------------------

void TEditorForm::OpenCtrlForm()
{
    if (!song_)
        return;
    if (!EfCtrlEditorOpen(song_->ViewState) || !ctrl_) {
        // The flag is set before LayoutPanels runs, which makes room for the lanes only when
        // CtrlPanelOpen holds.
        EfSetCtrlEditorOpen(*song_, true);
        if (!ctrl_) {
            CreateCtrlForm();
            // A newly made form takes up the view that SaveCtrlView stored at the last close; one
            // that already exists keeps its own.
            ctrl_->SetView(ControlView1(song_->ViewState), ControlView2(song_->ViewState) != 0);
        }
    }
    splitter_->show();
    LayoutPanels();
}

void TEditorForm::CloseCtrlForm()
{
    if (!song_)
        return;
    if (ctrl_) {
        // The view can only be read while the form lives, so it is stored before the delete.
        SaveCtrlView();
        delete ctrl_;
        ctrl_ = nullptr;
    }
    // With the flag cleared, LayoutPanels gives the whole height to the grid, and EnsureForms will
    // not bring the lanes back at the next load.
    EfSetCtrlEditorOpen(*song_, false);
    splitter_->hide();
    LayoutPanels();
}

void TEditorForm::SyncCtrlForm(double zoom)
{
    if (!grid_ || !song_)
        return;
    const int track = grid_->CurrentTrack();
    // Stored even when the lanes are closed, so that a later SetSong finds the track the grid is
    // on.
    KeepViewState(*song_, [&](TSongViewState &state) { CurrentTrackNr(state) = track; });
    if (CtrlPanelOpen()) {
        // The zoom is the caller's, not the grid's as in AttachCtrlForm. Only widths change below;
        // top and height stay as LayoutPanels set them.
        ctrl_->SetPart(song_, grid_->CurrentTrack(), grid_->CurrentPart(), zoom, EnginePosition());
        ctrl_->SetStartBar(grid_->StartBar());
        ctrl_->setGeometry(1, ctrl_->y(), grid_->GridFormWidth(), ctrl_->height());
        ctrl_->show();
        splitter_->setGeometry(0, splitter_->y(), grid_->GridFormWidth(), 4);
        splitter_->show();
    }
    splitter_->raise();
}

void TEditorForm::SetCtrlZoom(double zoom)
{
    if (ctrl_)
        ctrl_->SetZoom(zoom);
}

void TEditorForm::SetCtrlZoomAndWidth(double zoom)
{
    SetCtrlZoom(zoom);
    if (!ctrl_ || !grid_)
        return;
    // The grid's width may follow its zoom, so the lanes and a visible splitter are fitted to it
    // again without a full layout.
    ctrl_->setGeometry(1, ctrl_->y(), grid_->GridFormWidth(), ctrl_->height());
    if (splitter_->isVisible())
        splitter_->setGeometry(0, splitter_->y(), grid_->GridFormWidth(), 4);
}

void TEditorForm::SetCtrlStartBar(int32_t bar)
{
    if (ctrl_)
        ctrl_->SetStartBar(bar);
}

void TEditorForm::SwitchToPart(const TPart *part, int track, int32_t position)
{
    if (grid_)
        grid_->SwitchToPart(part, track, position);
}

int TEditorForm::SelectedDrumKey() const { return grid_ ? grid_->SelectedDrumKey() : -1; }

int TEditorForm::FirstMarkedKey() const { return grid_ ? grid_->FirstMarkedKey() : -1; }

bool TEditorForm::GetMarkedNotes(TNoteList &list) const { return grid_ && grid_->GetMarkedNotes(list); }

bool TEditorForm::GetPartNotes(TNoteList &list) const { return grid_ && grid_->GetPartNotes(list); }

void TEditorForm::SetInsertVelocity(int velocity)
{
    if (grid_)
        grid_->SetInsertVelocity(velocity);
}

void TEditorForm::SelectDrumKey(int key)
{
    if (ctrl_)
        ctrl_->SetDrumKey(key);
}

void TEditorForm::Edited()
{
    if (ctrl_)
        ctrl_->UpdateVelocityScroller();
}

void TEditorForm::ReplacePartNotes(uint8_t source, int track, const TPart &part, TNoteList newNotes,
                                   TNoteList oldNotes)
{
    // The lists are moved on and must not be read here afterwards. The host carries out the edit
    // first, so that the lanes' velocity scroller is updated from its result.
    host_.ReplacePartNotes(source, track, part, std::move(newNotes), std::move(oldNotes));
    Edited();
}

void TEditorForm::DoPartNoteEdit(int action, uint8_t source, int track, const TPart &part, TNoteList list)
{
    host_.DoPartNoteEdit(action, source, track, part, std::move(list));
    Edited();
}

void TEditorForm::DoPartCtrlEdit(int type, uint8_t source, int track, const TPart &part, TCtrlList events)
{
    host_.DoPartCtrlEdit(type, source, track, part, std::move(events));
    Edited();
}

void TEditorForm::Activate()
{
    if (grid_)
        grid_->SetCaptionActive(true);
    host_.Activate();
}

void TEditorForm::MovePosition(int32_t tick)
{
    // The host moves the song position before the forms draw it; true lets the grid follow the new
    // position.
    host_.MovePosition(tick);
    SetPlayPosition(tick, true);
}

void TEditorForm::ReportLoopRange(int32_t start, int32_t end)
{
    // Unlike SetLoopRange, this does not call the grid back; only the host and the lanes are told.
    host_.ReportLoopRange(start, end);
    if (ctrl_)
        ctrl_->SetLoopRange(start, end);
}

void TEditorForm::ShowGridMenu(int32_t x, int32_t y)
{
    // The menu exists only in style maker mode; otherwise the request is dropped.
    if (styleMaker_)
        host_.ShowGridMenu(x, y);
}

void TEditorForm::NotifyMarksChanged()
{
    host_.NotifyMarksChanged();
    if (ctrl_)
        ctrl_->UpdateVelocityScroller();
}

void TEditorForm::NotifyNotesChanged()
{
    host_.NotifyNotesChanged();
    if (ctrl_)
        ctrl_->UpdateVelocityScroller();
}

void TEditorForm::TrackCommand(uint8_t command, int track)
{
    // The buttons are updated after the host has run the command, so that they show the track's
    // new state.
    host_.TrackCommand(command, track);
    if (grid_)
        grid_->UpdateTrackButtons();
}
