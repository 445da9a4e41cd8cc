// Registration of music-font glyphs against the geometry the score painters
// give them: each check places glyphs where a painter puts them and looks at
// the ink, at 600 dpi, in layout units (20 per staff space, y up from the
// baseline).
#include "support/renderfixtures.h"

#include "platform/canvas/canvas.h"
#include "render/cleffigures.h"
#include "render/scorefonts.h"
#include "platform/canvas/surfaces.h"

#include <QRect>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int Dpi = 600;
constexpr double Zoom = Dpi / 96.0;   // device pixels per layout unit

struct GlyphInk {
    bool empty = true;
    double left = 0, right = 0, bottom = 0, top = 0;
    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
    double CentreX() const { return (left + right) / 2; }
    double CentreY() const { return (bottom + top) / 2; }
};

enum class Face { Main, Symbols, Notes };

const TFontSetting &Setting(Face face)
{
    return face == Face::Main ? MainMusicFont : face == Face::Symbols ? SymbolMusicFont : NoteMusicFont;
}

// The ink of the glyph drawn at the origin, optionally only the columns
// from minX to maxX (layout units).
GlyphInk Ink(Face face, uint8_t code, double minX = -80, double maxX = 200)
{
    constexpr int OriginX = 500, OriginY = 700;
    QImage image = ImageAtDpi(1800, 1100, Dpi);
    {
        TBitmap_Canvas canvas(&image);
        SetupMusicFonts(43, 115, Dpi, Zoom);
        canvas.SetFontSetting(Setting(face));
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taBaseline);
        canvas.TextOut(OriginX, OriginY, std::string(1, char(code)));
    }
    const int first = std::max(0, int(OriginX + minX * Zoom));
    const int last = std::min(image.width() - 1, int(OriginX + maxX * Zoom));
    const QRect box = InkBox(image.copy(first, 0, last - first + 1, image.height())).translated(first, 0);
    GlyphInk ink;
    if (box.isEmpty())
        return ink;
    ink.empty = false;
    ink.left = (box.left() - OriginX) / Zoom;
    ink.right = (box.right() + 1 - OriginX) / Zoom;
    ink.top = (OriginY - box.top()) / Zoom;
    ink.bottom = (OriginY - box.bottom() - 1) / Zoom;
    return ink;
}

class MusicFontPlacement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RegisterTestFonts()); }
};

}  // namespace

TEST_F(MusicFontPlacement, ArticulationSignsFitTheRoomThePainterLeaves)
{
    // Signs stand on their baseline over the head centre (painter x + 2 +
    // 11.5). Below a note the painter leaves 26 units (36 for the tall codes
    // 8-13, 16, 17) between the head and the sign's baseline, so a sign
    // keeps 4 units from the head at 22 (32) units tall.
    for (int code = 1; code <= 17; ++code) {
        if (code == 3 || code == 7)
            continue;   // staccato and tenuto are centred, see below
        const bool tall = (code >= 8 && code <= 13) || code == 16 || code == 17;
        const GlyphInk sign = Ink(Face::Notes, uint8_t(code + 68));
        SCOPED_TRACE("articulation " + std::to_string(code));
        ASSERT_FALSE(sign.empty);
        EXPECT_NEAR(sign.bottom, 0, 0.5);
        EXPECT_LE(sign.Height(), tall ? 31 : 22);
        EXPECT_LE(sign.Width(), 35);
        EXPECT_NEAR(sign.CentreX(), 11.5, 0.5);
    }
}

TEST_F(MusicFontPlacement, StaccatoAndTenutoSitInTheMiddleOfASpace)
{
    // The painter puts their baseline 39 (29) units below a line (space)
    // note inside the staff and 30 units below the head centre outside it:
    // a centre 9 units up is the middle of the space, 21 from the head.
    for (uint8_t glyph : {'G', 'K'}) {
        const GlyphInk sign = Ink(Face::Notes, glyph);
        EXPECT_NEAR(sign.CentreY(), 9, 0.4) << glyph;
        EXPECT_NEAR(sign.CentreX(), 11.5, 0.5) << glyph;
    }
    // The tenuto line stays clear of the lines around that space.
    EXPECT_LE(Ink(Face::Notes, 'K').Height(), 6);
}

TEST_F(MusicFontPlacement, StaccatissimoLooksTheSameAboveAndBelow)
{
    // One glyph serves both sides, so it must not point: equal ink at both ends.
    const GlyphInk whole = Ink(Face::Notes, 'F');
    const GlyphInk left = Ink(Face::Notes, 'F', -100, whole.CentreX());
    const GlyphInk right = Ink(Face::Notes, 'F', whole.CentreX(), 300);
    EXPECT_NEAR(left.top, right.top, 0.4);
    EXPECT_NEAR(left.bottom, right.bottom, 0.4);
    EXPECT_LE(whole.Width(), 0.3 * whole.Height());
}

TEST_F(MusicFontPlacement, AccidentalBracketsClearTheSignAndTheHead)
{
    // The head painter draws a bracketed sign 31 (sharp), 30 (flat) or 27
    // (natural) units left of the head and "I" at the sign's point, 2 units
    // further right for the sharp.
    const struct {
        uint8_t sign;
        double bracketX, headX;   // from the sign's point
    } cases[] = {{'G', 2, 31}, {'F', 0, 30}, {'H', 0, 27}};
    const GlyphInk leftBracket = Ink(Face::Main, 'I', -100, 8);
    const GlyphInk rightBracket = Ink(Face::Main, 'I', 8, 300);
    for (const auto &c : cases) {
        const GlyphInk sign = Ink(Face::Main, c.sign);
        SCOPED_TRACE(std::string(1, char(c.sign)));
        EXPECT_GE(sign.left - (c.bracketX + leftBracket.right), 1.5);
        EXPECT_GE(c.bracketX + rightBracket.left - sign.right, 1.0);
        EXPECT_GE(c.headX - (c.bracketX + rightBracket.right), 2.0);
    }
}

TEST_F(MusicFontPlacement, HeadBracketsClearTheHeadAndTheStem)
{
    // "}" at x + 30 after a head whose stem-up line ends at x + 27.3; at
    // x + 34 after a whole head, whose widest point faces the bracket's
    // bulge, not its tips; "{" 14 units before the head.
    const GlyphInk close = Ink(Face::Main, '}');
    const GlyphInk open = Ink(Face::Main, '{');
    EXPECT_GE(30 + close.left - 27.3, 3.0);
    EXPECT_GE(34 + close.left - Ink(Face::Main, 'C').right, 1.0);
    EXPECT_GE(14 - open.right, 3.0);
    for (const GlyphInk &bracket : {close, open})
        EXPECT_NEAR(bracket.CentreY(), 26, 0.5);
}

TEST_F(MusicFontPlacement, CircledHeadsAreCentredLikeTheFilledHead)
{
    const double centre = Ink(Face::Main, 'E').CentreX();
    for (uint8_t head : {'Q', 'o'})
        EXPECT_NEAR(Ink(Face::Main, head).CentreX(), centre, 0.5) << head;
}

TEST_F(MusicFontPlacement, TenIsSpacedLikeTwelve)
{
    // The time-signature painter writes "1" at x - 10 and the second digit
    // at x + 24 ("10"), x + 18 ("12").
    const double one = -10 + Ink(Face::Main, '1').right;
    const double gapTen = 24 + Ink(Face::Main, '0').left - one;
    const double gapTwelve = 18 + Ink(Face::Main, '2').left - one;
    EXPECT_NEAR(gapTen, gapTwelve, 0.5);
}

TEST_F(MusicFontPlacement, OctaveFiguresClearTheClefAndTheStaff)
{
    // Clef points of the clef painter for a clef at x = 0 on a staff whose
    // top line is at 0 (y down): treble clef at 61, bass clef at 70.
    const GlyphInk treble = Ink(Face::Main, '=');
    const GlyphInk bass = Ink(Face::Main, '<');
    for (uint8_t staffType : {3, 13}) {
        const TClefFigure figure = ClefOctaveFigure(staffType, 0, 0, 1.0);
        const GlyphInk ink = Ink(Face::Main, figure.Glyph);
        EXPECT_GE((figure.Y - ink.top) - (61 - treble.bottom), 2.0) << int(staffType);
    }
    for (uint8_t staffType : {4, 14}) {
        const TClefFigure figure = ClefOctaveFigure(staffType, 0, 0, 1.0);
        const GlyphInk ink = Ink(Face::Main, figure.Glyph);
        EXPECT_GE((61 - treble.top) - (figure.Y - ink.bottom), 2.0) << int(staffType);
    }
    // Below the bass clef: under the bottom line (80, 1.5 units thick) and the clef.
    const TClefFigure figure = ClefOctaveFigure(5, 0, 0, 1.0);
    const GlyphInk ink = Ink(Face::Main, figure.Glyph);
    EXPECT_GE((figure.Y - ink.top) - 80.75, 2.0);
    EXPECT_GE((figure.Y - ink.top) - (70 - bass.bottom), 2.0);
}

TEST_F(MusicFontPlacement, SegnoAndCodasAreOneSize)
{
    const double segno = Ink(Face::Symbols, 100).Height();
    for (uint8_t code : {101, 107, 108})
        EXPECT_NEAR(Ink(Face::Symbols, code).Height(), segno, 1.0) << int(code);
}

TEST_F(MusicFontPlacement, DirectionsShareOneLettering)
{
    // D.C., D.S., Fine, D.C. al Fine, al Coda: capitals of one height.
    const double fine = Ink(Face::Symbols, 104).top;
    for (uint8_t code : {102, 103, 105, 106})
        EXPECT_NEAR(Ink(Face::Symbols, code).top, fine, 1.5) << int(code);
}

TEST_F(MusicFontPlacement, ArpeggiosFillTheirGlyphBox)
{
    // Box of codes 38 and 39 around their point: x 0 to 24, 46 units up, 44 down.
    for (uint8_t code : {38, 39}) {
        const GlyphInk ink = Ink(Face::Symbols, code);
        EXPECT_NEAR(ink.top, 46, 0.5) << int(code);
        EXPECT_NEAR(ink.bottom, -44, 0.5) << int(code);
        EXPECT_NEAR(ink.CentreX(), 12, 0.5) << int(code);
    }
}

TEST_F(MusicFontPlacement, SymbolCodesWithAGlyphBoxDrawAGlyph)
{
    // 119 and 120 have boxes in the symbol tables, so files can hold them.
    for (uint8_t code : {119, 120})
        EXPECT_FALSE(Ink(Face::Symbols, code).empty) << int(code);
}
