/*
 * Shows an arrangement's pages as a scrolling, zooming widget and turns mouse and keys into edits.
 * SetSong binds the layout engine and the idle timer lays out what remains; later song changes
 * reach HearChange, which picks a repaint, a relayout of some bars or a full rebuild. PaintView
 * copies page pictures, draws those that are missing or stale, and puts the overlays on top. A
 * press fills gesture_, moves and the release read it, and the work mode decides who handles them.
 * Marks point into laid out lines, so notes are remembered by track, tick and key across a
 * relayout and marked again afterwards.
 */
#include "scoreeditor/page/scoreeditor.h"

#include "controls/controlstyle.h"
#include "controls/panes.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/score/scoreformedits.h"
#include "editing/pageobjects.h"
#include "editing/partoperations.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/freedraw.h"
#include "notation/helplines.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/surfaces.h"
#include "platform/canvas/zoomedcanvas.h"
#include "scoreeditor/gestures/insertinput.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "scoreeditor/gestures/textinput.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"
#include "document/markedlist.h"
#include "platform/canvas/recordingcanvas.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// The colours have red in the lowest byte and blue in the highest, the reverse of the usual web
// order: 0x0000FF is red.
constexpr uint32_t DeskColour = 0xBBBBBB;
constexpr uint32_t PaperColour = 0xF7FCFF;
constexpr uint32_t MarginColour = 0xC0C0C0;
constexpr uint32_t CursorRed = 0x0000FF;
constexpr uint32_t CursorGreen = 0x008000;
constexpr uint32_t AnchorBlue = 0xFF0000;
constexpr uint32_t StaffBarsColour = 0xC0C0C0;
constexpr uint32_t SystemBarsColour = 0x9895FF;
// An idle step lays out at most IdleLines lines and stops after the line
// that ends past IdleTime (a line of a large orchestral score takes several
// milliseconds), so that input waits on it no longer than that.
constexpr int IdleLines = 4;
constexpr std::chrono::milliseconds IdleTime{4};

int ScoreEditorNearest(double v)
{
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// The keyboard cursor in view pixels: a frame of KeyCursorStroke pixels in
// its colour between two white edges, centred on its place and at least
// KeyCursorLeast pixels wide and high at any zoom.
void PaintKeyCursorFrame(TWOX_Canvas &canvas, QPoint a, QPoint b, uint32_t colour)
{
    const int cx = (a.x() + b.x()) / 2, cy = (a.y() + b.y()) / 2;
    // The larger half extent serves both directions, so the frame is a square around the centre
    // even when the place itself is long and flat.
    const int half = std::max({(b.x() - a.x()) / 2, (b.y() - a.y()) / 2, TScoreEditor::KeyCursorLeast / 2});
    // The side strips run between the top and the bottom strip, so the four rectangles meet
    // without overlapping.
    const auto ring = [&canvas](int left, int top, int right, int bottom, int width, uint32_t ink) {
        canvas.SetBrush(bsSolid, ink);
        canvas.FillRect(TRect{left, top, right, top + width});
        canvas.FillRect(TRect{left, bottom - width, right, bottom});
        canvas.FillRect(TRect{left, top + width, left + width, bottom - width});
        canvas.FillRect(TRect{right - width, top + width, right, bottom - width});
    };
    const int stroke = TScoreEditor::KeyCursorStroke;
    // The frame has to cover what lies below, whatever raster operation the caller had set; that
    // one is put back at the end.
    const int32_t old = canvas.SetROP2(r2CopyPen);
    ring(cx - half - 1, cy - half - 1, cx + half + 1, cy + half + 1, 1, 0xFFFFFF);
    ring(cx - half, cy - half, cx + half, cy + half, stroke, colour);
    ring(cx - half + stroke, cy - half + stroke, cx + half - stroke, cy + half - stroke, 1, 0xFFFFFF);
    canvas.SetROP2(old);
}

}  // namespace

TScoreEditor::TScoreEditor(QWidget *parent, TScoreEditorHost &host, bool thumbnail)
    : TScoreEditorBase(parent, host), thumbnail_(thumbnail)
{
    setObjectName("K_ScoreEditor");
    strip_.Thumbnail = thumbnail;
    // Qt doesn't erase the background for an opaque widget, so PaintView has to cover the whole
    // view, desk included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A timer at interval 0 fires once the pending events are handled, which lets input go ahead
    // of the idle layout.
    layoutTimer_.setInterval(0);
    connect(&layoutTimer_, &QTimer::timeout, this, [this] { LayOutIdle(); });
    connect(&holdTimer_, &QTimer::timeout, this, [this] { update(); });
    dragScrollTimer_.setInterval(30);
    connect(&dragScrollTimer_, &QTimer::timeout, this, [this] { EdgeScrollTick(); });
    BindInput(*this);
    if (!thumbnail) {
        MarkAsPane(*this);
        setAccessibleName(ToQString(TranslateE(14907)));
    }
}

TScoreEditor::~TScoreEditor() = default;

// ---- Binding ----

void TScoreEditor::SetSong(const TTapeSong *song, int arrangement)
{
    // What was derived from the former layout goes before the engine is bound: binding may free
    // the lines that marks and recordings refer to, and an idle step must not run on them.
    layoutTimer_.stop();
    pictures_.DropAll();
    recordings_.clear();
    marks_.clear();
    marksPending_ = false;
    playCursor_.reset();
    barCursor_.reset();
    layoutFailed_ = false;
    if (!song) {
        heard_.Reset();
        DropEngine();
        arrangement_ = -1;
        update();
        return;
    }
    EnsureShownScore(*song);
    // An arrangement number outside the song's list falls back to the first one.
    if (arrangement < 0 || arrangement >= song->ArrangeList.Count())
        arrangement = 0;
    const TScoreData *score = song->GetScoreData(arrangement);
    arrangement_ = arrangement;
    // The comparison stands before BindEngine, while Song() still answers for the former binding.
    // A switch between arrangements of one song keeps the subscription it has.
    if (song != Song())
        heard_ = song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); });
    try {
        ++layouts_;
        BindEngine(song, score);
        staffLook_ = StaffLookOfTracks();
    } catch (const std::exception &e) {
        // The view state stays unread here and the host gets no page count, since there is no
        // usable layout to take them from.
        FailedLayout(e);
        return;
    }
    if (!Pages())
        return;
    FScale = Pages()->NoteSize();
    ReadViewState();
    // While the layout is incomplete the page count is provisional; LayOutIdle goes on with it and
    // reports a changed count.
    if (!Pages()->Complete())
        layoutTimer_.start();
    host_.PagesChanged(strip_.PageCount, false);
    ScrollChangedNow();
    update();
}

void TScoreEditor::ReadViewState()
{
    const TScoreData &score = *Score();
    // At least one unit, since FitZoom and the hit tests divide by sizes that come from these.
    strip_.PageWidth = std::max<int32_t>(1, score.PWith);
    strip_.PageHeight = std::max<int32_t>(1, score.PHeight);
    strip_.PageCount = Pages()->PageCount();
    strip_.ViewWidth = width();
    strip_.ViewHeight = height();
    // The step is only remembered here. The zoom shown at first is the fit zoom below, and the
    // step takes effect in ResizeStep, ZoomIn and ZoomOut.
    zoomStep_ = thumbnail_ ? 0 : std::clamp<int>(score.Zoom, 0, HighestZoomStep);
    // A missing or negative factor counts as 1.0; the limits are the ones the Ctrl wheel keeps to.
    zoomFactor_ = std::clamp(score.BaseZoom > 0 ? score.BaseZoom : 1.0, 0.3, 10.0);
    strip_.Zoom = TPageStrip::FitZoom(width(), height(), strip_.PageWidth, strip_.PageHeight, zoomFactor_);
    strip_.ScrollX = thumbnail_ ? 0 : score.ScrollX;
    strip_.ScrollY = thumbnail_ ? 0 : score.ScrollY;
    // The clamp comes last because the scroll range depends on the page count and the zoom set
    // above.
    ClampScroll();
}

void TScoreEditor::SwitchArrangement(int arrangement)
{
    // Kept before SetSong, while Score() is still the arrangement being left.
    if (Song() && Score())
        StoreViewState();
    // The printer's orientation is the print dialog's, not the view's.
    SetSong(Song(), arrangement);
}

void TScoreEditor::StoreViewState()
{
    if (!Score())
        return;
    KeepScoreView(*Score(), zoomStep_, strip_.ScrollX, strip_.ScrollY, zoomFactor_);
}

void TScoreEditor::RebuildPages(bool keepTab)
{
    if (!Song())
        return;
    const int before = strip_.PageCount;
    const TTapeSong *song = Song();
    // Pictures and recordings show the old lines, so they go before the engine makes new ones.
    pictures_.DropAll();
    DropRecordings();
    try {
        ++layouts_;
        BindEngine(song, Score());
        staffLook_ = StaffLookOfTracks();
    } catch (const std::exception &e) {
        FailedLayout(e);
        return;
    }
    // Cleared only after binding went through; while it is set, DrawPicture paints the paper
    // without its lines.
    layoutFailed_ = false;
    strip_.PageCount = Pages()->PageCount();
    if (!Pages()->Complete())
        layoutTimer_.start();
    host_.PagesChanged(strip_.PageCount, keepTab);
    (void)before;
    ClampScroll();
    ScrollChangedNow();
    update();
}

void TScoreEditor::FailedLayout(const std::exception &e)
{
    // The view keeps painting (the desk and what it can); the error is said.
    layoutFailed_ = true;
    layoutTimer_.stop();
    host_.ShowError(e.what());
    update();
}

void TScoreEditor::LayOutAll()
{
    if (!Pages())
        return;
    // Taken before the layout, so that ApplyLayoutChange can tell whether the count moved and the
    // host needs to hear of it.
    const int before = strip_.PageCount;
    Pages()->LayOutMore(INT_MAX);
    layoutTimer_.stop();
    FreeDroppedUndo();
    ApplyLayoutChange(before);
    FindMarksAgain();
}

void TScoreEditor::FreeDroppedUndo()
{
    // The qualifier picks the free function; inside the class the method of the same name hides
    // it.
    if (Song())
        ::FreeDroppedUndo(*Song());
}

void TScoreEditor::LayOutThroughPage(int page)
{
    if (!Pages())
        return;
    const int before = strip_.PageCount;
    try {
        Pages()->LayOutThroughPage(page);
    } catch (const std::exception &e) {
        FailedLayout(e);
        return;
    }
    ApplyLayoutChange(before);
    FindMarksAgain();
}

void TScoreEditor::LayOutIdle()
{
    // The undo records a command pushed out of the store are freed here, not in the command.
    FreeDroppedUndo();
    // The timer stops itself once nothing is left to do. RebuildBarRange starts it again after an
    // edit, also when just dropped undo records wait to be freed.
    if (!Pages() || !Pages()->IdleWork()) {
        layoutTimer_.stop();
        return;
    }
    const int before = strip_.PageCount;
    const double noteSize = Pages()->NoteSize();
    try {
        Pages()->LayOutMore(IdleLines, std::chrono::steady_clock::now() + IdleTime);
    } catch (const std::exception &e) {
        FailedLayout(e);
        return;
    }
    // Smaller notes for a system further on: every page anew.
    if (Pages()->NoteSize() != noteSize)
        pictures_.DropAll();
    if (!Pages()->IdleWork())
        layoutTimer_.stop();
    ApplyLayoutChange(before);
    FindMarksAgain();
}

void TScoreEditor::LinesLetGo()
{
    // The marks point into the lines: they go first. The pages may be in
    // the middle of a paint; their pictures are dropped once laid out.
    const std::vector<TNoteMarkKey> keys = MarkedNoteKeys();
    // The keys are appended, so those saved by an earlier call survive if lines are let go again
    // before FindMarksAgain has used them.
    letGoMarks_.insert(letGoMarks_.end(), keys.begin(), keys.end());
    ForgetMarkedObjects();
    marks_.clear();
    ghosts_.clear();
    // FindMarksAgain does its work only when this is set, so the layout methods can call it after
    // every step at little cost.
    linesLetGo_ = true;
    update();
}

void TScoreEditor::FindMarksAgain()
{
    if (!linesLetGo_)
        return;
    // The flag and the saved keys are cleared before the marking, not after: marking records
    // pages, which can lay out lines and let others go in turn.
    linesLetGo_ = false;
    pictures_.DropAll();
    // The hit, the bar cursor and the hover state were found on the old lines. Emptying hoverHit_
    // makes the next pointer move report its bar anew.
    RefreshHit();
    barCursor_.reset();
    hoverHit_ = {};
    MarkNotesAgain(std::exchange(letGoMarks_, {}));
}

void TScoreEditor::DropRecordings()
{
    // The largest operation buffer among the dropped recordings is kept in spareRecording_, so
    // that a later one need not grow from nothing.
    for (auto &[page, recording] : recordings_)
        if (recording->Operations().capacity() > spareRecording_.capacity())
            spareRecording_ = recording->TakeMemory();
    recordings_.clear();
}

void TScoreEditor::ApplyLayoutChange(int before)
{
    // Recordings go even if the page count is the same, since the lines on a page may have
    // changed.
    DropRecordings();
    strip_.PageCount = Pages() ? Pages()->PageCount() : 1;
    if (strip_.PageCount != before) {
        host_.PagesChanged(strip_.PageCount, true);
        // The page shown stays current; only a page that is gone moves the view.
        if (currentPage_ > strip_.PageCount) {
            // currentPage_ counts from 1 and ScrollToPage from 0: with page 7 current and 5 pages
            // left, page 5 becomes current through index 4.
            currentPage_ = strip_.PageCount;
            ScrollToPage(currentPage_ - 1, false);
        }
        ScrollChangedNow();
    }
    update();
}

// ---- View ----

void TScoreEditor::ClampScroll()
{
    // The thumbnail's position is its left edge, so it stops one view width short of the end. The
    // editor's position is the view's centre, so it may run over the whole strip: 1599 pixels in a
    // view of 600 give 0..999 for the thumbnail and 0..1599 for the editor.
    const QSize extent = strip_.Extent();
    if (thumbnail_) {
        strip_.ScrollX = std::clamp(strip_.ScrollX, 0, std::max(0, extent.width() - width()));
        strip_.ScrollY = 0;
        return;
    }
    strip_.ScrollX = std::clamp(strip_.ScrollX, 0, std::max(0, extent.width()));
    strip_.ScrollY = std::clamp(strip_.ScrollY, 0, std::max(0, extent.height()));
}

void TScoreEditor::ScrollChangedNow()
{
    if (!thumbnail_)
        host_.ScrollChanged(strip_.Extent(), strip_.ScrollX, strip_.ScrollY);
}

void TScoreEditor::SetZoom(double zoom)
{
    ZoomChanged(TPageStrip::ClampZoom(zoom));
}

void TScoreEditor::ZoomChanged(double zoom)
{
    // An unchanged zoom keeps the pictures, which are costly to paint again.
    if (zoom == strip_.Zoom)
        return;
    strip_.Zoom = zoom;
    // Find takes a picture at exactly its own zoom, so the old ones could not be used again and
    // would just hold memory. The scroll range follows the zoom, hence the clamp after it.
    pictures_.DropAll();
    ClampScroll();
    ScrollChangedNow();
    update();
}

void TScoreEditor::ResizeFit()
{
    strip_.ViewWidth = width();
    strip_.ViewHeight = height();
    // Without a score there are no page sizes to fit, so a fixed small zoom stands in.
    ZoomChanged(Score() ? TPageStrip::FitZoom(width(), height(), strip_.PageWidth, strip_.PageHeight, zoomFactor_)
                        : TPageStrip::ClampZoom(0.12));
}

void TScoreEditor::ResizeStep()
{
    strip_.ViewWidth = width();
    strip_.ViewHeight = height();
    ZoomChanged(TPageStrip::ClampZoom(zoomSteps_[size_t(zoomStep_)]));
}

void TScoreEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The zoom stays as it is; ResizeFit and ResizeStep are the methods that choose a new one for
    // the new size.
    strip_.ViewWidth = width();
    strip_.ViewHeight = height();
    ScrollChangedNow();
}

void TScoreEditor::SetScrollX(int32_t position)
{
    // Unlike the wheel and ScrollToPage, this doesn't report the position back to the host, so a
    // caller that passes on a host control's value gets no echo.
    if (position == strip_.ScrollX)
        return;
    strip_.ScrollX = position;
    ClampScroll();
    update();
}

void TScoreEditor::SetScrollY(int32_t position)
{
    if (position == strip_.ScrollY)
        return;
    strip_.ScrollY = position;
    ClampScroll();
    update();
}

void TScoreEditor::ScrollToPage(int index, bool vertical)
{
    if (index < 0 || !Pages())
        return;
    // The index may lie beyond the pages laid out so far. The second test below is still needed,
    // because the finished layout can turn out shorter than the page asked for.
    if (index >= strip_.PageCount && !Pages()->Complete()) {
        // A page not laid out yet: its lines now.
        LayOutThroughPage(index + 1);
    }
    if (index >= strip_.PageCount)
        return;
    currentPage_ = index + 1;
    strip_.ScrollX = strip_.ScrollXForPage(index);
    // Without vertical the height in the page stays, so turning pages keeps the eye on the same
    // part of the sheet.
    if (vertical)
        strip_.ScrollY = strip_.ScrollYForTop();
    ClampScroll();
    host_.CurrentPageChanged(index);
    ScrollChangedNow();
    update();
}

void TScoreEditor::ZoomIn()
{
    if (zoomStep_ >= HighestZoomStep)
        return;
    ++zoomStep_;
    host_.ZoomStepChanged(zoomStep_);
    ZoomChanged(TPageStrip::ClampZoom(zoomSteps_[size_t(zoomStep_)]));
    // The score's own scroll position and factor are handed back unchanged, so this stores the new
    // step and nothing else of the view.
    if (const TScoreData *score = Score())
        KeepScoreView(*score, zoomStep_, score->ScrollX, score->ScrollY, score->BaseZoom);
}

void TScoreEditor::ZoomOut()
{
    if (zoomStep_ <= 0)
        return;
    --zoomStep_;
    host_.ZoomStepChanged(zoomStep_);
    ZoomChanged(TPageStrip::ClampZoom(zoomSteps_[size_t(zoomStep_)]));
    if (const TScoreData *score = Score())
        KeepScoreView(*score, zoomStep_, score->ScrollX, score->ScrollY, score->BaseZoom);
}

void TScoreEditor::MouseWheelAt(Qt::KeyboardModifiers modifiers, int delta)
{
    // Shift wins over Ctrl when both are held; Alt alone does nothing.
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
    if (!shift && !ctrl && !(modifiers & Qt::AltModifier)) {
        // The distance follows the zoom, so a notch covers the same stretch of music at any size:
        // 120 at zoom 0.16 gives 38 pixels. A positive delta goes towards the top.
        const int d = ScoreEditorNearest(delta * strip_.Zoom * 2);
        if (d != 0) {
            strip_.ScrollY -= d;
            ClampScroll();
            ScrollChangedNow();
            update();
        }
    } else if (shift) {
        const int d = ScoreEditorNearest(delta * strip_.Zoom * 2);
        if (d != 0) {
            strip_.ScrollX -= d;
            ClampScroll();
            ScrollChangedNow();
            update();
        }
    } else if (ctrl && Score()) {
        // The factor stays within 0.3 .. 10: at either end only the way back turns.
        if (!((zoomFactor_ > 0.3 || delta > 0) && (zoomFactor_ < 10 || delta < 0)))
            return;
        // The divisor makes the steps finer for small factors: a notch of 120 adds 0.06 below 0.5,
        // 0.12 up to 2 and 0.2 above.
        const double n = zoomFactor_ < 0.5 ? 2000 : zoomFactor_ <= 2 ? 1000 : 600;
        zoomFactor_ = std::clamp(zoomFactor_ + delta / n, 0.3, 10.0);
        const double old = strip_.Zoom;
        const double zoom =
            TPageStrip::FitZoom(width(), height(), strip_.PageWidth, strip_.PageHeight, zoomFactor_);
        // The strip point under the pointer stays under it.
        const int cx = width() / 2, cy = height() / 2;
        // With the centre at 400, the pointer at 500, position 1000 and the zoom doubled, strip
        // point 1100 becomes 2200 and the position 2200 - 500 + 400 = 2100, which puts 2200 at 500
        // again.
        strip_.ScrollX = ScoreEditorNearest((strip_.ScrollX - cx + lastMouse_.x()) / old * zoom) - lastMouse_.x() + cx;
        strip_.ScrollY = ScoreEditorNearest((strip_.ScrollY - cy + lastMouse_.y()) / old * zoom) - lastMouse_.y() + cy;
        strip_.Zoom = zoom;
        pictures_.DropAll();
        ClampScroll();
        ScrollChangedNow();
        // Only the factor is new here: the step and the scroll position are the score's own, which
        // StoreViewState replaces later.
        KeepScoreView(*Score(), Score()->Zoom, Score()->ScrollX, Score()->ScrollY, zoomFactor_);
        update();
    }
}

void TScoreEditor::wheelEvent(QWheelEvent *event)
{
    // Set before the call, as the Ctrl zoom turns around this point.
    lastMouse_ = event->position().toPoint();
    MouseWheelAt(event->modifiers(), event->angleDelta().y());
    event->accept();
}

// ---- Page origins ----

bool TScoreEditor::PageOrigin(int index, int &x, int &y) const
{
    // The index counts from 0. On false, x and y are left as they were.
    if (!Score() || index < 0 || index >= strip_.PageCount)
        return false;
    const QPoint origin = strip_.PageOrigin(index);
    x = origin.x();
    y = origin.y();
    return true;
}

bool TScoreEditor::PageOriginOrStrip(int index, int &x, int &y) const
{
    // An index off the strip gives the first page's origin in place of a failure, so a caller gets
    // a usable point even with no such page.
    const QPoint origin = strip_.PageOrigin(index < 0 || index >= strip_.PageCount ? 0 : index);
    x = origin.x();
    y = origin.y();
    return true;
}

bool TScoreEditor::PageOriginOfBar(int32_t bar, int &x, int &y) const
{
    const TBarPlace place = PlaceOfScoreBar(bar);
    // Page 0 means that the bar has no place in the layout; the test keeps it from becoming index
    // -1.
    return place.Page > 0 && PageOrigin(place.Page - 1, x, y);
}

bool TScoreEditor::PageScrollPosition(int index, int &x, int &y) const
{
    if (!Score() || index < 0 || index >= strip_.PageCount)
        return false;
    x = strip_.ScrollXForPage(index);
    y = strip_.ScrollYForTop();
    return true;
}

bool TScoreEditor::PageAtPoint(QPoint view, int &page, int32_t &x, int32_t &y) const
{
    int index = 0;
    double ux = 0, uy = 0;
    if (!Score() || !strip_.PageAtPoint(view, index, ux, uy))
        return false;
    // The strip counts pages from 0, the layout and the hits from 1; this is where the one becomes
    // the other.
    page = index + 1;
    x = int32_t(std::floor(ux));
    y = int32_t(std::floor(uy));
    return true;
}

QPoint TScoreEditor::ViewPointOf(int page, int32_t x, int32_t y) const
{
    return strip_.ToView(page - 1, x, y);
}

std::vector<TPaintedItem> TScoreEditor::ItemsAtView(QPoint view, int &page)
{
    int32_t x = 0, y = 0;
    // Page 0 tells the caller that the point was off the pages, as against a page with nothing at
    // the point.
    page = 0;
    if (!Pages() || !PageAtPoint(view, page, x, y))
        return {};
    return Pages()->ItemsAt(page, x, y);
}

bool TScoreEditor::LocateAtView(QPoint view)
{
    int page = 0;
    int32_t x = 0, y = 0;
    if (!PageAtPoint(view, page, x, y)) {
        // A hit left from an earlier point would otherwise pass for what lies here.
        FHit = {};
        return false;
    }
    return LocateStaffAt(page, x, y);
}

// ---- Play cursor ----

void TScoreEditor::SetPlayCursor(int32_t tick)
{
    if (!Pages())
        return;
    for (int p = 1; p <= Pages()->PageCount(); ++p)
        for (int l = 0; l < Pages()->LineCount(p); ++l) {
            // A negative x means that the tick isn't in this line. The first line that holds it
            // decides, and if none does the cursor and the view stay as they are.
            const int32_t x = TickToPageX(p, l, tick);
            if (x < 0)
                continue;
            const TScorePages::TLineBox box = Pages()->LineBox(p, l);
            TScoreOverlay cursor{TScoreOverlay::PlayCursor, p, QRect(x, box.Top, 1, box.Bottom - box.Top), CursorRed};
            const QPoint point = ViewPointOf(p, x, box.Top);
            const bool outside = !rect().contains(point);
            // Crossing to a page out of view brings that page's left edge to the view's;
            // ScrollToPage also asks for the repaint, so the smaller steps below are left out.
            if (playCursor_ && playCursor_->Page != p && outside) {
                playCursor_ = cursor;
                ScrollToPage(p - 1, false);
                return;
            }
            // Past the right edge the view moves on by half its width, so the cursor has room to
            // run before the next jump. Left of the view it goes to the page's start.
            if (point.x() >= width())
                strip_.ScrollX += width() / 2;
            else if (point.x() < 0)
                strip_.ScrollX = strip_.ScrollXForPage(p - 1);
            // point.y() is negative above the view, so adding it brings the line's top to the
            // view's top edge. The lower bound, half the height, is the position that shows the
            // page's top.
            if (point.y() >= height())
                strip_.ScrollY += height() / 2;
            else if (point.y() < 0)
                strip_.ScrollY = std::max(strip_.ScrollY + point.y(), height() / 2);
            if (outside) {
                ClampScroll();
                ScrollChangedNow();
            }
            playCursor_ = cursor;
            update();
            return;
        }
}

void TScoreEditor::HidePlayCursor()
{
    playCursor_.reset();
    update();
}

// ---- Timer 300 ----

void TScoreEditor::StartTimer(int interval)
{
    // A running timer keeps its interval and its phase. Its tick just repaints.
    if (!holdTimer_.isActive())
        holdTimer_.start(interval);
}

void TScoreEditor::StopTimer()
{
    holdTimer_.stop();
}

// ---- Overlays ----

std::vector<TScoreOverlay> TScoreEditor::Overlays() const
{
    // The list is in painting order: later items lie over earlier ones. It is built anew for each
    // paint, so nothing in it can outlive the lines it was read from.
    std::vector<TScoreOverlay> items;
    // The selected bars, their rectangles read from the layout as it is now.
    for (const TSelBarObj &selected : FBarSelection.Items()) {
        // The selection counts bars from 0, the layout from 1.
        const TBarPlace place = PlaceOfScoreBar(selected.Bar + 1);
        if (place.Page == 0)
            continue;
        // An unset first staff counts as the top one, and a last staff above the first as the
        // first, so that the loop runs at least once.
        const int firstStaff = std::max(0, FBarSelection.FirstStaff);
        const int lastStaff = std::max(firstStaff, FBarSelection.LastStaff);
        QRect area;
        for (int s = firstStaff; s <= lastStaff; ++s) {
            TScoreHit hit;
            hit.Page = place.Page;
            hit.Line = place.Line;
            hit.Staff = s;
            hit.Bar = selected.Bar + 1;
            hit.BarIndex = place.BarIndex;
            // The staves' rectangles are united into one area, so a bar over several staves is
            // tinted once and not darker where they overlap.
            area |= BarRect(hit, !FBarSelection.StaffBars);
        }
        if (!area.isEmpty())
            items.push_back({TScoreOverlay::SelectedBar, place.Page, area,
                             FBarSelection.StaffBars ? StaffBarsColour : SystemBarsColour});
    }
    if (barCursor_)
        items.push_back(*barCursor_);
    if (!stepCursor_.isEmpty())
        items.push_back({TScoreOverlay::StepCursor, currentPage_, stepCursor_, CursorRed});
    if (keyCursor_.On)
        items.push_back({TScoreOverlay::KeyCursor, keyCursor_.Page, KeyCursorArea(), CursorRed});
    if (playCursor_)
        items.push_back(*playCursor_);
    // The marks of what is still marked (a tool change unmarks without them).
    std::unordered_set<const void *> marked;
    // The set saves searching the selection for every mark; without marks it isn't filled.
    if (!marks_.empty())
        for (int i = 0; i < FSelection.Count(); ++i)
            marked.insert(MarkedObjectOf(*FSelection.Marked(i)));
    for (const TMarkShown &mark : marks_)
        if (marked.count(mark.Object))
            items.push_back({TScoreOverlay::Mark, mark.Page, mark.Area, MarkOutlineColour});
    // Marked page objects where they are now, with the frame handles of one.
    for (int i = 0; i < FSelection.Count(); ++i) {
        if (FSelection.Marked(i)->Kind != mkFreeObject || !Song())
            continue;
        const auto &item = static_cast<const TMarkedFreeGlobalObj &>(*FSelection.Marked(i));
        // GroupKey is the page's index from 0, hence the + 1 where an overlay needs the page.
        const TFreeDrawList *list = PageObjects(*Song(), arrangement_, item.GroupKey);
        bool held = false;
        for (int j = 0; list && j < list->Count() && !held; ++j)
            held = list->Object(j) == item.Object;
        // The marked object may be gone from the page. Its address is looked up in the page's list
        // before anything is read through it.
        if (!held)
            continue;
        const TFreeDrawMainObject &o = *item.Object;
        // A line or a point without extent still gets a box one unit wide, so that it can be seen
        // and united.
        const QRect box = QRect(o.x, o.y, std::max(1, o.w), std::max(1, o.h)).normalized();
        items.push_back({TScoreOverlay::Mark, item.GroupKey + 1, box, MarkOutlineColour});
        if (FSelection.Count() != 1 || !FSelection.FramePresent)
            continue;
        // The handles lie outside the box: the corners first, clockwise from the top left, then
        // the middles of the left, top, right and bottom edges. They are in page units, so
        // HandleReach sets their size and the zoom scales it.
        const int32_t s = HandleReach(), h = s / 2;
        const QRect &f = box;
        // QRect's right() and bottom() are the last units inside, so 1 is added to get the edge.
        const int32_t l = f.left(), t = f.top(), r = f.right() + 1, b = f.bottom() + 1;
        const int32_t mx = l + (r - l) / 2, my = t + (b - t) / 2;
        for (const QRect &handle : {QRect(l - s, t - s, s, s), QRect(r, t - s, s, s), QRect(r, b, s, s),
                                    QRect(l - s, b, s, s), QRect(l - s, my - h, s, s), QRect(mx - h, t - s, s, s),
                                    QRect(r, my - h, s, s), QRect(mx - h, b, s, s)})
            items.push_back({TScoreOverlay::Handle, item.GroupKey + 1, handle, MarkOutlineColour});
    }
    MarginOverlays(items);
    items.insert(items.end(), ghosts_.begin(), ghosts_.end());
    if (band_)
        items.push_back(*band_);
    if (feedback_)
        items.push_back(*feedback_);
    int anchorPage = 0;
    // A QRect built from two points includes the second. Taking 1 off here makes up for the 1 that
    // PaintView adds, so the line ends at its own end point.
    if (QLine anchor; PendingAnchorLine(anchorPage, anchor))
        items.push_back({TScoreOverlay::AnchorLine, anchorPage, QRect(anchor.p1(), anchor.p2() - QPoint(1, 1)), AnchorBlue});
    return items;
}

void TScoreEditor::SelectBars(const TScoreHit &from, int32_t toBar, bool system)
{
    SelectScoreBars(from, toBar, system);
}

void TScoreEditor::ReportBarSelection(bool clear)
{
    if (clear)
        FBarSelection.Clear();
    // The thumbnail has no selection of its own to tell the host about.
    if (!thumbnail_)
        host_.BarsSelected(FBarSelection.BarCount() > 0);
    update();
}

// ---- Painting ----

void TScoreEditor::PaintPaper(TWOX_Canvas &canvas, int page, double pixelsPerUnit)
{
    // The frame and the holes a pixel wide at any zoom.
    const int32_t hairline = std::max(1, int(std::ceil(1 / pixelsPerUnit)));
    const TScoreData &score = *Score();
    const int32_t w = score.PWith, h = score.PHeight;
    canvas.SetPen(1, psSolid, PaperColour);
    canvas.SetBrush(bsSolid, PaperColour);
    canvas.FillRect(TRect{0, 0, w, h});
    // The engine places the lines of every page within the same margins; the
    // frame and the holes follow it.
    const bool rightHand = true;
    (void)page;
    const int32_t left = score.LM, right = score.RM;
    // At 0.16 pixels a unit one pixel is 6.25 units, so the pen is 7 units wide; a pen of one unit
    // would fade out when the page is shown small.
    canvas.SetPen(hairline, psSolid, MarginColour);
    canvas.SetBrush(bsClear, 0);
    canvas.Rectangle(left, score.TM, w - right, h - score.BM);
    const int32_t holeX = rightHand ? 220 : w - 220;
    canvas.Ellipse(holeX - 50, h / 2 - 550, holeX + 50, h / 2 - 450);
    canvas.Ellipse(holeX - 50, h / 2 + 450, holeX + 50, h / 2 + 550);
    if (!thumbnail_) {
        canvas.SetPen(1, psSolid, 0x0000FF);
        canvas.SetBrush(bsSolid, 0x0000FF);
        canvas.FillRect(TRect{0, 0, 80, 80});
        canvas.FillRect(TRect{0, h - 80, 80, h});
        canvas.SetPen(1, psSolid, 0x008000);
        canvas.SetBrush(bsSolid, 0x008000);
        canvas.FillRect(TRect{w / 2 - 80, 0, w / 2 + 80, 80});
    }
}

TPageSignature TScoreEditor::PageSignature(int page) const
{
    TPageSignature lines;
    // A page past the end gives an empty signature, which compares as a page whose lines are all
    // gone.
    if (!Pages() || page > Pages()->PageCount())
        return lines;
    lines.reserve(size_t(Pages()->LineCount(page)));
    for (int l = 0; l < Pages()->LineCount(page); ++l) {
        const TScorePages::TLineBox box = Pages()->LineBox(page, l);
        // A line is known by its address and not by its content, so a line laid out into a new
        // object counts as changed even at the same place.
        lines.push_back({&Pages()->Line(page, l), box.Top, box.Bottom});
    }
    return lines;
}

const TPagePictures::TPicture &TScoreEditor::PictureOf(int page, const QRect &visible, double ratio)
{
    if (TPagePictures::TPicture *kept = pictures_.Find(page, strip_.Zoom, ratio, visible)) {
        // What a relayout changed is painted again in its band where it is
        // seen; the rest of the band when it comes into view.
        const int32_t shownTop = int32_t(std::floor(visible.top() / strip_.Zoom)) - 1;
        // One unit more at either end makes up for the rounding between pixels and units; a band
        // just touching the view's edge is then painted too.
        const int32_t shownBottom = int32_t(std::ceil((visible.bottom() + 1) / strip_.Zoom)) + 1;
        // Bands from several edits often overlap, and joined they are painted once. The list is
        // cleared next because a moved vector's content isn't specified, and the parts out of view
        // are put back below.
        const std::vector<TPictureBand> stale = JoinedBands(std::move(kept->Stale));
        kept->Stale.clear();
        for (const TPictureBand &band : stale) {
            TBandCut cut = CutBand(band, shownTop, shownBottom);
            if (cut.Inside)
                DrawPicture(*kept, *cut.Inside);
            kept->Stale.insert(kept->Stale.end(), cut.Outside.begin(), cut.Outside.end());
        }
        return *kept;
    }
    // The part of the page in the view and half a view around it.
    const QRect whole(0, 0, strip_.PagePixelWidth(), strip_.PagePixelHeight());
    // The margin lets small scrolls find this picture again. Cutting at the page's edge keeps a
    // small page from holding memory for desk around it.
    const QRect area =
        visible.adjusted(-width() / 2, -height() / 2, width() / 2, height() / 2).intersected(whole);
    TPagePictures::TPicture picture;
    picture.Page = page;
    picture.Zoom = strip_.Zoom;
    picture.Ratio = ratio;
    picture.Area = area;
    const QSize pixels(ScoreEditorNearest(area.width() * ratio), ScoreEditorNearest(area.height() * ratio));
    picture.Image = pictures_.TakeSpare(pixels);
    // An inch is 0.0254 metres; adding 0.5 rounds to the nearest whole value.
    const int dotsPerMeter = int(LayoutDpi / 0.0254 + 0.5);
    picture.Image.setDotsPerMeterX(dotsPerMeter);
    picture.Image.setDotsPerMeterY(dotsPerMeter);
    DrawPicture(picture, std::nullopt);
    // Store drops the page's former picture, so a page has one at a time, and it may move the
    // others: earlier references into the list end here.
    return pictures_.Store(std::move(picture));
}

void TScoreEditor::DrawPicture(TPagePictures::TPicture &picture, const std::optional<TPictureBand> &band)
{
    const int page = picture.Page;
    const double ratio = picture.Ratio;
    const QRect &area = picture.Area;
    QTransform transform;
    // A point is scaled first and moved afterwards. With the area at 100, ratio 2 and zoom 0.5,
    // unit 1000 lands on pixel 1000 * 1 - 200 = 800.
    transform.translate(-area.x() * ratio, -area.y() * ratio);
    transform.scale(strip_.Zoom * ratio, strip_.Zoom * ratio);
    // A band is painted on whole pixel rows, as the whole picture paints
    // them, and its rows copied in.
    QRect rows = picture.Image.rect();
    int32_t bandTop = 0, bandBottom = 0;
    QImage own;
    QImage *target = &picture.Image;
    if (band) {
        const double top = std::floor(transform.map(QPointF(0, band->Top)).y());
        const double bottom = std::ceil(transform.map(QPointF(0, band->Bottom)).y());
        // At half a pixel a unit and an area from 0, the band 101..203 covers the rows 50..102.
        // These become the units 99..207 below, so that whatever touches the outer rows is painted
        // as well.
        rows = QRect(0, int(top), picture.Image.width(), int(bottom - top) + 1).intersected(picture.Image.rect());
        if (rows.isEmpty())
            return;
        // The rows in page units, a pixel wider each way.
        const QTransform back = transform.inverted();
        bandTop = int32_t(std::floor(back.map(QPointF(0, rows.top())).y())) - 1;
        bandBottom = int32_t(std::ceil(back.map(QPointF(0, rows.bottom() + 1)).y())) + 1;
        // The band is painted where it stands in the whole picture, on an image
        // of the picture's size: the rasteriser shades curves apart at other
        // offsets, and a clip shades them apart too.
        own = pictures_.TakeSpare(picture.Image.size());
        own.setDotsPerMeterX(picture.Image.dotsPerMeterX());   // text is sized by the resolution
        own.setDotsPerMeterY(picture.Image.dotsPerMeterY());
        target = &own;
    }
    // The transform already holds the ratio; with the image's own ratio left on, the painter would
    // apply it a second time. The picture gets it back at the end.
    target->setDevicePixelRatio(1);
    {
        // The paper fills the picture: the page drawn first covers it whole.
        TZoomedBitmapCanvas canvas(target, transform);
        PaintPaper(canvas, page, strip_.Zoom * ratio);
        // After a failed layout the lines aren't painted until a rebuild succeeds; the paper still
        // is, so the page doesn't vanish.
        if (!layoutFailed_) {
            try {
                if (band)
                    Pages()->PaintPrintedPageBand(canvas, page, bandTop, bandBottom);
                else
                    Pages()->PaintPrintedPage(canvas, page);
            } catch (const std::exception &e) {
                // An exception must not leave a paint event. It is reported once, and the flag it
                // sets keeps the following paints from running into it again.
                FailedLayout(e);
            }
        }
        // A pixel wide at any zoom, as the margin frame.
        PaintChosenHelpLines(canvas, *Pages(), *Score(), page,
                             std::max(1, int(std::ceil(1 / (strip_.Zoom * ratio)))));
        // Painting has to end before the rows are copied out of the image below.
        canvas.EndPaint();
    }
    if (band) {
        picture.Image.setDevicePixelRatio(1);
        // Just the band's rows are replaced. The rest of the second image holds no more than paper
        // and parts of lines, and must not reach the picture.
        TBitmap_Canvas copy(&picture.Image);
        copy.DrawImagePart(rows.x(), rows.y(), own, TRect{rows.left(), rows.top(), rows.right() + 1, rows.bottom() + 1});
    }
    picture.Image.setDevicePixelRatio(ratio);
}

void TScoreEditor::RepaintPages()
{
    pictures_.DropAll();
    update();
}

void PaintChosenHelpLines(TWOX_Canvas &canvas, const TScorePages &pages, const TScoreData &score, int page,
                          int32_t width)
{
    if (!SettingsFile || !HelpLineLibrary || page < 1 || page > pages.PageCount())
        return;
    const int32_t chosen = GetIntegerSetting(*SettingsFile, sidHelpLineLayout);
    // A setting outside the library, such as -1, means that no layout is chosen.
    if (chosen < 0 || chosen >= HelpLineLibrary->Count())
        return;
    const THelpLineLayout *layout = HelpLineLibrary->Layout(chosen);
    // Page units are the pages' pixels, the staves at the note size; each
    // line is moved from where it was laid out to its place on the page.
    for (int l = 0; l < pages.LineCount(page); ++l) {
        const TPageLineObject &line = pages.Line(page, l);
        const TScorePages::TLineBox box = pages.LineBox(page, l);
        line.PaintHelpLines(canvas, box.Left - line.Left, line.Top - box.Top, score.PWith, 1.0, pages.NoteSize(),
                            layout, width);
    }
    for (int i = 0; i < layout->Count(); ++i) {
        const THelpLine &line = *layout->Line(i);
        // Type 0 is placed on the page and drawn once here. The layout was also handed to each
        // line above, for the help lines that go with the staves.
        if (line.LineType != 0)
            continue;
        // Alignment 1 makes a vertical line at x = Pos over the page's height, any other value a
        // horizontal one at y = Pos over its width.
        if (line.Alignment == 1)
            canvas.DrawLineWidth(line.Pos, 0, line.Pos, score.PHeight, uint32_t(line.Color), width);
        else
            canvas.DrawLineWidth(0, line.Pos, score.PWith, line.Pos, uint32_t(line.Color), width);
    }
}

void TScoreEditor::PaintView(TWOX_Canvas &canvas, QSize size, double ratio)
{
    // The size comes from the caller and not from the widget, so the strip's geometry fits the
    // surface being painted.
    strip_.ViewWidth = size.width();
    strip_.ViewHeight = size.height();
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const uint32_t desk = dark ? 0x3A3A3A : DeskColour;
    canvas.SetPen(1, psSolid, desk);
    const QRect view(0, 0, size.width(), size.height());
    if (!Pages()) {
        canvas.SetBrush(bsSolid, desk);
        canvas.FillRect(TRect{0, 0, size.width(), size.height()});
        return;
    }
    strip_.PageCount = Pages()->PageCount();
    int first = 0, last = -1;
    // The indexes count from 0 and the pictures' pages from 1: with 2..3 in view, pages 3 and 4
    // show and pages 2 to 5 are kept.
    strip_.VisiblePages(first, last);
    // Pictures are kept for the pages in the view and their neighbours.
    pictures_.KeepPages(first, last + 2);
    // The pictures are opaque: the desk is filled where none lies, and under
    // their edge pixels, which a fractional pixel ratio shares with the desk.
    const auto pictureOf = [&](int i) -> const TPagePictures::TPicture & {
        // The visible part is given relative to the page's corner, which is how the pictures state
        // their area.
        const QRect page = strip_.PageRect(i);
        return PictureOf(i + 1, page.intersected(view).translated(-page.topLeft()), ratio);
    };
    const auto targetOf = [&](int i, const TPagePictures::TPicture &picture) {
        return QRect(strip_.PageRect(i).topLeft() + picture.Area.topLeft(), picture.Area.size());
    };
    QRegion deskShown(view);
    // This first round also draws the pictures that are missing or stale, before anything reaches
    // the canvas.
    for (int i = first; i <= last; ++i)
        deskShown -= targetOf(i, pictureOf(i)).adjusted(1, 1, -1, -1);
    canvas.SetBrush(bsSolid, desk);
    for (const QRect &part : deskShown)
        canvas.FillRect(TRect{part.left(), part.top(), part.right() + 1, part.bottom() + 1});
    // Each picture is found again: finding another may have moved it.
    for (int i = first; i <= last; ++i) {
        // The pictures are complete by now, so this is a look-up for a page that was drawn in the
        // round above.
        const TPagePictures::TPicture &picture = pictureOf(i);
        const QRect target = targetOf(i, picture);
        canvas.StretchDraw(TRect{target.left(), target.top(), target.right() + 1, target.bottom() + 1},
                           picture.Image);
    }
    // The marks of marked notes on pages now in view, and the overlay items
    // over the pictures.
    ShowPendingMarks();
    // The list is asked for after the pending marks are placed, so they show in this same paint.
    for (const TScoreOverlay &item : Overlays()) {
        const QPoint a = ViewPointOf(item.Page, item.Area.left(), item.Area.top());
        // The corner just past the area is mapped, not its last unit; neighbouring areas then
        // share an edge at any zoom.
        const QPoint b = ViewPointOf(item.Page, item.Area.right() + 1, item.Area.bottom() + 1);
        switch (item.Kind) {
        case TScoreOverlay::PlayCursor:
            // Both ends take a.x(), so the cursor stays one pixel wide and upright even when its
            // one unit spans several pixels.
            canvas.DrawLineWidth(a.x(), a.y(), a.x(), b.y(), item.Colour, 1);
            break;
        case TScoreOverlay::AnchorLine:
            canvas.DrawLineWidth(a.x(), a.y(), b.x(), b.y(), item.Colour, 1);
            break;
        case TScoreOverlay::SelectedBar: {
            // The mask joins the colour with the pixels bit by bit: white paper takes the tint,
            // black notes stay black.
            const int32_t old = canvas.SetROP2(r2MaskPen);
            canvas.SetPen(1, psSolid, item.Colour);
            canvas.SetBrush(bsSolid, item.Colour);
            // Far zoomed out the corners can fall on one pixel; the least width and height keep
            // the item in sight, as in the cases below.
            canvas.FillRect(TRect{a.x(), a.y(), std::max(b.x(), a.x() + 1), std::max(b.y(), a.y() + 1)});
            canvas.SetROP2(old);
            break;
        }
        case TScoreOverlay::Feedback:
            PaintInsertFeedback(canvas, FeedbackTool(), a.x(), a.y(), strip_.Zoom * Pages()->NoteSize(), item.Colour);
            break;
        case TScoreOverlay::MarginLine:
        case TScoreOverlay::MarginDrag:
            // A side of one unit is drawn as none, so that rounding can't tilt the line by a
            // pixel.
            canvas.DrawLineWidth(a.x(), a.y(), item.Area.width() <= 1 ? a.x() : b.x(), item.Area.height() <= 1 ? a.y() : b.y(),
                                 item.Colour, 1);
            break;
        case TScoreOverlay::Handle:
            canvas.SetPen(1, psSolid, item.Colour);
            canvas.SetBrush(bsSolid, item.Colour);
            canvas.FillRect(TRect{a.x(), a.y(), std::max(b.x(), a.x() + 3), std::max(b.y(), a.y() + 3)});
            break;
        case TScoreOverlay::BarCountBox:
            PaintBarCountBox(canvas, a, item);
            break;
        case TScoreOverlay::KeyCursor:
            PaintKeyCursorFrame(canvas, a, b, item.Colour);
            break;
        case TScoreOverlay::Mark:
        case TScoreOverlay::RubberBand:
        case TScoreOverlay::DragGhost:
        case TScoreOverlay::BarCursor:
        case TScoreOverlay::StepCursor:
            canvas.SetPen(1, psSolid, item.Colour);
            canvas.SetBrush(bsClear, 0);
            canvas.Rectangle(a.x(), a.y(), std::max(b.x(), a.x() + 2), std::max(b.y(), a.y() + 2));
            break;
        }
    }
}

void TScoreEditor::paintEvent(QPaintEvent *)
{
    // The in-place edit stays over its text when the view scrolls or zooms.
    if (InplaceEditVisible() && !marks_.empty())
        InplaceEdit()->move(ViewPointOf(marks_.front().Page, marks_.front().Area.left(), marks_.front().Area.top()) -
                       QPoint(1, 1));
    TVcl_Canvas canvas(this);
    PaintView(canvas, size(), devicePixelRatioF());
    // The focus frame comes last, over pages and overlays alike.
    if (hasFocus())
        DrawViewFocusMark(canvas);
    canvas.EndPaint();
}

void TScoreEditor::DrawViewFocusMark(TWOX_Canvas &canvas) const
{
    // A frame in the highlight colour along the view's edges.
    const int32_t w = width(), h = height(), m = FocusMarkPixels;
    // With plain copying the strips may overlap in the corners and still show one even colour.
    canvas.SetROP2(r2CopyPen);
    canvas.SetBrush(bsSolid, ControlColors(this).Highlight);
    for (const TRect &edge : {TRect{0, 0, w, m}, TRect{0, h - m, w, h}, TRect{0, 0, m, h}, TRect{w - m, 0, w, h}})
        canvas.FillRect(edge);
}

void TScoreEditor::focusInEvent(QFocusEvent *event)
{
    TScoreEditorBase::focusInEvent(event);
    update();
}

void TScoreEditor::focusOutEvent(QFocusEvent *event)
{
    TScoreEditorBase::focusOutEvent(event);
    update();
}

QImage TScoreEditor::Grab(double ratio)
{
    // The grab goes through PaintView like the screen, at a ratio of its own. Its memory comes
    // from the pictures' pool and goes back there with the last copy of the image.
    QImage image = pictures_.TakeSpare(QSize(ScoreEditorNearest(width() * ratio), ScoreEditorNearest(height() * ratio)));
    image.setDevicePixelRatio(ratio);
    {
        TBitmap_Canvas canvas(&image);
        PaintView(canvas, size(), ratio);
        canvas.EndPaint();
    }
    return image;
}

// ---- Relayout ----

void TScoreEditor::Relayout()
{
    if (!Pages())
        return;
    // What was marked may be gone or elsewhere now: the selection goes, the
    // marked notes are found again where the song holds them.
    const std::vector<TNoteMarkKey> keptNotes = MarkedNoteKeys();
    // The keys are read first, since this empties the selection they come from. The marking waits
    // until the rebuild has made new lines.
    ForgetSelection();
    RebuildPages(true);
    MarkNotesAgain(keptNotes);
}

std::vector<TScoreEditor::TNoteMarkKey> TScoreEditor::MarkedNoteKeys() const
{
    std::vector<TNoteMarkKey> keys;
    keys.reserve(size_t(FSelection.Count()));
    for (int i = 0; i < FSelection.Count(); ++i)
        if (FSelection.Marked(i)->Kind == mkNote) {
            // Track, source tick and key name the note in the song and not in the layout, so they
            // outlast the lines. Marked items of other kinds leave no key and are lost in a
            // relayout.
            const auto &note = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i));
            keys.push_back({note.Track(), note.SourceTick, note.Key});
        }
    return keys;
}

namespace {

// A page's note operations by source tick and key, read once for all the
// notes marked again: a hash table of the keys, each key's operations
// chained in the order drawn.
class TPageNoteDrawings {
public:
    // The table's slots {key, first entry}, then one entry {operation,
    // next entry} for each note operation in the order drawn.
    using TKeyed = std::pair<uint64_t, uint32_t>;
    // Built in memory handed over, which TakeMemory gives back.
    TPageNoteDrawings(const TRecording_Canvas &painted, std::vector<TKeyed> memory)
        : painted_(painted), table_(std::move(memory))
    {
        const std::vector<TRecordedOperation> &ops = painted.Operations();
        const auto isNote = [](const TRecordedOperation &op) { return op.Item.Kind == pkNote && op.Item.Object; };
        const size_t notes = size_t(std::count_if(ops.begin(), ops.end(), isNote));
        // The table has more than twice as many slots as notes: 100 notes give bit_width(200) = 8,
        // so 256 slots. Over half of them stay empty, which keeps the probing short and makes sure
        // it ends.
        slotBits_ = std::max(4, int(std::bit_width(2 * notes)));
        const size_t slotCount = size_t(1) << slotBits_;
        // One vector holds both parts: the slots first, then the entries. Its size is fixed from
        // here on, so references to slots stay valid.
        table_.assign(slotCount + notes, TKeyed{0, None});
        // From the last drawn to the first, so that each key's chain runs in drawing order.
        size_t entry = slotCount + notes;
        for (size_t i = ops.size(); i-- > 0;)
            if (isNote(ops[i])) {
                const auto *item = static_cast<const TNoteItem *>(ops[i].Item.Object);
                TKeyed &slot = SlotOf(KeyOf(item->SourceTick, item->Key));
                // The new entry goes in front of the key's chain. As the operations are read
                // backwards, the first one drawn ends up at its head.
                table_[--entry] = {i, slot.second};
                slot.second = uint32_t(entry);
            }
    }
    // The first operation drawing the note of the key that passes the test.
    template <class Test> const TRecordedOperation *FirstDrawn(int32_t sourceTick, int key, Test test)
    {
        // A key that was not drawn ends on an empty slot, whose second value is None, so the loop
        // doesn't run at all.
        for (uint32_t e = SlotOf(KeyOf(sourceTick, key)).second; e != None; e = table_[e].second)
            if (const TRecordedOperation &op = painted_.Operations()[size_t(table_[e].first)]; test(op))
                return &op;
        return nullptr;
    }
    // Every operation of an item counts, whatever kind it was painted as:
    // the union of their boxes for each item asked for.
    void MeasureDrawn(const std::vector<const void *> &items)
    {
        drawn_.clear();
        drawn_.reserve(items.size());
        for (const void *item : items)
            drawn_.push_back({item, TRect{}, false});
        // Sorted by address for the binary search in Find; an item asked for twice is kept once,
        // so its box and its Shown flag exist in one place.
        std::sort(drawn_.begin(), drawn_.end(), [](const TDrawn &x, const TDrawn &y) { return x.Item < y.Item; });
        drawn_.erase(std::unique(drawn_.begin(), drawn_.end(),
                                 [](const TDrawn &x, const TDrawn &y) { return x.Item == y.Item; }),
                     drawn_.end());
        // An item's operations mostly follow each other: one look-up a run.
        const void *runObject = nullptr;
        TDrawn *run = nullptr;
        for (const TRecordedOperation &op : painted_.Operations()) {
            const TRect &b = op.Box;
            // Operations without an item or without extent would add nothing or spoil the union.
            if (!op.Item.Object || b.Right <= b.Left || b.Bottom <= b.Top)
                continue;
            if (op.Item.Object != runObject) {
                runObject = op.Item.Object;
                run = Find(runObject);
            }
            if (!run)
                continue;
            TRect &d = run->Box;
            // An empty box stands for nothing found so far, and the first operation's box replaces
            // it. Uniting with the zeros would stretch the area to the page's corner.
            d = d.Right <= d.Left ? b
                                  : TRect{std::min(d.Left, b.Left), std::min(d.Top, b.Top), std::max(d.Right, b.Right),
                                          std::max(d.Bottom, b.Bottom)};
        }
    }
    TRect Drawn(const void *item)
    {
        const TDrawn *at = Find(item);
        return at ? at->Box : TRect{};
    }
    // Whether a mark shows the measured item: marked shown by MarkShown.
    bool Shown(const void *item)
    {
        const TDrawn *at = Find(item);
        return at && at->Shown;
    }
    void MarkShown(const void *item)
    {
        if (TDrawn *at = Find(item))
            at->Shown = true;
    }
    // The last call on this object: the table is moved out, and a look-up after it would have no
    // slots.
    std::vector<TKeyed> TakeMemory() { return std::move(table_); }

private:
    static constexpr uint32_t None = UINT32_MAX;
    // The tick takes the high half and the key the low one. The casts through uint32_t keep a
    // negative value from spreading its sign over the other half.
    static uint64_t KeyOf(int32_t sourceTick, int key) { return uint64_t(uint32_t(sourceTick)) << 32 | uint32_t(key); }
    // The key's slot, or the empty one where it goes.
    TKeyed &SlotOf(uint64_t key)
    {
        const size_t mask = (size_t(1) << slotBits_) - 1;
        // The multiplication spreads the key, and its top bits choose the slot; a taken slot leads
        // to the next one, past the end to the first. The least of 4 bits also keeps the shift
        // below 64.
        for (size_t at = size_t((key * 0x9E3779B97F4A7C15u) >> (64 - slotBits_));; at = (at + 1) & mask) {
            TKeyed &slot = table_[at];
            if (slot.second == None || slot.first == key) {
                // Writing the key into an empty slot during a mere look-up does no harm: the slot
                // counts as empty for as long as its second value is None.
                slot.first = key;
                return slot;
            }
        }
    }
    // Held by reference: the recording has to outlive this table, and the operations that
    // FirstDrawn returns point into it.
    const TRecording_Canvas &painted_;
    std::vector<TKeyed> table_;
    int slotBits_ = 4;
    // The items measured, by address.
    struct TDrawn {
        const void *Item;
        TRect Box;
        bool Shown;
    };
    TDrawn *Find(const void *item)
    {
        const auto at = std::lower_bound(drawn_.begin(), drawn_.end(), item,
                                         [](const TDrawn &d, const void *i) { return d.Item < i; });
        return at != drawn_.end() && at->Item == item ? &*at : nullptr;
    }
    std::vector<TDrawn> drawn_;
};

}  // namespace

void TScoreEditor::MarkNotesAgain(const std::vector<TNoteMarkKey> &keys)
{
    MarkNoteKeys(keys);
    update();
}

void TScoreEditor::MarkNoteKeys(const std::vector<TNoteMarkKey> &keys)
{
    // The work goes in two rounds: the first finds the operation that drew each note, the second
    // marks them. Between the two, the boxes of all items wanted on a page are measured in one
    // pass over its operations.
    if (keys.empty())
        return;
    // Only the pages in view are read for their marks now; a note elsewhere
    // stays marked without one until its page is shown.
    int firstShown = 0, lastShown = -1;
    PagesInView(firstShown, lastShown);
    // Each key's page and the operation that drew its note on its staff.
    struct TFound {
        int Page = 0;
        const TRecordedOperation *Op = nullptr;
    };
    // Runs parallel to keys. An entry without an operation takes the way without a mark in the
    // second round.
    std::vector<TFound> found(keys.size());
    std::map<int, TPageNoteDrawings> drawings;
    std::map<int, std::vector<const void *>> wanted;
    // Keys in position order mostly lie in the bar of the key before, many at its tick.
    int32_t lastBar = -1;
    // Empty at the start, so the first key is looked up whatever its tick, even tick 0.
    std::optional<int32_t> lastTick;
    TBarPlace lastPlace;
    for (size_t k = 0; k < keys.size(); ++k) {
        const TNoteMarkKey &key = keys[k];
        if (key.SourceTick != lastTick) {
            lastTick = key.SourceTick;
            if (const int32_t bar = ScorePositionBar(key.SourceTick); bar != lastBar) {
                lastBar = bar;
                lastPlace = PlaceOfScoreBar(bar);
            }
        }
        const TBarPlace place = lastPlace;
        // The shown indexes count from 0: 2..3 in view means pages 3 and 4. Other pages aren't
        // recorded now; the flag makes ShowPendingMarks look again when the view has moved.
        if (place.Page && (place.Page <= firstShown || place.Page > lastShown + 1)) {
            marksPending_ = true;
            continue;
        }
        if (!place.Page || !Geometry())
            continue;
        auto at = drawings.find(place.Page);
        if (at == drawings.end()) {
            std::vector<TPageNoteDrawings::TKeyed> memory;
            // The tables' memory from earlier runs is used again, as marking runs after each edit
            // of some bars.
            if (!spareNoteKeys_.empty()) {
                memory = std::move(spareNoteKeys_.back());
                spareNoteKeys_.pop_back();
            }
            at = drawings.try_emplace(place.Page, RecordPage(place.Page), std::move(memory)).first;
            lastBar = -1;   // recording lays the page's lines out: their places are asked again
        }
        found[k].Page = place.Page;
        // Several tracks can hold a note of the same tick and key. The staff that the operation
        // was drawn on has to print the key's track, otherwise the next operation in the chain is
        // tried.
        found[k].Op = at->second.FirstDrawn(key.SourceTick, key.Key, [&](const TRecordedOperation &op) {
            const TBarPlace drawnAt = PlaceOfScoreBar(op.Item.Bar);
            const TPageLineObject *line = drawnAt.Page ? &Geometry()->Line(drawnAt.Page, drawnAt.Line) : nullptr;
            return line && op.Item.Staff >= 0 && op.Item.Staff < line->StaffCount() &&
                   line->Staff(op.Item.Staff)->PrintTrack &&
                   line->Staff(op.Item.Staff)->PrintTrack->TrackNr == key.Track;
        });
        if (found[k].Op)
            wanted[place.Page].push_back(found[k].Op->Item.Object);
    }
    // An item drawn on one page: whether it shows a mark is kept with its box.
    for (auto &[page, items] : wanted) {
        TPageNoteDrawings &drawn = drawings.at(page);
        drawn.MeasureDrawn(items);
        // Items that have a mark already are flagged, so that a second one isn't laid over it.
        for (const TMarkShown &m : marks_)
            drawn.MarkShown(m.Object);
    }
    std::optional<TScoreData::TStaffOfTrack> staffOfTrack;
    // The staff table is built once for all keys, and only if the score has its list of printed
    // tracks; without it the staff stays -1.
    if (Score() && Score()->PrintSection && Score()->PrintSection->PrintTrackList)
        staffOfTrack.emplace(*Score());
    const auto staffOf = [&](int32_t track) { return staffOfTrack ? (*staffOfTrack)(track) : -1; };
    // This round keeps the order of the keys, which is then the order in which the notes enter the
    // selection.
    for (size_t k = 0; k < keys.size(); ++k) {
        const TNoteMarkKey &key = keys[k];
        bool shown = false;
        if (const TRecordedOperation *op = found[k].Op) {
            const void *item = op->Item.Object;
            TPageNoteDrawings &drawn = drawings.at(found[k].Page);
            // Two keys may lead to the same item. The first one marks it and the flag makes the
            // second count as shown.
            shown = drawn.Shown(item);
            if (!shown) {
                shown = MarkPainted(op->Item, found[k].Page, drawn.Drawn(item));
                if (shown)
                    drawn.MarkShown(item);
            }
        }
        // Not laid out yet: marked without a mark.
        const TPart *part = nullptr;
        TScoreHitRec hit;
        if (!shown && Song() && Song()->Track(key.Track) &&
            Song()->Track(key.Track)->PartAtTick(key.SourceTick, part, hit.PartIndex)) {
            // The note is put together from its key alone and has no layout item. ShowPendingMarks
            // knows such notes by that and swaps them for marked ones. A key whose track has no
            // part at the tick is let go.
            hit.Track = key.Track;
            hit.Tick = hit.PositionKey = key.SourceTick;
            hit.Key = uint8_t(key.Key);
            hit.EditorE = staffOf(key.Track);
            auto note = std::make_unique<TMarkedNotenObj>(hit);
            note->Key = uint8_t(key.Key);
            note->SourceTick = key.SourceTick;
            FSelection.InsertMarked(std::move(note));
        }
    }
    for (auto &[page, drawn] : drawings)
        spareNoteKeys_.push_back(drawn.TakeMemory());
}

void TScoreEditor::PagesInView(int &first, int &last) const
{
    // Works on a copy with the widget's present size, since the strip's may stem from another
    // surface that was painted.
    TPageStrip view = strip_;
    view.ViewWidth = width();
    view.ViewHeight = height();
    view.VisiblePages(first, last);
}

void TScoreEditor::ShowPendingMarks()
{
    // PaintView calls this for every paint, so it returns at once while no note waits for its
    // mark.
    if (!marksPending_ || !Geometry())
        return;
    int firstShown = 0, lastShown = -1;
    PagesInView(firstShown, lastShown);
    // The notes marked without a mark whose page is in view now, taken out
    // and marked again there.
    std::vector<TNoteMarkKey> keys;
    bool elsewhere = false;
    // Many notes share a bar, and notes marked together often a tick: each
    // bar's page is looked up once, a tick's bar again only after another tick.
    std::unordered_map<int32_t, int> pageOfBar;
    int32_t lastTick = 0;
    int lastPage = -1;
    const auto pageOf = [&](int32_t tick) {
        // lastPage starts at -1 to say that no tick was looked up yet, which lets tick 0 work as
        // any other.
        if (lastPage < 0 || tick != lastTick) {
            const auto [at, fresh] = pageOfBar.try_emplace(ScorePositionBar(tick), 0);
            if (fresh)
                at->second = PlaceOfScoreBar(at->first).Page;
            lastTick = tick;
            lastPage = at->second;
        }
        return lastPage;
    };
    std::vector<int> taken;
    for (int i = 0; i < FSelection.Count(); ++i) {
        if (FSelection.Marked(i)->Kind != mkNote)
            continue;
        const auto &note = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i));
        // A note with a layout item has its mark and stays as it is.
        if (note.NoteItem())
            continue;
        const int page = pageOf(note.SourceTick);
        // The same page test as in MarkNoteKeys. If the two differed, a note could be taken out
        // and put back unmarked at every paint.
        if (page > firstShown && page <= lastShown + 1) {
            keys.push_back({note.Track(), note.SourceTick, note.Key});
            taken.push_back(i);
        } else {
            elsewhere = true;
        }
    }
    // Taken out before they are marked again, or the notes would stand in the selection twice.
    FSelection.UnmarkAt(taken);
    // Set before the call, because MarkNoteKeys may raise the flag again.
    marksPending_ = elsewhere;
    MarkNoteKeys(keys);
}

void TScoreEditor::ShowMarkedNotes()
{
    // Swaps the selection for marks on the present layout. Marked items other than notes are
    // dropped by this.
    const std::vector<TNoteMarkKey> keys = MarkedNoteKeys();
    ForgetSelection();
    MarkNotesAgain(keys);
}

bool TScoreEditor::RebuildBarRange(int32_t firstBar, int32_t lastBar)
{
    if (!Pages())
        return true;
    // Marked notes stay marked where the edit left them.
    const std::vector<TNoteMarkKey> keptNotes = MarkedNoteKeys();
    // The selection refers to lines that the relayout replaces, so it goes while they still exist,
    // after its keys are saved.
    ForgetSelection();
    const int before = strip_.PageCount;
    // The pictures of the pages whose lines or tops change paint those lines
    // again: the band they take, widened by how far ink reaches beyond them.
    std::vector<TPageSignature> signatures;
    signatures.reserve(size_t(Pages()->PageCount()));
    const double noteSize = Pages()->NoteSize();
    for (int p = 1; p <= Pages()->PageCount(); ++p)
        signatures.push_back(PageSignature(p));
    // The pages in view are laid out again now, the rest when shown or in idle time.
    int firstShown = 0, lastShown = -1;
    // With index 3 the last in view, the layout runs through page 4. The least value of 1 lays out
    // the first page even if none is in view.
    strip_.VisiblePages(firstShown, lastShown);
    try {
        ++layouts_;
        Pages()->Relayout(firstBar, lastBar, std::max(lastShown + 1, 1));
    } catch (const std::exception &e) {
        FailedLayout(e);
        // True makes the caller treat the pages as changed, which is the cautious answer after a
        // failure as well as without pages.
        return true;
    }
    changedPages_.clear();
    if (Pages()->NoteSize() != noteSize)
        pictures_.DropAll();   // laid out anew at another size
    const int32_t margin = Pages()->InkMargin();
    // The loop runs to the larger of the two counts, so pages that were added and pages that are
    // gone are both reported as changed.
    for (int p = 1; p <= std::max(Pages()->PageCount(), int(signatures.size())); ++p) {
        if (p > int(signatures.size()) || p > Pages()->PageCount()) {
            changedPages_.push_back(p);
            pictures_.DropPage(p);
        } else if (const std::optional<TPictureBand> band = ChangedPictureBand(signatures[size_t(p - 1)], PageSignature(p))) {
            changedPages_.push_back(p);
            // With an ink margin of 40 a change in 1000..1500 is painted again from 960 to 1540,
            // so stems and slurs that reach out of their line leave no remains.
            pictures_.MarkStale(p, {band->Top - margin, band->Bottom + margin});
        }
    }
    if ((Pages()->IdleWork() || (Song() && Song()->UndoStore.HasDropped())) && !layoutTimer_.isActive())
        layoutTimer_.start();
    RefreshHit();
    barCursor_.reset();
    hoverHit_ = {};
    ApplyLayoutChange(before);
    // Marking comes after ApplyLayoutChange, which drops the recordings; the notes are then sought
    // in fresh ones.
    MarkNotesAgain(keptNotes);
    FindMarksAgain();
    return Pages()->PageCount() != before;
}

bool TScoreEditor::RebuildPartBars(int32_t firstBar, int32_t lastBar, std::vector<TScorePages::TChangedPart> parts)
{
    // Only the pages' relayout below reads the list.
    if (Pages())
        Pages()->SetChangedParts(std::move(parts));
    return RebuildBarRange(firstBar, lastBar);
}

bool TScoreEditor::ScoreBarsOf(int32_t firstSongBar, int32_t lastSongBar, int32_t &first, int32_t &last) const
{
    if (!Score() || !Score()->FieldList)
        return false;
    // Starting crossed over makes the last test fail when no bar matches.
    first = INT32_MAX, last = INT32_MIN;
    const int32_t total = Score()->FieldList->TotalBars();
    for (int32_t s = 1; s <= total; ++s) {
        const int32_t songBar = Score()->FieldList->ScoreBarToSongBar(s);
        // A repeat can show a song bar more than once. If the score bars 1..6 stand for the song
        // bars 1, 2, 3, 2, 3, 4, song bar 2 gives the range 2..4, bar 3 in between included.
        if (songBar >= firstSongBar && songBar <= lastSongBar) {
            first = std::min(first, s);
            last = std::max(last, s);
        }
    }
    return first <= last;
}

uint64_t TScoreEditor::StaffLookOfTracks() const
{
    // FNV-1a over what each track gives its staff.
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    const TTapeSong *song = Song();
    for (int t = 1; song && t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song->Track(t);
        // Each value is shifted by a byte so that they don't cover one another in a single step.
        // The result is only compared with an earlier one from here: equal means that the staves
        // need no full relayout.
        mix(uint64_t(track.KeyTyp) | uint64_t(track.TrackType) << 8 | uint64_t(track.ShowInMainScore) << 16 |
            uint64_t(track.IsUnused()) << 24);
        for (const char c : track.TrackName)
            mix(uint8_t(c));
    }
    return hash;
}

void TScoreEditor::HearChange(const TSongChange &change)
{
    if (change.Song != Song())
        return;
    // An undo or redo that brings another arrangement to view: the form
    // binds the editor to it, laid out anew.
    if (const int32_t shown = change.ShownArrangement();
        shown >= 0 && shown != arrangement_ && Song()->GetScoreData(shown)) {
        // The host binds the editor to the other arrangement with a layout of its own, so the rest
        // of this change needs no handling.
        host_.ShowArrangement(shown);
        return;
    }
    if (!Pages())
        return;
    constexpr uint32_t notShown = saBand | saStyleSections | saSongEvents;
    // A change made up of nothing but parts that the pages don't show ends here, without a
    // repaint.
    if (!change.Has(saEverything & ~notShown))
        return;
    // A change to the tracks counts only if it alters what the staves are drawn from; staffLook_
    // was taken when the engine was last bound.
    const bool staves = change.Has(saTracks) && StaffLookOfTracks() != staffLook_;
    if (staves || change.Has(saScoreLayout | saArrangements)) {
        Relayout();
        return;
    }
    int32_t first = 0, last = 0;
    switch (change.RangeResult) {
    case 1:
        UnmarkAll(false);
        Relayout();
        break;
    case 2:
        // The change counts bars of the song, the layout those of the score. If the arrangement
        // shows none of them, there is nothing to do.
        if (!ScoreBarsOf(change.FromBar, change.ToBar, first, last))
            break;
        if (change.NotesOnly()) {
            std::vector<TScorePages::TChangedPart> parts;
            // The parts keep the bars as the change gives them; just the overall range was turned
            // into score bars.
            for (const TChangedPartBars &part : change.Parts)
                parts.push_back({part.Track, part.PartIndex, part.FromBar, part.ToBar});
            RebuildPartBars(first, last, std::move(parts));
        } else {
            RebuildBarRange(first, last);
        }
        break;
    default:
        // Without bars: what lies in the bars is laid out anew; the tempo, page
        // objects and the parts' other events are painted again.
        if (change.Has(saEverything & ~notShown & ~(saTempo | saScorePages | saPartEvents | saTracks))) {
            // The selection goes first, so that Relayout finds no note keys to mark again.
            UnmarkAll(false);
            Relayout();
        } else if (change.Has(saTempo | saScorePages | saPartEvents)) {
            RefreshAfterClear();
        }
        break;
    }
}

// ---- Inserting ----

// ---- Mouse and keys ----

namespace {

// Pixels the pointer travels before a press becomes a drag: notes, other
// objects, the rubber band. Counted on the screen, whatever the zoom.
constexpr int NoteDragPixels = 7, ObjectDragPixels = 15, BandPixels = 3;

int PointerTravel(QPoint a, QPoint b)
{
    // The larger of the two distances counts, not their sum: 5 across and 3 down make 5.
    return std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

}  // namespace

void TScoreEditor::mousePressEvent(QMouseEvent *event)
{
    if (thumbnail_)
        return;
    pressSeen_ = true;
    if (keyCursor_.On) {
        keyCursor_.On = false;
        AnnounceKeyCursor();
    }
    lastMouse_ = event->position().toPoint();
    // A new press starts afresh, whatever the last one left behind if its release never arrived.
    dragScrolling_ = false;
    handlePressed_ = 0;
    HideInplaceEdit();
    int page = 0;
    int32_t x = 0, y = 0;
    if (!PageAtPoint(lastMouse_, page, x, y)) {
        // The desk beside the pages: nothing.
        FHit = {};
        return;
    }
    // A press on a page makes it the current one, from which the page keys count on.
    currentPage_ = page;
    if (event->button() != Qt::LeftButton) {
        // Looking makes nothing: a press only finds what lies there.
        if (LocateStaffAt(page, x, y))
            host_.PointerOver(FHit);
        return;
    }
    // This empties gesture_, so it has to come before the new press is written into it.
    AbandonGesture();
    gesture_.Active = true;
    gesture_.Page = page;
    gesture_.PressX = gesture_.LastX = x;
    gesture_.PressY = gesture_.LastY = y;
    // Kept in view pixels besides the page units, since the travel that turns a press into a drag
    // is measured on the screen.
    gesture_.PressView = lastMouse_;
    SelectDragInput().Abandon();
    // A page handle acts on a click, at the release.
    if ((handlePressed_ = PageHandleAt(page, x, y))) {
        handlePage_ = page;
        return;
    }
    const auto startScrolling = [&] {
        dragScrolling_ = true;
        scrollAnchor_ = lastMouse_;
        setCursor(Qt::PointingHandCursor);
    };
    switch (FScreenWorkMode) {
    case swm_SelectMode:
        // An armed find: the press starts the frame wherever it is.
        if (TakeFind()) {
            if (!(event->modifiers() & Qt::ControlModifier))
                ForgetSelection();
            if (LocateStaffAt(page, x, y))
                host_.PointerOver(FHit);
            break;
        }
        // Page objects are tried before the test for the contents, because they may lie in the
        // margins too.
        if (PressPageObject(page, x, y, event->modifiers()))
            break;
        if (!InsideContents(page, x, y)) {
            // Beside the contents the page strip follows the pointer.
            ForgetSelection();
            ReportBarSelection(true);
            startScrolling();
            break;
        }
        PressSelect(event, page, x, y);
        break;
    case swm_InsertMode:
        if (PageObjectInsertMode())
            PressObjectInsert(page, x, y);
        else if (!InsideContents(page, x, y))
            startScrolling();
        else
            InsertInput().Press(page, QPoint(x, y), event->modifiers() & Qt::ShiftModifier);
        break;
    case swm_TextMode: TextInput().Press(page, QPoint(x, y)); break;
    case swm_MarginMode:
        // The margin lines are tried first; the strip is dragged only if the press hit neither a
        // line nor a box nor the contents.
        PressMargin(page, x, y);
        // The bar-count boxes stand beside the contents.
        if (!margin_.Code && margin_.HoverLine < 0 && !InsideContents(page, x, y))
            startScrolling();
        break;
    default:
        if (LocateStaffAt(page, x, y))
            host_.PointerOver(FHit);
        break;
    }
}

void TScoreEditor::PressSelect(QMouseEvent *event, int page, int32_t x, int32_t y)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier, shift = event->modifiers() & Qt::ShiftModifier;
    const bool hit = LocateStaffAt(page, x, y);
    if (hit)
        host_.PointerOver(FHit);
    // Handles take part only without a modifier, as Shift and Ctrl change the selection instead.
    if (!shift && !ctrl && PressMarkHandle(page, x, y))
        return;
    bool onMarked = false;
    // With Shift the objects are passed over and the press goes on to extend the bars.
    if (!shift && MarkObjectAt(page, x, y, ctrl, onMarked)) {
        // The first press marks and goes no further. A drag is prepared when the item was marked
        // before, the selection has a focus and a staff lies under the pointer.
        if (!onMarked || !FSelection.Focus || !hit)
            return;
        // A press on the selection grabs it: the drag starts once the pointer travels.
        SelectDragInput().Grab(page, QPoint(x, y));
        // mouseMoveEvent reads the target: 25 starts dragging after more than 7 pixels, 29 after
        // more than 15.
        gesture_.Target = SelectDragInput().Notes() ? 25 : 29;
        StartTimer(300);
        return;
    }
    if (!ctrl)
        ForgetSelection();
    if (hit) {
        // Whole systems stay chosen if they were; any other kind falls back to the bars of the
        // staff.
        if (FScreenSubSelectMode != ssm_SystemBars)
            FScreenSubSelectMode = ssm_Bars;
        ClickBars(shift, false);
    } else {
        ReportBarSelection(true);
    }
}

void TScoreEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (thumbnail_)
        return;
    lastMouse_ = event->position().toPoint();
    int page = 0;
    int32_t x = 0, y = 0;
    const bool onPage = PageAtPoint(lastMouse_, page, x, y);
    // While the strip is dragged nothing else follows the pointer, neither the bar cursor nor the
    // host's display.
    if (dragScrolling_) {
        if (event->buttons() & Qt::LeftButton)
            DragScrollTo(lastMouse_);
        return;
    }
    if (gesture_.Active && (event->buttons() & Qt::LeftButton)) {
        if (!onPage)
            page = 0;
        // A press on a page handle waits for its release and never turns into a drag.
        if (handlePressed_)
            return;
        const int travel = PointerTravel(lastMouse_, gesture_.PressView);
        switch (FScreenWorkMode) {
        case swm_MoveMode:
            // Once passed it stays passed, so bringing the item back near its start goes on moving
            // it.
            if (!gesture_.Passed && travel > (gesture_.Target == 25 ? NoteDragPixels : ObjectDragPixels))
                gesture_.Passed = true;
            if (!gesture_.Passed)
                break;
            if (gesture_.Mark >= 0)
                DragMarkHandle(x, y);
            else if ((gesture_.Target >= 1 && gesture_.Target <= 8) || gesture_.Target == 17 || gesture_.Target == 18)
                DragPageObjects(page, x, y);
            else
                DragTo(page, x, y, event->modifiers());
            break;
        case swm_SelectMode:
            if (travel <= BandPixels)
                break;
            // More than 3 pixels turn the press into a frame, and the same event falls through to
            // draw its first band. The release puts the mode back.
            FScreenWorkMode = swm_FrameMode;
            gesture_.Frame = true;
            [[fallthrough]];
        case swm_FrameMode:
            FollowBand(page, x, y);
            break;
        case swm_InsertMode:
            if (PageObjectInsertMode())
                MoveObjectInsert(page, x, y);
            else
                InsertInput().Move(page, QPoint(x, y), event->modifiers() & Qt::ShiftModifier);
            break;
        case swm_TextMode: TextInput().Move(page, QPoint(x, y)); break;
        // Page 0 says that the pointer has left the page the margin belongs to.
        case swm_MarginMode: MoveMargin(page == gesture_.Page ? page : 0, x, y, true); break;
        default: break;
        }
        FollowEdgeScroll();
        return;
    }
    // The cursor: a page handle, beside the contents, or what the mode shows.
    if (!onPage)
        unsetCursor();
    else if (PageHandleAt(page, x, y))
        setCursor(Qt::SizeAllCursor);
    else if (FScreenWorkMode == swm_MarginMode)
        MoveMargin(page, x, y, false);
    else if (!InsideContents(page, x, y) && FScreenWorkMode == swm_SelectMode && !FreeObjectAt(page, x, y))
        setCursor(Qt::PointingHandCursor);
    else if (PageObjectInsertMode())
        setCursor(FScreenSubInsertMode == sum_GlobalTextSymbole ? Qt::IBeamCursor : Qt::CrossCursor);
    else
        unsetCursor();
    const bool hit = onPage && LocateStaffAt(page, x, y);
    if (!onPage)
        FHit = {};
    // Pointer events come in far greater number than bars change. With the same hit, and a bar
    // cursor that agrees with it, there is no report and no repaint.
    if (!(FHit == hoverHit_ && barCursor_.has_value() == FHit.Found())) {
        hoverHit_ = FHit;
        host_.PointerOver(FHit);
        if (FHit.Found())
            barCursor_ = TScoreOverlay{TScoreOverlay::BarCursor, FHit.Page, BarRect(FHit, false), CursorGreen};
        else
            barCursor_.reset();
        update();
    }
    // The insert feedback follows the pointer over the staves.
    if (FScreenWorkMode == swm_InsertMode && FScreenSubInsertMode == sum_Noten) {
        int32_t tick = 0;
        int key = -1;
        const bool note = hit && NoteAtStaffPoint(x, y, !(event->modifiers() & Qt::ShiftModifier), tick, key);
        // A note snaps to the place found for it, otherwise the feedback stays at the pointer and
        // is shown as not fitting.
        ShowFeedbackAt(page, note ? NotePoint().x() : x, note ? NotePoint().y() : y, note);
    } else if (FScreenWorkMode == swm_InsertMode || FScreenWorkMode == swm_TextMode) {
        ShowFeedbackAt(page, x, y, hit);
    }
}

void TScoreEditor::mouseReleaseEvent(QMouseEvent *event)
{
    lastMouse_ = event->position().toPoint();
    // Both timers stop whatever button is released, so no edge scrolling runs on after it.
    StopTimer();
    dragScrollTimer_.stop();
    if (event->button() == Qt::RightButton) {
        PopupAt(lastMouse_, Qt::RightButton);
        return;
    }
    if (!gesture_.Active || event->button() != Qt::LeftButton)
        return;
    // A drawn frame has changed the mode by now, so this is a plain click. If it opens a menu, the
    // gesture ends without touching the selection further.
    if (FScreenWorkMode == swm_SelectMode && !gesture_.Passed && PopupAt(lastMouse_, Qt::LeftButton)) {
        gesture_ = {};
        return;
    }
    int page = 0;
    int32_t x = 0, y = 0;
    if (!PageAtPoint(lastMouse_, page, x, y))
        page = 0;
    if (dragScrolling_) {
        dragScrolling_ = false;
        unsetCursor();
        gesture_ = {};
        return;
    }
    if (handlePressed_) {
        // Only a click on the handle zooms: a drag from it drops nothing.
        const int handle = handlePressed_;
        handlePressed_ = 0;
        const bool click = page == handlePage_ && PageHandleAt(page, x, y) == handle &&
                           PointerTravel(lastMouse_, gesture_.PressView) <= BandPixels;
        gesture_ = {};
        if (click)
            ApplyPageHandle(page, handle);
        return;
    }
    switch (FScreenWorkMode) {
    case swm_MoveMode:
        // The mode goes back before the drop is carried out, so what the drop sets off already
        // finds the editor selecting.
        FScreenWorkMode = swm_SelectMode;
        if (gesture_.Mark >= 0) {
            ReleaseMarkHandle();
        } else if ((gesture_.Target >= 1 && gesture_.Target <= 8) || gesture_.Target == 17 || gesture_.Target == 18) {
            ReleasePageObjects(page, x, y, event->modifiers());
        } else if (gesture_.Passed) {
            // Ctrl makes a copy if it is held at the release; a copy chosen earlier in the drag
            // remains one.
            SelectDragInput().SetCopy(SelectDragInput().Copy() || (event->modifiers() & Qt::ControlModifier));
            // The last step of the drag brings the items to the release point and to the final
            // copy state; DropMarked then acts on that.
            DragTo(page, x, y, event->modifiers());
            DropMarked();
        }
        break;
    case swm_FrameMode: {
        FScreenWorkMode = swm_SelectMode;
        band_.reset();
        // The frame ends where the last move left it and not at the release, so letting go off the
        // page keeps the band that was shown.
        const QRect frame = QRect(QPoint(gesture_.PressX, gesture_.PressY), QPoint(gesture_.LastX, gesture_.LastY)).normalized();
        // Page objects wholly inside the frame are taken before the score's objects.
        std::vector<TFreeDrawMainObject *> inside;
        if (const TFreeDrawList *list = Song() ? PageObjects(*Song(), arrangement_, gesture_.Page - 1) : nullptr)
            for (int i = 0; i < list->Count(); ++i) {
                TFreeDrawMainObject *o = list->Object(i);
                if (frame.contains(QRect(o->x, o->y, std::max(1, o->w), std::max(1, o->h)).normalized()))
                    inside.push_back(o);
            }
        if (inside.empty()) {
            SelectInFrame(gesture_.Page, frame);
            break;
        }
        // The layer of the page objects is set and the old selection dropped before the objects
        // are added one by one.
        ApplyEditLayer(2, true);
        ForgetSelection();
        for (TFreeDrawMainObject *o : inside)
            MarkFreeObject(gesture_.Page, o, true);
        break;
    }
    case swm_InsertMode:
        if (PageObjectInsertMode())
            ReleaseObjectInsert(page, x, y);
        else
            InsertInput().Release(page, QPoint(x, y));
        break;
    case swm_TextMode: TextInput().Release(); break;
    case swm_MarginMode: ReleaseMargin(page == gesture_.Page ? page : 0, x, y); break;
    default: break;
    }
    gesture_ = {};
    update();
}

void TScoreEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (thumbnail_ || event->button() != Qt::LeftButton || FScreenWorkMode != swm_SelectMode)
        return;
    lastMouse_ = event->position().toPoint();
    int page = 0;
    int32_t x = 0, y = 0;
    if (!PageAtPoint(lastMouse_, page, x, y))
        return;
    // A double click on a page object opens its properties.
    if (TFreeDrawMainObject *object = FreeObjectAt(page, x, y);
        object && (FEditLayer == 2 || !LocateStaffAt(page, x, y) || !BarRect(FHit, false).contains(x, y))) {
        // The object gets the double click if its layer is active or no bar lies there.
        // LocateStaffAt stands first in that test because it fills the hit that BarRect reads.
        gesture_ = {};
        ApplyEditLayer(2, true);
        MarkFreeObject(page, object, false);
        EditMarkedObject();
        return;
    }
    // Outside the notes: the score options of what lies there.
    int staff = -1;
    switch (HitTestPageArea(page, x, y, staff)) {
    case 1: host_.ShowScoreOptionsAt(5, -1); return;
    case 2:
    case 3: host_.ShowScoreOptionsAt(4, -1); return;
    case 4: host_.ShowScoreOptionsAt(2, staff); return;
    default: break;
    }
    if (!LocateStaffAt(page, x, y))
        return;
    // The finished click leaves no gesture behind, just the position, which the editing opened
    // below can start from.
    gesture_ = {};
    gesture_.PressX = x;
    gesture_.PressY = y;
    if (FSelection.Count() > 0 && FSelection.CommonKind() == mkTrackText) {
        EditMarkedFreeText();
        return;
    }
    if (FSelection.Count() == 1) {
        TextInput().OpenEdit();
        return;
    }
    if (FSelection.Count() == 0 && (FScreenSubSelectMode == ssm_Bars || FScreenSubSelectMode == ssm_SystemBars)) {
        // The other kind of bars: the staff's or the whole system's.
        FScreenSubSelectMode = FScreenSubSelectMode == ssm_Bars ? ssm_SystemBars : ssm_Bars;
        // ClickBars may turn the mode into ssm_BarHeader, which is why the mode is read again
        // after it.
        ClickBars(false, true);
        // On the header of a line's first bar: the score options' first page for that staff.
        if (FScreenSubSelectMode == ssm_BarHeader && FHit.Found() && FHit.Staff >= 0)
            host_.ShowScoreOptionsAt(1, FHit.Staff);
    }
}

void TScoreEditor::TextPlaced(int32_t)
{
    // The change report has laid the text's bars out again.
}

bool TScoreEditor::MarkedTextPlace(QPoint &at, int &height) const
{
    if (marks_.empty())
        return false;
    const TMarkShown &mark = marks_.front();
    at = ViewPointOf(mark.Page, mark.Area.left(), mark.Area.top());
    // The height is the distance between two mapped points, so it is in view pixels and matches
    // the painted mark to the pixel.
    height = ViewPointOf(mark.Page, 0, mark.Area.bottom() + 1).y() - at.y();
    return true;
}

void TScoreEditor::AbandonGesture()
{
    // The base class goes first, while the gesture's state can still be read; what this view shows
    // of it is taken away afterwards.
    TScoreEditorBase::AbandonGesture();
    feedback_.reset();
    band_.reset();
    ghosts_.clear();
    gesture_ = {};
    update();
}

void TScoreEditor::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // currentPage_ counts from 1, so as an index from 0 it is the next page already, and less 2 it
    // is the one before. On page 1 that gives -1, which ScrollToPage ignores.
    case Qt::Key_PageDown: ScrollToPage(currentPage_, false); break;
    case Qt::Key_PageUp: ScrollToPage(currentPage_ - 2, false); break;
    case Qt::Key_Home: ScrollToPage(0, true); break;
    // The rest is laid out first, or the last page would be the last one known so far.
    case Qt::Key_End: LayOutAll(); ScrollToPage(strip_.PageCount - 1, false); break;
    case Qt::Key_Plus: ZoomIn(); break;
    case Qt::Key_Minus: ZoomOut(); break;
    // The arrows send one wheel notch, so they move by the same zoom dependent distance and stop
    // at the same limits.
    case Qt::Key_Left: MouseWheelAt(Qt::ShiftModifier, 120); break;
    case Qt::Key_Right: MouseWheelAt(Qt::ShiftModifier, -120); break;
    case Qt::Key_Up: MouseWheelAt({}, 120); break;
    case Qt::Key_Down: MouseWheelAt({}, -120); break;
    // Returns without accepting, which leaves it to the base class what happens to the key.
    default: TScoreEditorBase::keyPressEvent(event); return;
    }
    event->accept();
}
