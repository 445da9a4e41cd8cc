// The device, family and controller pictures, drawn on request.
#include "platform/resources/symbolres.h"

#include <QPainter>
#include <QPainterPath>

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace {

enum class PictureKind { Device, GMDevice, GSDevice, WaveDevice, Family, Drums, WaveFamily, Controller };

struct PictureName {
    PictureKind kind;
    int number;
};

struct Prefix {
    std::string_view text;
    PictureKind kind;
    int maxNumber;
};

constexpr Prefix prefixes[] = {
    {"DevSymb", PictureKind::Device, MaxDeviceSymbol},
    {"GMSymb", PictureKind::GMDevice, MaxDeviceSymbol},
    {"GSSymb", PictureKind::GSDevice, MaxDeviceSymbol},
    {"WavSymb", PictureKind::WaveDevice, MaxDeviceSymbol},
    {"FamSymb", PictureKind::Family, MaxFamilySymbol},
    {"DrumSymb", PictureKind::Drums, MaxFamilySymbol},
    {"WaveFamSymb", PictureKind::WaveFamily, MaxFamilySymbol},
    {"CtrlSymb", PictureKind::Controller, MaxControllerSymbol},
};

// Only names as the name builders make them: the prefix and a number
// without leading zeros, within the pictures' range.
std::optional<PictureName> ParseName(std::string_view name)
{
    for (const Prefix &p : prefixes) {
        if (name.size() <= p.text.size() || name.substr(0, p.text.size()) != p.text)
            continue;
        const std::string_view digits = name.substr(p.text.size());
        int number = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec != std::errc() || end != digits.data() + digits.size() || std::to_string(number) != digits)
            return std::nullopt;
        if (number < 0 || number > p.maxNumber)
            return std::nullopt;
        return PictureName{p.kind, number};
    }
    return std::nullopt;
}

// A distinct accent colour per symbol number.
QColor Accent(int number)
{
    return QColor::fromHsv((number * 47 + 200) % 360, 170, 210);
}

QImage NewImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

const QColor outline(40, 40, 40);

// ---- devices -------------------------------------------------------------

void DrawDeviceBody(QPainter &p, const QColor &accent)
{
    p.setPen(outline);
    p.setBrush(QColor(70, 72, 78));
    p.drawRoundedRect(QRectF(1.5, 6.5, 37, 20), 2, 2);
    p.setBrush(accent);
    p.drawRect(QRectF(1.5, 6.5, 37, 3));
}

void DrawKeyboard(QPainter &p, QRectF r)
{
    p.setPen(outline);
    p.setBrush(Qt::white);
    p.drawRect(r);
    const int keys = 10;
    const qreal w = r.width() / keys;
    for (int i = 1; i < keys; ++i)
        p.drawLine(QPointF(r.left() + i * w, r.top()), QPointF(r.left() + i * w, r.bottom()));
    p.setBrush(Qt::black);
    for (int i = 0; i < keys - 1; ++i)
        if (i % 7 != 2 && i % 7 != 6)
            p.drawRect(QRectF(r.left() + (i + 0.65) * w, r.top(), w * 0.7, r.height() * 0.6));
}

void DrawDisplay(QPainter &p, QRectF r, bool wave)
{
    p.setPen(outline);
    p.setBrush(QColor(150, 210, 160));
    p.drawRect(r);
    if (!wave)
        return;
    QPainterPath path;
    path.moveTo(r.left() + 1, r.center().y());
    for (qreal x = 1; x < r.width() - 1; x += 1)
        path.lineTo(r.left() + x, r.center().y() - std::sin(x * 0.9) * (r.height() / 2 - 1.5));
    p.setPen(QPen(QColor(20, 90, 30), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void DrawKnobs(QPainter &p, qreal x, qreal y, int count)
{
    p.setPen(outline);
    p.setBrush(QColor(200, 200, 200));
    for (int i = 0; i < count; ++i)
        p.drawEllipse(QPointF(x + i * 5.5, y), 1.8, 1.8);
}

void DrawDevice(QPainter &p, PictureKind kind, int number)
{
    const QColor accent = Accent(number);
    switch (kind) {
    case PictureKind::GMDevice:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 12, 5), false);
        DrawKnobs(p, 21, 14, 3);
        DrawKeyboard(p, QRectF(3.5, 18.5, 33, 7));
        break;
    case PictureKind::GSDevice:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 16, 5), false);
        DrawKnobs(p, 25, 14, 2);
        DrawKeyboard(p, QRectF(3.5, 18.5, 33, 7));
        p.setPen(QPen(accent.darker(150), 1.5));
        p.drawLine(QPointF(34, 11), QPointF(34, 16));
        break;
    case PictureKind::WaveDevice:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 31, 12), true);
        break;
    default:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 14, 6), false);
        DrawKnobs(p, 6, 22, 3);
        p.setPen(outline);
        p.setBrush(Qt::black);   // the MIDI socket
        p.drawEllipse(QPointF(30, 17), 5, 5);
        p.setBrush(QColor(200, 200, 200));
        for (int i = 0; i < 5; ++i) {
            const qreal a = std::numbers::pi * (0.1 + 0.2 * i);
            p.drawEllipse(QPointF(30 + 3 * std::cos(a), 17 + 3 * std::sin(a)), 0.6, 0.6);
        }
        break;
    }
}

// ---- families ------------------------------------------------------------

using FamilyPainter = std::function<void(QPainter &, const QColor &)>;

void Note(QPainter &p, const QColor &c)
{
    p.setPen(QPen(outline, 1.2));
    p.setBrush(c);
    p.drawEllipse(QPointF(9, 13), 4, 3);
    p.drawLine(QPointF(12.8, 13), QPointF(12.8, 2));
    p.drawLine(QPointF(12.8, 2), QPointF(17, 6));
}

void PianoKeys(QPainter &p, const QColor &)
{
    DrawKeyboard(p, QRectF(1.5, 3.5, 21, 12));
}

void MalletBars(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(c);
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(2.5 + i * 4, 2.5 + i * 1.5, 3, 13 - i * 2.5));
}

void OrganPipes(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(c);
    const qreal heights[] = {8, 12, 15, 12, 8};
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(2.5 + i * 4, 16.5 - heights[i], 3, heights[i]));
}

void StringedBody(QPainter &p, const QColor &c, qreal neckLength, int strings)
{
    p.setPen(outline);
    p.setBrush(c);
    p.drawEllipse(QPointF(7, 11), 5, 5);
    p.drawEllipse(QPointF(11, 9), 3.5, 3.5);
    p.setBrush(QColor(110, 70, 40));
    p.drawRect(QRectF(12, 7.5, neckLength, 2.5));
    p.setPen(QPen(QColor(230, 230, 230), 0.5));
    for (int i = 0; i < strings; ++i)
        p.drawLine(QPointF(5, 8 + i * 0.6), QPointF(12 + neckLength, 8 + i * 0.6));
}

void Guitar(QPainter &p, const QColor &c) { StringedBody(p, c, 10, 3); }
void Bass(QPainter &p, const QColor &c) { StringedBody(p, c.darker(130), 11, 2); }

void Violin(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(c);
    p.drawEllipse(QPointF(9, 5.5), 3.5, 3.5);
    p.drawEllipse(QPointF(9, 12.5), 4.5, 4.5);
    p.setPen(QPen(outline, 1.2));
    p.drawLine(QPointF(3, 16), QPointF(21, 2));   // the bow
}

void Ensemble(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(c);
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(QPointF(5 + i * 7, 6), 2.5, 2.5);
        p.drawChord(QRectF(1.5 + i * 7, 9.5, 7, 10), 0, 180 * 16);
    }
}

void Trumpet(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(c);
    p.drawRect(QRectF(2.5, 8, 13, 2.5));
    QPolygonF bell;
    bell << QPointF(15, 8) << QPointF(22, 3) << QPointF(22, 15.5) << QPointF(15, 10.5);
    p.drawPolygon(bell);
    p.drawRect(QRectF(6.5, 4.5, 1.5, 3.5));
    p.drawRect(QRectF(9.5, 4.5, 1.5, 3.5));
}

void Saxophone(QPainter &p, const QColor &c)
{
    QPainterPath path;
    path.moveTo(8, 1);
    path.lineTo(8, 12);
    path.quadTo(8, 16.5, 12, 16.5);
    path.quadTo(16, 16.5, 16.5, 11);
    p.setPen(QPen(c.darker(140), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(outline);
    p.setBrush(c);
    p.drawEllipse(QPointF(17, 9.5), 3, 2);
}

void Flute(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 7.5, 21, 3.5), 1.5, 1.5);
    p.setBrush(outline);
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(7 + i * 3, 9.2), 0.7, 0.7);
}

void WaveLine(QPainter &p, const QColor &c, bool square, int number)
{
    p.setPen(outline);
    p.setBrush(c.lighter(140));
    p.drawRoundedRect(QRectF(0.5, 1.5, 23, 15), 2, 2);
    QPainterPath path;
    const qreal mid = 9, amp = 4.5;
    path.moveTo(2, mid);
    for (qreal x = 2; x <= 22; x += 0.5) {
        const qreal phase = (x - 2) * (0.6 + 0.05 * (number % 5));
        const qreal y = square ? (std::sin(phase) >= 0 ? -amp : amp) : -std::sin(phase) * amp;
        path.lineTo(x, mid + y);
    }
    p.setPen(QPen(c.darker(200), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void SynthLead(QPainter &p, const QColor &c) { WaveLine(p, c, true, 0); }
void SynthPad(QPainter &p, const QColor &c) { WaveLine(p, c, false, 0); }

void Sparkle(QPainter &p, const QColor &c)
{
    QPolygonF star;
    for (int i = 0; i < 16; ++i) {
        const qreal r = i % 2 ? 2.5 : 8;
        const qreal a = std::numbers::pi * i / 8;
        star << QPointF(12 + r * std::cos(a), 9 + r * std::sin(a));
    }
    p.setPen(outline);
    p.setBrush(c);
    p.drawPolygon(star);
}

void Banjo(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(QColor(240, 235, 220));
    p.drawEllipse(QPointF(7, 10), 5.5, 5.5);
    p.setBrush(c);
    p.drawRect(QRectF(12.5, 8.5, 10, 2.5));
}

void Drum(QPainter &p, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(c);
    p.drawRect(QRectF(4.5, 6, 15, 8));
    p.drawEllipse(QRectF(4.5, 11, 15, 5));
    p.setBrush(QColor(240, 235, 220));
    p.drawEllipse(QRectF(4.5, 3, 15, 5));
}

void Speaker(QPainter &p, const QColor &c)
{
    QPolygonF cone;
    cone << QPointF(3, 6.5) << QPointF(7, 6.5) << QPointF(12, 2.5) << QPointF(12, 15.5) << QPointF(7, 11.5)
         << QPointF(3, 11.5);
    p.setPen(outline);
    p.setBrush(c);
    p.drawPolygon(cone);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(10, 5, 8, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(9, 2, 13, 14), -60 * 16, 120 * 16);
}

// One painter per General MIDI family, picture number = family number.
const FamilyPainter familyPainters[MaxFamilySymbol + 1] = {
    Note, PianoKeys, MalletBars, OrganPipes, Guitar, Bass, Violin, Ensemble, Trumpet,
    Saxophone, Flute, SynthLead, SynthPad, Sparkle, Banjo, Drum, Speaker,
};

void DrawDrums(QPainter &p, int number)
{
    const QColor c = Accent(number);
    p.setPen(outline);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 12), 5.5, 5.5);          // bass drum
    p.setBrush(QColor(240, 235, 220));
    p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
    p.setBrush(c.darker(120));
    p.drawRect(QRectF(1.5, 9.5, 5, 5));                // snare
    p.setPen(QPen(QColor(200, 160, 40), 1.5));
    p.drawLine(QPointF(16, 3), QPointF(23, 1.5));      // cymbal
    p.setPen(outline);
    p.drawLine(QPointF(19.5, 2.3), QPointF(19.5, 17));
}

// ---- controllers ---------------------------------------------------------

void Fader(QPainter &p, qreal x, qreal knobY, const QColor &c)
{
    p.setPen(outline);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(x - 1, 1.5, 2, 13));   // the slot
    p.setBrush(c);
    p.drawRect(QRectF(x - 3.5, knobY - 2, 7, 4));
}

void Knob(QPainter &p, const QColor &c, qreal angle)
{
    p.setPen(outline);
    p.setBrush(c);
    p.drawEllipse(QPointF(10, 8), 6, 6);
    p.drawLine(QPointF(10, 8), QPointF(10 + 5 * std::sin(angle), 8 - 5 * std::cos(angle)));
}

void DrawController(QPainter &p, int number)
{
    const QColor c = Accent(number);
    switch (number) {
    case 0:   // without value: a push button
        p.setPen(outline);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(4.5, 3.5, 11, 9), 2, 2);
        break;
    case 1: Fader(p, 10, 6, c); break;
    case 2:   // fine fader: with scale marks
        Fader(p, 8, 9, c);
        for (int y = 3; y <= 13; y += 2)
            p.drawLine(QPointF(13, y), QPointF(y % 4 == 1 ? 17 : 15, y));
        break;
    case 3:   // MSB/LSB pair
        Fader(p, 6, 5, c);
        Fader(p, 14, 10, c.darker(130));
        break;
    case 4:   // on/off switch
        p.setPen(outline);
        p.setBrush(QColor(220, 220, 220));
        p.drawRoundedRect(QRectF(2.5, 4.5, 15, 7), 3.5, 3.5);
        p.setBrush(c);
        p.drawEllipse(QPointF(13.5, 8), 3, 3);
        break;
    case 5: Knob(p, c, 0); break;                  // plus/minus 64
    case 6:                                        // plus/minus 8192: a wheel
        p.setPen(outline);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(6.5, 1.5, 7, 13), 2, 2);
        for (int y = 4; y <= 12; y += 2)
            p.drawLine(QPointF(7, y), QPointF(13, y));
        break;
    default: Knob(p, c, (number - 8) * 0.7); break;
    }
}

QImage Draw(const PictureName &name)
{
    QImage image;
    switch (name.kind) {
    case PictureKind::Device:
    case PictureKind::GMDevice:
    case PictureKind::GSDevice:
    case PictureKind::WaveDevice: image = NewImage(DeviceSymbolWidth, DeviceSymbolHeight); break;
    case PictureKind::Controller: image = NewImage(ControllerSymbolWidth, ControllerSymbolHeight); break;
    default: image = NewImage(FamilySymbolWidth, FamilySymbolHeight); break;
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (name.kind) {
    case PictureKind::Family: familyPainters[name.number](p, Accent(name.number)); break;
    case PictureKind::Drums: DrawDrums(p, name.number); break;
    case PictureKind::WaveFamily: WaveLine(p, Accent(name.number), false, name.number); break;
    case PictureKind::Controller: DrawController(p, name.number); break;
    default: DrawDevice(p, name.kind, name.number); break;
    }
    return image;
}

} // namespace

bool HasSymbolBitmap(std::string_view name)
{
    return ParseName(name).has_value();
}

QImage LoadSymbolBitmap(std::string_view name)
{
    const auto parsed = ParseName(name);
    if (!parsed)
        throw EResNotFound(std::string(name));
    return Draw(*parsed);
}
