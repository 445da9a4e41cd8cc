/*
 * Draws a row of tabs, numbered from 1, and lets mouse and keyboard pick one. Painting and hit
 * testing share one geometry, the start offset and the settled tab size, so SettleTabSize runs
 * before either uses it. Presses and keys meet in Choose, which checks the number, stores it and
 * raises OnTabChanged. Mouse moves update the hovered tab, which the next paint shows in its own
 * colours. Painting also notes which captions were shortened, and mouse moves read that for the
 * tool tip.
 */
#include "controls/panels/tabcontrol.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/generalfuncs.h"
#include "platform/canvas/surfaces.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Each of the three colour bytes is held at 255, since a larger sum would carry into the next
// channel. 0xA1A3BE with 28 gives 0xBDBFDA; the top byte comes out as 0.
uint32_t Lighter(uint32_t colour, int amount)
{
    auto channel = [&](int shift) { return uint32_t(std::min(255, int((colour >> shift) & 0xFF) + amount)) << shift; };
    return channel(0) | channel(8) | channel(16);
}

}  // namespace

TC2_WOXTabControl::TC2_WOXTabControl(QWidget *parent) : QWidget(parent), overColor_(clActiveCaption)
{
    RegisterAccessibleControls();
    setObjectName(QStringLiteral("WOXTabControl"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    resize(289, 193);
    tabWidth_ = width();
    tabHeight_ = height();
}

void TC2_WOXTabControl::Set(uint32_t &field, uint32_t colour)
{
    field = colour;
    update();
}

void TC2_WOXTabControl::SetTab3D(bool on)
{
    tab3D_ = on;
    update();
}

void TC2_WOXTabControl::SetTabPosition(TWOXTabPosition position)
{
    tabPosition_ = position;
    update();
}

void TC2_WOXTabControl::SetBitmap(const QImage &bitmap, uint32_t transparentColour)
{
    bitmap_ = bitmap;
    transparentColor_ = transparentColour;
    update();
    emit OnChange();
}

void TC2_WOXTabControl::SetTabs(const std::vector<std::string> &tabs)
{
    // Captions past the limit are dropped. The active number stays as it was and may now lie
    // beyond the list, which AccessibleValue allows for.
    tabs_.assign(tabs.begin(), tabs.begin() + std::min<ptrdiff_t>(MaxTabs, ptrdiff_t(tabs.size())));
    update();
}

void TC2_WOXTabControl::AddTab(const std::string &caption)
{
    if (TabCount() < MaxTabs)
        tabs_.push_back(caption);
    update();
}

void TC2_WOXTabControl::ResetTabs()
{
    tabs_.clear();
    // Back to 1 although the list is empty, so the next caption added becomes the active tab.
    activTab_ = 1;
    update();
}

// A number outside the list leaves the active tab as it was. Unlike Choose, this raises no
// OnTabChanged.
void TC2_WOXTabControl::SetActivTab(int tab)
{
    // The list's own count, so that a value set right after the captions holds.
    if (tab >= 1 && tab <= TabCount())
        activTab_ = tab;
    update();
}

void TC2_WOXTabControl::SetTabWidth(int width)
{
    tabWidth_ = width;
    update();
}

void TC2_WOXTabControl::SetTabHeight(int height)
{
    tabHeight_ = height;
    update();
}

// Along the row a tab gets at most an equal share of the length, across it at most the whole: 289
// pixels for 4 tabs give 72 each. A smaller size set by the caller is kept. The result replaces
// the stored value, so a settled size can only shrink here; to fill the space again after tabs go
// or the control grows, -1 has to be set anew.
void TC2_WOXTabControl::SettleTabSize()
{
    const int count = TabCount();
    auto along = [count](int &size, int length) {
        if (count == 0) {
            size = 0;
            return;
        }
        if (size == -1 || size > length / count)
            size = length / count;
    };
    auto across = [](int &size, int length) {
        if (size == -1 || size > length)
            size = length;
    };
    if (tabPosition_ == tpTop || tabPosition_ == tpBottom) {
        along(tabWidth_, width());
        across(tabHeight_, height());
    } else {
        across(tabWidth_, width());
        along(tabHeight_, height());
    }
}

// Plain division by the settled size. Side tabs look at y alone; otherwise x counts from the start
// offset: with offset 10 and width 72, x 11 to 81 is tab 1 and x 82 tab 2. Past the last tab the
// numbers run on, so callers check them before indexing.
int TC2_WOXTabControl::TabAt(int x, int y) const
{
    // Without tabs (or with tabs of no size) no point hits a tab.
    if (TabCount() == 0 || tabWidth_ <= 0 || tabHeight_ <= 0)
        return -1;
    if (tabPosition_ == tpLeft || tabPosition_ == tpRight)
        return y < 1 ? -1 : y / tabHeight_ + 1;
    const int d = x - firstShift_;
    if (y >= tabHeight_ || d < 1)
        return -1;
    return d / tabWidth_ + 1;
}

QString TC2_WOXTabControl::AccessibleValue() const
{
    return activTab_ >= 1 && activTab_ <= TabCount() ? ToQString(tabs_[size_t(activTab_ - 1)]) : QString();
}

// Must keep the same order as UseColours, hover before active, because Caption picks a readable
// text colour from this result.
uint32_t TC2_WOXTabControl::FaceOf(int tab) const
{
    if (mouseInside_ && tab == hovered_)
        return ResolvedColor(overColor_, ControlColors(this));
    return tab == activTab_ ? activTabColor_ : tabColor_;
}

// Leaves brush and pen set on the canvas for the drawing that follows; the tab painters call it
// again to switch to the active tab's colours and back.
void TC2_WOXTabControl::UseColours(TWOX_Canvas &canvas, int tab) const
{
    if (mouseInside_ && tab == hovered_) {
        canvas.SetBrush(bsSolid, FaceOf(tab));
        canvas.SetPen(1, psSolid, overBorderColor_);
    } else if (tab == activTab_) {
        canvas.SetBrush(bsSolid, activTabColor_);
        canvas.SetPen(1, psSolid, activTabBorderColor_);
    } else {
        canvas.SetBrush(bsSolid, tabColor_);
        canvas.SetPen(1, psSolid, tabBorderColor_);
    }
}

// Five bands from the bottom up, each 7 lighter per channel than the one
// below (channels held at 255).
void TC2_WOXTabControl::GradientFace(TWOX_Canvas &canvas, int left, int top, int right, int bottom) const
{
    if (bottom <= 0)
        return;
    // The middle band takes what the division leaves over, so the five fill the height exactly: 21
    // pixels give 4, 4, 5, 4, 4.
    const int h = bottom - top, band = h / 5, rest = h - 4 * band;
    int y = bottom;
    for (int i = 0; i < 5; ++i) {
        const int size = i == 2 ? rest : band;
        canvas.SetBrush(bsSolid, Lighter(tabColor_, 7 * i));
        canvas.FillRect(TRect{left, y - size, right, y});
        y -= size;
    }
}

void TC2_WOXTabControl::Caption(TWOX_Canvas &canvas, int tab, int left, int height)
{
    QFont font = ControlFont(this->font());
    font.setBold(tab == activTab_);
    // Black as the tabs are drawn, unless the face (the desktop's highlight
    // under the mouse) needs another colour to be read.
    SetControlFont(canvas, font, ReadableOn(clBlack, FaceOf(tab)));
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    const QFontMetrics metrics(font);
    const int y = height / 2 - metrics.height() / 2;
    const QString whole = ToQString(tabs_[size_t(tab - 1)]);
    // 10 pixels of indent on the left and 4 spare on the right: a tab 72 wide has 58 for text.
    const QString shown = ElidedText(metrics, whole, tabWidth_ - 10 - 4);
    elided_[size_t(tab - 1)] = shown != whole;
    canvas.TextOut(left + 10, y, FromQString(shown));
    if (tab == activTab_ && hasFocus() && !whole.isEmpty()) {
        const int gap = 1 + FocusMarkWidth;
        DrawFocusMark(canvas,
                      TRect{left + 10 - gap, std::max(0, y - gap),
                            std::min(left + tabWidth_ - 1, left + 10 + metrics.horizontalAdvance(shown) + gap),
                            std::min(height, y + metrics.height() + gap)},
                      ControlColors(this).Highlight);
    }
}

// Relies on Paint going from left to right. The active tab reaches up to row 0 and has no line at
// its foot; the others start lower and get one. A tab beside the active one draws the slanted
// corner of the join itself. With offset 10 and width 72, tab 2 has L = 82 and R = 154.
void TC2_WOXTabControl::PaintTopTab(TWOX_Canvas &canvas, int i)
{
    const int count = TabCount(), H = tabHeight_;
    const int L = firstShift_ + (i - 1) * tabWidth_, R = L + tabWidth_;
    const bool leftActive = i - 1 == activTab_, rightActive = i + 1 == activTab_;
    UseColours(canvas, i);
    if (i == activTab_) {
        canvas.FillRect(TRect{L + 1, 1, R - 1, H});
        canvas.MoveTo(L, i == 1 ? H - 1 : H - 2);
        canvas.LineTo(L, 2);
        canvas.LineTo(L + 2, 0);
        canvas.LineTo(R - 3, 0);
        canvas.LineTo(R - 1, 2);
        canvas.LineTo(R - 1, i < count ? H - 2 : H);
        canvas.MoveTo(L, 3);
        canvas.LineTo(L + 3, 0);
        canvas.MoveTo(R - 4, 0);
        canvas.LineTo(R - 1, 3);
        Caption(canvas, i, L, H);
        return;
    }
    if (tab3D_ && !(mouseInside_ && i == hovered_))
        GradientFace(canvas, L, 3, R, H);
    else
        canvas.FillRect(TRect{L, 3, R, H});
    // Comes after the face, which would cover the part of the corner inside this tab. The tab's
    // own colours are then set again for its outline.
    if (leftActive) {
        UseColours(canvas, activTab_);
        canvas.FillRect(TRect{L - 1, H - 2, L + 1, H});
        canvas.MoveTo(L - 1, H - 3);
        canvas.LineTo(L + 2, H);
        canvas.MoveTo(L - 1, H - 2);
        canvas.LineTo(L + 1, H);
        UseColours(canvas, i);
        canvas.MoveTo(L, 2);
    } else {
        canvas.MoveTo(L, i == 1 ? H - 1 : H - 2);
        canvas.LineTo(L, 2);
    }
    canvas.LineTo(R - 2, 2);
    canvas.LineTo(R, 4);
    if (!rightActive)
        canvas.LineTo(R, i == count ? H : H - 2);
    Caption(canvas, i, L, H);
    if (rightActive) {
        UseColours(canvas, activTab_);
        canvas.FillRect(TRect{R - 1, H - 2, R + 1, H});
        canvas.MoveTo(R - 2, H - 1);
        canvas.LineTo(R, H - 3);
        canvas.MoveTo(R - 1, H - 1);
        canvas.LineTo(R, H - 2);
    }
    // The foot line keeps the plain border colour even under the mouse, and leaves out 2 pixels
    // beside an active neighbour so that its corner stays visible.
    canvas.SetPen(1, psSolid, tabBorderColor_);
    canvas.MoveTo(leftActive ? L + 2 : L, H - 1);
    canvas.LineTo(rightActive ? R - 2 : R, H - 1);
}

// PaintTopTab turned upside down: the tabs hang from row 0, inactive faces end 2 rows early and
// the active tab is open at the top. The strip still begins at the control's upper edge, which is
// why TabAt treats both positions alike.
void TC2_WOXTabControl::PaintBottomTab(TWOX_Canvas &canvas, int i)
{
    const int count = TabCount(), H = tabHeight_;
    const int L = firstShift_ + (i - 1) * tabWidth_, R = L + tabWidth_;
    const bool leftActive = i - 1 == activTab_, rightActive = i + 1 == activTab_;
    UseColours(canvas, i);
    if (i == activTab_) {
        canvas.FillRect(TRect{L + 1, 0, R - 1, H});
        canvas.MoveTo(L, i == 1 ? 0 : 1);
        canvas.LineTo(L, H - 3);
        canvas.LineTo(L + 2, H);
        canvas.LineTo(R - 3, H);
        canvas.LineTo(R - 1, H - 2);
        canvas.LineTo(R - 1, i < count ? 1 : -1);
        canvas.MoveTo(L, H - 2);
        canvas.LineTo(L + 3, H);
        canvas.MoveTo(R - 4, H);
        canvas.LineTo(R - 1, H - 3);
        Caption(canvas, i, L, H);
        return;
    }
    if (tab3D_ && !(mouseInside_ && i == hovered_))
        GradientFace(canvas, L, 0, R, H - 2);
    else
        canvas.FillRect(TRect{L, 0, R, H - 2});
    if (leftActive) {
        UseColours(canvas, activTab_);
        canvas.FillRect(TRect{L - 1, 0, L + 1, 2});
        canvas.MoveTo(L - 1, 1);
        canvas.LineTo(L + 2, 0);
        canvas.MoveTo(L, 0);
        canvas.LineTo(L - 1, 2);
        UseColours(canvas, i);
        canvas.MoveTo(L, H - 2);
    } else {
        canvas.MoveTo(L, 0);
        canvas.LineTo(L, H - 2);
    }
    canvas.LineTo(R - 2, H - 2);
    canvas.LineTo(R, H - 4);
    if (!rightActive)
        canvas.LineTo(R, i == count ? -1 : H - 2);
    Caption(canvas, i, L, H);
    if (rightActive) {
        UseColours(canvas, activTab_);
        canvas.FillRect(TRect{R - 1, 0, R + 1, 2});
        canvas.MoveTo(R - 1, 0);
        canvas.LineTo(R, 1);
        canvas.MoveTo(R - 2, 0);
        canvas.LineTo(R, 2);
    }
    canvas.SetPen(1, psSolid, tabBorderColor_);
    canvas.MoveTo(leftActive ? L + 2 : L, 0);
    canvas.LineTo(rightActive ? R - 2 : R, 0);
}

void TC2_WOXTabControl::Paint(TWOX_Canvas &canvas)
{
    firstShift_ = 10;
    SettleTabSize();
    canvas.SetBrush(bsSolid, backgroundColor_);
    canvas.SetPen(1, psSolid, backgroundColor_);
    canvas.Rectangle(0, 0, width(), height());
    const int count = TabCount();
    if (count == 0 || tabWidth_ <= 0 || tabHeight_ <= 0)
        return;
    for (int i = 1; i <= count; ++i) {
        switch (tabPosition_) {
        case tpLeft:
        case tpRight:
            UseColours(canvas, i);
            // One row stays background between neighbours: with height 40 the first rectangle ends
            // at 39 and the second starts at 40.
            canvas.FillRect(TRect{0, (i - 1) * tabHeight_, tabWidth_, i * tabHeight_ - 1});
            break;
        case tpTop:
            PaintTopTab(canvas, i);
            break;
        case tpBottom:
            PaintBottomTab(canvas, i);
            break;
        }
    }
}

void TC2_WOXTabControl::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

// The range test absorbs the -1 of TabAt and steps beyond either end, so arrow keys stop at the
// first and last tab. The active tab is refused too, so a repeated click raises nothing. The
// number is stored before the signal, so handlers read the new tab.
void TC2_WOXTabControl::Choose(int tab)
{
    if (tab < 1 || tab > TabCount() || tab == activTab_)
        return;
    activTab_ = tab;
    emit OnTabChanged();
    update();
}

void TC2_WOXTabControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const QPoint p = event->position().toPoint();
    // A setter may have left -1 or too large a size since the last paint, and TabAt would then
    // miss or name the wrong tab.
    SettleTabSize();
    Choose(TabAt(p.x(), p.y()));
}

// QWidget's own handler would ignore the event and let it go on to the parent; this one keeps it.
void TC2_WOXTabControl::mouseReleaseEvent(QMouseEvent *) {}

void TC2_WOXTabControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the double click in place of the second press, so the choice has to be made here as
    // well.
    mousePressEvent(event);
    emit OnDblClick();
}

void TC2_WOXTabControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // While a button is held Qt also reports moves outside the control; those leave the hovered
    // tab as it was.
    if (!PointInRect(TRect{0, 0, width(), height()}, p.x(), p.y()))
        return;
    SettleTabSize();
    const int tab = TabAt(p.x(), p.y());
    if (tab != hovered_) {
        hovered_ = tab;
        // A shortened caption shows whole as the tool tip.
        const bool shortened = tab >= 1 && tab <= TabCount() && size_t(tab - 1) < elided_.size() && elided_[size_t(tab - 1)];
        setToolTip(shortened ? ToQString(tabs_[size_t(tab - 1)]) : QString());
        update();
    }
}

void TC2_WOXTabControl::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mouseInside_ = true;
    update();
}

void TC2_WOXTabControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    mouseInside_ = false;
    // 0 is no tab and differs from whatever TabAt returns, so the first move after coming back
    // refreshes hover and tool tip.
    hovered_ = 0;
    update();
}

// Arrow keys step to the neighbouring tab, Home and End to the first and last.
void TC2_WOXTabControl::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        Choose(activTab_ - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        Choose(activTab_ + 1);
        break;
    case Qt::Key_Home:
        Choose(1);
        break;
    case Qt::Key_End:
        Choose(TabCount());
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TC2_WOXTabControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TC2_WOXTabControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
