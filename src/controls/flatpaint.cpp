#include "controls/flatpaint.h"

#include "controls/controlpictures.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QFontMetrics>

#include <cmath>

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
    return border + (stretch * (t - border) * 2 + stretch) / (2 * (size - 2 * border));
}

}  // namespace

const QImage &GreenButtonBitmap(int scale)
{
    return ControlPicture("GREENBTTN", scale);
}

QImage BitmapButtonFace(int w, int h, int cellTop, int scale)
{
    if (w <= 5 || h <= 5)
        return {};
    const int s = scale <= 1 ? 1 : 2;
    const QImage &cells = GreenButtonBitmap(s);
    const int cellW = 26 * s, cellH = 25 * s, border = 2 * s;
    const int fw = w * s, fh = h * s;
    QImage face(fw, fh, QImage::Format_RGB32);
    for (int y = 0; y < fh; ++y) {
        const bool innerRow = y >= border && y < fh - border;
        for (int x = 0; x < fw; ++x) {
            const bool innerColumn = x >= border && x < fw - border;
            // The edges stretch a strip of one pixel, the inside one of two.
            const int sx = SourcePixel(x, fw, cellW, (innerRow ? 2 : 1) * s, border);
            const int sy = SourcePixel(y, fh, cellH, (innerColumn ? 2 : 1) * s, border);
            face.setPixel(x, y, cells.pixel(sx, cellTop * s + sy));
        }
    }
    return face;
}

void DrawBitmapButtonFace(TWOX_Canvas &canvas, int w, int h, int cellTop, int scale)
{
    DrawBitmapButtonFaceAt(canvas, 0, 0, w, h, cellTop, scale);
}

void DrawBitmapButtonFaceAt(TWOX_Canvas &canvas, int x, int y, int w, int h, int cellTop, int scale)
{
    const QImage face = BitmapButtonFace(w, h, cellTop, scale);
    if (!face.isNull())
        canvas.StretchDraw(TRect{x, y, x + w, y + h}, face);
}

void DrawFlatButton(TWOX_Canvas &canvas, int x, int y, int w, int h, const std::string &caption, bool lit,
                    bool pressed, bool down, bool enabled, int scale)
{
    if (w > 9 && h > 9) {
        DrawBitmapButtonFaceAt(canvas, x, y, w, h, down ? 50 : lit ? 25 : 0, scale);
    } else {
        uint32_t brush = 0xD8DEE0, pen = 0x949DA0;
        if (pressed)
            brush = 0xC6C4E3, pen = 0xA8A5D5;
        else if (lit)
            brush = 0xA8A5D5, pen = 0x000080;
        canvas.SetBrush(bsSolid, brush);
        canvas.SetPen(1, psSolid, pen);
        canvas.FillRect(TRect{x + 1, y + 1, x + w - 1, y + h - 1});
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
    if (canvas.TextWidth(text) > w - 4)
        while (text.size() > 1 && canvas.TextWidth(text) >= w - 4)
            text.pop_back();
    if (const auto amp = text.find('&'); amp != std::string::npos)
        text.erase(amp, 1);
    if (text == "-") {
        const int x0 = x + w / 2 - 4;
        canvas.SetPen(1, psSolid, clBlack);
        canvas.MoveTo(x0, y + h / 2 - 1);
        canvas.LineTo(x0 + 9, y + h / 2 - 1);
        canvas.MoveTo(x0, y + h / 2);
        canvas.LineTo(x0 + 9, y + h / 2);
        return;
    }
    canvas.SetFontColor(enabled ? ctlBtnText : ctlGrayText);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(x + w / 2 - canvas.TextWidth(text) / 2, y + h / 2 - canvas.TextHeight(text) / 2, text);
}

void Line(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
}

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

QPalette ControlPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, ColorFromWin(ctlBtnFace));
    palette.setColor(QPalette::Button, ColorFromWin(ctlBtnFace));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, ColorFromWin(ctlGrayText));
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Mid, ColorFromWin(ctlBtnShadow));
    palette.setColor(QPalette::Dark, ColorFromWin(ctlBtnShadow));
    palette.setColor(QPalette::Shadow, ColorFromWin(ctlBtnShadow));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0xCC));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    return palette;
}

QFont ControlFont(const QFont &font)
{
    QFont shown = font;
    if (shown.family() == QLatin1String("MS Sans Serif"))
        shown.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    if (shown.pixelSize() <= 0)
        shown.setPixelSize(int(std::lround(shown.pointSizeF() * 96 / 72)));
    return shown;
}

void SetControlFont(TWOX_Canvas &canvas, const QFont &font, uint32_t colour)
{
    canvas.SetFontName(FromQString(font.family()));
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
    while (!text.empty() && canvas.TextWidth(text) >= w)
        text.pop_back();
    return text;
}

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

void DrawAcceleratedCaption(TWOX_Canvas &canvas, int x, int y, const QString &text)
{
    const TShownCaption caption = ShownCaption(text);
    // Piece by piece from the current position.
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop | taUpdateCP);
    canvas.MoveTo(x, y);
    const uint8_t style = canvas.GetFontStyle();
    if (!caption.Before.empty())
        canvas.TextOut(x, y, caption.Before);
    if (!caption.Accelerator.empty()) {
        canvas.SetFontStyle(style | fsUnderline);
        canvas.TextOut(x, y, caption.Accelerator);
        canvas.SetFontStyle(style);
    }
    if (!caption.After.empty())
        canvas.TextOut(x, y, caption.After);
    canvas.SetTextAlign(taLeft | taTop);
}
