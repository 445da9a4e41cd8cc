/*
 * Paints two flat containers through one shared frame routine, so a change to it shows in both. A
 * paint event wraps the widget in a canvas and hands it to Paint, which takes the ground colour
 * from the palette and the edge from borderColor_. The style's own group box drawing is not
 * called, so whatever is to appear must be drawn here.
 */
#include "controls/groupbox.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

void PaintFlatFrame(TWOX_Canvas &canvas, int w, int h, int top, uint32_t colour, uint32_t border)
{
    // The fill starts at row 1 whatever top is, so with top at 6 the strip above the frame gets
    // the ground colour too. The brush stays set for the rounded rectangle.
    canvas.SetBrush(bsSolid, colour);
    canvas.FillRect(TRect{1, 1, w - 2, h - 2});
    canvas.SetPen(1, psSolid, border);
    canvas.RoundRect(0, top, w, h, 6, 6);
    // With w 100 and top 6 the first stroke runs from (0, 9) to (3, 6).
    const int strokes[4][4] = {
        {0, top + 3, 3, top}, {w - 4, top, w - 1, top + 3}, {w - 4, h, w - 1, h - 4}, {0, h - 4, 3, h - 1}};
    for (const auto &stroke : strokes) {
        canvas.MoveTo(stroke[0], stroke[1]);
        canvas.LineTo(stroke[2], stroke[3]);
    }
}

TC2_WOXGroupBox::TC2_WOXGroupBox(QWidget *parent) : QGroupBox(parent)
{
    setPalette(ControlPalette());
}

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
    // Only direct children are hidden; deeper widgets disappear with their parents.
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
    PaintFlatFrame(canvas, width(), height(), 6, colour, borderColor_);
    if (title().isEmpty())
        return;
    // The caption on the background colour, which breaks the frame.
    SetControlFont(canvas, ControlFont(font()), WinFromColor(palette().color(QPalette::WindowText)));
    canvas.SetBrush(bsSolid, colour);
    canvas.SetBkMode(bkOpaque);
    canvas.SetTextAlign(taLeft | taTop);
    // The added space widens the opaque text ground, so the frame stays broken a little past the
    // last letter.
    canvas.TextOut(6, 0, FromQString(title() + QLatin1Char(' ')));
}

TC2_WOXPanel::TC2_WOXPanel(QWidget *parent) : QGroupBox(parent)
{
    setPalette(ControlPalette());
}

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
    PaintFlatFrame(canvas, width(), height(), 0, WinFromColor(palette().color(backgroundRole())), borderColor_);
}
