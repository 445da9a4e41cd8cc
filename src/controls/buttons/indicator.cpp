/*
 * Size and look shared by controls made of a square indicator and a caption. Look fills the
 * caption's background and returns the colours and positions the descendant paints with, so it is
 * called during painting, before anything else is drawn.
 */
#include "controls/buttons/indicator.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// From the indicator to the caption, and the room kept for the focus mark.
constexpr int CaptionGap = 5;
constexpr int MarkRoom = 1 + FocusMarkWidth;

}  // namespace

QSize TC2_IndicatorControl::sizeHint() const
{
    const QFontMetrics metrics(ControlFont(font()));
    const QString shown = ToQString(ShownCaption(ToQString(Caption())).Whole());
    return QSize(IndicatorSize + CaptionGap + metrics.horizontalAdvance(shown) + MarkRoom,
                 std::max(17, metrics.height() + 2 * MarkRoom));
}

TIndicatorLook TC2_IndicatorControl::Look(TWOX_Canvas &canvas)
{
    const int w = width(), h = height();
    const uint32_t parentColour = WinFromColor(ParentColor());
    canvas.SetBrush(bsSolid, parentColour);
    canvas.FillRect(TRect{IndicatorSize + 3, 0, w, h});

    TIndicatorLook look;
    look.Brush = parentColour;
    look.Pen = FrameColor();
    look.Text = TextColor();
    if (isEnabled()) {
        look.Brush = Colours().Base;
        if (mouseOver_) {
            look.Pen = HotColor();
            if (pressed_)
                look.Brush = parentColour;
        }
    } else {
        // Drops a pending press, so a release after the control was disabled finds nothing to
        // finish.
        pressed_ = false;
        look.Text = look.Pen = DisabledColor();
    }
    // The caption stands on the parent's colour, not on the box's fill, so its contrast is judged
    // against the parent.
    look.Text = ReadableOn(look.Text, parentColour);
    const bool right = Alignment() == TAlignment::taRightJustify;
    look.X = right ? w - IndicatorSize : 0;
    // Centred: a 13-pixel box in a height of 17 starts at 2.
    look.Y = (h - IndicatorSize) / 2;
    look.CaptionX = right ? 2 + MarkRoom - 1 : IndicatorSize + CaptionGap;
    // With the box on the right, at width 100, it starts at 87 and the caption must end by 82,
    // leaving the gap of 5.
    look.CaptionRoom = right ? w - IndicatorSize - CaptionGap - look.CaptionX : w - look.CaptionX - MarkRoom;
    look.Baseline = CaptionBaseline(look.Y + 11);
    return look;
}
