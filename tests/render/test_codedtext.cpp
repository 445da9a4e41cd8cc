/*
 * Checks texts that carry their font inside the string: the display text, "@F", four code bytes
 * for alignment, font index, style and size, and then the face name. The tests build such strings,
 * read them back and measure them, and measuring also sets the coded font on the canvas. Surfaces
 * with fixed text sizes keep real font metrics out of the expected boxes. The golden test at the
 * end runs the whole path from building to writing the text.
 */
#include "foundation/errors.h"
#include "platform/canvas/surfaces.h"
#include "render/codedtext.h"
#include "song/events/inlinecodes.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A bitmap surface whose text measures fixed sizes.
class FixedMetricsCanvas : public TBitmap_Canvas {
public:
    // Takes the height before the width.
    FixedMetricsCanvas(QImage *image, int32_t height, int32_t width)
        : TBitmap_Canvas(image), height_(height), width_(width)
    {
    }
    // The text and the current font make no difference, so a measured box shows only the rules for
    // alignment and dynamics.
    int32_t TextHeight(std::string_view) override { return height_; }
    int32_t TextWidth(std::string_view) override { return width_; }

private:
    int32_t height_;
    int32_t width_;
};

}  // namespace

TEST(CodedFontText, BuildStoresEachCodeByteAsValuePlusOne)
{
    // Alignment 1, index 0, bold as 2 and size 12 are stored as 2, 1, 3 and 13. "Arial" is added
    // separately because a hexadecimal escape takes in every hexadecimal digit after it, and the
    // "A" would become part of the size byte.
    EXPECT_EQ(BuildCodedFontText("Fine", 1, 0, true, false, false, false, 12, "Arial"),
              std::string("Fine@F\x02\x01\x03\x0D") + "Arial");
    const std::string full = BuildCodedFontText("Coda", 2, 0, true, true, true, true, 254, "Vanto6");
    // All four styles together make 30, stored as 1F. Size 254 gives FF, the largest value that
    // fits.
    EXPECT_EQ(full.substr(4, 6), std::string("@F\x03\x01\x1F\xFF"));
    EXPECT_EQ(full.substr(10), "Vanto6");
}

// With one added, -1 would become 0 and 255 would become 256, so the values a code byte takes run
// from 0 to 254.
TEST(CodedFontText, ValuesACodeByteCannotHoldThrow)
{
    EXPECT_THROW(BuildCodedFontText("Fine", 0, 0, false, false, false, false, 255, "Arial"), ERangeError);
    EXPECT_THROW(BuildCodedFontText("Fine", -1, 0, false, false, false, false, 12, "Arial"), ERangeError);
    EXPECT_THROW(BuildCodedFontText("Fine", 0, 255, false, false, false, false, 12, "Arial"), ERangeError);
}

TEST(CodedFontText, ReadingBackGivesWhatWasBuilt)
{
    const std::string coded = BuildCodedFontText("a@b rit.", 2, 0, false, true, false, true, 40, "Times New Roman");
    TFontCode code;
    ASSERT_TRUE(ParseFontCode(coded, code));
    // The "@" was dropped while building, so the text read back is one character shorter than the
    // text given.
    EXPECT_EQ(code.Before, "ab rit.");   // an "@" cannot be part of the display text
    EXPECT_EQ(code.FontIndex, 2);
    EXPECT_FALSE(code.Bold);
    EXPECT_TRUE(code.Italic);
    EXPECT_FALSE(code.Underline);
    EXPECT_TRUE(code.Frame);
    EXPECT_EQ(code.Size, 40);
    EXPECT_EQ(code.After, "Times New Roman");
}

TEST(CodedFontText, MeasureGivesTheBoxByAlignmentAndDynamics)
{
    QImage image = ImageAtDpi(10, 10, 96);
    const struct {
        const char *display;
        int32_t alignment;
        const char *face;
        // Left, top, width and height from the anchor. With a width of 41, alignment 0 gives left
        // 0, alignment 1 gives -20 after dropping the half, and alignment 2 gives -41. A dynamic
        // mark in Vanto6 has a third of the height, 10 instead of 30; "ff" in Arial and "Fine" in
        // Vanto6 keep the full height.
        TTextBox expected;
    } cases[] = {
        {"ff", 0, "Vanto6", {0, -8, 41, 10}},
        {"ff", 0, "Arial", {0, -24, 41, 30}},
        {"sfz", 1, "Vanto6", {-20, -8, 41, 10}},
        {"Fine", 2, "Vanto6", {-41, -24, 41, 30}},
        {"Fine", 1, "Arial", {-20, -24, 41, 30}},
    };
    for (const auto &c : cases) {
        FixedMetricsCanvas canvas(&image, 30, 41);
        const std::string coded = BuildCodedFontText(c.display, c.alignment, 0, false, false, false, false, 12, c.face);
        EXPECT_EQ(MeasureCodedText(canvas, coded, 1.0), c.expected) << c.display << " in " << c.face;
    }
}

TEST(CodedFontText, MeasureSetsTheCodedFontOnTheCanvas)
{
    QImage image = ImageAtDpi(10, 10, 600);
    TBitmap_Canvas canvas(&image);
    // Set before measuring to show that the coded font leaves the colour as it was.
    canvas.SetFontColor(0x123456);
    const std::string coded = BuildCodedFontText("Fine", 0, 0, true, false, true, true, 12, "Arial");
    MeasureCodedText(canvas, coded, 1.0);
    EXPECT_EQ(canvas.FontName(), "Arial");
    EXPECT_EQ(canvas.GetFontStyle(), fsBold | fsUnderline);   // the frame is no font style
    // The coded size 12 counts five times, which gives the 60; at zoom 0.25 it is 15.
    EXPECT_EQ(canvas.GetFontSize(), 10);                      // 60 x 96 / 600 = 9.6
    EXPECT_EQ(canvas.GetFontColor(), 0x123456u);
    MeasureCodedText(canvas, coded, 0.25);                    // trunc(15) x 0.16 = 2.4
    EXPECT_EQ(canvas.GetFontSize(), 2);
}

TEST(CodedFontText, CenteredTextRectCentresOnTheAnchor)
{
    QImage image = ImageAtDpi(10, 10, 96);
    FixedMetricsCanvas canvas(&image, 17, 33);
    // Centred across only: half of 33 is 16 after dropping the fraction, and the top stays at 0.
    EXPECT_EQ(CenteredTextRect(canvas, "x"), (TTextBox{-16, 0, 33, 17}));
}

TEST(TextHelpers, TextContainsAndSingleBreakChars)
{
    EXPECT_TRUE(TextContains("Hal-", "-"));
    EXPECT_TRUE(TextContains("_", "_"));
    // An empty search text is not found even in an empty text, unlike with std::string::find.
    EXPECT_FALSE(TextContains("", ""));
    EXPECT_FALSE(TextContains("la", "_"));
    // The text must be exactly one tab, line feed or carriage return, so the pair "\r\n" fails
    // although both of its characters are breaks.
    const std::pair<std::string, bool> breaks[] = {
        {"\t", true}, {"\n", true}, {"\r", true}, {" ", false}, {"\r\n", false}, {"", false}, {"a", false},
    };
    // The failure message shows -1 for the empty text, which has no first character to print.
    for (const auto &[text, expected] : breaks)
        EXPECT_EQ(IsSingleBreakChar(text), expected) << int(text.empty() ? -1 : text[0]);
}

namespace {

// Code bytes as \xNN, so that the note stays readable.
std::string Escaped(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        // char may be signed; without this step a byte such as FF would be widened to a negative
        // number and printed with eight digits.
        const uint8_t b = uint8_t(c);
        if (b >= 0x20 && b < 0x7F) {
            escaped += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            escaped += hex;
        }
    }
    return escaped;
}

}  // namespace

TEST(CodedFontText, PlacedTextsMatchTheGoldenRecording)
{
    // Each coded text measured and written where its box says, its box's
    // top-left corner taken from the anchor (200, 100). The surface measures
    // fixed sizes (10 pixels a byte, 30 high), so that the recording shows the
    // coded fonts and their placement, not the music fonts' metrics.
    TFixedMetricsRecording canvas(10, 30);
    const struct {
        const char *display;
        int32_t alignment;
        bool bold, italic, underline, frame;
        int32_t size;
        const char *face;
        double zoom;
    } cases[] = {
        {"Fine", 0, false, false, false, false, 12, "Arial", 1.0},
        {"D.C. al Fine", 1, true, false, false, false, 12, "Times New Roman", 1.0},
        {"rit.", 2, false, true, true, true, 10, "Arial", 0.5},
        {"sfz", 1, false, false, false, false, 20, "Vanto6", 1.0},   // dynamics: a third of the height
        {"Coda", 1, false, false, false, false, 20, "Vanto6", 1.5},
        {"@Tempo", 0, false, false, false, false, 254, "Arial", 0.2},
    };
    canvas.SetBkMode(bkTransparent);
    const auto place = [&](std::string_view coded, double zoom) {
        // Measuring comes first because it also puts the coded font on the canvas, and TextOut
        // below writes with it.
        const TTextBox box = MeasureCodedText(canvas, coded, zoom);
        TFontCode code;
        // Only the display part is written. A text without a code is shown whole.
        const std::string shown = ParseFontCode(coded, code) ? code.Before : std::string(coded);
        char measured[96];
        std::snprintf(measured, sizeof measured, " at zoom %.2f: box %d,%d %dx%d", zoom, box.Left, box.Top, box.Width,
                      box.Height);
        canvas.Note(Escaped(coded) + measured);
        // The box gives a top-left corner, so the alignment must be left and top for the text to
        // fill it.
        canvas.SetTextAlign(taLeft | taTop);
        canvas.TextOut(200 + box.Left, 100 + box.Top, shown);
    };
    for (const auto &c : cases)
        place(BuildCodedFontText(c.display, c.alignment, 0, c.bold, c.italic, c.underline, c.frame, c.size, c.face),
              c.zoom);
    // Comes last and brings no font of its own, so it is recorded in the one set by the "@Tempo"
    // case; adding a case after that one changes this entry too.
    place("no code: the current font", 1.0);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/coded_texts.txt"));
}
