/*
 * Paints bar symbols, mainly repeat signs and ending brackets, at one fixed place and checks the
 * recording. Sweeps over codes, staff types and tablature lines go to golden texts, while the
 * geometry tests spell out single coordinates. Those coordinates can be worked out from the
 * numbers in Place, so a change there moves the expected values in every test.
 */
#include "recordhelpers.h"

#include "render/barsymbols.h"
#include "support/golden.h"

#include <string>

using BarSymbolPainter = FurnitureRecording;

namespace {

// Describes a staff 80 high with its top at y 1000. Only the staff type, the tablature lines and
// the small size vary; the ending offset of -60 puts the bracket's line at y 940.
TBarSymbolPlace Place(uint8_t staffType = 0, int32_t tabLines = 0, bool small = false)
{
    TBarSymbolPlace place;
    place.X = 300;
    place.Y = 1000;
    place.Top = 1000;
    place.Bottom = 1080;
    place.EndingLength = 200;
    place.EndingOffset = -60;
    place.SecondStaffDistance = 160;
    place.StaffType = staffType;
    place.TabLines = tabLines;
    place.SmallStaff = small;
    return place;
}

}  // namespace

TEST_F(BarSymbolPainter, EveryBarSymbolCode)
{
    for (int code : {126, 127, 130, 131, 132, 133, 134, 135, 136, 153, 110, 111, 160, 242, 50}) {
        canvas.Note("code " + std::to_string(code));
        PaintBarSymbol(canvas, Place(), uint8_t(code), 0, 1.0, "Times New Roman", {});
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/bar_symbols.txt"));
}

TEST_F(BarSymbolPainter, RepeatSignsOnGrandStaffAndTablatures)
{
    canvas.Note("start repeat, grand staff");
    PaintBarSymbol(canvas, Place(1), 126, 0, 1.0, "Arial", {});
    for (int lines = 1; lines <= 9; ++lines) {
        canvas.Note("end repeat, staff with tablature of " + std::to_string(lines) + " lines");
        PaintBarSymbol(canvas, Place(9, lines), 127, 0, 1.0, "Arial", {});
    }
    canvas.Note("end repeat, tablature staff of 6 lines");
    PaintBarSymbol(canvas, Place(11, 6), 127, 0, 1.0, "Arial", {});
    canvas.Note("small staff, zoom 2");
    PaintBarSymbol(canvas, Place(0, 0, true), 126, 0, 2.0, "Arial", {});
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/repeat_signs.txt"));
}

TEST_F(BarSymbolPainter, RepeatGeometryAtZoomOne)
{
    PaintBarSymbol(canvas, Place(), 126, 0, 1.0, "Arial", {});
    // The wide bar must be the first operation; it reaches one pixel beyond the staff's 1000 and
    // 1080 at either end.
    EXPECT_EQ(canvas.Operations().at(0).Line.rfind("Rectangle 300,999 311,1081", 0), 0u);
    EXPECT_EQ(LineStarting("Rectangle 320,1000 323,1080").empty(), false);   // thin bar 20 right, 3 wide
    EXPECT_EQ(LineStarting("TextOut 329,1056").empty(), false);              // dots 29 right, y + 56
    canvas.Clear();
    PaintBarSymbol(canvas, Place(), 127, 0, 1.0, "Arial", {});
    // The end repeat lies left of x: its thin bar starts 13 before 300 and its dots 28 before, on
    // the same base line as above.
    EXPECT_EQ(LineStarting("Rectangle 287,1000 290,1080").empty(), false);
    EXPECT_EQ(LineStarting("TextOut 272,1056").empty(), false);
}

TEST_F(BarSymbolPainter, EndingBrackets)
{
    // A second ending starts 8 right of x and is 192 long; a small staff's
    // hook is 35 high while the x offsets keep the zoom.
    PaintBarSymbol(canvas, Place(), 133, 0, 1.0, "Arial", {});
    // From 300 + 8 = 308 to 308 + 192 = 500, which is also x plus the full ending length of 200.
    EXPECT_EQ(LineStarting("LineTo 308,940 -> 500,940").empty(), false) << canvas.Text();
    canvas.Clear();
    PaintBarSymbol(canvas, Place(0, 0, true), 132, 0, 1.0, "Arial", {});
    // The hook runs from 975 up to 940; the number stands 10 right of x, as the second check
    // shows.
    EXPECT_EQ(LineStarting("LineTo 300,975 -> 300,940").empty(), false) << canvas.Text();
    EXPECT_EQ(LineStarting("TextOut 310,966 \"1.\"").empty(), false) << canvas.Text();
}
