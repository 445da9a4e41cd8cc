/*
 * Draws two picture strips in memory, each with one row per picture and two columns that differ
 * only in background. Both public functions hand Strip a callback that renders the picture of a
 * row through SupersampledPicture, and Strip puts that result into both cells through PutCell.
 * Device pictures come from the symbol resources, while library pictures are drawn here from
 * lines, boxes and ellipses in a 30 by 26 grid that is multiplied by the unit u.
 */
#include "strips.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"
#include "platform/canvas/surfaces.h"
#include "platform/resources/symbolres.h"

#include <functional>
#include <vector>

namespace {

constexpr int Supersampling = 4;
// $00BBGGRR: the list rows' brushes, normal and selected.
constexpr uint32_t NormalBack = 14212832;
constexpr uint32_t SelectedBack = 10526880;
constexpr uint32_t Ink = 0x303030;
constexpr uint32_t White = 0xFFFFFF;

using TDraw = std::function<void(TWOX_Canvas &, int u)>;

// Fills the cell of a column with its background and puts the picture on it.
void PutCell(TWOX_Canvas &strip, int column, int row, int cellWidth, int cellHeight, const QImage &picture)
{
    // Columns count from 1 and rows from 0, so column 2 starts at x = cellWidth.
    const int x = (column - 1) * cellWidth, y = row * cellHeight;
    strip.SetPen(1, psSolid, column == 1 ? NormalBack : SelectedBack);
    strip.SetBrush(bsSolid, column == 1 ? NormalBack : SelectedBack);
    strip.FillRect(TRect{x, y, x + cellWidth, y + cellHeight});
    // Integer division puts an odd leftover pixel on the right or bottom: 5 spare pixels become 2
    // left and 3 right. A picture larger than its cell would spill into the neighbours.
    const int left = x + (cellWidth - picture.width()) / 2, top = y + (cellHeight - picture.height()) / 2;
    strip.StretchDraw(TRect{left, top, left + picture.width(), top + picture.height()}, picture);
}

// Calls the picture callback once per row and uses the result for both columns.
QImage Strip(int cellWidth, int cellHeight, int rows, const std::function<QImage(int row)> &picture)
{
    QImage image(cellWidth * 2, cellHeight * rows, QImage::Format_RGB32);
    image.fill(Qt::white);
    TBitmap_Canvas canvas(&image);
    for (int row = 0; row < rows; ++row) {
        const QImage cell = picture(row);
        for (int column = 1; column <= 2; ++column)
            PutCell(canvas, column, row, cellWidth, cellHeight, cell);
    }
    // The canvas paints into image through a pointer, so painting is ended before the image is
    // handed out.
    canvas.EndPaint();
    return image;
}

// Draws with the pen the caller has set. Scaling comes before truncation, so fractions of a unit
// survive: 5.7 at u = 4 becomes 22.
void Line(TWOX_Canvas &c, int u, double x1, double y1, double x2, double y2)
{
    c.MoveTo(int32_t(x1 * u), int32_t(y1 * u));
    c.LineTo(int32_t(x2 * u), int32_t(y2 * u));
}

// Leaves its one-unit Ink pen and its fill brush selected; some pictures go on drawing with that
// pen, so changing it here changes them too.
void Box(TWOX_Canvas &c, int u, double x1, double y1, double x2, double y2, uint32_t fill)
{
    c.SetPen(u, psSolid, Ink);
    c.SetBrush(bsSolid, fill);
    c.Rectangle(int32_t(x1 * u), int32_t(y1 * u), int32_t(x2 * u), int32_t(y2 * u));
}

// A MIDI socket: a ring with five pins, centre (cx, cy).
void Socket(TWOX_Canvas &c, int u, double cx, double cy)
{
    c.SetPen(u, psSolid, Ink);
    c.SetBrush(bsSolid, 0x505050);
    c.Ellipse(int32_t((cx - 8) * u), int32_t((cy - 8) * u), int32_t((cx + 8) * u), int32_t((cy + 8) * u));
    c.SetBrush(bsSolid, White);
    // Offsets from the centre with y growing downwards, so {0, -5} is the top pin and the gap is
    // at the bottom.
    const double pins[5][2] = {{-5, 1}, {-3.5, -3.5}, {0, -5}, {3.5, -3.5}, {5, 1}};
    for (const auto &pin : pins)
        c.Ellipse(int32_t((cx + pin[0] - 1.2) * u), int32_t((cy + pin[1] - 1.2) * u),
                  int32_t((cx + pin[0] + 1.2) * u), int32_t((cy + pin[1] + 1.2) * u));
}

void Arrow(TWOX_Canvas &c, int u, double x1, double x2, double y, uint32_t colour)
{
    c.SetPen(2 * u, psSolid, colour);
    Line(c, u, x1, y, x2, y);
    // The head strokes run back towards x1: from 1 to 10 at y = 13, d is -3 and they end at (7,
    // 10) and (7, 16).
    const double d = x2 > x1 ? -3 : 3;
    Line(c, u, x2, y, x2 + d, y - 3);
    Line(c, u, x2, y, x2 + d, y + 3);
}

// The position in this list is the row in the strip, so reordering entries changes which picture a
// row shows.
const std::vector<TDraw> &LibraryPictures()
{
    static const std::vector<TDraw> pictures{
        // 0 device settings: a sound module with a display and knobs
        [](TWOX_Canvas &c, int u) {
            Box(c, u, 2, 6, 28, 20, 0xC8C8C8);
            Box(c, u, 5, 9, 15, 14, 0x60A060);
            c.SetBrush(bsSolid, Ink);
            for (int i = 0; i < 3; ++i)
                c.Ellipse((18 + 3 * i) * u, 10 * u, (20 + 3 * i) * u, 12 * u);
        },
        // 1 instruments: piano keys
        [](TWOX_Canvas &c, int u) {
            Box(c, u, 3, 5, 27, 21, White);
            c.SetPen(u, psSolid, Ink);
            for (int i = 1; i < 6; ++i)
                Line(c, u, 3 + 4 * i, 5, 3 + 4 * i, 21);
            // Keys sit on dividers 1, 2, 4 and 5, at x = 7, 11, 19 and 23; skipping 3 leaves the
            // gap between the two pairs.
            for (const int key : {1, 2, 4, 5})
                Box(c, u, 3 + 4 * key - 1.3, 5, 3 + 4 * key + 1.3, 14, Ink);
        },
        // 2 drums: a drum with two sticks
        [](TWOX_Canvas &c, int u) {
            Box(c, u, 6, 11, 24, 21, 0x3050C0);
            // Drawn after the body so that the ellipse, from y = 8 to 14, covers its top edge at
            // 11.
            c.SetBrush(bsSolid, 0xE8E8E8);
            c.Ellipse(6 * u, 8 * u, 24 * u, 14 * u);
            c.SetPen(2 * u, psSolid, 0x20508C);
            Line(c, u, 4, 2, 13, 10);
            Line(c, u, 26, 2, 17, 10);
        },
        // 3 controllers: a fader and a knob
        [](TWOX_Canvas &c, int u) {
            c.SetPen(2 * u, psSolid, Ink);
            Line(c, u, 8, 4, 8, 22);
            Box(c, u, 4, 10, 12, 14, 0xB86A2E);
            c.SetPen(u, psSolid, Ink);
            c.SetBrush(bsSolid, 0xB0B0B0);
            c.Ellipse(16 * u, 7 * u, 28 * u, 19 * u);
            Line(c, u, 22, 13, 25, 9);
        },
        // 4 MIDI-in port: an arrow into the socket
        [](TWOX_Canvas &c, int u) {
            Socket(c, u, 20, 13);
            Arrow(c, u, 1, 10, 13, 0x30A030);
        },
        // 5 an output port that is no hardware port: a loudspeaker
        [](TWOX_Canvas &c, int u) {
            Box(c, u, 4, 9, 10, 17, 0x505050);
            c.SetPen(u, psSolid, Ink);
            c.SetBrush(bsSolid, 0x505050);
            // The narrow end matches the right edge of the box, x = 10 from y = 9 to 17.
            const std::vector<TPoint> cone{{10 * u, 9 * u}, {17 * u, 4 * u}, {17 * u, 22 * u}, {10 * u, 17 * u}};
            c.Polygon(cone);
            c.SetPen(2 * u, psSolid, 0xB86A2E);
            Line(c, u, 21, 9, 23, 13);
            Line(c, u, 23, 13, 21, 17);
            Line(c, u, 25, 6, 28, 13);
            Line(c, u, 28, 13, 25, 20);
        },
        // 6 a hardware MIDI port: an arrow out of the socket
        [](TWOX_Canvas &c, int u) {
            Socket(c, u, 11, 13);
            Arrow(c, u, 20, 29, 13, 0x2828D0);
        },
    };
    return pictures;
}

} // namespace

QImage DrawDevicePictureStrip()
{
    // One row more than MaxDeviceSymbol, because symbol numbers run from 0 up to and including it.
    return Strip(DeviceCellWidth, DeviceCellHeight, MaxDeviceSymbol + 1, [](int row) {
        return SupersampledPicture(QSize(DeviceSymbolWidth, DeviceSymbolHeight), SymbolPictureScale,
                                   [&](TWOX_Canvas &canvas) { DrawSymbolPicture(canvas, DevSymbName(row)); });
    });
}

QImage DrawLibraryPictureStrip()
{
    return Strip(LibraryCellWidth, LibraryCellHeight, LibraryPictureRows, [](int row) {
        return SupersampledPicture(QSize(30, 26), Supersampling, [&](TWOX_Canvas &canvas) {
            // The index is unchecked, so LibraryPictureRows must not exceed the number of entries
            // in the list.
            LibraryPictures()[size_t(row)](canvas, Supersampling);
        });
    });
}
