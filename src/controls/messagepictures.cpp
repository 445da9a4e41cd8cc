/*
 * Paints five small symbols in code. Each public function makes a transparent image of fixed size,
 * opens a painter on it, turns on antialiasing and lays shapes down from back to front, so later
 * ones cover earlier ones. Coordinates are absolute pixels chosen to fit the image size, so the
 * two have to change together.
 */
#include "controls/messagepictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QImage Blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    return image;
}

void Begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// A round badge with a centred sign in a bold face.
void Badge(QPainter &p, const QRectF &circle, const QColor &fill, const QColor &ring, const QString &sign)
{
    p.setPen(QPen(ring, 1.5));
    p.setBrush(fill);
    // The pen is centred on the outline, so insetting by half its width of 1.5 keeps the whole
    // ring inside the circle's box.
    p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setBold(true);
    // Scales with the badge and truncates: a height of 29 gives 20.88, so 20 pixels; 30 gives 21.
    font.setPixelSize(int(circle.height() * 0.72));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, sign);
}

}  // namespace

QImage InformationPicture()
{
    QImage image = Blank(29, 53);
    QPainter p(&image);
    Begin(p);
    Badge(p, QRectF(0, 0, 29, 29), QColor(0x2F, 0x6F, 0xC0), QColor(0x1D, 0x4A, 0x85), QStringLiteral("i"));
    return image;
}

QImage QuestionPicture()
{
    QImage image = Blank(32, 60);
    QPainter p(&image);
    Begin(p);
    Badge(p, QRectF(1, 1, 30, 30), QColor(0x3A, 0x8A, 0x4A), QColor(0x25, 0x5E, 0x31), QStringLiteral("?"));
    return image;
}

QImage ExclamationPicture()
{
    QImage image = Blank(21, 53);
    QPainter p(&image);
    Begin(p);
    QPainterPath triangle;
    triangle.moveTo(10.5, 1);
    triangle.lineTo(20, 19);
    triangle.lineTo(1, 19);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(0x80, 0x5A, 0x00), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xF5, 0xC2, 0x1B));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x24, 0x00));
    // Bar and dot are 2.2 wide from x = 9.4, which centres both on 10.5, below the tip.
    p.drawRoundedRect(QRectF(9.4, 6, 2.2, 7.5), 1, 1);
    p.drawEllipse(QRectF(9.4, 14.8, 2.2, 2.2));
    return image;
}

QImage BandPicture()
{
    // A drum with sticks and a note above it: the accompaniment.
    QImage image = Blank(29, 31);
    QPainter p(&image);
    Begin(p);
    const QColor outline(0x4A, 0x2C, 0x10);
    p.setPen(QPen(outline, 1.2));
    p.setBrush(QColor(0xC8, 0x3A, 0x2A));
    p.drawEllipse(QRectF(4, 23.5, 21, 7));
    p.setPen(Qt::NoPen);
    // Without a pen, so no line crosses the drum. The body ends at y = 27, the middle of the lower
    // ellipse, and hides that ellipse's upper half; the sides are stroked separately.
    p.drawRect(QRectF(4.6, 19, 19.8, 8));
    p.setPen(QPen(outline, 1.2));
    p.drawLine(QPointF(4.6, 19), QPointF(4.6, 27));
    p.drawLine(QPointF(24.4, 19), QPointF(24.4, 27));
    p.setBrush(QColor(0xF2, 0xE6, 0xCC));
    p.drawEllipse(QRectF(4, 15.5, 21, 7));
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x2A), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 9), QPointF(11, 17));
    p.drawLine(QPointF(27, 9), QPointF(18, 17));
    // Note head and stem.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawEllipse(QRectF(11, 8, 5, 4));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
    p.drawLine(QPointF(15.5, 10), QPointF(15.5, 1));
    p.drawLine(QPointF(15.5, 1), QPointF(19, 4));
    return image;
}

QImage TapePicture()
{
    // A cassette with its two reels: the sequencer.
    QImage image = Blank(37, 26);
    QPainter p(&image);
    Begin(p);
    p.setPen(QPen(QColor(0x30, 0x30, 0x38), 1.2));
    p.setBrush(QColor(0x5A, 0x62, 0x70));
    p.drawRoundedRect(QRectF(1, 1, 35, 24), 2.5, 2.5);
    p.setBrush(QColor(0xE8, 0xE4, 0xD8));
    p.drawRoundedRect(QRectF(4, 4, 29, 12), 1.5, 1.5);
    p.setBrush(QColor(0x30, 0x30, 0x38));
    p.drawEllipse(QRectF(8, 6.5, 7, 7));
    p.drawEllipse(QRectF(22, 6.5, 7, 7));
    p.setBrush(QColor(0xE8, 0xE4, 0xD8));
    p.drawEllipse(QRectF(10, 8.5, 3, 3));
    p.drawEllipse(QRectF(24, 8.5, 3, 3));
    p.setBrush(QColor(0x44, 0x4A, 0x55));
    QPainterPath slot;
    // Left open on purpose of shape: the fill closes it, but no stroke runs along the bottom edge,
    // where the case's own outline lies.
    slot.moveTo(9, 25);
    slot.lineTo(11, 19);
    slot.lineTo(26, 19);
    slot.lineTo(28, 25);
    p.drawPath(slot);
    return image;
}
