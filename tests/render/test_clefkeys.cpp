/*
 * Paints key signatures, clefs, braces and bar lines at x 100, y 1000 and checks the recording.
 * Golden texts cover the wide sweeps over staff types and key codes. The other tests pin down
 * single rules by comparing whole recorded lines, picking coordinates out of them or measuring a
 * path, so they rely on the exact form of the recorded text.
 */
#include "recordhelpers.h"

#include "render/clefkeys.h"
#include "support/golden.h"

#include <string>

using ClefKeyPainter = FurnitureRecording;

// 17 staff types by 32 key codes. The upper half of the codes includes the cancellations: 25 is 9
// + 16 and cancels the single sharp of G major.
TEST_F(ClefKeyPainter, KeySignaturesOfEveryKeyOnEveryClef)
{
    for (int staffType = 0; staffType <= 16; ++staffType)
        for (int key = 0; key < 32; ++key) {
            canvas.Note("staff type " + std::to_string(staffType) + ", key code " + std::to_string(key));
            PaintKeySignature(canvas, 100, 1000, uint8_t(key), uint8_t(staffType), 1.0, 0, false);
        }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/key_signatures.txt"));
}

TEST_F(ClefKeyPainter, KeySignatureEdgeCases)
{
    // G major in treble clef: one sharp at (x + 10, y + 29); its cancellation a natural there.
    PaintKeySignature(canvas, 100, 1000, 9, 0, 1.0, 0, false);
    // The whole line is compared, so font, size, colour and alignment are held fixed along with
    // the position.
    EXPECT_EQ(LineStarting("TextOut"), "TextOut 110,1029 codes=47 font=\"Vanto6\",43,plain,$000000 "
                                        "align=left+baseline bk=transparent");
    canvas.Clear();
    PaintKeySignature(canvas, 100, 1000, 25, 0, 1.0, 0, false);
    // The same point as the sharp above, with code 48 in place of 47.
    EXPECT_EQ(LineStarting("TextOut"), "TextOut 110,1029 codes=48 font=\"Vanto6\",43,plain,$000000 "
                                        "align=left+baseline bk=transparent");
    // Cancelling F major: the natural 16 lower than the flat.
    canvas.Clear();
    PaintKeySignature(canvas, 100, 1000, 22, 0, 1.0, 0, false);
    // The flat itself would stand at 1055.
    EXPECT_EQ(LineStarting("TextOut"), "TextOut 110,1071 codes=48 font=\"Vanto6\",43,plain,$000000 "
                                        "align=left+baseline bk=transparent");
    // Key codes 13 and 14 draw the same five sharps.
    canvas.Clear();
    PaintKeySignature(canvas, 100, 1000, 13, 0, 1.0, 0, false);
    // A copy, so it outlives the Clear before the second painting.
    const std::string b = canvas.Text();
    canvas.Clear();
    PaintKeySignature(canvas, 100, 1000, 14, 0, 1.0, 0, false);
    EXPECT_EQ(canvas.Text(), b);
    EXPECT_EQ(CountStarting("TextOut"), 5);
    // C major draws nothing.
    canvas.Clear();
    PaintKeySignature(canvas, 100, 1000, 0, 0, 1.0, 0, false);
    EXPECT_EQ(CountStarting("TextOut"), 0);
}

TEST_F(ClefKeyPainter, TenorClefSharpsRiseInTheirOwnOrder)
{
    PaintKeySignature(canvas, 100, 1000, 5, 7, 1.0, 0, false);
    // Collects the "x,y" of each sign: 8 skips "TextOut " and the next blank ends the pair. The
    // signs stand 26 apart, and since y grows downwards they go up 40, down 30 and up 40.
    std::string ys;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Line.rfind("TextOut", 0) == 0)
            ys += op.Line.substr(8, op.Line.find(' ', 8) - 8) + " ";
    EXPECT_EQ(ys, "110,1088 136,1048 162,1078 188,1038 ");
}

TEST_F(ClefKeyPainter, ClefsOfEveryStaffTypeAndBraces)
{
    for (int staffType = 0; staffType <= 16; ++staffType)
        for (int tabHeight : {50, 150}) {
            canvas.Note("staff type " + std::to_string(staffType) + ", tab height " + std::to_string(tabHeight));
            PaintClef(canvas, 100, 1000, true, uint8_t(staffType), false, 1, 0, false, tabHeight, 1.0, 0, false);
        }
    canvas.Note("small treble clef");
    PaintClef(canvas, 100, 1000, true, 0, false, 1, 0, false, 0, 1.0, 0, true);
    for (int height : {150, 200})
        for (int half : {1, 2}) {
            canvas.Note("brace height " + std::to_string(height) + ", half " + std::to_string(half));
            PaintClef(canvas, 100, 1000, false, 1, true, half, height, false, 0, 1.0, 0, false);
        }
    canvas.Note("brace shifted, zoom 1.5");
    PaintClef(canvas, 100, 1000, false, 1, true, 1, 200, true, 0, 1.5, 0x999999, false);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/clefs_braces.txt"));
}

TEST_F(ClefKeyPainter, BraceWidthFollowsItsHeight)
{
    // Paints one brace and measures its path from the recorded text. The canvas is cleared first,
    // so the brace is operation 0.
    auto width = [&](int height) {
        canvas.Clear();
        PaintClef(canvas, 100, 1000, false, 1, true, 1, height, false, 0, 1.0, 0, false);
        int32_t minX = 1 << 30, maxX = -(1 << 30);
        // The path's points: "FillPath x,y x,y ..."
        const std::string &line = canvas.Operations().at(0).Line;
        size_t pos = line.find(' ');
        // pos stands on the blank before a point. Reading goes on while a digit follows, so the
        // first word after the points ends it; stoi stops at the comma and gives the x alone.
        while (pos != std::string::npos && pos + 1 < line.size() && std::isdigit(uint8_t(line[pos + 1]))) {
            const int32_t x = std::stoi(line.substr(pos + 1));
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            pos = line.find(' ', pos + 1);
        }
        // The reach to the left changes at height 180: 77 is expected below it and 72 from there
        // on.
        EXPECT_EQ(minX, 100 - (height < 180 ? 23 : 28)) << height;   // cusp s pixels left of x
        return maxX - minX;
    };
    // Both braces end at x 97: 72 + 25 for height 200 and 77 + 20 for height 150.
    EXPECT_EQ(width(200), 25);
    EXPECT_EQ(width(150), 20);
}

TEST_F(ClefKeyPainter, BarLinesThinAndThick)
{
    DrawBarLine(canvas, 100, 1000, 1080, 0, 1);
    DrawBarLine(canvas, 200, 1000, 1080, 0x999999, 3);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/bar_lines.txt"));
    // A line of width 1 at x 100 fills the column from 101 to 102, whereas the line of width 3
    // begins at its own x.
    EXPECT_EQ(canvas.Operations().at(0).Box, (TRect{101, 1000, 102, 1080}));
    EXPECT_EQ(canvas.Operations().at(1).Box.Left, 200);
}
