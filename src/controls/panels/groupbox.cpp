#include "controls/panels/groupbox.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QFontMetrics>

void PaintCutFrame(TWOX_Canvas &canvas, const TRect &box, int cut, uint32_t fill, uint32_t border, uint32_t outside)
{
    const int l = box.Left, t = box.Top, r = box.Right, b = box.Bottom;
    if (r - l < 2 || b - t < 2)
        return;
    canvas.SetBrush(bsSolid, border);
    canvas.FillRect(box);
    canvas.SetBrush(bsSolid, fill);
    canvas.FillRect(TRect{l + 1, t + 1, r - 1, b - 1});
    // Polygons lie on the pixels' centres, so a corner at (l - 1, t - 1) is the
    // box's outer corner; the triangle to the line x + y = c runs along the
    // pixels' edges. The border fills the corner to c = cut + 1, the outside
    // colour to c = cut, which leaves a diagonal one pixel wide.
    canvas.SetPen(1, psClear, 0);
    for (const auto &[colour, c] : {std::pair{border, cut + 1}, std::pair{outside, cut}}) {
        canvas.SetBrush(bsSolid, colour);
        const TPoint corners[4][3] = {{{l - 1, t - 1}, {l + c, t - 1}, {l - 1, t + c}},
                                      {{r, t - 1}, {r - c - 1, t - 1}, {r, t + c}},
                                      {{l - 1, b}, {l + c, b}, {l - 1, b - c - 1}},
                                      {{r, b}, {r - c - 1, b}, {r, b - c - 1}}};
        for (const auto &corner : corners)
            canvas.Polygon(corner);
    }
}

void PaintFlatFrame(TWOX_Canvas &canvas, int w, int h, int top, uint32_t colour, uint32_t border, uint32_t outside)
{
    PaintCutFrame(canvas, TRect{0, top, w, h}, 3, colour, border, outside);
}

namespace {

// A border the forms give in black, which a dark form would swallow, is
// lightened until it can be seen.
uint32_t VisibleBorder(uint32_t border, uint32_t fill)
{
    return ReadableOn(border, fill, 2.0);
}

// The colour around a control: its parent's background.
uint32_t OutsideColour(const QWidget *control)
{
    const QWidget *owner = control->parentWidget() ? control->parentWidget() : control;
    return WinFromColor(owner->palette().color(owner->backgroundRole()));
}

}  // namespace

TC2_WOXGroupBox::TC2_WOXGroupBox(QWidget *parent) : QGroupBox(parent) {}

void TC2_WOXGroupBox::SetCaption(const std::string &caption)
{
    setTitle(ToQString(caption));
}

void TC2_WOXGroupBox::SetBorderColor(uint32_t colour)
{
    if (colour == borderColor_)
        return;
    borderColor_ = colour;
    update();
}

void TC2_WOXGroupBox::HideAllControls()
{
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->setVisible(false);
}

void TC2_WOXGroupBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_WOXGroupBox::Paint(TWOX_Canvas &canvas)
{
    const uint32_t colour = WinFromColor(palette().color(backgroundRole()));
    PaintFlatFrame(canvas, width(), height(), 6, colour, VisibleBorder(borderColor_, colour), OutsideColour(this));
    if (title().isEmpty())
        return;
    // The caption on the background colour, which breaks the frame; too
    // long for the box it ends with an ellipsis, and is whole in the tool tip.
    const QFont shownFont = ControlFont(font());
    const QString shown = ElidedText(QFontMetrics(shownFont), title() + QLatin1Char(' '), width() - 12);
    const QString tip = shown == title() + QLatin1Char(' ') ? QString() : title();
    if (toolTip() != tip)
        setToolTip(tip);
    SetControlFont(canvas, shownFont, ReadableOn(WinFromColor(palette().color(QPalette::WindowText)), colour));
    canvas.SetBrush(bsSolid, colour);
    canvas.SetBkMode(bkOpaque);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(6, 0, FromQString(shown));
}

TC2_WOXPanel::TC2_WOXPanel(QWidget *parent) : QGroupBox(parent) {}

void TC2_WOXPanel::SetBorderColor(uint32_t colour)
{
    if (colour == borderColor_)
        return;
    borderColor_ = colour;
    update();
}

void TC2_WOXPanel::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_WOXPanel::Paint(TWOX_Canvas &canvas)
{
    const uint32_t colour = WinFromColor(palette().color(backgroundRole()));
    PaintFlatFrame(canvas, width(), height(), 0, colour, VisibleBorder(borderColor_, colour), OutsideColour(this));
}
