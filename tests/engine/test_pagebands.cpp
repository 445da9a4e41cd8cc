// A line of a page paints alone, and a band of a page paints what the whole
// page paints inside it: the editors paint again only what an edit changed.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two staves with lyrics and chords over several lines a page.
TSongFixture BandsFixtureSong()
{
    // The bars come in two kinds that alternate. An even bar has five melody notes and the five
    // syllables "so mi do re mi", an odd bar four notes and four times "la", so each syllable has
    // a note of its own. Change a bar's notes and its words together.
    std::string melody = "track 2: ", bass = "track 3: ", words = "lyrics 2 verse=1:", chords = "chords:";
    for (int b = 0; b < 64; ++b) {
        melody += std::string(b ? ", " : "") + (b % 2 ? "E5 e, D5 e, C5 q, G4 h" : "C6 q, D4 q, E5 q, F5 e, G5 e");
        bass += std::string(b ? ", " : "") + (b % 3 ? "G2 w" : "C3 h, E1 h");
        words += b % 2 ? " la la la la" : " so mi do re mi";
        chords += std::string(b ? "," : "") + (b % 2 ? " G7 w" : " C h, F h");
    }
    TSongFixture fixture = BuildSongFixture("time 4/4\nkey D\n" + melody + "\n" + bass + "\n" + words + "\n" + chords + "\n", 96);
    fixture.Score->PrintSection->NotSize = 2.0;
    return fixture;
}

// The copy is taken in the callback that follows the page's painting. Were that callback not
// called, the list would come back empty.
std::vector<TRecordedOperation> PageOperations(TScorePages &pages, int page)
{
    std::vector<TRecordedOperation> operations;
    TFixedMetricsRecording canvas;
    pages.PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; },
                     [&](int) { operations = canvas.Operations(); });
    return operations;
}

}  // namespace

TEST(PageBands, EachLinePaintedAloneIsItsPartOfThePage)
{
    TSongFixture song = BandsFixtureSong();
    TFixedMetricsRecording measure;
    TScorePages pages(*song.Song, *song.Score, 96, measure);
    ASSERT_GE(pages.PageCount(), 2);
    const int page = 2;
    // Pages count from 1 and lines from 0, so page 2 needs a PageCount of at least 2, while its
    // last line is LineCount - 1.
    ASSERT_GE(pages.LineCount(page), 2);
    // The lines painted last first, each on a surface of its own.
    std::vector<std::string> lines(size_t(pages.LineCount(page)));
    // Going backward shows that a line needs none of the lines above it painted first. The texts
    // are stored by line number, so joining them later restores the page's order.
    for (int l = pages.LineCount(page) - 1; l >= 0; --l) {
        TFixedMetricsRecording canvas;
        pages.PaintLine(canvas, page, l);
        lines[size_t(l)] = canvas.Text();
        EXPECT_FALSE(lines[size_t(l)].empty()) << "line " << l;
    }
    std::string joined;
    for (const std::string &text : lines)
        joined += text;
    TFixedMetricsRecording whole;
    pages.PaintPages(page, page, [&](int) -> TWOX_Canvas & { return whole; }, [](int) {});
    // Equal texts mean that no operation is lost, doubled between neighbouring lines or painted
    // outside the lines.
    EXPECT_EQ(joined, whole.Text());
    TFixedMetricsRecording canvas;
    // Both calls ask for the first number past the end: lines stop at LineCount - 1, pages at
    // PageCount.
    EXPECT_THROW(pages.PaintLine(canvas, page, pages.LineCount(page)), std::out_of_range);
    EXPECT_THROW(pages.PaintLine(canvas, pages.PageCount() + 1, 0), std::out_of_range);
}

TEST(PageBands, ABandPaintsInOrderEverythingThePageInksInsideIt)
{
    TSongFixture song = BandsFixtureSong();
    TFixedMetricsRecording measure;
    TScorePages pages(*song.Song, *song.Score, 96, measure);
    const int page = 2;
    ASSERT_GE(pages.LineCount(page), 3);
    const std::vector<TRecordedOperation> whole = PageOperations(pages, page);
    const int32_t pixels = pages.PageHeightPixels();
    // Scales a line box to the 96 pixels an inch the pages were made for: 1250 * 96 / 600 = 200.
    // The product comes first, as 96 / 600 alone is 0 in whole numbers.
    auto top = [&](int line) { return int32_t(pages.LineBox(page, line).Top * 96 / 600); };
    auto bottom = [&](int line) { return int32_t(pages.LineBox(page, line).Bottom * 96 / 600); };
    // Bottom is the last row of the band and belongs to it, so equal Top and Bottom make a band
    // one row high. LeavesSomething says that the band must paint fewer operations than the page.
    struct TBand {
        const char *Name;
        int32_t Top, Bottom;
        bool LeavesSomething;
    };
    const TBand bands[] = {
        {"the whole page", 0, pixels, false},
        {"the first line", top(0), bottom(0), true},
        {"a row inside the second line", (top(1) + bottom(1)) / 2, (top(1) + bottom(1)) / 2, true},
        {"across the second and third lines", bottom(1) - 2, top(2) + 2, true},
        {"below the last line", bottom(pages.LineCount(page) - 1) + 100, pixels, true},
    };
    for (const TBand &band : bands) {
        TFixedMetricsRecording canvas;
        pages.PaintPageBand(canvas, page, band.Top, band.Bottom);
        const std::vector<TRecordedOperation> &painted = canvas.Operations();
        // The whole page's operations inking the band come in the band's
        // painting, in their order.
        size_t next = 0;
        // Both lists are walked once and next never goes back. With A, B, C painted and A, C
        // wanted, B is passed over; with C, A wanted, the search for A runs off the end. Extra
        // operations are allowed.
        for (const TRecordedOperation &op : whole) {
            // Boxes without width ink nothing. A box's Bottom lies just outside it: for the band
            // 100 to 100, a box from 90 to 100 is left out and one from 100 to 101 counts.
            if (op.Box.Right <= op.Box.Left || op.Box.Bottom <= band.Top || op.Box.Top > band.Bottom)
                continue;
            while (next < painted.size() && painted[next].Line != op.Line)
                ++next;
            ASSERT_LT(next, painted.size()) << band.Name << ": " << op.Line;
            ++next;
        }
        if (band.LeavesSomething)
            EXPECT_LT(painted.size(), whole.size()) << band.Name;
        else
            EXPECT_EQ(canvas.Text(), [&] {
                std::string text;
                for (const TRecordedOperation &op : whole)
                    text += op.Line + "\n";
                return text;
            }()) << band.Name;
    }
}
