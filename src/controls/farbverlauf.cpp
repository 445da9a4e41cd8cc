/*
 * Paints a caption bar, either in one solid colour or as a horizontal gradient, and reports clicks
 * on it. The setters store a value and go through Changed(), which repaints at once. Paint() fills
 * the background first, then writes the caption over it, and last cuts the corners, so the order
 * decides what stays visible. Mouse press and release share pressed_ to tell a real click from a
 * stray release.
 */
#include "controls/farbverlauf.h"

#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// The program's value of a colour, system colours looked up first.
uint32_t Rgb(uint32_t colour)
{
    // GradientColumn() splits a colour into its channel bytes, which a system colour's index does
    // not hold, so it is resolved first.
    return IsSystemColor(colour) ? WinFromColor(ColorFromWin(colour)) : colour;
}

}  // namespace

TWOXFarbverlauf::TWOXFarbverlauf(QWidget *parent) : QWidget(parent), color_(ctlBtnFace)
{
    setPalette(ControlPalette());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    resize(100, 100);
}

void TWOXFarbverlauf::Changed()
{
    // repaint() draws a visible widget before the setter returns, where update() would wait for
    // the event loop.
    repaint();
}

void TWOXFarbverlauf::SetColor(uint32_t colour)
{
    color_ = colour;
    Changed();
}

void TWOXFarbverlauf::SetColor2(uint32_t colour)
{
    color2_ = colour;
    Changed();
}

void TWOXFarbverlauf::SetActive(bool active)
{
    active_ = active;
    Changed();
}

void TWOXFarbverlauf::SetCaption(const std::string &caption)
{
    caption_ = caption;
    Changed();
}

void TWOXFarbverlauf::SetGrafic(bool grafic)
{
    grafic_ = grafic;
    Changed();
}

void TWOXFarbverlauf::SetRoundet(bool roundet)
{
    roundet_ = roundet;
    Changed();
}

uint32_t TWOXFarbverlauf::GradientColumn(uint32_t start, uint32_t end, int i, int w)
{
    uint32_t result = 0;
    for (int shift : {0, 8, 16}) {
        // Each channel moves on its own. From 0 to 200 over 100 columns, column 50 gives 100 and
        // the last, column 99, gives 198: the end colour itself would fall just past the edge.
        const int a = int((start >> shift) & 0xFF), b = int((end >> shift) & 0xFF);
        // a + Round(i / (w / (b - a))), written without the inner division.
        const int value = a == b || w <= 0 ? a : a + int(std::nearbyint(double(i) * (b - a) / w));
        result |= uint32_t(std::clamp(value, 0, 255)) << shift;
    }
    return result;
}

void TWOXFarbverlauf::WriteCaption(TWOX_Canvas &canvas, int y, uint32_t colour, bool bold)
{
    if (caption_.empty())
        return;
    QFont font = ControlFont(this->font());
    font.setBold(bold);
    SetControlFont(canvas, font, colour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(3, y, caption_);
}

void TWOXFarbverlauf::CutCorners(TWOX_Canvas &canvas)
{
    const int W = width(), H = height();
    QWidget *parent = parentWidget();
    // The corners are painted over in the parent's background colour, or the widget's own without
    // a parent, so that they seem cut away.
    canvas.SetPen(1, psSolid, WinFromColor(parent ? parent->palette().color(parent->backgroundRole())
                                                   : palette().color(backgroundRole())));
    // Each row is a start point, a bend and an end; a row whose bend equals its end is one
    // straight line. The third row covers the whole last column, so the right corners bend at W -
    // 2 instead of W - 1.
    const int strokes[5][6] = {{2, 0, 0, 0, 0, 3},
                               {0, H - 3, 0, H - 1, 3, H - 1},
                               {W - 1, 0, W - 1, H, W - 1, H},
                               {W - 4, 0, W - 2, 0, W - 2, 3},
                               {W - 4, H - 1, W - 2, H - 1, W - 2, H - 4}};
    for (const auto &s : strokes) {
        canvas.MoveTo(s[0], s[1]);
        canvas.LineTo(s[2], s[3]);
        if (s[4] != s[2] || s[5] != s[3])
            canvas.LineTo(s[4], s[5]);
    }
}

void TWOXFarbverlauf::Paint(TWOX_Canvas &canvas)
{
    const int W = width(), H = height();
    // The font size in points of the placement rule, 8.
    const int fontSize = 8;
    if (grafic_) {
        canvas.SetPen(1, psClear, 0);
        canvas.SetBrush(bsSolid, active_ ? color_ : color2_);
        canvas.FillRect(TRect{0, 0, W, H});
        // Placed by the fixed 8, whatever the widget's font: at a height of 100 the text starts at
        // row 44, and in the gradient branch at row 43.
        WriteCaption(canvas, (H - fontSize) / 2 - 2, 0xFFFFFF, active_);
    } else {
        const uint32_t start =
            OwnColors ? Rgb(color_) : active_ ? ctlActiveCaption : ctlInactiveCaption;
        const uint32_t end =
            OwnColors ? Rgb(color2_) : active_ ? ctlGradientActiveCaption : ctlGradientInactiveCaption;
        // Runs of equal columns as one fill.
        int from = 0;
        uint32_t run = GradientColumn(start, end, 0, W);
        for (int i = 1; i <= W; ++i) {
            // Past the last column the complement of run is sure to differ from it, which forces
            // out the final fill. If a channel goes from 0 to 10 over 100 columns, columns 0 to 5
            // round to 0 and make the first fill, and the next starts at 6.
            const uint32_t colour = i < W ? GradientColumn(start, end, i, W) : ~run;
            if (colour == run)
                continue;
            canvas.SetBrush(bsSolid, run);
            canvas.FillRect(TRect{from, 0, i, H});
            from = i;
            run = colour;
        }
        WriteCaption(canvas, (H - fontSize) / 2 - 3, active_ ? ctlCaptionText : ctlInactiveCaptionText, true);
    }
    if (roundet_)
        CutCorners(canvas);
}

void TWOXFarbverlauf::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TWOXFarbverlauf::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void TWOXFarbverlauf::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a left press here and only inside the widget, so dragging off
    // before letting go cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before OnClick is emitted, so a handler that runs its own event loop finds no press
    // pending.
    pressed_ = false;
    if (click)
        emit OnClick();
}
