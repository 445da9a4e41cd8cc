// The last page of a score: a page that would hold only a short last line
// (half the bars of the line before or fewer) shares the lines of the page
// before.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "document/song.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of each page of a song of whole notes, four bars a line.
std::vector<int> LinesPerPage(int bars, bool pageBreakBeforeLast = false)
{
    std::string notes;
    for (int i = 0; i < bars; ++i)
        notes += std::string(i ? ", " : "") + "C5 w";
    TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", 96);
    fixture.Song->EnsureScoreData();
    TScoreData &score = *fixture.Song->GetScoreData(0);
    score.PrintSection->FreeLDiv = false;
    score.PrintSection->BarsPLine = 4;
    if (pageBreakBeforeLast)
        score.GlobalGraficList->AddSymbol(fixture.Song->TaktArtList.BarToTick((bars - 1) / 4 * 4 + 1), 0, 0, 242, 0,
                                          0, 0, 0, nullptr);
    TFixedMetricsRecording measure;
    TScorePages pages(*fixture.Song, score, 96, measure);
    std::vector<int> lines;
    for (int page = 1; page <= pages.PageCount(); ++page)
        lines.push_back(pages.LineCount(page));
    return lines;
}

}  // namespace

TEST(LastPage, ALastPageHoldingOneShortLineIsBalancedWithThePageBefore)
{
    // As many lines as the first two pages hold, filled one after another.
    const std::vector<int> probe = LinesPerPage(4 * 60);
    ASSERT_GE(probe.size(), 3u);
    const int first = probe[0], second = probe[1];
    ASSERT_GE(second, 3);
    const int bars = 4 * (first + second) + 2;
    // The two bars left over share the second page's lines; a page break
    // before them keeps them alone.
    EXPECT_EQ(LinesPerPage(bars), (std::vector<int>{first, second + 1 - (second + 1) / 2, (second + 1) / 2}));
    EXPECT_EQ(LinesPerPage(bars, true), (std::vector<int>{first, second, 1}));
    // A last page holding a full line, or several lines, stays as it is.
    EXPECT_EQ(LinesPerPage(bars + 2), (std::vector<int>{first, second, 1}));
    EXPECT_EQ(LinesPerPage(bars + 4 * 2), (std::vector<int>{first, second, 3}));
}
