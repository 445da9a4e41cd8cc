/*
 * Paints bar headers onto a recording canvas and checks what was recorded in two ways: one long
 * sweep against a golden text, and small cases that count operations or compare their boxes.
 * PaintHeader builds a fresh header for each call, so the canvas is the only state that passes
 * from one call to the next. A test that paints more than once and then counts must clear the
 * canvas in between. Glyphs are found by the character codes in the recorded lines, so these tests
 * depend on the recording's text format as well as on the painter.
 */
#include "recordhelpers.h"

#include "render/barheadpreview.h"
#include "render/keytables.h"
#include "support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using BarHeadPreview = FurnitureRecording;

namespace {

// Position and size are fixed, so the expected coordinates below all follow from x 10, y 20 and
// 140. startLine drives two of the six flags, the first and the fifth; a case cannot set one
// without the other.
void PaintHeader(TWOX_Canvas &canvas, uint8_t key, int32_t staffType, int32_t lines, int32_t tsIndex,
                 bool keyName, bool timeSignature, int32_t style, int hKind = 3, int vKind = 3, bool startLine = false)
{
    TBarHeader header;
    header.Setup(&canvas, 10, 20, 140, hKind, vKind);
    header.SetFlags(startLine, false, false, false, startLine, false);
    header.Paint(key, 1, staffType, lines, tsIndex, keyName, timeSignature, style);
}

}  // namespace

// Nothing is cleared between the cases and the comparison comes once at the end, so the order of
// the loops and the wording of the notes are part of the golden text.
TEST_F(BarHeadPreview, StaffTypesKeysAndTimeSignatures)
{
    for (int type = 0; type <= 16; ++type) {
        canvas.Note("staff type " + std::to_string(type) + ", D major, 4/4");
        PaintHeader(canvas, 3, type, 5, TimeSignatureIndex(4, 4), true, true, 0);
    }
    // Goes on past 15, the key of seven flats, so that codes such as 16, which is drawn as C
    // major, are recorded too.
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
    // A second row of signs would raise the count to 13.
    EXPECT_EQ(CountStarting("TextOut"), 1 + 6);         // clef and one row
}

TEST_F(BarHeadPreview, EdgeCases)
{
    // Divisors 1.0 (horizontal) and 2.0 (vertical): lines R(6) = 3 apart.
    PaintHeader(canvas, 0, 0, 5, 0, false, false, 0, 2, 3);
    // LineStarting gives back the recorded line that begins with this prefix, so a result that is
    // not empty means the line was drawn with these coordinates, whatever pen details follow them.
    EXPECT_EQ(LineStarting("LineTo 22,34 -> 295,34").empty(), false) << canvas.Text();
    EXPECT_EQ(LineStarting("LineTo 22,37 -> 295,37").empty(), false) << canvas.Text();
    // Key 16 (D#) is drawn as C major; six lines draw five; type 12 has no clef and no key.
    canvas.Clear();
    PaintHeader(canvas, 16, 0, 6, 0, false, false, 0);
    // The single text is the clef, so key 16 added no sign.
    EXPECT_EQ(CountStarting("TextOut"), 1);
    EXPECT_EQ(CountStarting("LineTo"), 5);
    canvas.Clear();
    PaintHeader(canvas, 3, 12, 5, 0, false, false, 0);
    // Key 3 has two sharps on a staff with a clef, so a count of 0 shows that clef and signature
    // are both left out.
    EXPECT_EQ(CountStarting("TextOut"), 0);
    // 12/8 in digits: "12" whole over "8", each digit drawn apart (the
    // font's "1" reaches beyond its advance).
    canvas.Clear();
    PaintHeader(canvas, 0, 0, 5, TimeSignatureIndex(12, 8), false, true, 0);
    // The clef, then "1", "2" and "8".
    EXPECT_EQ(CountStarting("TextOut"), 4) << canvas.Text();
    // These point into the canvas's own list, so nothing may be painted or cleared before the last
    // comparison.
    const TRecordedOperation *one = nullptr, *two = nullptr;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Line.find("codes=31 ") != std::string::npos)
            one = &op;
        if (op.Line.find("codes=32 ") != std::string::npos)
            two = &op;
    }
    // Stops the test here, because both pointers are dereferenced next.
    ASSERT_TRUE(one && two) << canvas.Text();
    // Equal tops show that the two digits stand in the same row, the upper number.
    EXPECT_EQ(one->Box.Top, two->Box.Top);
    EXPECT_LE(one->Box.Right, two->Box.Left) << canvas.Text();
}

TEST_F(BarHeadPreview, TheTimeSignatureStandsClearOfTheKeySignature)
{
    // Every sign of the key ends left of the signature's digits.
    const struct {
        const char *what;
        uint8_t key;
        int32_t staffType;
        int32_t timeSignature;
    } cases[] = {
        {"alto clef, three flats, 12/8", 4, 6, TimeSignatureIndex(12, 8)},
        {"treble clef, seven sharps, 4/4", 1, 0, TimeSignatureIndex(4, 4)},
        {"bass clef, seven flats, 9/8", 15, 2, TimeSignatureIndex(9, 8)},
        {"tenor clef, two sharps, 3/4", 3, 7, TimeSignatureIndex(3, 4)},
    };
    for (const auto &c : cases) {
        canvas.Clear();
        PaintHeader(canvas, c.key, c.staffType, 5, c.timeSignature, false, true, 0);
        // The start values lie beyond the drawing on either side, so the first sign and the first
        // digit replace them.
        int32_t signsRight = 0, digitsLeft = 1 << 30;
        std::vector<TRecordedOperation> digits;
        for (const TRecordedOperation &op : canvas.Operations()) {
            if (op.Line.rfind("TextOut", 0) != 0)
                continue;
            // Skips the six characters of "codes=" to reach the first code, two hexadecimal
            // characters for one byte.
            const size_t codes = op.Line.find("codes=") + 6;
            const std::string first = op.Line.substr(codes, 2);
            // Character codes 30 to 39 in hexadecimal.
            const bool digit = first[0] == '3' && first[1] >= '0' && first[1] <= '9';   // "0".."9"
            const bool sign = first == "46" || first == "47";                          // flat, sharp
            if (digit) {
                digitsLeft = std::min(digitsLeft, op.Box.Left);
                digits.push_back(op);
            }
            else if (sign)
                signsRight = std::max(signsRight, op.Box.Right);
        }
        // Strictly less, so sign and digit may not even touch, while the digits of one number may
        // meet at an edge.
        EXPECT_LT(signsRight, digitsLeft) << c.what << "\n" << canvas.Text();
        // The digits of one number are drawn apart, their ink clear of each other.
        for (size_t i = 0; i < digits.size(); ++i)
            for (size_t j = 0; j < digits.size(); ++j)
                if (i != j && digits[i].Box.Top == digits[j].Box.Top && digits[i].Box.Left < digits[j].Box.Left)
                    EXPECT_LE(digits[i].Box.Right, digits[j].Box.Left) << c.what << "\n" << canvas.Text();
    }
}

TEST_F(BarHeadPreview, ATimeSignatureOnAOneLineStaffIsCentredOnItsLine)
{
    PaintHeader(canvas, 0, 8, 1, TimeSignatureIndex(4, 4), false, true, 0);
    int32_t line = 0, top = 1 << 30, bottom = 0;
    for (const TRecordedOperation &op : canvas.Operations()) {
        // A later line would replace an earlier one, which does not matter on a staff of a single
        // line.
        if (op.Line.rfind("LineTo", 0) == 0)
            line = op.Box.Top;
        else if (op.Line.rfind("TextOut", 0) == 0 && op.Line.find("codes=34") != std::string::npos) {
            // Both fours match, so top and bottom end up spanning the whole stack of two digits.
            top = std::min(top, op.Box.Top);
            bottom = std::max(bottom, op.Box.Bottom);
        }
    }
    EXPECT_LT(top, line) << canvas.Text();
    EXPECT_GT(bottom, line) << canvas.Text();
    // The halving drops a fraction and the glyph boxes are whole pixels, hence the tolerance of 2.
    EXPECT_LE(std::abs((top + bottom) / 2 - line), 2) << canvas.Text();
}
