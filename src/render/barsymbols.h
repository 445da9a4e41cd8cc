#pragma once
// Symbols bound to a bar line or spanning a bar: repeat bar lines with their
// dots, final bar lines, first and second endings and a few bar marks.
#include "render/scorelines.h"

#include <cstdint>
#include <string_view>

class TWOX_Canvas;

struct TBarSymbolPlace {
    int32_t X = 0;                     // x of the bar line
    int32_t Y = 0;                     // y of the staff's top line
    int32_t Top = 0;                   // vertical extent of the bar line
    int32_t Bottom = 0;
    int32_t EndingLength = 0;          // horizontal length of an ending bracket
    int32_t EndingOffset = 0;          // vertical offset of the bracket from Y
    int32_t SecondStaffDistance = 0;   // from the first staff to the second (grand staff, tablature)
    uint8_t StaffType = 0;             // KeyType of the print track
    int32_t TabLines = 0;              // tablature lines of the staff
    bool SmallStaff = false;
};

// Draws the symbol of the glyph code (126 start repeat, 127 end repeat,
// 130 thin bar, 131 final bar, 153 bar with mark, 132..136 ending brackets,
// 110, 111 and 160, 242 bar marks); any other code draws nothing. face is
// the text face of ending numbers. Thin bars and ending lines take the
// thin and ledger widths of the score's line widths.
void PaintBarSymbol(TWOX_Canvas &surface, const TBarSymbolPlace &place, uint8_t code, uint32_t colour, double zoom,
                    std::string_view face, const TScoreLineWidths &widths);
