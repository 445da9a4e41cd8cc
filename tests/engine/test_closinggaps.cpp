// A page takes one more system where the room the ink of its systems leaves
// between them covers what the system lacks: the gaps nearest it close
// first, and the systems' ink keeps the system distance apart.
// Where the room falls short the system starts the next page as before.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Two bars a line of a melody in whole notes over a bass: sparse systems,
// whose staves' frames hold much more room than their ink needs.
std::string WholeNotes(int bars)
{
    std::string melody = "track 2: ", bass = "track 3: ";
    for (int b = 0; b < bars; ++b) {
        melody += std::string(b ? ", " : "") + (b % 2 ? "E5 w" : "C5 w");
        bass += std::string(b ? ", " : "") + (b % 2 ? "G3 w" : "C3 w");
    }
    return "time 4/4\n" + melody + "\n" + bass + "\n";
}

struct TLaidOut {
    TSongFixture Fixture;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;
};

std::unique_ptr<TLaidOut> LayOut(int32_t pageHeight)
{
    auto r = std::make_unique<TLaidOut>();
    r->Fixture = BuildSongFixture(WholeNotes(40), 96);
    TPrintSectionData &section = *r->Fixture.Score->PrintSection;
    section.FreeLDiv = false;
    section.BarsPLine = 2;
    if (pageHeight > 0)
        r->Fixture.Score->PHeight = pageHeight;
    r->Pages = std::make_unique<TScorePages>(*r->Fixture.Song, *r->Fixture.Score, 96, r->Measure);
    return r;
}

// From the ink under the upper line's last staff to the ink over the lower
// one's first staff, the lines standing at their tops on the page.
int64_t InkDistance(const TScorePages &pages, int page, int upper)
{
    const TPageLineObject &a = pages.Line(page, upper), &b = pages.Line(page, upper + 1);
    const TScorePages::TLineBox boxA = pages.LineBox(page, upper), boxB = pages.LineBox(page, upper + 1);
    const TPageLineTrackObject &last = *a.Staff(a.StaffCount() - 1), &first = *b.Staff(0);
    const double size = pages.NoteSize();
    const int64_t lastLine = boxA.Top + int64_t(std::trunc((int64_t(last.yOffset) + last.yFirst) * size));
    const int64_t firstLine = boxB.Top + int64_t(std::trunc((int64_t(first.yOffset) + first.yFirst) * size));
    const int64_t overlap = TPageLineObject::FacingInk(a, b, int64_t(boxB.Left) - boxA.Left);
    return overlap == INT64_MIN ? INT64_MAX : firstLine - lastLine - overlap;
}

}  // namespace

TEST(ClosingGaps, APageTakesTheSystemItsGapsMakeRoomFor)
{
    // The page at its size, and its lines standing at the gap set.
    const auto natural = LayOut(0);
    const TScorePages &pages = *natural->Pages;
    const int lines = pages.LineCount(1);
    ASSERT_GE(lines, 3) << pages.Summary();
    ASSERT_GE(pages.PageCount(), 2);
    const TScoreData &score = *natural->Fixture.Score;
    const int32_t gap = int32_t(std::lround(score.PrintSection->yToNextSys * pages.NoteSize()));
    // The page's foot where its last line just fits (ink below it aside).
    const int32_t lastBottom = pages.LineBox(1, lines - 1).Bottom;
    const int32_t fitting = lastBottom + score.BM + std::max<int32_t>(0, score.PrintSection->FoodHigh);
    const int32_t pitch = pages.LineBox(1, 1).Top - pages.LineBox(1, 0).Top;
    const struct {
        const char *Name;
        int32_t Shorter;   // than the page on which every line fits at the gap set
        int Lines;         // on page 1: 0, fewer than at that page
    } cases[] = {
        {"every line fits", 0, lines},
        {"the last line misses the foot by a fifth of a gap", gap / 5, lines},
        {"by a gap", gap, lines},
        {"by a whole system and more", pitch + gap, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto cut = LayOut(fitting - c.Shorter);
        const TScorePages &shorter = *cut->Pages;
        if (c.Lines > 0) {
            EXPECT_EQ(shorter.LineCount(1), c.Lines) << shorter.Summary();
        } else {
            EXPECT_LT(shorter.LineCount(1), lines) << shorter.Summary();
        }
        // The systems' ink keeps the system distance; no line moves down,
        // and a gap closes only where the gaps under it closed all they can.
        int32_t most = 0;
        for (int l = 0; l + 1 < shorter.LineCount(1); ++l) {
            EXPECT_GE(InkDistance(shorter, 1, l), gap) << "line " << l;
            const int32_t closed = (pages.LineBox(1, l + 1).Top - pages.LineBox(1, l).Top) -
                                   (shorter.LineBox(1, l + 1).Top - shorter.LineBox(1, l).Top);
            EXPECT_GE(closed, 0) << "line " << l;
            if (closed > 0 && l + 2 < shorter.LineCount(1))
                EXPECT_LE(InkDistance(shorter, 1, l + 1), gap + 1) << "line " << l + 1;
            most = std::max(most, closed);
        }
        if (c.Shorter == 0)
            EXPECT_EQ(most, 0);
        else if (c.Lines > 0)
            EXPECT_GT(most, 0);
    }
}
