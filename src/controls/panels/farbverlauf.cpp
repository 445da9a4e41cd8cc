#include "controls/panels/farbverlauf.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Readable at both ends of a gradient (and so on every column between).
uint32_t ReadableOnBoth(uint32_t text, uint32_t start, uint32_t end)
{
    for (int pass = 0; pass < 3; ++pass)
        text = ReadableOn(ReadableOn(text, start), end);
    return text;
}

}  // namespace

TWOXFarbverlauf::TWOXFarbverlauf(QWidget *parent) : QWidget(parent), color_(clBtnFace)
{
    RegisterAccessibleControls();
    resize(100, 100);
}

QString TWOXFarbverlauf::AccessibleName() const
{
    return ToQString(caption_);
}

void TWOXFarbverlauf::Changed()
{
    // Qt paints it with the rest of the window: a caption set while a window
    // is being built must not paint the whole window there and then.
    update();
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
    const uint32_t background = WinFromColor(parent ? parent->palette().color(parent->backgroundRole())
                                                    : palette().color(backgroundRole()));
    canvas.SetPen(1, psClear, background);
    canvas.SetBrush(bsSolid, background);
    // The rightmost column, then the corners cut off as triangles of three
    // pixels, which stay sharp at any scale. Polygons run through the
    // pixels' centres: a point at -1 lies on the outer edge of the first pixel.
    canvas.FillRect(TRect{W - 1, 0, W, H});
    const int r = W - 1;
    const TPoint corners[4][3] = {{{-1, -1}, {3, -1}, {-1, 3}},
                                  {{-1, H}, {-1, H - 4}, {3, H}},
                                  {{r, -1}, {r - 4, -1}, {r, 3}},
                                  {{r, H}, {r - 4, H}, {r, H - 4}}};
    for (const auto &corner : corners)
        canvas.Polygon(corner);
}

void TWOXFarbverlauf::Paint(TWOX_Canvas &canvas)
{
    const int W = width(), H = height();
    // The font size in points of the placement rule, 8.
    const int fontSize = 8;
    const TControlColors colours = ControlColors(this);
    if (grafic_) {
        const uint32_t bar = ResolvedColor(active_ ? color_ : color2_, colours);
        canvas.SetPen(1, psClear, 0);
        canvas.SetBrush(bsSolid, bar);
        canvas.FillRect(TRect{0, 0, W, H});
        // White as the bar is drawn, unless the bar is too light for it.
        WriteCaption(canvas, (H - fontSize) / 2 - 2, ReadableOn(0xFFFFFF, bar), active_);
    } else {
        uint32_t start = ResolvedColor(OwnColors ? color_ : active_ ? clActiveCaption : clInactiveCaption, colours);
        uint32_t end = ResolvedColor(
            OwnColors ? color2_ : active_ ? clGradientActiveCaption : clGradientInactiveCaption, colours);
        uint32_t text = ResolvedColor(active_ ? clCaptionText : clInactiveCaptionText, colours);
        if (OwnColors) {
            text = ReadableOnBoth(text, start, end);
        } else {
            // The desktop's caption text stays; the gradient keeps to colours it reads on.
            start = ReadableOn(start, text);
            end = ReadableOn(end, text);
        }
        // Runs of equal columns as one fill.
        int from = 0;
        uint32_t run = GradientColumn(start, end, 0, W);
        for (int i = 1; i <= W; ++i) {
            const uint32_t colour = i < W ? GradientColumn(start, end, i, W) : ~run;
            if (colour == run)
                continue;
            canvas.SetBrush(bsSolid, run);
            canvas.FillRect(TRect{from, 0, i, H});
            from = i;
            run = colour;
        }
        WriteCaption(canvas, (H - fontSize) / 2 - 3, text, true);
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
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit OnClick();
}
