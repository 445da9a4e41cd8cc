/*
 * Records rest drawing on a canvas that keeps its operations as text, then checks that text in two
 * ways. The first test compares one long recording with a stored golden file; the second searches
 * a short one for exact glyph positions. Both set up the shared music fonts before drawing, so
 * neither depends on sizes left behind by another test.
 */
#include "platform/canvas/recordingcanvas.h"
#include "render/rests.h"
#include "render/scorefonts.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The five-line, drum and tablature loops share this list, so a code added here adds output to
// each of those parts of the golden recording.
constexpr uint8_t AllCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 18, 19, 20, 21, 22, 23};

}  // namespace

TEST(Rests, EveryValueOnFiveLineDrumAndTablatureStaves)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    TRecording_Canvas canvas;
    canvas.Note("five-line staff");
    for (uint8_t code : AllCodes) {
        canvas.Note("code " + std::to_string(code));
        DrawStaffRest(canvas, 100, 100, code, 300, 0, 0, 0, 0, 1.0, false, false, {});
    }
    canvas.Note("whole rests hung a line higher by the placement");
    DrawStaffRest(canvas, 100, 100, 0, 300, 0, 10, 0, 0, 1.0, false, false, {});
    DrawStaffRest(canvas, 100, 100, 1, 300, 0, 9, 0, 0, 1.0, false, false, {});
    canvas.Note("displaced whole and half rests with their ledger lines; centred; small");
    DrawStaffRest(canvas, 100, 100, 1, 300, 0, 0, 0, -40, 1.0, false, false, {});
    DrawStaffRest(canvas, 100, 100, 4, 300, 0, 0, 0, 40, 1.0, false, false, {});
    // With the centring flag set, the fifth argument is an offset from x and not the x of the next
    // entry.
    DrawStaffRest(canvas, 100, 100, 1, 50, 0, 0, 0, 0, 1.0, false, true, {});
    DrawStaffRest(canvas, 100, 100, 6, 300, 0, 0, 0, 0, 0.7, true, false, {});
    for (int32_t lines : {1, 2, 3, 5}) {
        canvas.Note("drum staff of " + std::to_string(lines) + " lines");
        for (uint8_t code : AllCodes)
            DrawDrumRest(canvas, 100, 100, code, 300, 0, 0, 0, 1.0, lines, false, false, {});
    }
    for (uint8_t placement : {0, 1, 2}) {
        canvas.Note("tablature rhythm, placement " + std::to_string(placement));
        for (uint8_t code : AllCodes)
            DrawTabRest(canvas, 100, 100, code, 300, 0, placement, 1.0, false, false);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/rests.txt"));
}

// Here the positions follow from arithmetic instead of a stored file: an entry at 100 and the next
// at 300 leave 200, of which a quarter is taken.
TEST(Rests, AWholeRestStandsAQuarterOfTheWayToTheNextEntry)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    TRecording_Canvas canvas;
    DrawStaffRest(canvas, 100, 100, 1, 300, 0, 0, 0, 0, 1.0, false, false, {});
    DrawStaffRest(canvas, 100, 100, 1, 30, 0, 0, 0, 0, 1.0, false, true, {});
    DrawTabRest(canvas, 100, 100, 8, 300, 0, 0, 1.0, false, false);
    DrawTabRest(canvas, 100, 100, 8, 300, 0, 1, 1.0, false, false);
    // Taken once after the four draws. Their positions differ, so no draw can satisfy the check
    // meant for another.
    const std::string text = canvas.Text();
    EXPECT_NE(text.find("TextOut 153,152 codes=5C"), std::string::npos) << text;   // 100 + 200/4 + 3, y + 52
    EXPECT_NE(text.find("TextOut 130,152 codes=5C"), std::string::npos) << text;   // centred: x + offset
    EXPECT_NE(text.find("TextOut 110,85 codes=5E"), std::string::npos) << text;    // 15 above y
    EXPECT_NE(text.find("TextOut 110,160 codes=5E"), std::string::npos) << text;   // 60 below y
}
