#pragma once
// What the check box and the radio button share: a 13-pixel indicator at the
// left (or, right-aligned, at the right) edge, centred on the height, and
// the caption beside it on the parent's colour.
#include "controls/basiccontrol.h"

constexpr int IndicatorSize = 13;

struct TIndicatorLook {
    int X = 0, Y = 0;                        // the indicator's top-left corner
    uint32_t Brush = 0, Pen = 0, Text = 0;   // its inside, its outline and mark, the caption
    int CaptionX = 0, Baseline = 0, CaptionRoom = 0;
};

class TC2_IndicatorControl : public TC2_BasicControl {
    Q_OBJECT
public:
    using TC2_BasicControl::TC2_BasicControl;
    QSize sizeHint() const override;
    // A layout never squeezes the caption.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Fills the caption's side with the parent's colour and gives the
    // colours and places of the state: the field colour inside, the hot
    // outline under the mouse (the parent's colour inside while pressed),
    // the disabled colour for outline and caption when disabled (which
    // clears the pressed state).
    TIndicatorLook Look(TWOX_Canvas &canvas);
};
