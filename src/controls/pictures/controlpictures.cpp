#include "controls/pictures/controlpictures.h"

#include "foundation/colors.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"

#include <QColor>
#include <QRgba64>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Pictures made of whole pixels are drawn at scale 1 and doubled pixel by
// pixel; round ones are drawn at each scale, supersampled this many times.
constexpr int Supersampling = 4;

const QColor Face(0xF0, 0xF0, 0xF0);
const QColor Shadow(0x80, 0x80, 0x80);
const QColor Outline(0x6A, 0x6D, 0x6E);

void Fill(QImage &image, int x, int y, int w, int h, QColor colour)
{
    const int left = std::max(x, 0), right = std::min(x + w, image.width());
    const int top = std::max(y, 0), bottom = std::min(y + h, image.height());
    if (image.format() != QImage::Format_ARGB32) {
        for (int j = top; j < bottom; ++j)
            for (int i = left; i < right; ++i)
                image.setPixelColor(i, j, colour);
        return;
    }
    const QRgb pixel = colour.rgba();
    for (int j = top; j < bottom && left < right; ++j) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(j));
        std::fill(line + left, line + right, pixel);
    }
}

QImage Blank(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage Doubled(const QImage &image)
{
    return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QColor Mix(QColor a, QColor b, double t)
{
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                  int(std::lround(a.green() + (b.green() - a.green()) * t)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * t)), int(std::lround(a.alpha() + (b.alpha() - a.alpha()) * t)));
}

uint32_t Win(QColor c) { return WinFromColor(c); }

// ---- Test piano ----

bool IsBlackKey(int note)
{
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

// Notes 30 to 110, two pixels a semitone from x = 0, inside a silver surround
// that stays transparent.
QImage TestPiano()
{
    const QColor silver(0xC0, 0xC0, 0xC0);
    const QColor edge(0x70, 0x70, 0x70);
    const QColor gap(0xA8, 0xA8, 0xA8);
    QImage image = Blank(161, 29, silver);
    Fill(image, 1, 0, 159, 1, QColor(0x40, 0x40, 0x40));   // the key bed
    Fill(image, 0, 1, 161, 27, Qt::white);
    Fill(image, 0, 25, 161, 2, QColor(0xEE, 0xEE, 0xEE));   // the keys' front edge
    Fill(image, 0, 1, 1, 27, edge);
    Fill(image, 160, 1, 1, 27, edge);
    Fill(image, 1, 27, 159, 1, edge);
    // Between two white keys a line from the top (E-F and B-C), else one
    // below the black key between them.
    for (int note = 31; note <= 110; ++note) {
        const int x = (note - 30) * 2;
        if (!IsBlackKey(note) && !IsBlackKey(note - 1))
            Fill(image, x, 1, 1, 26, gap);
        else if (IsBlackKey(note))
            Fill(image, x + 1, 17, 1, 10, gap);
    }
    // Black keys two pixels wide, over their own semitone.
    for (int note = 30; note <= 110; ++note)
        if (IsBlackKey(note)) {
            const int x = (note - 30) * 2;
            Fill(image, x, 1, 2, 16, QColor(0x22, 0x22, 0x22));
            Fill(image, x, 15, 2, 1, QColor(0x60, 0x60, 0x60));   // the lit front of the key
        }
    return image.convertToFormat(QImage::Format_RGB32);
}

// ---- Slider pieces ----

// A sunken black window for the LED digits: left and top edge dark, right
// and bottom edge white.
void LedWindow(QImage &image, int x, int y, int w, int h)
{
    Fill(image, x, y, w, h, Qt::black);
    Fill(image, x, y, w, 1, Shadow);
    Fill(image, x, y, 1, h, Shadow);
    Fill(image, x, y + h - 1, w, 1, Qt::white);
    Fill(image, x + w - 1, y, 1, h, Qt::white);
}

// The LED window on a transparent ground: the track's colour shows around it.
QImage SliderStart(int w, int h, int windowW, int windowY, int windowH)
{
    QImage image = Blank(w, h, Qt::transparent);
    LedWindow(image, 0, windowY, windowW, windowH);
    return image;
}

// A slider knob of w x h with rounded corners (transparent), a light face
// and a grip line across its middle.
QImage SliderKnob(int w, int h, bool gripVertical)
{
    QImage image = Blank(w, h, QColor(0xE6, 0xE8, 0xEA));
    Fill(image, 0, 0, w, 1, Outline);
    Fill(image, 0, h - 1, w, 1, Outline);
    Fill(image, 0, 0, 1, h, Outline);
    Fill(image, w - 1, 0, 1, h, Outline);
    Fill(image, 1, 1, w - 2, 1, Qt::white);
    Fill(image, 1, 1, 1, h - 2, Qt::white);
    Fill(image, 1, h - 2, w - 2, 1, QColor(0xB8, 0xBC, 0xBE));
    Fill(image, w - 2, 1, 1, h - 2, QColor(0xB8, 0xBC, 0xBE));
    if (gripVertical) {
        Fill(image, w / 2, 4, 1, h - 8, Outline);
        Fill(image, w / 2 + 1, 4, 1, h - 8, Qt::white);
    } else {
        Fill(image, 4, h / 2, w - 8, 1, Outline);
        Fill(image, 4, h / 2 + 1, w - 8, 1, Qt::white);
    }
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        image.setPixelColor(x, y, Qt::transparent);
    return image;
}

// ---- Round pictures, drawn through the surface ----

QImage Drawn(QSize size, int scale, const std::function<void(TWOX_Canvas &, int)> &draw)
{
    const int k = scale * Supersampling;
    return SupersampledPicture(size * scale, Supersampling, [&](TWOX_Canvas &canvas) { draw(canvas, k); });
}

// A disc of radius r around (cx, cy) in picture pixels, k device pixels each.
void Disc(TWOX_Canvas &canvas, int k, double cx, double cy, double r, uint32_t fill, uint32_t ring, int ringWidth)
{
    canvas.SetPen(ringWidth > 0 ? ringWidth * k / Supersampling : 1, ringWidth > 0 ? psSolid : psClear, ring);
    canvas.SetBrush(bsSolid, fill);
    canvas.Ellipse(int(std::lround((cx - r) * k)), int(std::lround((cy - r) * k)), int(std::lround((cx + r) * k)),
                   int(std::lround((cy + r) * k)));
}

QImage RoundKnob(int scale)
{
    return Drawn(QSize(11, 11), scale, [](TWOX_Canvas &canvas, int k) {
        Disc(canvas, k, 5.5, 5.5, 5.2, Win(QColor(0xE6, 0xE8, 0xEA)), Win(Outline), Supersampling);
        Disc(canvas, k, 5.5, 5.5, 1.6, Win(Outline), 0, 0);
    });
}

struct TKnobStyle {
    QColor Rim, Body, Cap;
};

// Rotary knob pictures: the knob turns around (17, 21); the pointer dots of
// the painter lie on its cap at a radius of 10.5.
QImage RotaryKnob(int style, int variant, int scale)
{
    static const TKnobStyle Styles[3] = {
        {QColor(0x2E, 0x32, 0x36), QColor(0x4A, 0x4F, 0x55), QColor(0x5E, 0x64, 0x6B)},
        {QColor(0x80, 0x86, 0x8C), QColor(0xB4, 0xB9, 0xBE), QColor(0xD6, 0xDA, 0xDE)},
        {QColor(0x00, 0x00, 0x00), QColor(0x22, 0x22, 0x22), QColor(0x34, 0x34, 0x34)},
    };
    const TKnobStyle &s = Styles[std::clamp(style, 1, 3) - 1];
    const QColor halo = variant == 4 ? QColor(0xD8, 0x40, 0x30) : QColor(0x5E, 0x9A, 0x56);
    return Drawn(QSize(36, 40), scale, [&](TWOX_Canvas &canvas, int k) {
        // The scale: a mark at the lowest and the highest value, one at the top.
        canvas.SetBrush(bsSolid, Win(Shadow));
        for (double degrees : {225.0, 135.0, 0.0}) {
            const double a = degrees * M_PI / 180;
            Disc(canvas, k, 17 + 16 * std::sin(a), 21 - 16 * std::cos(a), 0.9, Win(Shadow), 0, 0);
        }
        if (variant == 3 || variant == 4)
            Disc(canvas, k, 17, 21, 15.2, Win(halo), 0, 0);
        Disc(canvas, k, 17, 21, 14, Win(s.Body), Win(s.Rim), Supersampling);
        Disc(canvas, k, 17, 21, 12.2, Win(s.Cap), Win(Mix(s.Cap, Qt::white, 0.25)), Supersampling / 2);
    });
}

// ---- Skin pieces ----

// A whole 9 x 21 skin: corners 4 x 10, one middle column and row.
QImage Skin(int variant)
{
    QColor top(0xF6, 0xF6, 0xF6), middle(0xE2, 0xE2, 0xE2), bottom(0xC8, 0xC8, 0xC8), border(0x8C, 0x8C, 0x8C);
    if (variant == 3) {
        top = QColor(0xFA, 0xE8, 0xE4), middle = QColor(0xF0, 0xCC, 0xC4), bottom = QColor(0xDC, 0xA8, 0x9C);
        border = QColor(0xA0, 0x64, 0x5A);
    } else if (variant == 4) {
        top = QColor(0xF2, 0x88, 0x78), middle = QColor(0xDA, 0x48, 0x36), bottom = QColor(0xB0, 0x28, 0x18);
        border = QColor(0x7A, 0x18, 0x08);
    }
    QImage image = Blank(9, 21, middle);
    for (int y = 0; y < 21; ++y) {
        const QColor row = y <= 10 ? Mix(top, middle, y / 10.0) : Mix(middle, bottom, (y - 10) / 10.0);
        Fill(image, 0, y, 9, 1, row);
    }
    Fill(image, 0, 0, 9, 1, border);
    Fill(image, 0, 20, 9, 1, border);
    Fill(image, 0, 0, 1, 21, border);
    Fill(image, 8, 0, 1, 21, border);
    Fill(image, 1, 1, 7, 1, Mix(top, Qt::white, 0.6));
    for (auto [x, y] : {std::pair{0, 0}, {8, 0}, {0, 20}, {8, 20}})
        image.setPixelColor(x, y, Qt::transparent);
    return image;
}

QImage SkinPiece(int variant, std::string_view piece)
{
    static const std::map<std::string, QRect, std::less<>> Pieces = {
        {"LEFTUP", {0, 0, 4, 10}},   {"LEFTDOWN", {0, 11, 4, 10}}, {"RIGHTUP", {5, 0, 4, 10}},
        {"RIGHTDOWN", {5, 11, 4, 10}}, {"LEFTMID", {0, 10, 4, 1}},  {"RIGHTMID", {5, 10, 4, 1}},
        {"MIDUP", {4, 0, 1, 10}},    {"MIDDOWN", {4, 11, 1, 10}},  {"MIDMID", {4, 10, 1, 1}},
    };
    const auto it = Pieces.find(piece);
    if (it == Pieces.end())
        return {};
    return Skin(variant).copy(it->second);
}

// ---- Start-form buttons ----

enum class TStartIcon { New, Load, Last, Layout };

// A page with a folded corner in the box (x, y, w, h) of picture pixels.
void Page(TWOX_Canvas &canvas, int k, int x, int y, int w, int h)
{
    const int f = 8;
    const TPoint outline[] = {{x * k, y * k},
                              {(x + w - f) * k, y * k},
                              {(x + w) * k, (y + f) * k},
                              {(x + w) * k, (y + h) * k},
                              {x * k, (y + h) * k}};
    canvas.SetPen(k / 2, psSolid, Win(QColor(0x5A, 0x62, 0x70)));
    canvas.SetBrush(bsSolid, clWhite);
    canvas.Polygon(outline);
    const TPoint fold[] = {{(x + w - f) * k, y * k}, {(x + w - f) * k, (y + f) * k}, {(x + w) * k, (y + f) * k}};
    canvas.SetBrush(bsSolid, Win(QColor(0xD8, 0xDC, 0xE2)));
    canvas.Polygon(fold);
}

void StartIcon(TWOX_Canvas &canvas, int k, TStartIcon icon)
{
    const uint32_t ink = Win(QColor(0x30, 0x34, 0x3C));
    switch (icon) {
    case TStartIcon::New:
        Page(canvas, k, 16, 10, 30, 40);
        Disc(canvas, k, 44, 46, 9, Win(QColor(0x3A, 0x8A, 0x4A)), Win(QColor(0x25, 0x5E, 0x31)), 2);
        canvas.SetPen(1, psClear, 0);
        canvas.SetBrush(bsSolid, clWhite);
        canvas.Rectangle(39 * k, 44 * k, 49 * k, 48 * k);
        canvas.Rectangle(42 * k, 41 * k, 46 * k, 51 * k);
        break;
    case TStartIcon::Load: {
        const TPoint back[] = {{10 * k, 16 * k}, {26 * k, 16 * k}, {30 * k, 21 * k}, {54 * k, 21 * k},
                               {54 * k, 50 * k}, {10 * k, 50 * k}};
        canvas.SetPen(k / 2, psSolid, Win(QColor(0x8A, 0x62, 0x10)));
        canvas.SetBrush(bsSolid, Win(QColor(0xE0, 0xA8, 0x30)));
        canvas.Polygon(back);
        Page(canvas, k, 18, 12, 24, 26);
        const TPoint front[] = {{10 * k, 50 * k}, {16 * k, 28 * k}, {58 * k, 28 * k}, {54 * k, 50 * k}};
        canvas.SetPen(k / 2, psSolid, Win(QColor(0x8A, 0x62, 0x10)));
        canvas.SetBrush(bsSolid, Win(QColor(0xF5, 0xC8, 0x50)));
        canvas.Polygon(front);
        break;
    }
    case TStartIcon::Last:
        Page(canvas, k, 14, 10, 30, 40);
        Disc(canvas, k, 42, 44, 11, clWhite, Win(QColor(0x2F, 0x6F, 0xC0)), 3);
        canvas.SetPen(2 * k, psSolid, Win(QColor(0x2F, 0x6F, 0xC0)));
        canvas.MoveTo(42 * k, 44 * k);
        canvas.LineTo(42 * k, 37 * k);
        canvas.MoveTo(42 * k, 44 * k);
        canvas.LineTo(47 * k, 47 * k);
        break;
    case TStartIcon::Layout:
        Page(canvas, k, 14, 8, 36, 48);
        canvas.SetPen(k / 2 > 0 ? k / 2 : 1, psSolid, ink);
        for (int system = 0; system < 2; ++system)
            for (int line = 0; line < 5; ++line) {
                const int y = 18 + system * 18 + line * 2;
                canvas.MoveTo(19 * k, y * k);
                canvas.LineTo(45 * k, y * k);
            }
        Disc(canvas, k, 26, 22, 1.6, ink, 0, 0);
        Disc(canvas, k, 34, 20, 1.6, ink, 0, 0);
        Disc(canvas, k, 30, 40, 1.6, ink, 0, 0);
        break;
    }
}

// The pixels of the pictures below are reached through their lines, not
// through QColor (setPixelColor and pixelColor of every pixel made most of a
// start's time); the values are those QColor gives: unpremultiplied at 16
// bits a channel, rounded to 8.
QRgba64 StraightPixel(QRgb premultiplied)
{
    return QRgba64::fromArgb32(premultiplied).unpremultiplied();
}

QImage Greyed(QImage image)
{
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgba64 c = StraightPixel(line[x]);
            const int v = (c.red8() + c.green8() + c.blue8()) / 3 / 2 + 110;
            line[x] = QRgba64::fromRgba(quint8(v), quint8(v), quint8(v), quint8(c.alpha8() / 2)).premultiplied().toArgb32();
        }
    }
    return image;
}

// Mix of the straight colour a with the opaque colour of b, as Mix gives it.
QRgb MixPixel(QRgb a, QRgb b, double t)
{
    const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
    return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)), mix(qAlpha(a), 255));
}

// Four 64 x 66 cells: normal, disabled, down or checked, mouse over.
QImage StartStrip(TStartIcon which, int scale)
{
    const QImage icon = Drawn(QSize(64, 66), scale, [which](TWOX_Canvas &canvas, int k) { StartIcon(canvas, k, which); });
    struct TCell {
        QColor Card, Border;
        bool Grey;
        int Shift;
    };
    const TCell cells[4] = {
        {QColor(0xFB, 0xFB, 0xFA), QColor(0xC4, 0xC8, 0xCA), false, 0},
        {QColor(0xF4, 0xF4, 0xF4), QColor(0xDC, 0xDC, 0xDC), true, 0},
        {QColor(0xC8, 0xC8, 0xC4), QColor(0x70, 0x76, 0x78), false, 1},
        {QColor(0xDA, 0xF0, 0xD2), QColor(0x5E, 0x9A, 0x56), false, 0},
    };
    const int s = scale;
    QImage strip = Blank(256 * s, 66 * s, Face);
    for (int i = 0; i < 4; ++i) {
        const TCell &cell = cells[i];
        const int x0 = i * 64 * s;
        Fill(strip, x0 + s, s, 62 * s, 64 * s, cell.Border);
        Fill(strip, x0 + 2 * s, 2 * s, 60 * s, 62 * s, cell.Card);
        for (auto [cx, cy] : {std::pair{1, 1}, {62, 1}, {1, 64}, {62, 64}})
            Fill(strip, x0 + cx * s, cy * s, s, s, Mix(cell.Border, Face, 0.5));
        const QImage shown = cell.Grey ? Greyed(icon) : icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < shown.height(); ++y) {
            const int ty = y + cell.Shift * s;
            if (ty >= 64 * s)
                continue;
            const QRgb *from = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            QRgb *to = reinterpret_cast<QRgb *>(strip.scanLine(ty));
            for (int x = 0; x < shown.width(); ++x) {
                const QRgba64 c = StraightPixel(from[x]);
                const int tx = x0 + x + cell.Shift * s;
                if (c.alpha8() == 0 || tx >= x0 + 62 * s)
                    continue;
                to[tx] = MixPixel(to[tx], qRgb(c.red8(), c.green8(), c.blue8()), c.alpha() / float(USHRT_MAX));
            }
        }
    }
    return strip.convertToFormat(QImage::Format_RGB32);
}

QImage Make(std::string_view name, int scale)
{
    auto pixels = [scale](QImage image) { return scale == 2 ? Doubled(image) : image; };
    if (name == "TESTPIANO")
        return pixels(TestPiano());
    if (name == "Scroller_HLED")
        return pixels(SliderStart(24, 19, 22, 3, 14));
    if (name == "Scroller_H5LED")
        return pixels(SliderStart(38, 19, 36, 3, 14));
    if (name == "Scroller_VLED")
        return pixels(SliderStart(23, 16, 22, 1, 13));
    if (name == "Knopf_h")
        return pixels(SliderKnob(11, 17, true));
    if (name == "Knopf_v")
        return pixels(SliderKnob(17, 11, false));
    if (name == "Knopf_r")
        return RoundKnob(scale);
    if (name.size() == 11 && name.substr(0, 8) == "DREHBTTN" && name[9] == '_') {
        const int style = name[8] - '0', variant = name[10] - '0';
        if (style >= 1 && style <= 3 && (variant == 1 || variant == 3 || variant == 4))
            return RotaryKnob(style, variant, scale);
        return {};
    }
    if (name.size() > 8 && name.substr(0, 6) == "SBTTN_" && name[7] == '_') {
        const int variant = name[6] - '0';
        if (variant != 1 && variant != 3 && variant != 4)
            return {};
        const QImage piece = SkinPiece(variant, name.substr(8));
        return piece.isNull() ? piece : pixels(piece);
    }
    static const std::map<std::string, TStartIcon, std::less<>> Start = {
        {"START_NEW", TStartIcon::New},
        {"START_LOAD", TStartIcon::Load},
        {"START_LAST", TStartIcon::Last},
        {"START_LAYOUT", TStartIcon::Layout},
    };
    if (const auto it = Start.find(name); it != Start.end())
        return StartStrip(it->second, scale);
    return {};
}

}  // namespace

const QImage &ControlPicture(std::string_view name, int scale)
{
    static std::map<std::pair<std::string, int>, QImage> made;
    const int s = scale <= 1 ? 1 : 2;
    const auto key = std::pair{std::string(name), s};
    auto it = made.find(key);
    if (it == made.end())
        it = made.emplace(key, Make(name, s)).first;
    return it->second;
}

int PictureScaleFor(double devicePixelRatio)
{
    return devicePixelRatio >= 1.5 ? 2 : 1;
}

namespace {

QImage MadeTransparent(const QImage &picture, uint32_t colour)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColorFromWin(colour).rgb();
    const QRgb rgb = key & 0x00FFFFFFu;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            if ((line[x] & 0x00FFFFFFu) == rgb && qAlpha(line[x]) != 0)
                line[x] = 0;
    }
    return image;
}

// The transparent forms of the pictures made last, by the source's cache key
// (which changes with its pixels, so a kept form never goes stale) and the
// colour. Tool strips are set again and again from the same shared pictures,
// and a form made here often comes back for another pass. Small pictures
// (button faces, drawn afresh each time) are quicker made again than kept.
struct TTransparentForm {
    qint64 source = 0;
    uint32_t colour = 0;
    QImage made;
};

constexpr size_t KeptTransparentForms = 128;
constexpr qsizetype SmallestKeptPicture = 64 * 64;

}  // namespace

QImage WithTransparentColour(const QImage &picture, uint32_t colour)
{
    if (picture.isNull() || qsizetype(picture.width()) * picture.height() < SmallestKeptPicture)
        return MadeTransparent(picture, colour);
    static std::vector<TTransparentForm> kept;
    static size_t next = 0;
    const qint64 key = picture.cacheKey();
    for (const TTransparentForm &form : kept)
        if (form.source == key && form.colour == colour)
            return form.made;
    QImage made = MadeTransparent(picture, colour);
    // The form itself needs no second pass.
    for (qint64 source : {key, made.cacheKey()}) {
        TTransparentForm form{source, colour, made};
        if (kept.size() < KeptTransparentForms)
            kept.push_back(std::move(form));
        else
            kept[next] = std::move(form);
        next = (next + 1) % KeptTransparentForms;
    }
    return made;
}
