/*
 * Draws the shared look of the flat controls: button faces, captions, dotted frames and fonts. A
 * face starts as three small cells, normal, lit and down, whose colours are mixed from the control
 * colours; ButtonFaceCells() paints and keeps them, BitmapButtonFace() stretches one to the wanted
 * size, and DrawFlatButton() adds the caption. The cells are addressed by their top row at scale
 * 1, so 0, 25 and 50 stand for the three states throughout. Text helpers cut captions to a width
 * and split off the accelerator letter.
 */
#include "controls/flatpaint.h"

#include "controls/pictures/controlpictures.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The source pixel of target pixel t on a face side of size pixels, for a
// cell side of cell pixels: border pixels at each end are kept, and between
// them a strip of stretch source pixels (from the first pixel after the
// border) is stretched, each target pixel taking the source pixel under its
// centre, so that the face stays sharp.
int SourcePixel(int t, int size, int cell, int stretch, int border)
{
    if (t < border)
        return t;
    if (t >= size - border)
        return cell - (size - t);
    // With size 10, border 2 and stretch 2, targets 2 to 4 take source pixel 2 and targets 5 to 7
    // take pixel 3. The divisor cannot be 0, because a size of twice the border or less is used up
    // by the two returns above.
    return border + (stretch * (t - border) * 2 + stretch) / (2 * (size - 2 * border));
}

struct TFaceCell {
    uint32_t Face, Outer, Inner;
};

// The colours of the three cells: normal, lit, down.
std::array<TFaceCell, 3> FaceCellColours(const TControlColors &c)
{
    // The inner ring lifts the face: a touch on dark faces, much on light ones.
    const uint32_t lighter = clWhite;
    const double lift = c.Dark ? 0.10 : 0.70;
    const uint32_t normal = c.Face;
    const uint32_t lit = MixColor(c.Face, c.Highlight, 0.22);
    const uint32_t down = MixColor(c.Face, c.FaceText, 0.16);
    // The order is fixed by the callers, which reach an entry through a cell top of 0, 25 or 50.
    // The down cell's inner ring is mixed towards the text colour instead of white, so a held
    // button loses its raised look.
    return {{{normal, MixColor(c.Face, c.FaceText, 0.45), MixColor(normal, lighter, lift)},
             {lit, c.Highlight, MixColor(lit, lighter, lift)},
             {down, MixColor(c.Face, c.FaceText, 0.55), MixColor(down, c.FaceText, 0.08)}}};
}

// One 26 x 25 face cell: a dark outer ring, a light inner ring, corner pixels
// softened, and a flat inside in the face colour.
void PaintFaceCell(QImage &image, int top, const TFaceCell &cell)
{
    constexpr int W = 26, H = 25;
    const QColor face = ColorFromWin(cell.Face), outer = ColorFromWin(cell.Outer), inner = ColorFromWin(cell.Inner);
    const QColor corner = ColorFromWin(MixColor(cell.Outer, cell.Face, 0.5));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool edge = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            const bool ring = x == 1 || y == 1 || x == W - 2 || y == H - 2;
            // The outer ring goes before the inner one, since the tests overlap: pixel (0, 1)
            // satisfies both and must be outer.
            QColor c = edge ? outer : ring ? inner : face;
            if ((x == 0 || x == W - 1) && (y == 0 || y == H - 1))
                c = corner;
            image.setPixelColor(x, top + y, c);
        }
}

}  // namespace

// Returns the three cells stacked in one picture, made once for each set of colours and scale. The
// reference stays valid while others are added, because a std::map does not move its entries, and
// nothing here removes one.
const QImage &ButtonFaceCells(const TControlColors &colours, int scale)
{
    // Only two sizes exist: a scale of 3 is served by the double one.
    const int s = scale <= 1 ? 1 : 2;
    const std::array<TFaceCell, 3> cells = FaceCellColours(colours);
    using TKey = std::array<uint32_t, 10>;
    static std::map<TKey, QImage> made;
    // The key holds the mixed cell colours and the scale, so different control colours that mix to
    // the same cells share a picture, and a change of theme makes a new one.
    TKey key{uint32_t(s)};
    for (size_t i = 0; i < 3; ++i) {
        key[1 + 3 * i] = cells[i].Face;
        key[2 + 3 * i] = cells[i].Outer;
        key[3 + 3 * i] = cells[i].Inner;
    }
    auto it = made.find(key);
    if (it == made.end()) {
        QImage image(26, 75, QImage::Format_RGB32);
        for (int i = 0; i < 3; ++i)
            PaintFaceCell(image, 25 * i, cells[size_t(i)]);
        // The fast transformation doubles pixels without blending, which keeps each ring exactly
        // two pixels wide, as BitmapButtonFace() expects of its border.
        if (s == 2)
            image = image.scaled(52, 150, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        it = made.emplace(key, image).first;
    }
    return it->second;
}

uint32_t ButtonFaceColour(const TControlColors &colours, int cellTop)
{
    // Matches the cells' rows: 0, 25 and 50 give entries 0, 1 and 2, and the clamp sends other
    // values to the nearest end.
    return FaceCellColours(colours)[size_t(std::clamp(cellTop / 25, 0, 2))].Face;
}

// Builds a face from nine parts: corners are copied, sides stretched along their length and the
// inside stretched both ways. The result is w by h times the scale, in real pixels.
QImage BitmapButtonFace(int w, int h, int cellTop, const TControlColors &colours, int scale)
{
    // Two border pixels on each side must leave room for the inside; smaller faces give a null
    // picture, which DrawBitmapButtonFaceAt() skips.
    if (w <= 5 || h <= 5)
        return {};
    const int s = scale <= 1 ? 1 : 2;
    const QImage &cells = ButtonFaceCells(colours, s);
    const int cellW = 26 * s, cellH = 25 * s, border = 2 * s;
    const int fw = w * s, fh = h * s;
    QImage face(fw, fh, QImage::Format_RGB32);
    // The edges stretch a strip of one pixel, the inside one of two: the
    // source columns of the edge rows and of the inner rows, taken once.
    // Both pictures are RGB32, reached through their lines.
    std::vector<int> edgeColumns(static_cast<size_t>(fw)), innerColumns(static_cast<size_t>(fw));
    for (int x = 0; x < fw; ++x) {
        edgeColumns[size_t(x)] = SourcePixel(x, fw, cellW, s, border);
        innerColumns[size_t(x)] = SourcePixel(x, fw, cellW, 2 * s, border);
    }
    for (int y = 0; y < fh; ++y) {
        const bool innerRow = y >= border && y < fh - border;
        // The row picks the column table and, further down, the column picks the source row. In
        // the borders both tables agree, so a side pixel of an inner row keeps its own column and
        // takes its row from the one pixel strip.
        const std::vector<int> &columns = innerRow ? innerColumns : edgeColumns;
        const auto *edgeSource = reinterpret_cast<const QRgb *>(
            cells.constScanLine(cellTop * s + SourcePixel(y, fh, cellH, s, border)));
        const auto *innerSource = reinterpret_cast<const QRgb *>(
            cells.constScanLine(cellTop * s + SourcePixel(y, fh, cellH, 2 * s, border)));
        auto *line = reinterpret_cast<QRgb *>(face.scanLine(y));
        for (int x = 0; x < fw; ++x) {
            const bool innerColumn = x >= border && x < fw - border;
            // RGB32 pixels are stored with a full alpha byte, so it is set whatever the source
            // holds.
            line[x] = 0xFF000000u | (innerColumn ? innerSource : edgeSource)[columns[size_t(x)]];
        }
    }
    return face;
}

void DrawBitmapButtonFace(TWOX_Canvas &canvas, int w, int h, int cellTop, const TControlColors &colours, int scale)
{
    DrawBitmapButtonFaceAt(canvas, 0, 0, w, h, cellTop, colours, scale);
}

void DrawBitmapButtonFaceAt(TWOX_Canvas &canvas, int x, int y, int w, int h, int cellTop,
                            const TControlColors &colours, int scale)
{
    const QImage face = BitmapButtonFace(w, h, cellTop, colours, scale);
    // At scale 2 the picture has twice the pixels of this rectangle each way, so the detail
    // survives on a canvas with a dense device.
    if (!face.isNull())
        canvas.StretchDraw(TRect{x, y, x + w, y + h}, face);
}

void DrawFlatButton(TWOX_Canvas &canvas, int x, int y, int w, int h, const std::string &caption, bool lit,
                    bool pressed, bool down, bool enabled, const TControlColors &colours, int scale)
{
    // Down takes precedence over lit. The pressed flag counts only for the small face drawn with
    // lines below; the bitmap face shows a held state through down alone.
    uint32_t face = ButtonFaceColour(colours, down ? 50 : lit ? 25 : 0);
    if (w > 9 && h > 9) {
        DrawBitmapButtonFaceAt(canvas, x, y, w, h, down ? 50 : lit ? 25 : 0, colours, scale);
    } else {
        uint32_t brush = colours.Face, pen = MixColor(colours.Face, colours.FaceText, 0.35);
        if (pressed)
            brush = MixColor(colours.Face, colours.Highlight, 0.45), pen = colours.Highlight;
        else if (lit)
            brush = MixColor(colours.Face, colours.Highlight, 0.25), pen = colours.Highlight;
        // Captions are checked for contrast against the colour really painted, so face must follow
        // the brush.
        face = brush;
        canvas.SetBrush(bsSolid, brush);
        canvas.SetPen(1, psSolid, pen);
        canvas.FillRect(TRect{x + 1, y + 1, x + w - 1, y + h - 1});
        // The four sides start one pixel in from the corners, which softens the outline much as
        // the corner pixels of the cells do.
        canvas.MoveTo(x + 1, y);
        canvas.LineTo(x + w - 1, y);
        canvas.MoveTo(x + 1, y + h - 1);
        canvas.LineTo(x + w - 1, y + h - 1);
        canvas.MoveTo(x, y + 1);
        canvas.LineTo(x, y + h - 1);
        canvas.MoveTo(x + w - 1, y + 1);
        canvas.LineTo(x + w - 1, y + h - 1);
    }
    if (caption.empty())
        return;
    std::string text = caption;
    // Two pixels are kept free on each side. The ampersand is still in the text here and counts in
    // the measured width.
    if (canvas.TextWidth(text) > w - 4) {
        // A cut caption ends in an ellipsis where the button has room for one.
        const std::string ellipsis = Utf8ToCodePage("\xE2\x80\xA6");
        // Stops at one character, so a very narrow button still shows something; the ellipsis is
        // then added only if it fits.
        while (text.size() > 1 && canvas.TextWidth(text + ellipsis) >= w - 4)
            DropLastCharacter(text);
        if (canvas.TextWidth(text + ellipsis) < w - 4)
            text += ellipsis;
    }
    if (const auto amp = text.find('&'); amp != std::string::npos)
        text.erase(amp, 1);
    // A lone minus is drawn as a bar 2 rows high instead of a glyph, which keeps it centred in any
    // font: on a button 17 wide at x 0 it runs from 4 to 13.
    if (text == "-") {
        const int x0 = x + w / 2 - 4;
        canvas.SetPen(1, psSolid, ReadableOn(colours.FaceText, face));
        canvas.MoveTo(x0, y + h / 2 - 1);
        canvas.LineTo(x0 + 9, y + h / 2 - 1);
        canvas.MoveTo(x0, y + h / 2);
        canvas.LineTo(x0 + 9, y + h / 2);
        return;
    }
    canvas.SetFontColor(ReadableOn(enabled ? colours.FaceText : colours.GrayText, face));
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(x + w / 2 - canvas.TextWidth(text) / 2, y + h / 2 - canvas.TextHeight(text) / 2, text);
}

void Line(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
}

// Dots fall on even canvas coordinates, not at even distances from the corner: a frame with left 3
// has its first top dot at 4. The right and bottom edges are included.
void DrawDotFrame(TWOX_Canvas &canvas, uint32_t colour, int left, int top, int right, int bottom)
{
    for (int x = left; x <= right; ++x)
        if (x % 2 == 0) {
            canvas.SetPixel(x, top, colour);
            canvas.SetPixel(x, bottom, colour);
        }
    for (int y = top; y <= bottom; ++y)
        if (y % 2 == 0) {
            canvas.SetPixel(left, y, colour);
            canvas.SetPixel(right, y, colour);
        }
}

QFont ControlFont(const QFont &font)
{
    QFont shown = font;
    if (shown.family() == QLatin1String("MS Sans Serif"))
        shown.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // Points become pixels at a fixed 96 per inch, so 8 points give 10.67, rounded to 11, on every
    // screen. A font that already has a pixel size keeps it.
    if (shown.pixelSize() <= 0)
        shown.setPixelSize(int(std::lround(shown.pointSizeF() * 96 / 72)));
    return shown;
}

void SetControlFont(TWOX_Canvas &canvas, const QFont &font, uint32_t colour)
{
    canvas.SetFontName(FromQString(font.family()));
    // A QFont sized in pixels reports -1 as its point size, so the pixel size must be tried first.
    if (font.pixelSize() > 0)
        canvas.SetFontHeight(font.pixelSize());
    else
        canvas.SetFontSize(int32_t(std::nearbyint(font.pointSizeF())));
    canvas.SetFontStyle(uint8_t((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                                (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0)));
    canvas.SetFontColor(colour);
}

QString FitText(const QFontMetrics &metrics, QString text, int w)
{
    // A text exactly w wide is kept whole, but once cutting starts it goes on until the rest is
    // narrower than w; the result is empty if not even one character fits.
    if (metrics.horizontalAdvance(text) <= w)
        return text;
    while (!text.isEmpty() && metrics.horizontalAdvance(text) >= w)
        text.chop(1);
    return text;
}

std::string FitText(TWOX_Canvas &canvas, std::string text, int w)
{
    if (canvas.TextWidth(text) <= w)
        return text;
    // Same rule as the QString version, measured with the canvas font, which must therefore be set
    // beforehand.
    while (!text.empty() && canvas.TextWidth(text) >= w)
        DropLastCharacter(text);
    return text;
}

// Splits a caption at its first marked letter. In "Save && E&xit" the doubled sign becomes one,
// giving "Save & E", "x" and "it". Later marks vanish but their letters stay, and a lone ampersand
// at the very end is kept as text.
TShownCaption ShownCaption(const QString &caption)
{
    QString before, accelerator, after;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        QChar c = caption[i];
        if (c == QLatin1Char('&') && i + 1 < caption.size()) {
            c = caption[++i];
            if (c != QLatin1Char('&') && accelerator.isEmpty()) {
                accelerator = c;
                continue;
            }
        }
        (accelerator.isEmpty() ? before : after) += c;
    }
    return {FromQString(before), FromQString(accelerator), FromQString(after)};
}

void DrawAcceleratedCaption(TWOX_Canvas &canvas, int x, int y, const QString &text, bool baseline)
{
    const TShownCaption caption = ShownCaption(text);
    // Piece by piece from the current position.
    canvas.SetBkMode(bkTransparent);
    // With taUpdateCP a TextOut() starts at the current position and moves it past the text, so
    // MoveTo() sets the start and the pieces join without being measured.
    canvas.SetTextAlign(taLeft | (baseline ? taBaseline : taTop) | taUpdateCP);
    canvas.MoveTo(x, y);
    const uint8_t style = canvas.GetFontStyle();
    if (!caption.Before.empty())
        canvas.TextOut(x, y, caption.Before);
    if (!caption.Accelerator.empty()) {
        canvas.SetFontStyle(style | fsUnderline);
        canvas.TextOut(x, y, caption.Accelerator);
        // Put back before the rest is written, or the underline would run on to the end of the
        // caption.
        canvas.SetFontStyle(style);
    }
    if (!caption.After.empty())
        canvas.TextOut(x, y, caption.After);
    // Leaves the plain top left alignment, not the caller's earlier one; without this later
    // TextOut() calls would still ignore their coordinates.
    canvas.SetTextAlign(taLeft | taTop);
}
