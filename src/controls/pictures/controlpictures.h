#pragma once
// The controls' pictures, looked up by their resource names and drawn by us
// in one flat style. Each picture exists at scale 1 (its size in pixels) and
// at scale 2 (twice as large, for a device pixel ratio of 2), so that it is
// shown without being stretched. The button faces follow the palette
// (ButtonFaceCells, flatpaint.h).
//
//   "TESTPIANO"                 161 x 29  keyboard; silver (0xC0C0C0) is transparent
//   "Scroller_HLED"             24 x 19   start piece of a slider with a 3-digit LED
//   "Scroller_H5LED"            38 x 19   start piece of a slider with a 5-digit LED
//   "Scroller_VLED"             23 x 16   top piece of a vertical slider with a 3-digit LED
//   "Knopf_h", "Knopf_v"        11 x 17, 17 x 11  slider knobs
//   "Knopf_r"                   11 x 11   knob of the round slider, transparent around it
//   "DREHBTTN<s>_<v>"           36 x 40   rotary knobs, style s 1..3, variant v 1, 3 or 4
//   "SBTTN_<v>_<piece>"         skin pieces, v 1, 3 or 4; pieces LEFTUP, LEFTDOWN,
//                               RIGHTUP, RIGHTDOWN (4 x 10), LEFTMID, RIGHTMID (4 x 1),
//                               MIDUP, MIDDOWN (1 x 10), MIDMID (1 x 1)
//   "START_NEW", "START_LOAD", "START_LAST", "START_LAYOUT"
//                               256 x 66  four 64 x 66 cells: normal, disabled,
//                               down or checked, mouse over or pressed
#include <QImage>

#include <string_view>

// The picture of the name at scale 1 or 2 (other scales give scale 2); a null
// image for an unknown name. Pictures are made once and kept (GUI thread only).
const QImage &ControlPicture(std::string_view name, int scale = 1);

// The picture scale for a device pixel ratio: 2 from a ratio of 1.5 on, else 1.
int PictureScaleFor(double devicePixelRatio);

// The picture with every pixel of the colour ($00BBGGRR) made transparent.
QImage WithTransparentColour(const QImage &picture, uint32_t colour);
