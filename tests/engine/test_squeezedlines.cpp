// A line filled by width takes a bar that overflows it by a little: its
// notes then stand a little closer than their natural spacing, down to 1 /
// 1.1 of it, rather than leave the bar to the next line, and bars mostly of
// sixteenths closer still while each note keeps the room its head needs;
// the score's last bar joins the line before down to 1 / 1.2 rather than
// stand alone, and is not left alone by a line squeezed closer. Bars with
// words keep their spacing. A last line short of two thirds of the width
// keeps its natural spacing where the section stretches the last line.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bars of sixteenths, and a line width for which two of them and a third
// need a few percent more than the width at natural spacing.
std::string SixteenthBars(int bars, bool words)
{
    std::string melody = "track 2: ";
    for (int b = 0; b < bars; ++b)
        for (int n = 0; n < 16; ++n)
            melody += std::string(b + n ? ", " : "") + (n % 2 ? "E5 s" : "C5 s");
    std::string table = "time 4/4\n" + melody + "\n";
    if (words)
        table += "lyrics 2 verse=1: la la la la\n";
    return table;
}

}  // namespace

TEST(SqueezedLines, ABarOverflowingTheLineByLittleJoinsItWhereNoWordsAreSung)
{
    const struct {
        const char *Name;
        double NoteSize;
        bool Words;
        const char *Lines;
    } cases[] = {
        {"three bars need 5 % more than the width", 2.0, false, "page 1: 1-3 4-6 7-9\n"},
        {"three bars need 5 % more, words under the first", 2.0, true, "page 1: 1-2 3-5 6-8 9\n"},
        {"three bars fit at natural spacing", 1.9, false, "page 1: 1-3 4-6 7-9\n"},
        // Sixteenths keep their room 18 % closer: three bars a line, but
        // the last bar is not left alone.
        {"three bars need 18 % more: the last bar joins its line", 2.3, false, "page 1: 1-2 3-5 6-7 8-9\n"},
        // 28 % closer, a sixteenth would lose the room its head needs.
        {"three bars need 28 % more", 2.5, false, "page 1: 1-2 3-4 5-6 7-8 9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture fixture = BuildSongFixture(SixteenthBars(9, c.Words), 96);
        TPrintSectionData &section = *fixture.Score->PrintSection;
        section.NotSize = c.NoteSize;
        section.FreeLDiv = true;
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
        EXPECT_EQ(pages.Summary(), c.Lines);
    }
}

TEST(SqueezedLines, AShortLastLineKeepsItsSpacingWhereTheLastLineIsStretched)
{
    const struct {
        const char *Name;
        int Bars;
        bool Stretched;
    } cases[] = {
        {"one bar of three a line", 7, false},
        {"two bars of three a line", 8, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture fixture = BuildSongFixture(SixteenthBars(c.Bars, false), 96);
        TPrintSectionData &section = *fixture.Score->PrintSection;
        section.NotSize = 2.0;
        section.FreeLDiv = true;
        section.Schlussl = true;
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
        ASSERT_EQ(pages.LineCount(1), 3) << pages.Summary();
        const auto full = pages.LineBox(1, 0), last = pages.LineBox(1, 2);
        if (c.Stretched)
            EXPECT_EQ(last.Right, full.Right);
        else
            EXPECT_LT(last.Right - last.Left, (full.Right - full.Left) / 2);
    }
}
