// Grip diagrams against a golden recording and a golden picture.
#include "notation/gripdiagram.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

std::string DiagramLibrary(const char *name)
{
    return std::string(SONAVIA_TEST_DATA) + "/../../../data/" + name;
}

struct TSheetGrip {
    const char *chord;
    bool ukulele;
};
// The position in this list decides the place on the sheet, so reordering moves grips in both the
// golden recording and the golden picture.
constexpr TSheetGrip SheetGrips[] = {
    {"C", false}, {"F", false}, {"Hm", false}, {"E7#9", false}, {"Cm7b5", false},
    {"G/H", false}, {"C", true}, {"Bb", true}, {"D7", true}, {"Ebmaj7", true},
};
constexpr int Columns = 5;
constexpr double Scale = 1.5;

// The sheet's grips from the shipped libraries, as chord texts with grip codes.
std::vector<std::string> SheetTexts()
{
    TGripGrid guitar, ukulele;
    // The function returns a value, so ASSERT macros cannot be used here. A failure is recorded
    // and the sheet goes on.
    EXPECT_TRUE(LoadGripLibrary(DiagramLibrary("GitLib.glb"), guitar));
    EXPECT_TRUE(LoadGripLibrary(DiagramLibrary("Ukulele.glb"), ukulele));
    std::vector<std::string> texts;
    for (const TSheetGrip &g : SheetGrips) {
        TChordSymbolRec rec;
        std::string name = g.chord;
        EXPECT_TRUE(ParseChordSymbol(rec, name, true));
        const TGitiObject *grip = FindGripForChord(rec, g.ukulele ? ukulele : guitar);
        EXPECT_NE(grip, nullptr) << g.chord;
        // A grip that was not found leaves the text as the name and a bare "@", which avoids
        // dereferencing null after the failed check.
        texts.push_back(std::string(g.chord) + "@" + (grip ? grip->GripCode() : ""));
    }
    return texts;
}

void DrawSheet(TWOX_Canvas &canvas, const std::vector<std::string> &texts)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        // The grid fills row by row. Entry 7, the ukulele Bb, is in column 2 of row 1, so x is 40
        // + 300 = 340 and y is 190 + 200 = 390.
        const int32_t x = 40 + int32_t(i % Columns) * 150;
        const int32_t y = 190 + int32_t(i / Columns) * 200;
        canvas.SetTextAlign(taBaseline | taLeft);
        canvas.SetFont("Liberation Sans", 12, 0x000000, 0);
        canvas.SetBkMode(bkTransparent);
        canvas.TextOut(x + 10, y - 165, ChordTextNamePart(texts[i]));
        // The grip code inside the text takes the place of the frame, fret and grip arguments, so
        // those passed here are only fillers.
        DrawGuitarGrip(canvas, x, y, texts[i], '#', 1, TGripArray{}, 0x000000, Scale);
    }
}

}  // namespace

TEST(GripDiagram, ShippedGripsMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    DrawSheet(canvas, SheetTexts());
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/grip_diagrams.txt"));
}

TEST(GripDiagram, ShippedGripsMatchTheGoldenImage)
{
    // The picture depends on the glyphs of the font that DrawSheet names, so the fonts are
    // registered before anything is drawn.
    ASSERT_TRUE(RegisterTestFonts());
    // The sheet is 770 by 420 pixels. The 2 is the number of rows and has to grow if SheetGrips
    // gets more than ten entries.
    QImage sheet = ImageAtDpi(Columns * 150 + 20, 2 * 200 + 20, 96);
    {
        TBitmap_Canvas canvas(&sheet);
        DrawSheet(canvas, SheetTexts());
        // Painting ends, and the canvas goes out of scope, before the image is compared.
        canvas.EndPaint();
    }
    EXPECT_TRUE(MatchesGoldenImage(sheet, SONAVIA_TEST_DATA "/grip_diagrams.png"));
}

TEST(GripDiagram, FrameNumeralAndBarreGeometry)
{
    TRecording_Canvas canvas;
    // A code of frame kind and fret byte 1 alone draws only the frame.
    DrawGuitarGrip(canvas, 100, 200, "C@$\x01", '#', 1, TGripArray{}, 0x000000, 1.0);
    canvas.Note("fret byte 53: V beside row 3; a barre over two spacings; a code in place of the arguments");
    TGripArray grip{};
    // The entries are triples of string, row and mark: a barre from string 1 in row 2, a dot on
    // string 2 in row 3 and a cross on string 4. The rest of the array stays zero. gmBarre1 spans
    // one spacing, so adding 1 makes it two.
    const uint8_t entries[] = {1, 2, gmBarre1 + 1, 2, 3, gmDot, 4, 1, gmCross};
    std::copy(std::begin(entries), std::end(entries), grip.begin());
    // Fret byte 53 is 0x35: the low digit 5 is the numeral V and the high digit 3 the row it is
    // written beside.
    DrawGuitarGrip(canvas, 100, 200, "", '%', 53, grip, 0x0000FF, 1.0);
    DrawGuitarGrip(canvas, 100, 200, "Am@&\x01\x02\x02\xE6", '#', 53, grip, 0x000000, 2.0);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/grip_geometry.txt"));
    // Numerals end at XIII; higher numbers give an empty text.
    EXPECT_EQ(RomanNumeral(13), "XIII");
    EXPECT_EQ(RomanNumeral(14), "");
}
