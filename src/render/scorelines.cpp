/*
 * Holds the lookups by staff kind and value code that the painters share, and the canvas state
 * they set before drawing glyphs.
 */
#include "render/scorelines.h"

#include "foundation/fontsetting.h"
#include "platform/canvas/canvas.h"

namespace {

// In each row RefY - 10 x FirstAbove is -10 and RefY - 10 x LastBelow is 110 (treble 390 - 400 and
// 390 - 280). The ledger line arithmetic relies on this to start 20 units outside the staff.
constexpr TClefRow Treble{390, 40, 28};
constexpr TClefRow Bass{270, 28, 16};
constexpr TClefRow Alto{330, 34, 22};
constexpr TClefRow Tenor{310, 32, 20};

}  // namespace

const TClefRow &ClefRowOf(uint8_t staffKind)
{
    switch (staffKind) {
    case 2: case 5: case 10:
        return Bass;
    case 6:
        return Alto;
    case 7:
        return Tenor;
    default:
        return Treble;
    }
}

THeadClass HeadClassOf(uint8_t valueCode)
{
    switch (valueCode) {
    case 0: case 1:
        return THeadClass::Whole;
    case 2: case 3: case 4: case 7:
        return THeadClass::Half;
    default:
        return THeadClass::Filled;
    }
}

int DotsOf(uint8_t valueCode)
{
    switch (valueCode) {
    case 2: case 5:
        return 2;
    case 0: case 3: case 6: case 10: case 16: case 20:
        return 1;
    default:
        return 0;
    }
}

void SetScoreFont(TWOX_Canvas &canvas, const TFontSetting &font, bool small)
{
    canvas.SetFontSetting(font);
    // Comes after the setting so that the reduced size is the last one applied.
    if (small)
        canvas.SetFontSize(RoundUnits(font.Size * font.Scale * 0.7));
}

void SetGlyphState(TWOX_Canvas &canvas, uint32_t colour)
{
    canvas.SetBrushStyle(bsSolid);
    canvas.SetFontColor(colour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taBaseline);
}
