#include "recordhelpers.h"

#include "render/barheadpreview.h"
#include "render/keytables.h"
#include "support/golden.h"

#include <string>

using BarHeadPreview = FurnitureRecording;

namespace {

void PaintHeader(TWOX_Canvas &canvas, uint8_t key, int32_t staffType, int32_t lines, int32_t tsIndex,
                 bool keyName, bool timeSignature, int32_t style, int hKind = 3, int vKind = 3, bool startLine = false)
{
    TBarHeader header;
    header.Setup(&canvas, 10, 20, 140, hKind, vKind);
    header.SetFlags(startLine, false, false, false, startLine, false);
    header.Paint(key, 1, staffType, lines, tsIndex, keyName, timeSignature, style);
}

}  // namespace

TEST_F(BarHeadPreview, StaffTypesKeysAndTimeSignatures)
{
    for (int type = 0; type <= 16; ++type) {
        canvas.Note("staff type " + std::to_string(type) + ", D major, 4/4");
        PaintHeader(canvas, 3, type, 5, TimeSignatureIndex(4, 4), true, true, 0);
    }
    for (int key = 0; key <= 18; ++key) {
        canvas.Note("key " + std::to_string(key) + ", 12/8");
        PaintHeader(canvas, uint8_t(key), 0, 5, TimeSignatureIndex(12, 8), false, true, 0);
    }
    for (int lines = 1; lines <= 6; ++lines) {
        canvas.Note(std::to_string(lines) + " lines, percussion");
        PaintHeader(canvas, 0, 8, lines, 5, false, false, 0);
    }
    for (int style : {1, 2}) {
        canvas.Note("time-signature symbol style " + std::to_string(style));
        PaintHeader(canvas, 4, 0, 5, 0, false, true, style);
    }
    canvas.Note("grand staff with start line and thick bar, horizontal kind 2");
    PaintHeader(canvas, 12, 1, 5, 2, true, true, 0, 2, 3, true);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/bar_head_preview.txt"));
}

TEST_F(BarHeadPreview, KeySignatureDrawnOnce)
{
    PaintHeader(canvas, 7, 0, 5, 0, false, false, 0);   // F#: six sharps
    EXPECT_EQ(CountStarting("TextOut"), 1 + 6);         // clef and one row
}

TEST_F(BarHeadPreview, EdgeCases)
{
    // Divisors 1.0 (horizontal) and 2.0 (vertical): lines R(6) = 3 apart.
    PaintHeader(canvas, 0, 0, 5, 0, false, false, 0, 2, 3);
    EXPECT_EQ(LineStarting("LineTo 22,34 -> 295,34").empty(), false) << canvas.Text();
    EXPECT_EQ(LineStarting("LineTo 22,37 -> 295,37").empty(), false) << canvas.Text();
    // Key 16 (D#) is drawn as C major; six lines draw five; type 12 has no clef and no key.
    canvas.Clear();
    PaintHeader(canvas, 16, 0, 6, 0, false, false, 0);
    EXPECT_EQ(CountStarting("TextOut"), 1);
    EXPECT_EQ(CountStarting("LineTo"), 5);
    canvas.Clear();
    PaintHeader(canvas, 3, 12, 5, 0, false, false, 0);
    EXPECT_EQ(CountStarting("TextOut"), 0);
    // 12/8 in digits: "1", "2" over "8".
    canvas.Clear();
    PaintHeader(canvas, 0, 0, 5, TimeSignatureIndex(12, 8), false, true, 0);
    EXPECT_EQ(CountStarting("TextOut"), 4) << canvas.Text();
}
