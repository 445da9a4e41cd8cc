/*
 * Turns the desktop's palette into the colours the controls paint with, and fits text and forms to
 * the font. The contrast functions are the base: a text colour is moved toward black or white
 * until its ratio to the ground reaches a goal, and the palette, row and widget text colours are
 * built on that. Results per palette are kept in a small cache for each thread. Code that sets a
 * widget's palette in answer to a palette change needs a flag against calling itself, since
 * setting it raises the next change.
 */
#include "controls/controlstyle.h"
#include "controls/widgethelpers.h"

#include "foundation/colors.h"
#include "foundation/generalfuncs.h"
#include "platform/canvas/canvas.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Undoes the sRGB curve, so that channels can be added up as light: 128 gives about 0.216, not
// 0.5. Near black the curve is a straight line, hence the two branches.
double ChannelLuminance(uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1; green counts most because the eye sees it
// brightest.
double Luminance(uint32_t colour)
{
    return 0.2126 * ChannelLuminance(RedOf(colour)) + 0.7152 * ChannelLuminance(GreenOf(colour)) +
           0.0722 * ChannelLuminance(BlueOf(colour));
}

uint32_t RoleColour(const QPalette &palette, QPalette::ColorGroup group, QPalette::ColorRole role)
{
    return WinFromColor(palette.color(group, role));
}

// Readable on every one of the backgrounds, to the contrast.
uint32_t ReadableOnAll(uint32_t text, std::initializer_list<uint32_t> backgrounds, double contrast)
{
    // A move made for one background can spoil the contrast on an earlier one, so the list is gone
    // through three times. Where the backgrounds pull in opposite directions, the last in the list
    // has the final say.
    for (int pass = 0; pass < 3; ++pass)
        for (uint32_t background : backgrounds)
            text = ReadableOn(text, background, contrast);
    return text;
}

// Disabled text is drawn thin and pale: it aims higher.
constexpr double DisabledTextGoal = 5.5;

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t MixColor(uint32_t a, uint32_t b, double t)
{
    // The bytes are widened to int before the subtraction, so a falling channel works too: 200
    // toward 100 at 0.25 gives 175. The clamp holds the result in a byte when t lies outside 0 to
    // 1.
    auto mix = [t](uint8_t x, uint8_t y) { return uint8_t(std::clamp(std::lround(x + (y - x) * t), 0L, 255L)); };
    return RgbColor(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

uint32_t ReadableOn(uint32_t text, uint32_t background, double minimum)
{
    if (ContrastRatio(text, background) >= minimum)
        return text;
    // The better of black and white reaches at least about 4.58 on any ground, which is less than
    // the goal of 5.0. On some middle tones the goal is therefore out of reach and the extreme
    // itself is the answer.
    const uint32_t extreme = ContrastRatio(clBlack, background) >= ContrastRatio(clWhite, background) ? clBlack : clWhite;
    // Steps of 5 percent from the wished colour, the first that reads wins, so as much of its hue
    // as possible stays.
    for (int step = 1; step <= 20; ++step) {
        const uint32_t moved = MixColor(text, extreme, step / 20.0);
        if (ContrastRatio(moved, background) >= minimum)
            return moved;
    }
    return extreme;
}

namespace {

TControlColors ComputedControlColors(const QPalette &palette)
{
    const auto A = QPalette::Active;
    TControlColors c;
    c.Window = RoleColour(palette, A, QPalette::Window);
    c.Face = RoleColour(palette, A, QPalette::Button);
    c.Base = RoleColour(palette, A, QPalette::Base);
    c.WindowText = ReadableOn(RoleColour(palette, A, QPalette::WindowText), c.Window);
    c.FaceText = ReadableOn(RoleColour(palette, A, QPalette::ButtonText), c.Face);
    c.Text = ReadableOn(RoleColour(palette, A, QPalette::Text), c.Base);
    // The selection keeps its text colour; a highlight too light (or too
    // dark) for it is moved until the pair reads.
    c.HighlightedText = RoleColour(palette, A, QPalette::HighlightedText);
    // Here the ground is moved and the text stays: the arguments change places, which works
    // because the contrast is the same both ways.
    c.Highlight = ReadableOn(RoleColour(palette, A, QPalette::Highlight), c.HighlightedText);
    c.Dark = Luminance(c.Window) < Luminance(c.WindowText);
    // Disabled text that looks like enabled text starts halfway to the window.
    uint32_t gray = RoleColour(palette, QPalette::Disabled, QPalette::WindowText);
    // Compared with the palette's own text colour, not with c.WindowText, which may already have
    // been moved for contrast.
    if (gray == RoleColour(palette, A, QPalette::WindowText))
        gray = MixColor(c.WindowText, c.Window, 0.5);
    c.GrayText = ReadableOnAll(gray, {c.Window, c.Face, c.Base}, DisabledTextGoal);
    c.Shadow = RoleColour(palette, A, QPalette::Dark);
    c.Light = RoleColour(palette, A, QPalette::Light);
    // A mix of the window and its text, so outlines are darker than a light form and lighter than
    // a dark one.
    c.Frame = MixColor(c.Window, c.WindowText, 0.65);
    return c;
}

}  // namespace

TControlColors ControlColors(const QPalette &palette)
{
    // The contrast searches are costly and painters ask for every control:
    // the colours of the last few palettes are kept by the palette's key,
    // which changes with any change of the palette.
    struct TKept {
        // 0 marks a slot not filled yet, which is why the search below does not accept a key of 0.
        qint64 Key = 0;
        TControlColors Colours;
    };
    // One cache per thread, so no lock is needed.
    thread_local std::array<TKept, 8> kept{};
    thread_local size_t next = 0;
    const qint64 key = palette.cacheKey();
    for (const TKept &k : kept)
        if (k.Key == key && key != 0)
            return k.Colours;
    // The slots are refilled in turn: a ninth palette takes the place of the first.
    TKept &slot = kept[next];
    next = (next + 1) % kept.size();
    slot = {key, ComputedControlColors(palette)};
    return slot.Colours;
}

// The widget must not be null.
TControlColors ControlColors(const QWidget *widget)
{
    return ControlColors(widget->palette());
}

uint32_t ResolvedColor(uint32_t colour, const TControlColors &c)
{
    if (!IsSystemColor(colour))
        return colour;
    switch (colour) {
    case clBtnFace:
    case clScrollBar:
    case clMenu:
    case clMenuBar: return c.Face;
    case clBtnText:
    case clMenuText: return c.FaceText;
    case clBtnShadow: return c.Shadow;
    case clBtnHighlight:
    case cl3DLight: return c.Light;
    case clWindow: return c.Base;
    case clWindowText: return c.Text;
    case clHighlight:
    case clActiveCaption:
    case clMenuHighlight:
    case clHotLight: return c.Highlight;
    case clHighlightText:
    case clCaptionText: return c.HighlightedText;
    case clGradientActiveCaption: return MixColor(c.Highlight, c.Window, 0.45);
    // Mixed from the window toward its text, so inactive captions stand out from the form on light
    // and dark desktops alike.
    case clInactiveCaption: return MixColor(c.Window, c.WindowText, 0.22);
    case clGradientInactiveCaption: return MixColor(c.Window, c.WindowText, 0.1);
    case clInactiveCaptionText: return c.WindowText;
    case clGrayText: return c.GrayText;
    case clBackground:
    case clActiveBorder:
    case clInactiveBorder: return c.Window;
    case clWindowFrame:
    case cl3DDkShadow: return MixColor(c.Shadow, c.WindowText, 0.5);
    default: return WinFromColor(ColorFromWin(colour));
    }
}

void DrawFocusMark(TWOX_Canvas &canvas, const TRect &box, uint32_t colour)
{
    const int w = FocusMarkWidth;
    // Below four pixels in either direction the opposite bars would overlap, so such a box gets no
    // mark.
    if (box.Right - box.Left < 2 * w || box.Bottom - box.Top < 2 * w)
        return;
    canvas.SetBrush(bsSolid, colour);
    canvas.FillRect(TRect{box.Left, box.Top, box.Right, box.Top + w});
    canvas.FillRect(TRect{box.Left, box.Bottom - w, box.Right, box.Bottom});
    // The side bars run between the top and bottom bars, so the corners are painted once.
    canvas.FillRect(TRect{box.Left, box.Top + w, box.Left + w, box.Bottom - w});
    canvas.FillRect(TRect{box.Right - w, box.Top + w, box.Right, box.Bottom - w});
}

TRowColours DrumSoundRowColours(int kind, const TControlColors &colours)
{
    // A kind outside 0 to 3 is drawn as the standard kind 0.
    const size_t k = kind >= 0 && kind <= 3 ? size_t(kind) : 0;
    if (!colours.Dark) {
        static constexpr TRowColours Light[4] = {
            {0xD8DEE0, 0x000000}, {0xABB4B8, 0x000000}, {0x6F7273, 0xFFFFFF}, {0x3A3C3D, 0xFFFFFF}};
        return Light[k];
    }
    // Steps small enough that the darkest text colour still reads on the last.
    static constexpr double Steps[4] = {0, 0.1, 0.2, 0.3};
    // With a Base of 30 and a Text of 230 in each channel, kind 3 gives a ground of 90; the text
    // keeps its 230 there, as the pair has a contrast of about 5.5.
    const uint32_t ground = MixColor(colours.Base, colours.Text, Steps[k]);
    return {ground, ReadableOn(colours.Text, ground)};
}

void FollowPaletteChange(const QEvent &event, bool &applying, const std::function<void()> &apply)
{
    if (event.type() == QEvent::ParentChange || event.type() == QEvent::ApplicationPaletteChange) {
        apply();
    } else if (event.type() == QEvent::PaletteChange && !applying) {
        // Setting a palette inside apply sends another PaletteChange before apply returns; the
        // mark ends that recursion. The flag belongs to the caller and must last from one event to
        // the next.
        applying = true;
        apply();
        applying = false;
    }
}

QPalette FormPalette(const QWidget *form, uint32_t lightColour)
{
    // The form's own palette is not the start, because it may still hold the light colour from an
    // earlier call and would then hide a switch to a dark desktop.
    const QWidget *parent = form->isWindow() ? nullptr : form->parentWidget();
    QPalette palette = parent ? parent->palette() : QApplication::palette(form);
    if (!ControlColors(palette).Dark)
        palette.setColor(QPalette::Window, ColorFromWin(lightColour));
    return palette;
}

namespace {

// An event filter that is also a child of the widget it watches, so it is deleted with it. It
// works out the text colour from the inherited palette each time, so corrections do not pile up
// and the original colour returns once it reads again.
class TReadableText : public QObject {
public:
    TReadableText(QWidget *widget, QPalette::ColorRole ground) : QObject(widget), widget_(widget), ground_(ground)
    {
        widget->installEventFilter(this);
        Apply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            Apply();
        // The event is only observed; the widget still handles it.
        return false;
    }

private:
    void Apply()
    {
        // setPalette below sends a PaletteChange back through this filter; without the flag, Apply
        // would enter itself.
        if (applying_)
            return;
        applying_ = true;
        const QWidget *parent = widget_->isWindow() ? nullptr : widget_->parentWidget();
        const QPalette inherited = parent ? parent->palette() : QApplication::palette(widget_);
        const QPalette::ColorRole text = widget_->foregroundRole();
        QPalette palette = widget_->palette();
        // Disabled text keeps the colour it has.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const uint32_t ground = WinFromColor(inherited.color(group, ground_));
            palette.setColor(group, text,
                             ColorFromWin(ReadableOn(WinFromColor(inherited.color(group, text)), ground)));
        }
        if (palette != widget_->palette())
            widget_->setPalette(palette);
        applying_ = false;
    }

    QWidget *widget_;
    QPalette::ColorRole ground_;
    bool applying_ = false;
};

} // namespace

void KeepTextReadable(QWidget *widget, int groundRole)
{
    // The pointer is not kept, since the widget owns the object as its parent.
    new TReadableText(widget, QPalette::ColorRole(groundRole));
}

void SetTextColour(QWidget &widget, const QColor &colour)
{
    const QWidget *parent = widget.isWindow() ? nullptr : widget.parentWidget();
    const QPalette inherited = parent ? parent->palette() : QApplication::palette(&widget);
    QPalette palette = widget.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        // The way back goes through the inherited palette, because the widget's own may still hold
        // the last warning colour.
        const QColor wanted = colour.isValid() ? colour : inherited.color(group, widget.foregroundRole());
        const uint32_t ground = WinFromColor(palette.color(group, widget.backgroundRole()));
        palette.setColor(group, widget.foregroundRole(), ColorFromWin(ReadableOn(WinFromColor(wanted), ground)));
    }
    widget.setPalette(palette);
}

QString ElidedText(const QFontMetrics &metrics, const QString &text, int room)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // A negative room counts as 0.
    return metrics.elidedText(text, Qt::ElideRight, std::max(room, 0));
}

double FontScale(const QFont &font)
{
    // Text 26 pixels high gives 2.0; text of 13 pixels or less gives 1.0.
    return std::max(1.0, QFontMetrics(font).height() / 13.0);
}

double FontScaleOnScreen(const QWidget &form, int designWidth, int designHeight)
{
    double scale = FontScale(form.font());
    const QWidget *owner = form.parentWidget() ? form.parentWidget() : &form;
    if (const QScreen *screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size().shrunkBy(WindowFrameMargins(form));
        // A factor of 2.0 for an 800 by 600 form with 1200 by 1000 pixels of room becomes 1.5, set
        // by the width. The inner max keeps a design size of 0 from dividing by zero.
        scale = std::min({scale, double(room.width()) / std::max(designWidth, 1),
                          double(room.height()) / std::max(designHeight, 1)});
    }
    // A form larger than the screen even at its design size keeps the factor 1.
    return std::max(1.0, scale);
}

int ScaledPixels(int designPixels, double scale)
{
    // Rounded to the nearest pixel, halves away from zero: 13 at 1.5 is 19.5 and becomes 20.
    return int(std::lround(designPixels * scale));
}

// Scales the geometry as it stands, so it belongs once after the layout: two calls with 1.5 would
// give 2.25.
void ScaleForm(QWidget *form, double scale)
{
    if (scale <= 1.0)
        return;
    // The search reaches nested children too; each geometry is relative to its own parent, so
    // scaling every one once keeps the layout together.
    for (QWidget *child : form->findChildren<QWidget *>()) {
        if (child->isWindow())
            continue;
        const QRect g = child->geometry();
        child->setGeometry(ScaledPixels(g.x(), scale), ScaledPixels(g.y(), scale), ScaledPixels(g.width(), scale),
                           ScaledPixels(g.height(), scale));
    }
    const QSize minimum = form->minimumSize(), maximum = form->maximumSize();
    const QSize size(ScaledPixels(form->width(), scale), ScaledPixels(form->height(), scale));
    if (minimum == maximum)   // a fixed-size dialog
        form->setFixedSize(size);
    else
        form->resize(size);
}
