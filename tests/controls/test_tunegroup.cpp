// Staff display: pitch spelling, ledger lines, the table guards and the
// pictures of every clef with full key signatures.
#include "controlfixture.h"
#include "controls/displays/tunegroup.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace controltest;

namespace {

// The y of every horizontal line that starts where ledger lines start
// (x = g + 12 or g + 22 with g = 44) and ends at g + 36.
struct TShownGlyph {
    int X, Y;
    char Code;
};

// The music glyphs a paint drew, from the recording's "TextOut x,y codes=hh" lines.
std::vector<TShownGlyph> MusicGlyphs(TTuneGroup &staff)
{
    TRecording_Canvas canvas;
    staff.Paint(canvas);
    std::vector<TShownGlyph> glyphs;
    std::istringstream lines(canvas.Text());
    std::string line;
    while (std::getline(lines, line)) {
        int x = 0, y = 0;
        unsigned code = 0;
        if (std::sscanf(line.c_str(), "TextOut %d,%d codes=%x font=\"Vanto6\"", &x, &y, &code) == 3)
            glyphs.push_back({x, y, char(code)});
    }
    return glyphs;
}

std::vector<int> LedgerLines(TTuneGroup &staff)
{
    TRecording_Canvas canvas;
    staff.Paint(canvas);
    std::vector<int> ys;
    std::istringstream lines(canvas.Text());
    std::string line;
    while (std::getline(lines, line)) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) == 4 && y1 == y2 &&
            (x1 == 56 || x1 == 66) && x2 == 80)
            ys.push_back(y1);
    }
    return ys;
}

}  // namespace

TEST(TuneGroup, PitchesAreSpeltByTheKeySignatureFlag)
{
    struct Case {
        int pitch;
        bool showKey;
        int step;
        bool accidental;
    };
    for (const Case &c : {Case{60, true, 35, false}, Case{61, true, 35, true}, Case{70, true, 40, true},
                          Case{70, false, 41, true}, Case{71, false, 41, false}, Case{81, true, 47, false},
                          Case{0, true, 0, false}, Case{-5, true, 4, false}}) {
        EXPECT_EQ(TTuneGroup::DiatonicStep(c.pitch, c.showKey), c.step) << c.pitch;
        EXPECT_EQ(TTuneGroup::HasAccidental(c.pitch), c.accidental) << c.pitch;
    }
}

TEST(TuneGroup, LedgerLinesBeyondTheStaffLimits)
{
    struct Case {
        const char *what;
        int lines, pitch;
        std::vector<int> ledgers;
    };
    for (const Case &c : {Case{"middle C below five lines", 5, 60, {58}},
                          Case{"A on the upper limit", 5, 81, {22}},
                          Case{"G above the staff: none", 5, 79, {}},
                          Case{"E in the staff: none", 5, 64, {}},
                          Case{"C two octaves higher", 5, 84, {22, 16}},
                          Case{"low A", 5, 57, {58, 64}},
                          Case{"middle C under four lines", 4, 60, {52, 58}},
                          Case{"middle C on one line", 1, 60, {40, 46, 52, 58}}}) {
        TTuneGroup staff;
        staff.SetAllValues(0, true, 0, c.lines, 6, false, false);
        staff.SetDisplay(false, true, false, false, false);
        staff.SetNote(c.pitch, 0, false);
        EXPECT_EQ(LedgerLines(staff), c.ledgers) << c.what;
    }
}

TEST(TuneGroup, TableIndexesOutsideTheTablesAreIgnored)
{
    TTuneGroup staff;
    staff.SetAllValues(3, true, 0, 5, 24, true, true);
    EXPECT_EQ(staff.GetTaktartHi(), 12);
    EXPECT_EQ(staff.Denominator(), 8);
    staff.SetAllValues(16, true, 0, 5, 25, true, true);
    EXPECT_EQ(staff.Key(), 3);
    EXPECT_EQ(staff.TimeSignature(), 24);
    staff.SetAllValues(-1, true, 0, 5, -1, false, true);
    EXPECT_EQ(staff.Key(), 3);
    EXPECT_EQ(staff.GetTaktartHi(), 12);
    // 12/8: a 1 and a 2 over an 8 between them.
    std::map<char, TShownGlyph> digits;
    for (const TShownGlyph &g : MusicGlyphs(staff))
        if (g.Code >= '0' && g.Code <= '9')
            digits[g.Code] = g;
    ASSERT_EQ(digits.size(), 3u);
    EXPECT_EQ(digits['1'].Y, 4);
    EXPECT_EQ(digits['2'].Y, 4);
    EXPECT_EQ(digits['8'].Y, 16);
    EXPECT_LT(digits['1'].X, digits['8'].X);
    EXPECT_LT(digits['8'].X, digits['2'].X);
}

TEST(TuneGroup, ThePercussionClefSwitchesTheKeySignatureOff)
{
    TTuneGroup staff;
    staff.SetAllValues(1, true, 8, 5, 6, true, true);
    EXPECT_TRUE(staff.ShowKey());
    TRecording_Canvas canvas;
    staff.Paint(canvas);
    EXPECT_FALSE(staff.ShowKey());
    staff.SetAllValues(1, true, 0, 5, 6, false, true);
    staff.Paint(canvas);
    EXPECT_FALSE(staff.ShowKey()) << "it stays off until set again";
    EXPECT_EQ(staff.Clef(), 0);
    staff.SetAllValues(1, true, 128 + 2, 5, 6, true, true);
    EXPECT_EQ(staff.Clef(), 2) << "only the low 7 bits of the clef count";
}

TEST(TuneGroup, EveryClefWithSevenSharpsAndSevenFlats)
{
    ASSERT_TRUE(RegisterTestFonts());
    ShownForm form;
    TTuneGroup staff(&form);
    staff.setFont(form.font());
    TRecording_Canvas canvas;
    for (int clef = 0; clef <= 11; ++clef) {
        // Seven sharps (C sharp) in common time with a note above the staff,
        // seven flats (C flat) in cut time with a note below it.
        for (const bool sharps : {true, false}) {
            staff.SetAllValues(sharps ? 1 : 15, true, clef, 5, sharps ? 6 : 0, true, true);
            staff.SetDisplay(true, true, true, true, false);
            staff.SetAllaBreve(true, sharps ? 1 : 0);
            staff.SetNote(sharps ? 84 : 55, sharps ? 0 : 4, !sharps);
            canvas.Note("clef " + std::to_string(clef) + (sharps ? ", 7 sharps, common time, C6 stem up"
                                                                  : ", 7 flats, cut time, G3 stem down"));
            staff.Paint(canvas);
        }
    }
    staff.SetAllValues(4, true, 0, 5, 24, true, true);
    staff.SetAllaBreve(false, 0);
    staff.SetNote(70, 1, false);
    staff.SetTaktAufteilung("3+3+2");
    canvas.Note("E flat, 12/8 with a subdivision, B flat with its accidental");
    staff.Paint(canvas);
    staff.SetDisplay(false, true, false, true, true);
    canvas.Note("no key name or key signature: B flat one step higher, no sign");
    staff.Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/staff_displays.txt"));
}

// The time signature stands clear of the key signature's last sign, its
// digits apart, and on a staff of fewer lines centred on the staff's middle
// (y 34 between one or two lines, 37 on four, 40 on five).
TEST(TuneGroup, TheTimeSignatureStandsClearOfTheKeyAndOnTheStaffMiddle)
{
    ASSERT_TRUE(RegisterTestFonts());
    const struct {
        const char *What;
        int Key, Clef, Lines, TimeSignature;
        bool AllaBreve;
        int Middle;
    } cases[] = {
        {"alto clef, three flats, 12/8", 4, 6, 5, 24, false, 40},
        {"treble clef, seven sharps, 4/4", 1, 0, 5, 6, false, 40},
        {"treble clef, seven sharps, common time", 1, 0, 5, 6, true, 40},
        {"bass clef, seven flats, 11/4", 15, 2, 5, 13, false, 40},
        {"grand staff, two sharps, 3/4", 3, 1, 5, 5, false, 40},
        {"percussion, one line, 4/4", 0, 8, 1, 6, false, 34},
        {"percussion, two lines, 12/8", 0, 8, 2, 24, false, 34},
        {"percussion, four lines, 3/4", 0, 8, 4, 5, false, 37},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TTuneGroup staff;
        staff.SetAllValues(c.Key, true, c.Clef, c.Lines, c.TimeSignature, true, true);
        staff.SetAllaBreve(c.AllaBreve, 1);
        const std::vector<TShownGlyph> glyphs = MusicGlyphs(staff);
        int lastSign = -1000, firstTime = 1000;
        std::vector<TShownGlyph> upper;   // glyphs of the first (upper) staff's signature
        for (const TShownGlyph &g : glyphs) {
            if (g.Code == 'F' || g.Code == 'G')
                lastSign = std::max(lastSign, g.X);
            if ((g.Code >= '0' && g.Code <= '9') || g.Code == 'A') {
                firstTime = std::min(firstTime, g.X);
                if (g.Y < 30)
                    upper.push_back(g);
            }
        }
        ASSERT_FALSE(upper.empty());
        // A sign takes 8 units: the signature begins 2 units past its end at least.
        if (lastSign > -1000)
            EXPECT_GE(firstTime, lastSign + 10);
        // Digits of one number stand a digit's width apart.
        for (size_t i = 1; i < upper.size(); ++i)
            if (upper[i].Y == upper[i - 1].Y)
                EXPECT_GE(upper[i].X - upper[i - 1].X, 10) << upper[i].Code;
        // Numerator and denominator are 12 apart, their middle the staff's.
        if (!c.AllaBreve) {
            int top = 1000, bottom = -1000;
            for (const TShownGlyph &g : upper)
                top = std::min(top, g.Y), bottom = std::max(bottom, g.Y);
            EXPECT_EQ(bottom - top, 12);
            EXPECT_EQ((top + bottom) / 2 + 30, c.Middle);
        } else {
            EXPECT_EQ(upper.front().Y + 30, c.Middle);
        }
    }
}
