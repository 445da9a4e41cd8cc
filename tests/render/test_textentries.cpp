/*
 * Paints text entries whose formatting travels inside the text as a font code, and checks
 * alignment, frame, marking and size scale. An entry without a code and one carrying a macro take
 * other paths; the macro replaces the text completely. Expected frame positions are worked out
 * from the text width, which is measured on the same canvas after painting, while the entry's font
 * is still selected.
 */
#include "recordhelpers.h"

#include "notation/macro.h"
#include "render/textentries.h"
#include "song/events/counters.h"
#include "song/events/inlinecodes.h"
#include "support/golden.h"

#include <memory>
#include <string>

using TextEntryPainter = FurnitureRecording;

namespace {

// Builds an entry whose text contains its own alignment, frame, size and weight. Calls such as
// *Coded(...) are fine as arguments, since the temporary owner lives until the full call has
// returned.
std::unique_ptr<TStrCounter> Coded(const std::string &text, int alignment, bool frame, int size, bool bold = false)
{
    auto entry = std::make_unique<TStrCounter>(0);
    entry->Text = BuildFontCode(text, alignment, bold, false, false, frame, size, "Arial");
    return entry;
}

}  // namespace

TEST_F(TextEntryPainter, CodedTexts)
{
    const struct {
        int alignment;
        bool frame;
        double sizeScale;
        bool marked;
    } cases[] = {
        {0, false, 1.0, false}, {1, false, 1.0, false}, {2, false, 1.0, false}, {0, true, 1.0, false},
        {1, true, 1.0, false},  {2, true, 1.0, false},  {1, true, 0.5, false},  {1, true, 1.0, true},
    };
    for (const auto &c : cases) {
        canvas.Note("alignment " + std::to_string(c.alignment) + (c.frame ? ", framed" : "") + ", size scale " +
                    std::to_string(c.sizeScale) + (c.marked ? ", marked" : ""));
        // Only alignment 1 is bold, so the weight varies along with the alignment in this
        // recording.
        PaintTextEntry(canvas, *Coded("Fine", c.alignment, c.frame, 10, c.alignment == 1), c.marked, 500, 1000, 1.0,
                       c.sizeScale, 0x999999);
    }
    canvas.Note("no code");
    TStrCounter plain(0);
    plain.Text = "Fine";
    PaintTextEntry(canvas, plain, false, 500, 1000, 1.0, 1.0, 0);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/text_entries.txt"));
}

TEST_F(TextEntryPainter, FrameOfACentredText)
{
    PaintTextEntry(canvas, *Coded("Fine", 1, true, 10), false, 500, 1000, 1.0, 1.0, 0);
    const int32_t w = canvas.TextWidth("Fine");
    // Half the width is cut to a whole number, so the right edge is built from the left one. With
    // w = 41 the left is 500 - 20 - 10 = 470 and the right 470 + 61 = 531; going out from the
    // centre would give 530.
    const std::string left = std::to_string(500 - w / 2 - 10);
    // The frame comes first in the recording, its top edge at 1000 - 60. Searching backwards from
    // position 0 makes this a test of the line's beginning.
    EXPECT_EQ(canvas.Operations().at(0).Line.rfind("LineTo " + left + ",940 -> " +
                                                       std::to_string(500 - w / 2 - 10 + w + 20) + ",940 pen=2",
                                                   0),
              0u)
        << canvas.Text();
    EXPECT_NE(LineStarting("TextOut 500,1000").find("font=\"Arial\",50,"), std::string::npos) << canvas.Text();
    // Size scale 0.5 keeps the margin of the plain zoom; height 35 from y - 30.
    canvas.Clear();
    PaintTextEntry(canvas, *Coded("Fine", 1, true, 10), false, 500, 1000, 1.0, 0.5, 0);
    // Measured again because the halved font gives another width; the margin of 10 stays.
    const int32_t w2 = canvas.TextWidth("Fine");
    EXPECT_EQ(LineStarting("LineTo " + std::to_string(500 - w2 / 2 - 10) + ",970").empty(), false) << canvas.Text();
    // Bottom edge: 970 + 35.
    EXPECT_EQ(LineStarting("LineTo " + std::to_string(500 - w2 / 2 - 10) + ",1005").empty(), false)
        << canvas.Text();
}

TEST_F(TextEntryPainter, MarkedTextBlueFrameInLineColour)
{
    PaintTextEntry(canvas, *Coded("Fine", 0, true, 10), true, 500, 1000, 1.0, 1.0, 0x999999);
    // Marking recolours the text alone; the frame keeps the line colour passed in.
    EXPECT_NE(LineStarting("TextOut").find("$FF0000"), std::string::npos);
    EXPECT_NE(canvas.Operations().at(0).Line.find("$999999"), std::string::npos);
}

TEST_F(TextEntryPainter, MacroEntryDrawsOnlyTheMacro)
{
    TStrCounter entry(0);
    // The entry also holds a framed text, which would show in the recording if the macro did not
    // take its place.
    entry.Text = BuildFontCode("Fine", 0, false, false, false, true, 10, "Arial");
    entry.Macro = TMacroObject::CreateFromCode("Box@[m;mw=20;mh=20;<t;x=0;y=0;ca=Da capo;fn=Arial;fh=20;>]");
    TRecording_Canvas macroOnly;
    // A reference recording of the macro drawn directly at the same position and zoom.
    entry.Macro->Draw(macroOnly, 500, false, 1.0, 1000);
    PaintTextEntry(canvas, entry, false, 500, 1000, 1.0, 1.0, 0);
    EXPECT_EQ(canvas.Text(), macroOnly.Text());
    EXPECT_EQ(canvas.Text().find("Fine"), std::string::npos);
    // Two empty recordings would be equal as well, so this makes sure that something was drawn.
    EXPECT_NE(canvas.Text().find("Da capo"), std::string::npos);
}
