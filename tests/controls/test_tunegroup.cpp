// Staff display: pitch spelling, ledger lines, the table guards and the
// pictures of every clef with full key signatures.
#include "controlfixture.h"
#include "controls/tunegroup.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace controltest;

namespace {

// The y of every horizontal line that starts where ledger lines start
// (x = g + 12 or g + 22 with g = 44) and ends at g + 36.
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
    TRecording_Canvas canvas;
    staff.Paint(canvas);
    EXPECT_NE(canvas.Text().find("TextOut 47,4 codes=31"), std::string::npos) << "12/8: a 1 ...";
    EXPECT_NE(canvas.Text().find("TextOut 55,4 codes=32"), std::string::npos) << "... and a 2 ...";
    EXPECT_NE(canvas.Text().find("TextOut 51,16 codes=38"), std::string::npos) << "... over an 8";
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
