// Bars mostly of sixteenths stand closer than their natural spacing, while
// every note keeps the room its head needs, on a system of many staves as on
// a single staff: a line takes the bars of a single staff's line.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same bars of sixteenths on each of the staves.
std::string SixteenthStaves(int staves, int bars)
{
    std::string table = "time 4/4\n";
    for (int s = 0; s < staves; ++s) {
        std::string staff = "track " + std::to_string(2 + s) + ": ";
        for (int b = 0; b < bars; ++b)
            for (int n = 0; n < 16; ++n)
                staff += std::string(b + n ? ", " : "") + (n % 2 ? "E5 s" : "C5 s");
        table += staff + "\n";
    }
    return table;
}

// The lines' bars, page by page run together: "1-2 3-5 ...".
std::string LineBars(const TScorePages &pages)
{
    std::string text;
    for (int p = 1; p <= pages.PageCount(); ++p)
        for (int l = 0; l < pages.LineCount(p); ++l) {
            const TPageLineObject &line = pages.Line(p, l);
            const int first = line.Bars->Bar(0)->Ordinal, last = line.Bars->Bar(line.Bars->Count() - 1)->Ordinal;
            text += (text.empty() ? "" : " ") + std::to_string(first) +
                    (last > first ? "-" + std::to_string(last) : std::string());
        }
    return text;
}

}  // namespace

TEST(DenseStaves, ManyStavesOfSixteenthsStandAsCloseAsOne)
{
    const struct {
        int Staves;
        double NoteSize;
        const char *Lines;
    } cases[] = {
        // Three bars need 18 % more than the width: they stand closer, and
        // the last bar is not left alone.
        {1, 2.3, "1-2 3-5 6-7 8-9"},
        {5, 2.3, "1-2 3-5 6-7 8-9"},
        {8, 2.3, "1-2 3-5 6-7 8-9"},
        // 28 % closer, a sixteenth would lose the room its head needs.
        {5, 2.5, "1-2 3-4 5-6 7-8 9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Staves) + " staves at " + std::to_string(c.NoteSize));
        TSongFixture fixture = BuildSongFixture(SixteenthStaves(c.Staves, 9), 96);
        TPrintSectionData &section = *fixture.Score->PrintSection;
        section.NotSize = c.NoteSize;
        section.FreeLDiv = true;
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
        EXPECT_EQ(LineBars(pages), c.Lines) << pages.Summary();
    }
}
