#include "renderfixtures.h"

#include "foundation/errors.h"
#include "render/codedtext.h"
#include "render/surfaces.h"
#include "song/events/inlinecodes.h"

#include <gtest/gtest.h>

namespace {

// A bitmap surface whose text measures fixed sizes.
class FixedMetricsCanvas : public TBitmap_Canvas {
public:
    FixedMetricsCanvas(QImage *image, int32_t height, int32_t width)
        : TBitmap_Canvas(image), height_(height), width_(width)
    {
    }
    int32_t TextHeight(std::string_view) override { return height_; }
    int32_t TextWidth(std::string_view) override { return width_; }

private:
    int32_t height_;
    int32_t width_;
};

}  // namespace

TEST(CodedFontText, BuildStoresEachCodeByteAsValuePlusOne)
{
    EXPECT_EQ(BuildCodedFontText("Fine", 1, 0, true, false, false, false, 12, "Arial"),
              std::string("Fine@F\x02\x01\x03\x0D") + "Arial");
    const std::string full = BuildCodedFontText("Coda", 2, 0, true, true, true, true, 254, "Vanto6");
    EXPECT_EQ(full.substr(4, 6), std::string("@F\x03\x01\x1F\xFF"));
    EXPECT_EQ(full.substr(10), "Vanto6");
}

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
    canvas.SetFontColor(0x123456);
    const std::string coded = BuildCodedFontText("Fine", 0, 0, true, false, true, true, 12, "Arial");
    MeasureCodedText(canvas, coded, 1.0);
    EXPECT_EQ(canvas.FontName(), "Arial");
    EXPECT_EQ(canvas.GetFontStyle(), fsBold | fsUnderline);   // the frame is no font style
    EXPECT_EQ(canvas.GetFontSize(), 10);                      // 60 x 96 / 600 = 9.6
    EXPECT_EQ(canvas.GetFontColor(), 0x123456u);
    MeasureCodedText(canvas, coded, 0.25);                    // trunc(15) x 0.16 = 2.4
    EXPECT_EQ(canvas.GetFontSize(), 2);
}

TEST(CodedFontText, CenteredTextRectCentresOnTheAnchor)
{
    QImage image = ImageAtDpi(10, 10, 96);
    FixedMetricsCanvas canvas(&image, 17, 33);
    EXPECT_EQ(CenteredTextRect(canvas, "x"), (TTextBox{-16, 0, 33, 17}));
}

TEST(TextHelpers, TextContainsAndSingleBreakChars)
{
    EXPECT_TRUE(TextContains("Hal-", "-"));
    EXPECT_TRUE(TextContains("_", "_"));
    EXPECT_FALSE(TextContains("", ""));
    EXPECT_FALSE(TextContains("la", "_"));
    const std::pair<std::string, bool> breaks[] = {
        {"\t", true}, {"\n", true}, {"\r", true}, {" ", false}, {"\r\n", false}, {"", false}, {"a", false},
    };
    for (const auto &[text, expected] : breaks)
        EXPECT_EQ(IsSingleBreakChar(text), expected) << int(text.empty() ? -1 : text[0]);
}
