#include "controls/groupbox.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"

#include <QPainter>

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
    QPainter canvas(this);
    const int w = width();
    const int h = height();
    const QColor colour = palette().color(backgroundRole());
    canvas.fillRect(QRect(1, 1, w - 3, h - 3), colour);

    // A rounded rectangle from (0, 6) to (w, h) with a 6 x 6 corner ellipse,
    // its corners then cut by short diagonal strokes.
    const QColor border = ColorFromWin(borderColor_);
    canvas.setPen(QPen(border, 1));
    canvas.setBrush(colour);
    canvas.drawRoundedRect(QRectF(0.5, 6.5, w - 1, h - 7), 3, 3);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    DrawLineTo(canvas, 0, 9, 3, 6);
    DrawLineTo(canvas, w - 4, 6, w - 1, 9);
    DrawLineTo(canvas, w - 4, h, w - 1, h - 4);
    DrawLineTo(canvas, 0, h - 4, 3, h - 1);

    if (title().isEmpty())
        return;
    const QString text = title() + QLatin1Char(' ');
    const QFontMetrics metrics(font());
    canvas.setFont(font());
    canvas.fillRect(QRect(6, 0, metrics.horizontalAdvance(text), metrics.height()), colour);
    canvas.setPen(palette().color(QPalette::WindowText));
    canvas.drawText(QRect(6, 0, w - 6, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
}
