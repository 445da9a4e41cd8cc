/*
 * Implements a push button with a caption and a glyph taken from a strip of cells for the normal,
 * disabled and mouse-over states. TGlyphStrip holds the strip as a picture or as an SVG rendered
 * on demand, GlyphCell picks the cell, and GlyphCellImage cuts it out and makes its background
 * transparent. Paint draws the face, fits the caption, places both parts with PlaceGlyphAndCaption
 * and then draws them. Qt's clicked signal leads to HandleClicked, which raises OnClick and can
 * close the surrounding dialog, while inRelease_ keeps OnChange from being raised twice for one
 * mouse click.
 */
#include "controls/buttons/bitbttn.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QDialog>
#include <QSvgRenderer>
#include <QEvent>
#include <QMouseEvent>

namespace {

// Disabled single-cell glyphs are shown in greys from 96 to 223.
void GreyOut(QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Halves the average brightness and lifts it by 96: pure red gives 255 / 3 = 85, then
            // 42 + 96 = 138. Alpha is kept, so transparent pixels stay so.
            const int v = (c.red() + c.green() + c.blue()) / 3 / 2 + 96;
            image.setPixelColor(x, y, QColor(v, v, v, c.alpha()));
        }
}

}  // namespace

// Places glyph and caption edge to edge first and moves the caption away by the spacing
// afterwards. A margin of -1 centres the pair; another value is the glyph's distance from its
// edge. With w 100, tw 40, gw 16, margin -1 and the glyph on the left, gx is 44 / 2 = 22 and tx is
// 38, or 40 after a spacing of 2.
TGlyphPlacement PlaceGlyphAndCaption(TButtonLayout layout, int w, int h, int tw, int th, int gw, int gh,
                                     int margin, int spacing)
{
    TGlyphPlacement p;
    const bool centred = margin == -1;
    switch (layout) {
    case blGlyphLeft:
        p.gx = centred ? (w - tw - gw) / 2 : margin;
        p.gy = (h - gh) / 2;
        p.tx = p.gx + gw;
        p.ty = (h - th) / 2;
        break;
    case blGlyphRight:
        if (centred) {
            p.tx = (w - tw - gw) / 2;
            p.gx = p.tx + tw;
        } else {
            // Measured from the right edge: with w 100, gw 16, tw 40 and margin 4, gx is 80 and tx
            // is 40 before the spacing.
            p.gx = w - gw - margin;
            p.tx = p.gx - tw;
        }
        p.gy = (h - gh) / 2;
        p.ty = (h - th) / 2;
        break;
    case blGlyphTop:
        p.gx = (w - gw) / 2;
        p.gy = centred ? (h - gh - th) / 2 : margin;
        p.tx = (w - tw) / 2;
        p.ty = p.gy + gh;
        break;
    case blGlyphBottom:
        p.gx = (w - gw) / 2;
        if (centred) {
            p.ty = (h - gh - th) / 2;
            p.gy = p.ty + th;
        } else {
            p.gy = h - gh - margin;
            p.ty = p.gy - th;
        }
        p.tx = (w - tw) / 2;
        break;
    }
    // Without a glyph there is nothing to keep clear of, and the spacing would push a centred
    // caption off its middle. The centring above leaves the spacing out of account.
    if (gw > 0 && gh > 0) {
        switch (layout) {
        case blGlyphLeft: p.tx += spacing; break;
        case blGlyphRight: p.tx -= spacing; break;
        case blGlyphTop: p.ty += spacing; break;
        case blGlyphBottom: p.ty -= spacing; break;
        }
    }
    return p;
}

void TGlyphStrip::SetPicture(const QImage &picture)
{
    picture_ = picture;
    // A strip has one source at a time: At looks at the SVG first, so an old one left here would
    // hide the new picture.
    svg_.clear();
    rendered_ = QImage();
}

bool TGlyphStrip::SetSvg(const QByteArray &svg, QSize size)
{
    // The old source is dropped before the new one is tested, so a false result leaves the strip
    // empty.
    picture_ = QImage();
    rendered_ = QImage();
    svg_.clear();
    if (!QSvgRenderer(svg).isValid() || size.isEmpty())
        return false;
    svg_ = svg;
    svgSize_ = size;
    return true;
}

QImage TGlyphStrip::At(double ratio) const
{
    if (svg_.isEmpty())
        return picture_;
    // Keeps the rendering for the last ratio asked for, and renders again when the button moves to
    // a screen with another one.
    if (rendered_.isNull() || rendered_.devicePixelRatio() != ratio) {
        QSvgRenderer renderer(svg_);
        // The size covers the whole strip, not one cell: 48 x 16 at a ratio of 1.5 becomes 72 x 24
        // pixels.
        rendered_ = QImage((QSizeF(svgSize_) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        rendered_.fill(Qt::transparent);
        TBitmap_Canvas canvas(&rendered_);
        canvas.StretchDraw(TRect{0, 0, rendered_.width(), rendered_.height()}, renderer);
        canvas.EndPaint();
        // Set after painting, because a painter on an image with a ratio scales its coordinates
        // and the rectangle above is in image pixels.
        rendered_.setDevicePixelRatio(ratio);
    }
    return rendered_;
}

TC2_BitBttn::TC2_BitBttn(QWidget *parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, &TC2_BitBttn::HandleClicked);
}

void TC2_BitBttn::SetCaption(const std::string &caption)
{
    setText(ToQString(caption));
}

std::string TC2_BitBttn::Caption() const
{
    return FromQString(text());
}

void TC2_BitBttn::SetGlyph(const QImage &glyph)
{
    glyph_.SetPicture(glyph);
    update();
}

bool TC2_BitBttn::SetGlyphSvg(const QByteArray &svg, QSize size)
{
    const bool ok = glyph_.SetSvg(svg, size);
    update();
    return ok;
}

void TC2_BitBttn::SetNumGlyphs(int count)
{
    // At least one cell, since the strip's width is divided by this count.
    numGlyphs_ = count < 1 ? 1 : count;
    update();
}

void TC2_BitBttn::SetLayout(TButtonLayout layout)
{
    layout_ = layout;
    update();
}

void TC2_BitBttn::SetMargin(int margin)
{
    margin_ = margin;
    update();
}

int TC2_BitBttn::GlyphCell() const
{
    // Cell 0 is normal, 1 disabled and 2 mouse-over, with disabled taking precedence. A strip too
    // short for the state falls back to cell 0: with two cells, mouse-over asks for 2, which is
    // above 1, and gets 0.
    int cell = !isEnabled() ? 1 : mouseOver_ ? 2 : 0;
    if (cell > numGlyphs_ - 1)
        cell = 0;
    return cell;
}

void TC2_BitBttn::HandleClicked()
{
    emit OnClick();
    // A press by key ends here as a mouse release ends after the click.
    if (!inRelease_)
        emit OnChange();
    // A modal result of 0 leaves the window open. Otherwise the dialog closes after the OnClick
    // handlers have run, and a window that is no QDialog is left alone.
    if (modalResult_ == 0)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->done(modalResult_);
}

void TC2_BitBttn::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    mouseOver_ = true;
    update();
}

void TC2_BitBttn::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    mouseOver_ = false;
    update();
}

void TC2_BitBttn::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt emits clicked from inside the base call, so HandleClicked runs while this flag is set and
    // leaves OnChange to the line below. That line also raises it for a release that did not
    // click.
    inRelease_ = true;
    QPushButton::mouseReleaseEvent(event);
    inRelease_ = false;
    emit OnChange();
}


void TC2_BitBttn::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a quick pair is handled as an ordinary press, so its release clicks
    // again.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers());
    mousePressEvent(&press);
}

void TC2_BitBttn::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

QImage TC2_BitBttn::GlyphImage(double ratio) const
{
    return GlyphCellImage(glyph_.At(ratio), numGlyphs_, GlyphCell(), !isEnabled());
}

QImage GlyphCellImage(const QImage &glyph, int numGlyphs, int index, bool disabled)
{
    if (glyph.isNull() || numGlyphs < 1)
        return {};
    // Whole division: a strip 50 pixels wide with 3 cells gives cells of 16, and the last 2 pixels
    // go unused. A width below the cell count gives 0 and an empty image.
    const int gw = glyph.width() / numGlyphs;
    const int gh = glyph.height();
    if (gw <= 0 || gh <= 0)
        return {};
    // This format has an alpha channel, which clearing pixels to 0 below depends on.
    QImage cell = glyph.copy(index * gw, 0, gw, gh).convertToFormat(QImage::Format_ARGB32);
    cell.setDevicePixelRatio(glyph.devicePixelRatio());
    if (!glyph.hasAlphaChannel()) {
        // A picture without alpha names its transparent colour by the bottom left pixel of the
        // cell. Pixels of exactly that colour are cleared wherever they lie, inside the drawing
        // too.
        const QRgb transparent = cell.pixel(0, gh - 1);
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x)
                if (cell.pixel(x, y) == transparent)
                    cell.setPixel(x, y, 0);
    }
    // A strip of several cells has its own disabled cell, which GlyphCell selects, so greying
    // applies to single glyphs.
    if (disabled && numGlyphs == 1)
        GreyOut(cell);
    return cell;
}

void TC2_BitBttn::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TC2_BitBttn::DrawFocusOutline(TWOX_Canvas &canvas)
{
    const int inset = 1 + FocusMarkWidth;
    if (hasFocus())
        DrawFocusMark(canvas, TRect{inset, inset, width() - inset, height() - inset}, ControlColors(this).Highlight);
}

QString TC2_BitBttn::ShownText(const QFontMetrics &metrics, int glyphWidth)
{
    const QString plain = ToQString(ShownCaption(text()).Whole());
    const bool beside = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    // Takes the border and focus mark off both sides, and a glyph beside the caption with its gap
    // of 2, the spacing that Paint passes on. For a width of 100, a mark of 2 and a glyph of 16
    // that is 100 - 8 - 18 = 74.
    const int room = width() - 2 * (2 + FocusMarkWidth) - (beside && glyphWidth > 0 ? glyphWidth + 2 : 0);
    const QString shown = ElidedText(metrics, plain, room);
    const QString tip = shown == plain ? QString() : plain;
    // Compared first, so that painting does not set the same tip over and over.
    if (toolTip() != tip)
        setToolTip(tip);
    // The shortened text has lost its marks, so an "&" still in it is a real one and is doubled to
    // be drawn as such.
    return shown == plain ? text() : QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void TC2_BitBttn::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width();
    const int h = height();
    if (w <= 5 || h <= 5)
        return;
    const TControlColors colours = ControlColors(this);
    DrawBitmapButtonFace(canvas, w, h, FaceCell(), colours, scale);

    const uint32_t face = ButtonFaceColour(colours, FaceCell());
    const QFont shownFont = ControlFont(font());
    SetControlFont(canvas, shownFont, ReadableOn(isEnabled() ? colours.FaceText : colours.GrayText, face));
    const QImage glyph = GlyphImage(scale > 1 ? scale : std::max(1.0, devicePixelRatioF()));
    // Back to the button's own units: 24 pixels at a ratio of 1.5 take up 16.
    const QSize glyphSize = glyph.isNull() ? QSize() : (QSizeF(glyph.size()) / glyph.devicePixelRatio()).toSize();
    const QFontMetrics metrics(shownFont);
    const QString caption = ShownText(metrics, glyphSize.width());
    // Measured without the marks, while the drawing call below gets the caption with them to find
    // the underlined letter.
    const std::string shown = ShownCaption(caption).Whole();
    const int tw = shown.empty() ? 0 : canvas.TextWidth(shown);
    const int th = shown.empty() ? 0 : canvas.TextHeight(shown);
    const TGlyphPlacement at =
        PlaceGlyphAndCaption(layout_, w, h, tw, th, glyphSize.width(), glyphSize.height(), margin_, 2);

    if (!glyph.isNull())
        canvas.StretchDraw(TRect{at.gx, at.gy, at.gx + glyphSize.width(), at.gy + glyphSize.height()}, glyph);
    // Drawn before the return for an empty caption, so a button with a glyph alone shows its focus
    // too.
    DrawFocusOutline(canvas);
    if (shown.empty())
        return;
    DrawAcceleratedCaption(canvas, at.tx, at.ty, caption);
}

TC2_BitBttn *FindCancelButton(const QWidget *form)
{
    // Takes the first match and returns null when there is none. Visibility is asked relative to
    // the form, so the search also works before the form itself is shown.
    for (TC2_BitBttn *button : form->findChildren<TC2_BitBttn *>())
        if (button->Cancel() && button->isVisibleTo(form) && button->isEnabled())
            return button;
    return nullptr;
}
