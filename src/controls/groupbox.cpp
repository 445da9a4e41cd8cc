#include "controls/groupbox.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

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
    const int w = width();
    const int h = height();
    const uint32_t colour = WinFromColor(palette().color(backgroundRole()));
    canvas.SetBrush(bsSolid, colour);
    canvas.FillRect(TRect{1, 1, w - 2, h - 2});

    // A rounded rectangle from (0, 6) to (w, h) with a 6 x 6 corner ellipse,
    // its corners then cut by short diagonal strokes.
    canvas.SetPen(1, psSolid, borderColor_);
    canvas.RoundRect(0, 6, w, h, 6, 6);
    const int strokes[4][4] = {{0, 9, 3, 6}, {w - 4, 6, w - 1, 9}, {w - 4, h, w - 1, h - 4}, {0, h - 4, 3, h - 1}};
    for (const auto &stroke : strokes) {
        canvas.MoveTo(stroke[0], stroke[1]);
        canvas.LineTo(stroke[2], stroke[3]);
    }

    if (title().isEmpty())
        return;
    // The caption on the background colour, which breaks the frame.
    SetControlFont(canvas, font(), WinFromColor(palette().color(QPalette::WindowText)));
    canvas.SetBrush(bsSolid, colour);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(6, 0, FromQString(title() + QLatin1Char(' ')));
}
