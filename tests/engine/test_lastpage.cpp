// The last page of a score: a page that would hold only a short last line
// (half the bars of the line before or fewer) shares the lines of the page
// before.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "document/song.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A page takes a system whose ink fits above the foot, though the room its
// last staff keeps under the ink (for words it does not sing there) would
// reach past it: no page is left with a system's height blank at its foot.
TEST(LastPage, APageTakesTheSystemWhoseInkFits)
{
    std::string notes;
    for (int i = 0; i < 16; ++i)
        notes += std::string(i ? ", " : "") + "C5 w";
    TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", 96);
    fixture.Song->EnsureScoreData();
    TScoreData &score = *fixture.Song->GetScoreData(0);
    score.PrintSection->FreeLDiv = false;
    score.PrintSection->BarsPLine = 4;
    TFixedMetricsRecording measure;
    int32_t lastInkBottom = 0;
    {
        TScorePages pages(*fixture.Song, score, 96, measure);
        ASSERT_EQ(pages.PageCount(), 1);
        ASSERT_EQ(pages.LineCount(1), 4);
        const TScorePages::TLineBox last = pages.LineBox(1, 3);
        const TPageLineTrackObject &staff = *pages.Line(1, 3).Staff(0);
        ASSERT_TRUE(staff.InkKnown);
        const int64_t free = int64_t(staff.StaffHeight) - staff.yFirst - staff.InkBelow - TPageLineObject::InkGap;
        lastInkBottom = last.Bottom - int32_t(std::lround(double(free) * pages.NoteSize()));
        ASSERT_LT(lastInkBottom, last.Bottom);
    }
    // The paper ends just under the last system's ink, above the room under
    // it; a unit shorter, the systems close up by it.
    const int32_t foot = score.BM + std::max<int32_t>(0, score.PrintSection->FoodHigh);
    for (const auto &[paper, lines] : {std::pair{lastInkBottom + foot, 4}, std::pair{lastInkBottom + foot - 1, 4}}) {
        SCOPED_TRACE(paper);
        score.PHeight = paper;
        TScorePages pages(*fixture.Song, score, 96, measure);
        EXPECT_EQ(pages.LineCount(1), lines) << pages.Summary();
    }
}
