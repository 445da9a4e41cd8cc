#pragma once
// Layout codes in the page-head texts (the following pages' title, the page
// word and the footer): "&" codes place a text at one of ten positions,
// change its size or style, move it, insert the page number or start a text.
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>

enum : uint8_t {
    hfLeftTop = 1, hfCentreTop, hfRightTop, hfAltLeftTop, hfAltRightTop,
    hfLeftBottom, hfCentreBottom, hfRightBottom, hfAltLeftBottom, hfAltRightBottom,
    hfFontSize, hfBold, hfItalic, hfMoveX, hfMoveY, hfPageNumber, hfText,
};

class TStringCTRLObject : public TWoxObject {
public:
    explicit TStringCTRLObject(uint8_t code) : Code(code) {}
    bool IsPosition() const { return Code >= hfLeftTop && Code <= hfAltRightBottom; }

    uint8_t Code;
    TWoxList Elements;   // the elements after a position element
    std::string Text;    // of a text element
    int32_t Value = 0;   // of a size change, a move or a page number
};

class TStringCtrlList : public TWoxList {
public:
    TStringCTRLObject *Element(int index) const { return SharedItemAs<TStringCTRLObject>(index); }
    // Each top-level element followed by its sub-elements; false after the last.
    bool Next(TStringCTRLObject *&element);

    TStringCTRLObject *CurrentElement = nullptr;
    int CurrentIndex = -1;
};

// A new non-empty list, or false (and no list) when the text has no "&" or
// yields no element.
bool ParseHeaderFooterCodes(const std::string &text, std::unique_ptr<TStringCtrlList> &list);

// What the page-head painter carries along one text.
struct TStringCtrlRec {
    std::string FontName;
    int32_t FontHeight = 0;
    uint8_t FontStyle = 0;
    int32_t Alignment = 0;   // 0 left, 2 right, 6 centre
    bool Top = true;
    int32_t X = 0;
    int32_t Y = 0;
    std::string SecondText;
};

void InitStringCtrlRec(const std::string &fontName, int32_t fontHeight, uint8_t fontStyle, bool top,
                       int32_t alignment, int32_t x, int32_t y, TStringCtrlRec &record);
