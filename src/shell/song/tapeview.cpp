// The tape view's panels: creating, placing, sizing, opening and closing
// them, the active panel, the view state kept in the song and the wheel.
#include "shell/song/tapeview.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/songview.h"

#include <QMouseEvent>
#include <QShowEvent>
#include <QWheelEvent>

#include <algorithm>

TTapeViewHost::~TTapeViewHost() = default;

namespace {

// The bar starts hidden, since no panel exists yet; it is shown once the panel it resizes is
// there.
QWidget *MakeSplitter(QWidget *parent, const char *name, Qt::CursorShape cursor)
{
    auto *splitter = new QWidget(parent);
    splitter->setObjectName(QString::fromLatin1(name));
    splitter->setCursor(cursor);
    splitter->setAccessibleName(ToQString(TranslateE(14937)));
    splitter->setAutoFillBackground(true);
    splitter->hide();
    return splitter;
}

// What the arrangement keeps of a view too low for it and the lower panel
// (large fonts, a small screen): its head and two track rows.
int32_t KeptArrangementHeight(const TSequenzerForm &arrangement)
{
    // With rows 20 high this is the head plus 41.
    return TSequenzerForm::HeadHeight + 2 * arrangement.RowHeight() + 1;
}

}  // namespace

TTapeView::TTapeView(QWidget *songWindow, TTapeViewHost &host, const TTapeSong &song)
    : QWidget(songWindow), host_(host), song_(song)
{
    setObjectName(QStringLiteral("TapeForm"));
    setAutoFillBackground(true);
    // The sizes chosen last come from the settings. They are only wishes here: LayoutPanels raises
    // them to their minimum or shows less when the view is small.
    globalCtrlHeight_ = SeqIntSetting(sidGlobalCtrlHeight);
    noteEditorHeight_ = SeqIntSetting(sidNoteEditorHeight);
    scoreHeight_ = SeqIntSetting(sidScorePanelHeight);
    bandHeight_ = SeqIntSetting(sidBandPanelHeight);
    // Never narrower than the splitter allows (a squeezed width once stored stays readable).
    eventListWidth_ = std::max(SeqIntSetting(sidEventListWidth), MinEventListWidth);
    // At 120 dpi a list at its minimum starts 50 wider, 312 instead of 262; a width already larger
    // is left alone.
    if (logicalDpiX() == 120 && eventListWidth_ == MinEventListWidth)
        eventListWidth_ += 50;
    arrangement_ = new TSequenzerForm(this, this);
    arrangement_->SetLibrary(host.Library());
    splitter_ = MakeSplitter(this, "SplitterPanel", Qt::SplitVCursor);
    eventSplitter_ = MakeSplitter(this, "SplitterPanelEventList", Qt::SplitHCursor);
    // The splitters are plain widgets without drag handling, so the view watches their mouse moves
    // in eventFilter.
    splitter_->installEventFilter(this);
    eventSplitter_->installEventFilter(this);
}

// Members are destroyed before the QWidget base, so the panels delete their own widgets while the
// view is still a valid parent. The arrangement and the splitters are Qt children and go with the
// base.
TTapeView::~TTapeView() = default;

// RebuildSplitPanels closes panels of other kinds before it opens one, so the order of the tests
// does not matter in normal use. The result is null when the split is closed.
TTapePanel *TTapeView::LowerPanel() const
{
    if (globalCtrl_)
        return globalCtrl_.get();
    if (noteEditor_)
        return noteEditor_.get();
    if (bandPanel_)
        return bandPanel_.get();
    return scorePanel_.get();
}

template <class F>
void TTapeView::ForPanels(uint8_t skip, F &&f)
{
    // The arrangement is no TTapePanel and is not in this list; callers that mean it too, such as
    // TranslatePanels, call it themselves.
    for (TTapePanel *panel :
         {eventList_.get(), globalCtrl_.get(), noteEditor_.get(), bandPanel_.get(), scorePanel_.get()})
        if (panel && panel->Number() != skip)
            f(*panel);
}

// ---- Layout ----------------------------------------------------------------------

void TTapeView::LayoutPanels()
{
    // Space is given out from the right and from below: first the event list, then the lower
    // panel, and the arrangement takes what is left. In a view 1000 wide with a list of 300, the
    // list starts at 700, its splitter at 696, and w becomes 695.
    const int32_t W = width();
    const int32_t H = height();
    int32_t w = W;
    if (eventList_) {
        // A view too narrow for both squeezes the list while it is; the
        // width chosen stays (a squeezed width kept would stay 0 for good).
        const int32_t shown = std::min(eventListWidth_, std::max(0, W - MinArrangementWidth));
        eventList_->Widget()->setGeometry(W - shown, 1, shown, std::max(0, H - 2));
        eventList_->Widget()->show();
        eventSplitter_->setGeometry(W - shown - 4, 1, 4, std::max(0, H - 2));
        eventSplitter_->show();
        w = std::max(0, W - shown - 5);
    }
    int32_t s = H - 2;
    TTapePanel *lower = LowerPanel();
    if (lower) {
        // The score panel's values are the default; the branches below replace them for the other
        // kinds. The pointer lets one piece of code raise and store whichever height applies.
        int32_t *height = &scoreHeight_;
        int32_t minimum = MinPanelHeight;
        SettingId id = sidScorePanelHeight;
        if (lower == globalCtrl_.get()) {
            height = &globalCtrlHeight_;
            minimum = MinGlobalCtrlHeight;
            id = sidGlobalCtrlHeight;
        } else if (lower == noteEditor_.get()) {
            height = &noteEditorHeight_;
            id = sidNoteEditorHeight;
        } else if (lower == bandPanel_.get()) {
            height = &bandHeight_;
            id = sidBandPanelHeight;
        }
        *height = std::max(*height, minimum);
        // The chosen height is stored, not the one shown below, so a view that is low for a while
        // does not shrink the user's choice.
        SetSeqIntSetting(id, *height);
        // The panel gives up what the arrangement keeps of a low view.
        const int32_t shown = std::max(0, std::min(*height, H - KeptArrangementHeight(*arrangement_)));
        // In a view 400 high whose arrangement keeps 100, a panel set to 320 is shown at 300, so s
        // is 100 and the panel starts at 106.
        s = std::max(0, H - shown);
        lower->Widget()->setGeometry(1, s + 6, w, std::max(0, shown - 2));
        lower->Widget()->show();
        // The score panel's holder does not arrange its children by itself, so they are fitted
        // once its new size is set.
        if (lower == scorePanel_.get())
            lower->LayoutParts();
        splitter_->setGeometry(0, s + 1, w, 4);
        splitter_->show();
    }
    arrangement_->setGeometry(1, 1, std::max(0, w - 1), std::max(0, s));
    arrangement_->show();
}

void TTapeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutPanels();
}

void TTapeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    host_.FocusMainPanel();
}

void TTapeView::SplitterPanelMouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Only a plain left drag counts; another button held as well, or a modifier key, stops it.
    if (buttons != Qt::LeftButton || modifiers != Qt::NoModifier)
        return;
    TTapePanel *lower = LowerPanel();
    if (!lower)
        return;
    // The point is relative to the splitter, so the splitter's own position is added below to get
    // a place in the view.
    const int32_t H = height();
    const bool global = lower == globalCtrl_.get();
    // The panel keeps its least height, the arrangement its head and two
    // track rows where the view has room for both.
    const int32_t highest = H - (global ? MinGlobalCtrlHeight : MinPanelHeight);
    // The panel's limit is applied after the arrangement's and therefore wins when both do not
    // fit. In a view 900 high with 100 kept and a panel minimum of 320, y stays between 100 and
    // 580.
    const int32_t y =
        std::max(0, std::min(std::max(splitter_->y() + p.y(), KeptArrangementHeight(*arrangement_)), highest));
    // Only the field of the open panel changes here; LayoutPanels then checks it and writes the
    // setting.
    if (global)
        globalCtrlHeight_ = H - y;
    else if (lower == noteEditor_.get())
        noteEditorHeight_ = H - y;
    else if (lower == bandPanel_.get())
        bandHeight_ = H - y;
    else
        scoreHeight_ = H - y;
    LayoutPanels();
}

void TTapeView::SplitterPanelEventListMouseMove(QPoint p, Qt::MouseButtons buttons,
                                                Qt::KeyboardModifiers modifiers)
{
    if (buttons != Qt::LeftButton || modifiers != Qt::NoModifier || p.x() == 0 || !eventList_)
        return;
    const int32_t W = width();
    const int32_t highest = W - MinEventListWidth;
    // The lower bound is cut to highest because std::clamp needs its bounds in order. A view 1000
    // wide allows an edge from 500 to 738; at 700 wide both bounds are 438, which fixes the list
    // at 262.
    const int32_t x = std::clamp(eventSplitter_->x() + p.x(), std::min(MinEventListEdge, highest), highest);
    // The list begins 4 to the right of its splitter's left edge, so this x would leave the width
    // as it is.
    if (x == eventSplitter_->x() + 4)
        return;
    eventListWidth_ = W - x;
    SetSeqIntSetting(sidEventListWidth, eventListWidth_);
    LayoutPanels();
}

bool TTapeView::eventFilter(QObject *watched, QEvent *event)
{
    // The moves of both splitters end here and are not passed on; every other event goes to the
    // base class. The position is local to the watched splitter, as the two handlers expect.
    if (event->type() == QEvent::MouseMove && (watched == splitter_ || watched == eventSplitter_)) {
        auto *move = static_cast<QMouseEvent *>(event);
        const QPoint p = move->position().toPoint();
        if (watched == splitter_)
            SplitterPanelMouseMove(p, move->buttons(), move->modifiers());
        else
            SplitterPanelEventListMouseMove(p, move->buttons(), move->modifiers());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Panels --------------------------------------------------------------------------

std::unique_ptr<TTapePanel> TTapeView::MakePanel(uint8_t number)
{
    // Null means that no factory is registered or that it made no panel; each caller must test for
    // it. The song is handed over before the caller stores the pointer, so during SetSong the
    // view's own member is still empty.
    const TTapePanelFactory *factory = TapePanelFactory(number);
    if (!factory)
        return nullptr;
    std::unique_ptr<TTapePanel> panel = (*factory)(this, *this);
    // The test is needed because HandSongTo takes null to mean the arrangement.
    if (panel)
        HandSongTo(panel.get());
    return panel;
}

void TTapeView::HandSongTo(TTapePanel *panel)
{
    if (panel)
        panel->SetSong(&song_);
    else
        arrangement_->SetSong(&song_);
}

const TPart *TTapeView::PartOfSong(int track, const TPart *part) const
{
    if (!part)
        return nullptr;
    // The part in the track, else in whichever track holds it.
    for (int t = 0; t <= TTapeSong::TrackCount; ++t) {
        // Round 0 tries the track given, later rounds go through tracks 1 to TrackCount. For track
        // 3 the order is 3, 1, 2, 3 and so on; a number without a track is passed over.
        const int nr = t == 0 ? track : t;
        const TTrackHeader *header = song_.Track(nr);
        const int index = header ? header->Parts->IndexOf(part) : -1;
        if (index >= 0)
            return part;
    }
    return nullptr;
}

void TTapeView::PanelNotOffered()
{
    // While a saved state is being restored the user has asked for nothing, so no message appears.
    if (!restoring_)
        ShowMessageBoxById(this, 12150, 12217, 0);
}

void TTapeView::TranslatePanels()
{
    arrangement_->TranslateCaptions();
    ForPanels(tpNone, [](TTapePanel &panel) { panel.TranslateCaptions(); });
}

void TTapeView::ShowEventList(bool relayout, bool activate)
{
    // The list is built and filled only when it is created; a call with the list open just
    // activates it, records it as open and lays out again as asked.
    if (!eventList_) {
        eventList_ = MakePanel(tpEventList);
        if (!eventList_) {
            // Leaves before the open state is recorded, with the arrangement's button switched
            // back.
            arrangement_->ShowEventListButtons(false);
            PanelNotOffered();
            return;
        }
        eventSplitter_->raise();
        ::CollectSelectedParts(song_);
        // Exactly one selected part fills the list, after a check that the song still holds it.
        // None or several give track -1 and no part.
        if (song_.SelectedParts.Count() == 1) {
            const TSelListObject &selected = *song_.SelectedParts.Entry(0);
            eventList_->RebuildList(selected.TrackNr, PartOfSong(selected.TrackNr, selected.Part));
        } else {
            eventList_->RebuildList(-1, nullptr);
        }
    }
    if (activate)
        SetActivePanel(tpEventList);
    eventSplitter_->show();
    KeepViewState(song_, [](TSongViewState &state) { EventListOpen(state) = true; });
    if (relayout)
        LayoutPanels();
}

void TTapeView::ShowEditorSelections()
{
    if (noteEditor_)
        noteEditor_->RefreshViews(tpEventList, 1);
}

void TTapeView::SelectMarkedEvents()
{
    if (eventList_)
        eventList_->SelectMarkedEvents();
}

void TTapeView::HideEventList(bool relayout)
{
    if (eventList_) {
        // The state must be saved before the reset, as it is lost with the panel.
        eventList_->StoreState(song_);
        eventList_.reset();
    }
    eventSplitter_->hide();
    KeepViewState(song_, [](TSongViewState &state) { EventListOpen(state) = false; });
    if (relayout) {
        LayoutPanels();
        // The active panel has just been closed, so the arrangement takes over.
        if (activePanel_ == tpEventList)
            arrangement_->FormClick();
    }
}

void TTapeView::OpenSplitView(bool relayout)
{
    // A stored kind that is one of the four named here is kept; anything else becomes the global
    // controller panel, so the rebuild below starts from a known kind.
    KeepViewState(song_, [](TSongViewState &state) {
        uint8_t &kind = SplitKind(state);
        if (kind != skNoteEditor && kind != skNoteEditor2 && kind != skScore && kind != skBand)
            kind = skGlobalCtrl;
    });
    RebuildSplitPanels(false);
    if (relayout)
        LayoutPanels();
}

// Takes the owning member by reference, so the reset empties the view's own pointer and LowerPanel
// no longer finds the panel. An empty pointer is ignored.
void TTapeView::CloseLowerPanel(std::unique_ptr<TTapePanel> &panel)
{
    if (!panel)
        return;
    panel->StoreState(song_);
    // The control view is read from the song's view state after the panel has stored into it, and
    // is kept as a program setting as well.
    if (panel == noteEditor_)
        SetSeqIntSetting(sidControlView, ControlView1(song_.ViewState));
    panel.reset();
}

void TTapeView::CloseSplitView(bool relayout)
{
    // Only a closed note editor hands the activity back to the arrangement, and only when a layout
    // is asked for.
    const bool editorWasActive = activePanel_ == tpNoteEditor;
    CloseLowerPanel(globalCtrl_);
    CloseLowerPanel(noteEditor_);
    CloseLowerPanel(bandPanel_);
    CloseLowerPanel(scorePanel_);
    KeepViewState(song_, [](TSongViewState &state) { SplitOpen(state) = false; });
    splitter_->hide();
    if (relayout) {
        LayoutPanels();
        if (editorWasActive)
            arrangement_->FormClick();
    }
}

void TTapeView::RebuildSplitPanels(bool activateEditor)
{
    KeepViewState(song_, [](TSongViewState &state) { SplitOpen(state) = true; });
    MarkArrangementRange(-1, 0, 0, 0);
    // The kind in the song's view state decides what is built, so callers must set it before this
    // call. Panels of other kinds are closed first, which keeps at most one lower panel open; a
    // panel of the right kind stays.
    const uint8_t kind = SplitKind(song_.ViewState);
    bool freed = false;
    if (globalCtrl_ && kind != skGlobalCtrl) {
        CloseLowerPanel(globalCtrl_);
        freed = true;
    }
    if (noteEditor_ && !NoteEditorSplit(kind)) {
        CloseLowerPanel(noteEditor_);
        // Step recording is switched off together with the note editor.
        host_.SetStepRecording(0);
        freed = true;
    }
    if (scorePanel_ && kind != skScore) {
        CloseLowerPanel(scorePanel_);
        freed = true;
    }
    if (bandPanel_ && kind != skBand) {
        CloseLowerPanel(bandPanel_);
        freed = true;
    }
    bool shown = true;
    switch (kind) {
    case skGlobalCtrl:
        // The comma runs the Show method, which returns nothing, and then tests whether the panel
        // exists.
        shown = (ShowGlobalCtrlPanel(), globalCtrl_ != nullptr);
        if (shown)
            SetActivePanel(tpArrangement);
        break;
    case skScore: shown = (ShowScorePanel(), scorePanel_ != nullptr); break;
    case skBand: shown = (ShowBandPanel(), bandPanel_ != nullptr); break;
    // Every kind not named above ends in the note editor.
    default: shown = (ShowNoteEditorPanel(activateEditor), noteEditor_ != nullptr); break;
    }
    if (!shown) {
        // No panel of the kind is built: the split stays closed.
        KeepViewState(song_, [this](TSongViewState &state) { SplitOpen(state) = restoring_; });
        splitter_->hide();
        arrangement_->ShowSplitButtons(false);
        PanelNotOffered();
    }
    // A layout is needed even when the new panel failed, because the one closed before it left its
    // room empty.
    if (freed || shown)
        LayoutPanels();
}

void TTapeView::ShowGlobalCtrlPanel()
{
    KeepViewState(song_, [](TSongViewState &state) { SplitKind(state) = skGlobalCtrl; });
    if (globalCtrl_) {
        HandSongTo(globalCtrl_.get());
    } else {
        globalCtrl_ = MakePanel(tpGlobalCtrl);
        if (!globalCtrl_)
            return;
        // A new panel knows nothing of the view yet, so it gets the first visible bar and the
        // loop; one that was open already only gets the song again.
        globalCtrl_->SetStartBar(FirstVisibleBar());
        globalCtrl_->SetLocators(loopStart_, loopEnd_);
    }
    KeepViewState(song_, [](TSongViewState &state) { GlobalCtrlLane(state) = SeqIntSetting(sidGlobalCtrlLane); });
    arrangement_->SetViewButton(skGlobalCtrl);
    // Taking over the arrangement's zoom keeps both on the same scale of ticks per pixel.
    globalCtrl_->SetZoom(arrangement_->Zoom());
    // Qt stacks a new child widget above its older siblings, so the splitters are brought back to
    // the top where they can be grabbed.
    splitter_->raise();
    eventSplitter_->raise();
}

void TTapeView::ShowNoteEditorPanel(bool activate)
{
    // An open editor is kept as it is, without a new song or position; only the view button and
    // the active panel are set again.
    if (!noteEditor_) {
        KeepViewState(song_, [](TSongViewState &state) { SplitKind(state) = skNoteEditor; });
        noteEditor_ = MakePanel(tpNoteEditor);
        if (!noteEditor_)
            return;
        noteEditor_->SetPlayPosition(GetPlayPosition(), IsPlaying());
        noteEditor_->SetLocators(-1, -1);
        splitter_->raise();
    }
    arrangement_->SetViewButton(skNoteEditor);
    SetActivePanel(activate ? tpNoteEditor : tpArrangement);
}

void TTapeView::ShowScorePanel()
{
    if (!scorePanel_) {
        KeepViewState(song_, [](TSongViewState &state) { SplitKind(state) = skScore; });
        scorePanel_ = MakePanel(tpScore);
        if (!scorePanel_)
            return;
        splitter_->raise();
        LayoutPanels();
    }
    arrangement_->SetViewButton(skScore);
}

void TTapeView::ShowBandPanel()
{
    if (bandPanel_) {
        HandSongTo(bandPanel_.get());
    } else {
        KeepViewState(song_, [](TSongViewState &state) { SplitKind(state) = skBand; });
        bandPanel_ = MakePanel(tpBand);
        if (!bandPanel_)
            return;
        splitter_->raise();
    }
    arrangement_->SetViewButton(skBand);
}

void TTapeView::ShowSplitView(uint8_t kind)
{
    const TSongViewState &state = song_.ViewState;
    const auto keepKind = [kind](TSongViewState &kept) { SplitKind(kept) = kind; };
    // With the split closed, the kind is stored first so that the button's click opens that one.
    // With another kind open, the panels are swapped. With the same kind open, only the menus are
    // updated.
    if (!SplitOpen(state)) {
        KeepViewState(song_, keepKind);
        arrangement_->OpenSplitBtnClick();
    } else if (SplitKind(state) != kind) {
        KeepViewState(song_, keepKind);
        RebuildSplitPanels(false);
        host_.UpdatePrintButton();
    }
    host_.UpdateEditMenus();
}

void TTapeView::OpenPartInEditor(int track, const TPart *part)
{
    // The part becomes current before the editor is opened, and true then makes the editor the
    // active panel.
    SetCurrentPart(track, part);
    KeepViewState(song_, [](TSongViewState &state) { SplitKind(state) = skNoteEditor; });
    RebuildSplitPanels(true);
}

// ---- The active panel ----------------------------------------------------------------

void TTapeView::SetActivePanel(uint8_t panel)
{
    // A repeated choice ends here, so captions and menus change only on a real switch. As the new
    // number is stored first, a nested call with the same panel also returns at once.
    if (panel == activePanel_)
        return;
    activePanel_ = panel;
    if (panel != tpArrangement)
        arrangement_->SetCaptionActive(false);
    // Captions are only switched off here, never on.
    for (TTapePanel *p : {eventList_.get(), noteEditor_.get(), bandPanel_.get(), scorePanel_.get()})
        if (p && p->Number() != panel)
            p->SetCaptionActive(false);
    host_.UpdateMenusForPanel(panel);
}

void TTapeView::ActivateArrangement()
{
    if (!arrangement_->CaptionActive())
        arrangement_->FormClick();
}

// ---- View state ----------------------------------------------------------------------

void TTapeView::RestoreViewState(const TTapeSong *song)
{
    if (!song)
        return;
    // Set for the whole restore: it silences PanelNotOffered and keeps a split marked as open when
    // its panel cannot be built. It must be cleared at the end, or later commands would fail
    // without a message.
    restoring_ = true;
    const TSongViewState &state = song_.ViewState;
    // Null means the arrangement, which gets the song before the panels beside it are built.
    HandSongTo(nullptr);
    if (EventListOpen(state))
        ShowEventList(true, false);
    else
        HideEventList(true);
    if (SplitOpen(state))
        RebuildSplitPanels(false);
    restoring_ = false;
    LayoutPanels();
}

void TTapeView::StoreToolState(const TTapeSong *song)
{
    if (!song)
        return;
    if (bandPanel_)
        bandPanel_->StoreState(song_);
    arrangement_->StoreViewState();
    if (eventList_)
        eventList_->StoreState(song_);
}

void TTapeView::StoreViewState(const TTapeSong *song)
{
    if (!song)
        return;
    // StoreToolState saves the arrangement, the event list and the band panel; the loop below adds
    // the other three, so each open panel is stored once.
    StoreToolState(song);
    for (TTapePanel *panel : {scorePanel_.get(), globalCtrl_.get(), noteEditor_.get()})
        if (panel)
            panel->StoreState(song_);
}

// ---- Zoom, scrolling and the wheel -----------------------------------------------------

void TTapeView::SetZoom(double ticksPerPixel)
{
    // With the score panel active, a zoom in ticks per pixel is ignored. Otherwise the global
    // controller panel and the arrangement get the same value.
    if (activePanel_ == tpScore)
        return;
    if (globalCtrl_)
        globalCtrl_->SetZoom(ticksPerPixel);
    arrangement_->SetZoom(ticksPerPixel);
}

void TTapeView::SetGlobalCtrlZoom(double ticksPerPixel)
{
    if (globalCtrl_)
        globalCtrl_->SetZoom(ticksPerPixel);
}

void TTapeView::SetGlobalCtrlStartBar(int32_t bar)
{
    if (globalCtrl_)
        globalCtrl_->SetStartBar(bar);
}

int32_t TTapeView::FirstVisibleBar() const
{
    return arrangement_->FirstVisibleBar();
}

void TTapeView::ShowArrangementTools(bool visible)
{
    arrangement_->ShowPalettes(visible);
}

void TTapeView::MouseWheel(int delta, QPoint screenPoint, Qt::KeyboardModifiers modifiers)
{
    // The children's geometry is in the view's coordinates, so the screen point is converted once
    // for all tests.
    const QPoint p = mapFromGlobal(screenPoint);
    const auto contains = [&p](const QWidget *w) {
        const QRect r = w->geometry();
        // The right edge counts as inside and the bottom edge does not: a widget at x 1 and 694
        // wide takes x from 1 to 695.
        return p.x() >= r.left() && p.x() <= r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
    };
    if (contains(arrangement_))
        arrangement_->MouseWheel(delta, screenPoint, modifiers);
    for (TTapePanel *panel : {eventList_.get(), noteEditor_.get(), bandPanel_.get(), scorePanel_.get()})
        if (panel && contains(panel->Widget()))
            panel->MouseWheel(delta, screenPoint, modifiers);
    if (globalCtrl_ && contains(globalCtrl_->Widget())) {
        // Over a controller lane the wheel acts only with Shift held, and then scrolls the
        // arrangement by bars; otherwise the panel handles the step itself.
        if (globalCtrl_->ShowsControllerLane()) {
            if ((modifiers & Qt::ShiftModifier))
                arrangement_->ScrollBars(delta);
        } else {
            globalCtrl_->MouseWheel(delta, screenPoint, modifiers);
        }
    }
}

void TTapeView::wheelEvent(QWheelEvent *event)
{
    TurnWheel(*event);
    // Accepting the event keeps Qt from offering it to the parent widget as well.
    event->accept();
}

void TTapeView::TurnWheel(const QWheelEvent &event)
{
    // The sign gives the direction and the amount the number of calls: steps of -2 means two calls
    // with -1, and 0 means none.
    const int steps = wheel_.Add(event.angleDelta().y());
    for (int i = 0; i < std::abs(steps); ++i)
        MouseWheel(steps > 0 ? 1 : -1, event.globalPosition().toPoint(), event.modifiers());
}
