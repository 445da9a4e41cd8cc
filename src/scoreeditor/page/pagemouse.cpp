// The page editor's mouse on what only the page view has: page objects
// pressed, marked, dragged to another page, copied and resized by their
// frame handles; page objects drawn out in their insert modes; the page
// handles that set the zoom; the page strip dragged by a press beside the
// contents.
#include "scoreeditor/page/scoreeditor.h"

#include "document/markedlist.h"
#include "editing/pageobjects.h"
#include "layout/freedraw.h"
#include "layout/scoredata.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "scoreeditor/scoreeditorhost.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr uint32_t PageObjectGhostColour = 0xC08000;

int32_t PageMouseNearest(double v)
{
    return int32_t(std::nearbyint(v));
}

}  // namespace

int TScoreEditor::PageHandleAt(int page, int32_t x, int32_t y) const
{
    if (!Score() || thumbnail_ || page < 1)
        return 0;
    const int32_t w = Score()->PWith, h = Score()->PHeight;
    if (x >= 0 && x <= 80 && y >= 0 && y <= 80)
        return 1;
    if (x >= 0 && x <= 80 && y >= h - 80 && y <= h)
        return 2;
    if (x >= w / 2 - 80 && x <= w / 2 + 80 && y >= 0 && y <= 80)
        return 3;
    return 0;
}

bool TScoreEditor::InsideContents(int page, int32_t x, int32_t y) const
{
    if (!Score() || PageHandleAt(page, x, y))
        return false;
    const TScoreData &s = *Score();
    const int32_t m = FScreenWorkMode == swm_MarginMode ? 30 : 0;
    return x >= s.LM - m && x <= s.PWith - s.RM + m && y >= s.TM - m && y < s.PHeight - s.BM + m;
}

void TScoreEditor::ApplyPageHandle(int page, int handle)
{
    if (!Score() || width() <= 8 || height() <= 8)
        return;
    const double fit = TPageStrip::FitZoom(width(), height(), strip_.PageWidth, strip_.PageHeight, 1.0);
    if (handle == 3) {
        // The page's width fills the view.
        const double zoom = double(width() - 8) / strip_.PageWidth;
        SetZoomFactor(zoom / fit);
        SetZoom(zoom);
    } else {
        SetZoomFactor(1.0);
        SetZoom(fit);
    }
    ScrollToPage(page - 1, true);
}

void TScoreEditor::DragScrollTo(QPoint view)
{
    const QPoint travel = scrollAnchor_ - view;
    scrollAnchor_ = view;
    if (travel.isNull())
        return;
    strip_.ScrollX += travel.x();
    strip_.ScrollY += travel.y();
    ClampScroll();
    ScrollChangedNow();
    barCursor_.reset();
    update();
}

// ---- Scrolling at the view's edges ----

namespace {

// Pixels from the view's edge where a held drag scrolls; the most a tick scrolls.
constexpr int EdgeScrollBand = 16, EdgeScrollMost = 40;

}  // namespace

bool TScoreEditor::EdgeDragActive() const
{
    if (!gesture_.Active || dragScrolling_ || handlePressed_ || thumbnail_)
        return false;
    switch (FScreenWorkMode) {
    case swm_MoveMode: return gesture_.Passed;
    case swm_FrameMode: return true;
    case swm_MarginMode: return margin_.Code != 0;
    case swm_InsertMode: return PageObjectInsertMode();
    default: return false;
    }
}

QPoint TScoreEditor::EdgeScrollStep(QPoint view) const
{
    // Faster the further the pointer is into the band or beyond the edge.
    const auto step = [](int at, int size) {
        if (at < EdgeScrollBand)
            return -std::min(EdgeScrollMost, 2 + (EdgeScrollBand - at) / 2);
        if (at >= size - EdgeScrollBand)
            return std::min(EdgeScrollMost, 2 + (at - (size - EdgeScrollBand)) / 2);
        return 0;
    };
    return {step(view.x(), width()), step(view.y(), height())};
}

void TScoreEditor::FollowEdgeScroll()
{
    if (EdgeDragActive() && !EdgeScrollStep(lastMouse_).isNull()) {
        if (!dragScrollTimer_.isActive())
            dragScrollTimer_.start();
    } else {
        dragScrollTimer_.stop();
    }
}

void TScoreEditor::EdgeScrollTick()
{
    const QPoint step = EdgeDragActive() ? EdgeScrollStep(lastMouse_) : QPoint();
    const int32_t x0 = strip_.ScrollX, y0 = strip_.ScrollY;
    strip_.ScrollX += step.x();
    strip_.ScrollY += step.y();
    ClampScroll();
    if (strip_.ScrollX == x0 && strip_.ScrollY == y0) {
        // Nothing to drag toward, or the strip's end.
        dragScrollTimer_.stop();
        return;
    }
    // The press point where it now shows, so that travel counts on the pages.
    gesture_.PressView -= QPoint(strip_.ScrollX - x0, strip_.ScrollY - y0);
    ScrollChangedNow();
    barCursor_.reset();
    // The drag follows to the point now under the held pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(lastMouse_), QPointF(mapToGlobal(lastMouse_)), Qt::NoButton,
                     Qt::LeftButton, QGuiApplication::keyboardModifiers());
    mouseMoveEvent(&move);
    update();
}

int32_t TScoreEditor::HandleReach() const
{
    return PageMouseNearest(6 / std::max(strip_.Zoom, 0.001)) + 1;
}

int TScoreEditor::FreeObjectHandleAt(int page, int32_t x, int32_t y)
{
    const TMarkedFreeGlobalObj *item = FSelection.SingleFreeObject();
    if (!item || FSelection.Count() != 1 || !FSelection.FramePresent || item->GroupKey + 1 != page)
        return 0;
    FSelection.ScreenFrame = FSelection.FrameRect;
    const int handle = FSelection.HitTestHandles(x, y, false, HandleReach());
    return handle >= 1 && handle <= 8 ? handle : 0;
}

// ---- Pressing ----

bool TScoreEditor::PressPageObject(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers)
{
    if (const int handle = FreeObjectHandleAt(page, x, y)) {
        FScreenWorkMode = swm_MoveMode;
        gesture_.Target = uint8_t(handle);
        return true;
    }
    // On the score's layer a point on a staff is the score's; around the
    // staves a page object under it is taken.
    if (FEditLayer != 2 && LocateStaffAt(page, x, y) && (BarRect(FHit, false).contains(x, y) || !FreeObjectAt(page, x, y)))
        return false;
    if (TFreeDrawMainObject *object = FreeObjectAt(page, x, y)) {
        PressFreeObject(page, object, modifiers & Qt::ControlModifier);
        return true;
    }
    if (FEditLayer == 2) {
        ForgetSelection();
        FScreenSubSelectMode = ssm_None;
        ApplyEditLayer(0, true);
    }
    return false;
}

void TScoreEditor::PressFreeObject(int page, TFreeDrawMainObject *object, bool ctrl)
{
    ApplyEditLayer(2, true);
    FSelection.UnmarkAllButKind(mkFreeObject);
    marks_.clear();
    ReportBarSelection(true);
    if (FSelection.FindFreeObject(object)) {
        // A press on a marked object grabs the marked ones.
        FScreenWorkMode = swm_MoveMode;
        gesture_.Target = 17;
        return;
    }
    MarkFreeObject(page, object, ctrl);
}

// ---- Dragging ----

void TScoreEditor::DragPageObjects(int page, int32_t x, int32_t y)
{
    ghosts_.clear();
    const double zoom = std::max(strip_.Zoom, 0.001);
    const int32_t dx = PageMouseNearest((lastMouse_.x() - gesture_.PressView.x()) / zoom);
    const int32_t dy = PageMouseNearest((lastMouse_.y() - gesture_.PressView.y()) / zoom);
    if (gesture_.Target >= 1 && gesture_.Target <= 8) {
        if (!FSelection.FramePresent || !FSelection.SingleFreeObject())
            return;
        const TResize r = FSelection.CalcResize(-dx, -dy, gesture_.Target);
        const TRect &f = FSelection.FrameRect;
        const auto scaled = [](int32_t anchor, double factor, int32_t v) {
            return int32_t(anchor + std::nearbyint(factor * (double(v) - anchor)));
        };
        const QRect box(QPoint(scaled(r.AnchorX, r.XScale, f.Left), scaled(r.AnchorY, r.YScale, f.Top)),
                        QPoint(scaled(r.AnchorX, r.XScale, f.Right) - 1, scaled(r.AnchorY, r.YScale, f.Bottom) - 1));
        ghosts_.push_back({TScoreOverlay::DragGhost, FSelection.SingleFreeObject()->GroupKey + 1, box.normalized(),
                           PageObjectGhostColour});
    } else {
        // Over a page the objects follow the pointer onto it; elsewhere they stay on theirs.
        const int pageDelta = page ? page - gesture_.Page : 0;
        const int32_t mx = page ? x - gesture_.PressX : dx, my = page ? y - gesture_.PressY : dy;
        for (int i = 0; i < FSelection.Count(); ++i) {
            if (FSelection.Marked(i)->Kind != mkFreeObject)
                continue;
            const auto &item = static_cast<const TMarkedFreeGlobalObj &>(*FSelection.Marked(i));
            const int target = item.GroupKey + 1 + pageDelta;
            if (target < 1 || target > strip_.PageCount)
                continue;
            const TFreeDrawMainObject &o = *item.Object;
            ghosts_.push_back({TScoreOverlay::DragGhost, target,
                               QRect(o.x + mx, o.y + my, std::max(1, o.w), std::max(1, o.h)), PageObjectGhostColour});
        }
    }
    update();
}

void TScoreEditor::ReleasePageObjects(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers)
{
    ghosts_.clear();
    const bool ctrl = (modifiers & Qt::ControlModifier) || SelectDragInput().Copy();
    if (gesture_.Target >= 1 && gesture_.Target <= 8) {
        if (gesture_.Passed) {
            const double zoom = std::max(strip_.Zoom, 0.001);
            ResizeMarkedFreeObjects(gesture_.Target,
                                    PageMouseNearest((lastMouse_.x() - gesture_.PressView.x()) / zoom),
                                    PageMouseNearest((lastMouse_.y() - gesture_.PressView.y()) / zoom));
        }
    } else if (gesture_.Passed) {
        // Released beside every page: the drag ends and nothing moves.
        if (page != 0 && (x != gesture_.PressX || y != gesture_.PressY || page != gesture_.Page)) {
            if (ctrl)
                CopyMarkedFreeObjects(page, x - gesture_.PressX, y - gesture_.PressY);
            else
                EditMarkedFreeObjects(false, false, page, x - gesture_.PressX, y - gesture_.PressY);
        }
    } else if (ctrl) {
        // A Ctrl click takes a marked object out.
        if (TFreeDrawMainObject *object = FreeObjectAt(gesture_.Page, gesture_.PressX, gesture_.PressY))
            FSelection.ToggleFreeObject(gesture_.Page - 1, true, object);
    }
    FSelection.UpdateFrame();
    update();
}

// ---- Drawing out a new object ----

void TScoreEditor::PressObjectInsert(int page, int32_t x, int32_t y)
{
    ForgetSelection();
    ShowFeedbackAt(page, x, y, false);
    setCursor(FScreenSubInsertMode == sum_GlobalTextSymbole ? Qt::IBeamCursor : Qt::CrossCursor);
}

void TScoreEditor::MoveObjectInsert(int page, int32_t x, int32_t y)
{
    if (FScreenSubInsertMode != sum_GlobalInsertSymbole && FScreenSubInsertMode != sum_GlobalTextSymbole)
        return;
    FollowBand(page, x, y);
}

void TScoreEditor::FollowBand(int page, int32_t x, int32_t y)
{
    if (page == gesture_.Page) {
        gesture_.LastX = x;
        gesture_.LastY = y;
    }
    band_ = TScoreOverlay{TScoreOverlay::RubberBand, gesture_.Page,
                          QRect(QPoint(gesture_.PressX, gesture_.PressY), QPoint(gesture_.LastX, gesture_.LastY)).normalized(),
                          0xFF0000};
    update();
}

void TScoreEditor::ReleaseObjectInsert(int page, int32_t x, int32_t y)
{
    band_.reset();
    unsetCursor();
    if (page == 0)
        return;   // beside every page: nothing made, the insert mode stays
    // What was drawn out belongs to the press page.
    if (page == gesture_.Page) {
        gesture_.LastX = x;
        gesture_.LastY = y;
    }
    const int p = gesture_.Page;
    const int32_t w = gesture_.LastX - gesture_.PressX, h = gesture_.LastY - gesture_.PressY;
    const std::string text = insertText_;
    switch (FScreenSubInsertMode) {
    case sum_GlobalGraficSymbole: InsertPicture(p, gesture_.PressX, gesture_.PressY, true, text); break;
    case sum_GlobalInsertSymbole: InsertPaintBox(p, gesture_.PressX, gesture_.PressY, w, h); break;
    case sum_GlobalTextSymbole: InsertTextBox(p, gesture_.PressX, gesture_.PressY, w, h); break;
    case sum_GlobalChordSymbole: InsertGrip(p, gesture_.PressX, gesture_.PressY, text); break;
    case sum_GlobalPianoSymbole: InsertPicture(p, gesture_.LastX, gesture_.LastY, false, text); break;
    default: break;
    }
    FScreenWorkMode = swm_SelectMode;
    FScreenSubSelectMode = ssm_Global;
    update();
}
