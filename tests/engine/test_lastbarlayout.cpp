// A score shows the song up to its last bar, and a line of many silent bars
// holds them all as one multi-bar rest.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "document/song.h"
#include "layout/barranges.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One whole note in bar 1; the part ends in the last tick of the given bar.
TSongFixture SongEndingInBar(int32_t bar)
{
    TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: C5 w\n", 96);
    fixture.Song->Track(2)->Parts->Part(0)->PartEnd = bar * 4 * 96 - 1;
    fixture.Score->FieldList = std::make_unique<TFieldCollection>();
    return fixture;
}

TEST(LastBarLayout, AScoreWithoutBarRangesShowsTheSongUpToItsLastBar)
{
    const struct {
        int32_t PartEndsInBar;
        int32_t ScoreBars;
    } cases[] = {{12, 12}, {9999, 9999}, {10000, 9999}, {209930, 9999}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.PartEndsInBar);
        TSongFixture fixture = SongEndingInBar(c.PartEndsInBar);
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure, nullptr, TScorePages::TFill::FirstPageFirst);
        EXPECT_EQ(fixture.Score->FieldList->TotalBars(), c.ScoreBars);
        // The silent bars after the first join multi-bar rests: one page.
        EXPECT_TRUE(pages.LayOutMore(INT_MAX));
        ASSERT_EQ(pages.PageCount(), 1);
        const TPageLineObject &last = pages.Line(1, pages.LineCount(1) - 1);
        EXPECT_EQ(last.Bars->Bar(last.Bars->Count() - 1)->Ordinal, c.ScoreBars);
    }
}

} // namespace
