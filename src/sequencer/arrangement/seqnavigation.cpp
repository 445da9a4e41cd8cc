// The sequencer form's scrolling, zoom, zoom popups and mouse wheel.
#include "sequencer/arrangement/sequenzerform.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/sliders/easyscroller.h"
#include "controls/flatpaint.h"
#include "document/song.h"
#include "editing/tape/sequencerstate.h"
#include "editing/windowstate.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapeviewstate.h"

#include <QFontMetrics>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A scroll step of the original form at 96 ticks per quarter: round(zoom / 6)
// bars, that is 16 / pixels per quarter.
constexpr double StepPixelsPerQuarter = 16.0;

// Holds a flag while the form moves a scroll bar itself.
class TProgrammatic {
public:
    explicit TProgrammatic(bool &flag) : flag_(flag), before_(flag) { flag_ = true; }
    // Puts back the earlier value instead of false, so a nested guard does not end the hold of an
    // outer one.
    ~TProgrammatic() { flag_ = before_; }

private:
    bool &flag_;
    bool before_;
};

}  // namespace

// ---- Horizontal ------------------------------------------------------------------

int32_t TSequenzerForm::ReachedBars() const
{
    if (!Song)
        return 1;
    // The larger of the song's minimum bar count and one bar past the last event. With a minimum
    // of 8 and the last tick in bar 12, the result is 13.
    int32_t bars = Song->MinBarCount;
    const int32_t last = Song->LastTick();
    // An empty song reports a special last tick that is no real position, so it must not be looked
    // up as a bar.
    if (last != TTapeSong::EmptySongLastTick)
        bars = std::max(bars, Song->TaktArtList.BarAtTick(last) + 1);
    return std::clamp(bars, 1, TFirstWindow::LastStartBar);
}

int32_t TSequenzerForm::ScrollStepBars() const
{
    // Guards the division below while no zoom is set.
    if (zoom_ <= 0)
        return 1;
    const double pixelsPerQuarter = TicksPerQuarter() / zoom_;
    // Zoomed out, a step covers more bars. At 96 ticks per quarter, a zoom of 48 ticks per pixel
    // gives 2 pixels per quarter and 16 / 2 = 8 bars; a zoom of 1 rounds to 0 and is raised to 1.
    return std::max<int32_t>(1, int32_t(std::nearbyint(StepPixelsPerQuarter / pixelsPerQuarter)));
}

void TSequenzerForm::RecomputeHorzRange()
{
    if (!Song)
        return;
    // While the flag is held, HorzScrollbarScroll does not extend the song, so a scroll reported
    // during these changes cannot start another round of growth.
    TProgrammatic programmatic(scrolledByForm_);
    const int32_t bars = ReachedBars();
    HorzScrollbar->SetMax(bars);
    const int32_t step = ScrollStepBars();
    HorzScrollbar->SetSmallChange(step);
    HorzScrollbar->SetLargeChange(4 * step);
    const int32_t lastTick = Song->TaktArtList.BarToTick(bars);
    const int track = HorzScrollbar->BarLength() - 2 * HorzScrollbar->ButtonWidth();
    if (track > 0 && lastTick > 0) {
        const double visible = double(PartView->width()) * zoom_;
        // The thumb takes the share of the track that the view shows of the song. With a track of
        // 400 pixels, a view of 800 pixels at zoom 6 and a last tick of 19200, that is 400 * 4800
        // / 19200 = 100. The clamp comes before the cast so the value fits an int, and the thumb
        // never gets narrower than a button.
        const int thumb = int(std::clamp(double(track) * visible / lastTick, 0.0, double(track)));
        HorzScrollbar->SetScrollerWidth(std::max(HorzScrollbar->ButtonWidth(), thumb));
    }
}

void TSequenzerForm::HorzScrollbarScroll(int, int &position)
{
    // Scrolling to the right end extends the range until GrowLimit is reached. Moves the form
    // makes under TProgrammatic are left out, or merely setting the position could lengthen the
    // song view.
    if (!scrolledByForm_ && Song && position >= HorzScrollbar->Max() && HorzScrollbar->Max() < GrowLimit) {
        // The view reaches further; the minimum bar count is no part of the song file.
        SetSongMinBars(*Song, std::min(ReachedBars() + GrowBars, TFirstWindow::LastStartBar));
        RecomputeHorzRange();
    }
    HorzScrolled(position);
}

void TSequenzerForm::HorzScrolled(int position)
{
    // Scroll positions count from 0 and bars from 1, so position 0 shows bar 1.
    const int32_t bar = position + 1;
    BarRuler->SetStartBar(bar);
    PartView->SetStartBar(bar);
    if (tape_)
        tape_->SetGlobalCtrlStartBar(bar);
}

void TSequenzerForm::ScrollToBar(int32_t bar)
{
    // A bar past the current range is cut to its end, and the range does not grow. The inner max
    // keeps the upper bound from falling below 1, which std::clamp requires.
    bar = std::clamp(bar, 1, std::max(1, HorzScrollbar->Max() + 1));
    {
        TProgrammatic programmatic(scrolledByForm_);
        HorzScrollbar->SetPosition(bar - 1);
    }
    // The views are set directly, so they follow even if the scroll bar already stood at this
    // position.
    BarRuler->SetStartBar(bar);
    PartView->SetStartBar(bar);
    if (tape_)
        tape_->SetGlobalCtrlStartBar(bar);
}

void TSequenzerForm::ScrollBars(int delta)
{
    // Only the sign of delta counts: from position 5, a delta of 3 leads to 4, while -3 or 0 leads
    // to 6.
    const int position = HorzScrollbar->Position() + (delta < 1 ? 1 : -1);
    HorzScrollbar->SetPosition(std::clamp(position, HorzScrollbar->Min(), HorzScrollbar->Max()));
}

// ---- Vertical --------------------------------------------------------------------

void TSequenzerForm::VertScrolled(int position)
{
    PartView->SetTopRow(position + 1);
    TrackColumn->SetTopRow(position + 1);
    // The top row is kept with the song's view state, counted from 1 like the rows of both views.
    if (Song)
        KeepViewState(*Song, [position](TSongViewState &state) { TopTrackRow(state) = position + 1; });
}

void TSequenzerForm::SetTopTrack(int32_t row)
{
    // The counterpart of VertScrolled, from row to scroll position. The row is not clamped here,
    // so callers pass one from 1 upwards.
    PartView->SetTopRow(row);
    TrackColumn->SetTopRow(row);
    VertScrollbar->SetPosition(row - 1);
}

// ---- Zoom --------------------------------------------------------------------------

void TSequenzerForm::SetZoom(double ticksPerPixel)
{
    const double q = TicksPerQuarter();
    // A NaN would pass through std::clamp unchanged and spoil every later calculation with the
    // zoom.
    if (!std::isfinite(ticksPerPixel))
        return;
    // From 50 pixels down to 1 pixel per quarter. At 96 ticks per quarter that is 1.92 to 96 ticks
    // per pixel, where the smaller value is the closer view.
    zoom_ = std::clamp(ticksPerPixel, q / 50, q);
    WriteZoomSetting();
    BarRuler->SetZoom(zoom_);
    PartView->SetZoom(zoom_);
    // Has to follow the new zoom_, from which the scroll step and the thumb width are computed.
    RecomputeHorzRange();
    if (tape_)
        tape_->SetGlobalCtrlZoom(zoom_);
}

void TSequenzerForm::ZoomStep(bool in)
{
    // Fewer ticks per pixel is a closer view, so zooming in divides. A step in and a step out
    // cancel each other unless SetZoom hits a limit between them.
    const double ticksPerPixel = PartView->TicksPerPixel;
    SetZoom(in ? ticksPerPixel / TFirstWindow::ZoomKeyFactor : ticksPerPixel * TFirstWindow::ZoomKeyFactor);
}

void TSequenzerForm::WriteZoomSetting()
{
    // Stored as pixels per quarter, which does not depend on the song's tick resolution: 6 ticks
    // per pixel at 96 ticks per quarter is kept as 16.
    if (zoom_ > 0)
        SetSeqRealSetting(sidArrangementPixelsPerQuarter, TicksPerQuarter() / zoom_);
}

void TSequenzerForm::SetRowHeight(int32_t rowHeight)
{
    // Clamping before the comparison means that pushing on against a limit changes nothing and
    // skips the new layout.
    rowHeight = std::clamp(rowHeight, FontRowHeight(), MaxRowHeight);
    if (rowHeight == rowHeight_)
        return;
    rowHeight_ = rowHeight;
    TrackColumn->SetRowHeight(rowHeight);
    SetSeqIntSetting(sidTrackRowHeight, rowHeight);
    PartView->SetRowHeight(rowHeight);
    LayoutForm();
}

int32_t TSequenzerForm::FontRowHeight() const
{
    const QFontMetrics metrics(ControlFont(font()));
    // Two pixels more than the font's height. The result stays within MinRowHeight and
    // MaxRowHeight, so SetRowHeight can use it as a valid lower bound.
    return std::clamp(int32_t(metrics.height()) + 2, MinRowHeight, MaxRowHeight);
}

// The point at is in form coordinates, as the popup is a child of the form. Callers check that no
// popup is open, because this overwrites zoomPopup_.
void TSequenzerForm::OpenZoomPopup(bool horizontal, QWidget &button, QPoint at, QPoint globalPoint)
{
    zoomPopup_ = new TC2_EasyScroller(this);
    zoomPopupHorizontal_ = horizontal;
    zoomPopup_->SetHorizStyle(horizontal);
    zoomPopup_->move(at);
    // The ranges match the limits of SetZoom and SetRowHeight, so the thumb's ends are the values
    // that can really be reached.
    if (horizontal)
        zoomPopup_->SetRangeFloat(TicksPerQuarter() / 50.0, TicksPerQuarter(), PartView->TicksPerPixel);
    else
        zoomPopup_->SetRangeInt(FontRowHeight(), MaxRowHeight, rowHeight_);
    zoomPopup_->SetColors(0xD2D7DA, 0x6A6D6E, 0xFFFFFF, 0x6A6D6E);
    const QPoint inButton = button.mapFromGlobal(globalPoint);
    zoomPopup_->SetMouseStart(inButton.x(), inButton.y());
    connect(zoomPopup_, &TC2_EasyScroller::ThumbMessage, this, &TSequenzerForm::ZoomPopupValue);
    connect(zoomPopup_, &TC2_EasyScroller::EndMessage, this, &TSequenzerForm::ZoomPopupClosed);
    zoomPopup_->show();
    zoomPopup_->raise();
    // Passes the press on the button to the popup, so that one drag can go on in it. The signals
    // are connected before this, so no value is missed.
    zoomPopup_->MouseDown(Qt::LeftButton, globalPoint);
}

void TSequenzerForm::HorzZoomBttnMouseDown(QPoint globalPoint)
{
    if (!zoomPopup_)
        OpenZoomPopup(true, *HorzZoomBttn, QPoint(HorzZoomBttn->x() - 63, HorzZoomBttn->y() - 16), globalPoint);
}

void TSequenzerForm::VertZoomBtnMouseDown(QPoint globalPoint)
{
    if (!zoomPopup_)
        OpenZoomPopup(false, *VertZoomBtn, QPoint(VertZoomBtn->x(), VertZoomBtn->y() - 80), globalPoint);
}

void TSequenzerForm::ZoomPopupValue()
{
    if (!zoomPopup_)
        return;
    // The popup's direction, kept when it was opened, decides whether its value is a zoom or a row
    // height; the latter is rounded to whole pixels.
    if (zoomPopupHorizontal_)
        SetZoom(zoomPopup_->ScrollValue());
    else
        SetRowHeight(int32_t(std::nearbyint(zoomPopup_->ScrollValue())));
}

void TSequenzerForm::ZoomPopupClosed()
{
    if (!zoomPopup_)
        return;
    zoomPopup_->hide();
    // The popup is still sending its signal when this runs, so it must not be deleted at once.
    // Clearing the pointer lets the next popup open and makes ZoomPopupValue ignore late messages.
    zoomPopup_->deleteLater();
    zoomPopup_ = nullptr;
}

// ---- The wheel ------------------------------------------------------------------------

void TSequenzerForm::MouseWheel(int delta, QPoint screenPoint, Qt::KeyboardModifiers modifiers)
{
    const QPoint p = mapFromGlobal(screenPoint);
    const bool overTracks = TrackColumn->geometry().contains(p);
    const bool overParts = PartView->geometry().contains(p);
    if (!overTracks && !overParts)
        return;
    // Drops other bits such as the keypad's, which would make the exact comparisons below fail.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const bool up = delta > 0;
    if (modifiers == Qt::ControlModifier) {
        if (overTracks) {
            SetRowHeight(rowHeight_ + (up ? 1 : -1));
        } else {
            const double q = TicksPerQuarter();
            const double zoom = zoom_ + (up ? -q / 60 : q / 60);
            // A step that would leave the range is dropped, not cut to the limit. At 96 ticks per
            // quarter a step is 1.6, so from zoom 3 a step in would give 1.4, below 1.92, and the
            // zoom stays at 3.
            if (zoom >= q / 50 && zoom <= q)
                SetZoom(zoom);
        }
    } else if (modifiers == Qt::ShiftModifier) {
        if (overParts) {
            const int position = HorzScrollbar->Position() + (up ? -1 : 1);
            HorzScrollbar->SetPosition(std::clamp(position, HorzScrollbar->Min(), HorzScrollbar->Max()));
        }
    } else if (modifiers == Qt::NoModifier) {
        const int position = VertScrollbar->Position() + (up ? -1 : 1);
        VertScrollbar->SetPosition(std::clamp(position, VertScrollbar->Min(), VertScrollbar->Max()));
    }
}

void TSequenzerForm::wheelEvent(QWheelEvent *event)
{
    // Small movements of fine wheels or touchpads may yield no whole step, and then the loop does
    // not run; a fast turn can yield several, each handled singly.
    const int steps = wheel_.Add(event->angleDelta().y());
    const QPoint at = event->globalPosition().toPoint();
    for (int i = 0; i < std::abs(steps); ++i)
        MouseWheel(steps > 0 ? 1 : -1, at, event->modifiers());
    event->accept();
}
