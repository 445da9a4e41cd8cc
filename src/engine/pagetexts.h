#pragma once
// The page head and foot of a printed page: the titles and the texts beside
// them on the first page, the following pages' head, the footer and the page
// number, plain or with layout codes. Drawn in page units times the scale:
// on a surface that maps page units to its pixels (scale 1), or in the
// pixels of a page laid out at another resolution (dpi / 600).
#include <cstdint>

class TScoreData;
class TWOX_Canvas;

struct TPageTextPlace {
    int Number = 1;           // the printed page number
    int32_t LeftMargin = 0;   // the page's margins, mirrored for left-hand pages
    int32_t RightMargin = 0;
    double Scale = 1.0;       // pixels per page unit
};

void PaintPageTexts(TWOX_Canvas &canvas, const TScoreData &score, const TPageTextPlace &place);
