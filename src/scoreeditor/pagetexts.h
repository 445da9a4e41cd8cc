#pragma once
// The page head and foot of a printed page: the titles and the texts beside
// them on the first page, the following pages' head, the footer and the page
// number, plain or with layout codes. Drawn in page units on a surface that
// maps them to its pixels.
#include <cstdint>

class TScoreData;
class TWOX_Canvas;

struct TPageTextPlace {
    int Number = 1;           // the printed page number
    int32_t LeftMargin = 0;   // the page's margins, mirrored for left-hand pages
    int32_t RightMargin = 0;
};

void PaintPageTexts(TWOX_Canvas &canvas, const TScoreData &score, const TPageTextPlace &place);
