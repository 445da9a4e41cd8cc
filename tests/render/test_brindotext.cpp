/*
 * Checks how a brindo text is split into tokens and where the tokens are painted. SplitBrindoText
 * is tested alone on its mark, text and suffix; PaintBrindoText is tested through recorded text
 * operations, with the canvas font set beforehand because it enters into the measuring.
 */
#include "recordhelpers.h"

#include "render/brindotext.h"
#include "support/golden.h"

#include <string>

using BrindoTextPainter = FurnitureRecording;

TEST(BrindoTokens, SplitsTokensMarksAndSuffixes)
{
    using V = std::vector<TBrindoToken>;
    EXPECT_EQ(SplitBrindoText("5"), (V{{0, "5", 0}}));
    EXPECT_EQ(SplitBrindoText("5 7 "), (V{{0, "5", 0}, {0, "7", 0}}));
    EXPECT_EQ(SplitBrindoText("5 7"), (V{{0, "5", 0}}));   // a remainder after the last blank is not drawn
    EXPECT_EQ(SplitBrindoText("\"1b"), (V{{'"', "1", 'b'}}));
    EXPECT_EQ(SplitBrindoText(":4"), (V{{':', "4", 0}}));
    // The second character after the mark becomes the suffix and the rest closes up, so "12x"
    // gives "1x" with suffix 2. In ":b" the b comes first and is therefore the text.
    EXPECT_EQ(SplitBrindoText("12x 'a7 :b "), (V{{0, "1x", '2'}, {'\'', "a", '7'}, {':', "b", 0}}));
    // An empty text still gives one token, not an empty list.
    EXPECT_EQ(SplitBrindoText(""), (V{{0, "", 0}}));
}

TEST_F(BrindoTextPainter, TokenForms)
{
    for (const char *text : {"5", "5 7 ", "5 7", "\"1b", ":4", "'3 \"2x :5 'a 1y ", "G7 m "}) {
        canvas.Note(std::string("text ") + text);
        // Set anew for each text, so that none depends on the font left by the one before.
        canvas.SetFont("Arial", 12, 0, 0);
        PaintBrindoText(canvas, 300, 1000, "Arial", 22, 1.0, 0, 0, text);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/brindo_texts.txt"));
}

TEST_F(BrindoTextPainter, LeadingTokenEndsAtX)
{
    canvas.SetFont("Arial", 12, 0, 0);
    const int32_t w = canvas.TextWidth("5");
    // 1.6 x 22 is 35.2, which puts the base line at 1035.
    PaintBrindoText(canvas, 300, 1000, "Arial", 22, 1.0, 0, 0, "5 7 ");
    // The body is measured in the caller's font; the base line lies 1.6 x size lower.
    EXPECT_EQ(LineStarting("TextOut " + std::to_string(300 - w) + ",1035 \"5\"").empty(), false) << canvas.Text();
    EXPECT_EQ(CountStarting("TextOut"), 2);
    EXPECT_NE(canvas.Operations().at(1).Line.find("font=\"Arial\",13,"), std::string::npos) << canvas.Text();
}
