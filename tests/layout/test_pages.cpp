// Pages: geometry and mirroring, the page view's hit tests, clearing, bar and
// tick lookups and the lines of a page.
#include "layout/linefixture.h"
#include "layout/pages.h"

#include <gtest/gtest.h>

namespace {

// Builds count pages of four bars each: page i holds bars 4i to 4i + 3 and ticks 1536i to 1536i +
// 1535, so page 1 has bars 4 to 7. The pages go in first because Relayout then sets size, margins
// and side on the pages the list holds. The margins are top 236, bottom 230, left 354 and right
// 200; left and right differ so that a mirrored page can be told from a normal one.
std::unique_ptr<TPageList> Pages(int count, uint8_t layoutCode)
{
    auto list = std::make_unique<TPageList>();
    for (int i = 0; i < count; ++i)
        list->AddPage(std::make_unique<TPageObject>(4 * i, 4 * i + 3, 354, 826, 1536 * i, 1536 * i + 1535));
    list->Relayout(4960, 7016, 236, 230, 354, 200, layoutCode, false);
    return list;
}

void Draw(TPageObject &page)
{
    // One small drawing is enough for the clearing functions to treat the page as in use.
    page.FreeDrawings->Add(std::make_unique<TFreeDrawPaintBoxObject>(10, 10, 10, 10, ""));
}

// A page holding the three-staff line of the line fixture.
struct TPageWithLine {
    TLineFixture Fixture;
    // Declared after Fixture, so the page and the line it has taken over are destroyed before the
    // fixture.
    TPageObject Page{0, 3, 100, 200, 0, 1535};
    TPageLineObject *Line = nullptr;

    TPageWithLine()
    {
        Page.SetGeometry(4960, 7016, 236, 236, 354, 236);
        // The raw pointer has to be taken before the move, which leaves Fixture.Line without the
        // line. Page.Lines owns it from then on, so Line is valid as long as the page keeps it.
        Line = Fixture.Line.get();
        Page.Lines->Add(std::move(Fixture.Line));
    }
};

}  // namespace

TEST(Pages, MirroringFollowsTheLayoutCode)
{
    // Code 0 alternates starting with a normal page, code 1 keeps the pages normal, and code 2
    // alternates starting with a mirrored page and also sets FacingPages. A mirrored page swaps
    // its left and right margins; the bottom margin stays.
    const struct {
        uint8_t code;
        bool normal[3];
    } cases[] = {{0, {true, false, true}}, {1, {true, true, true}}, {2, {false, true, false}}};
    for (const auto &c : cases) {
        auto list = Pages(3, c.code);
        EXPECT_EQ(list->FacingPages, c.code == 2);
        for (int i = 0; i < 3; ++i) {
            const TPageObject &page = *list->Page(i);
            EXPECT_EQ(page.NormalSide, c.normal[i]) << int(c.code) << " page " << i;
            EXPECT_EQ(page.LeftMargin, c.normal[i] ? 354 : 200);
            EXPECT_EQ(page.RightMargin, c.normal[i] ? 200 : 354);
            EXPECT_EQ(page.BottomMargin, 230);
        }
    }
}

TEST(Pages, PageAtPointCountsTheFourPixelGaps)
{
    auto list = Pages(2, 1);
    const struct {
        int32_t x, y;
        int page;
        int32_t px, py;
    } cases[] = {
        {8 + 4960 + 8 + 100, 58, 1, 100, 50},   // zoom 0.5: gaps of 8 units
        {8 + 20, 8, 0, 20, 0},
        {4, 100, -1, 0, 0},                      // in the gap before the first page
        {100, 8 + 7016 + 1, -1, 0, 0},           // below the page
        {3 * (4960 + 8), 100, -1, 0, 0},         // past the last page
    };
    for (const auto &c : cases) {
        // The start value 99 shows that a miss really writes -1. PageAtPoint turns x and y into
        // page coordinates in place, so it works on copies: in the first case 5076 - 4960 - 2 x 8
        // gives 100, and 58 - 8 gives 50.
        int page = 99;
        int32_t x = c.x, y = c.y;
        const bool hit = list->PageAtPoint(page, x, y, 0.5);
        EXPECT_EQ(page, c.page) << c.x << "," << c.y;
        EXPECT_EQ(hit, c.page >= 0);
        if (hit) {
            EXPECT_EQ(x, c.px);
            EXPECT_EQ(y, c.py);
        }
    }
    EXPECT_DOUBLE_EQ(list->FitZoom(496, 1403.2, 2.0), 0.2);
}

TEST(Pages, HandlesAndTheContentArea)
{
    auto list = Pages(1, 1);
    // Starts as true so that the first hit, at the top left corner, proves the flag is written for
    // corners too.
    bool topCentre = true;
    EXPECT_TRUE(list->HitPageHandle(0, 80, 0, topCentre));
    EXPECT_FALSE(topCentre);
    EXPECT_TRUE(list->HitPageHandle(0, 10, 7016 - 80, topCentre));
    // The middle of the top edge is at 4960 / 2 = 2480, and a point 80 units off in both
    // directions still hits.
    EXPECT_TRUE(list->HitPageHandle(0, 2480 + 80, 80, topCentre));
    EXPECT_TRUE(topCentre);
    EXPECT_FALSE(list->HitPageHandle(0, 200, 200, topCentre));
    EXPECT_FALSE(list->HitPageHandle(1, 10, 10, topCentre));
    EXPECT_TRUE(list->HitContentArea(0, 354, 236, false));
    EXPECT_FALSE(list->HitContentArea(0, 354, 7016 - 230, false));   // bottom edge excluded
    EXPECT_FALSE(list->HitContentArea(0, 330, 300, false));
    // With the last argument true, a point 24 units left of the margin at 354 counts as content. A
    // page index outside the list stays a miss even then.
    EXPECT_TRUE(list->HitContentArea(0, 330, 300, true));
    EXPECT_FALSE(list->HitContentArea(-1, 1000, 1000, true));
}

TEST(Pages, ClearingKeepsThePagesUpToTheLastDrawingWithoutLines)
{
    auto list = Pages(3, 1);
    Draw(*list->Page(1));
    // A line has one owner, so three pages need three fixtures to take a line from.
    TLineFixture fixtures[3];
    for (int i = 0; i < 3; ++i)
        list->Page(i)->Lines->Add(std::move(fixtures[i].Line));
    list->ClearLines();
    // Page 2 goes because it has no drawing. Page 0 has none either but stays, since removing it
    // would move the drawing on page 1 to another page number.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Page(0)->Lines->Count(), 0);
    EXPECT_EQ(list->Page(1)->Lines->Count(), 0);
    EXPECT_EQ(list->Page(1)->FreeDrawings->PageIndex, 1);
    // Without a drawing nothing is left, not even the first page; DeleteTrailingEmptyPages differs
    // here and keeps one page.
    auto plain = Pages(3, 1);
    plain->ClearLines();
    EXPECT_EQ(plain->Count(), 0);
}

TEST(Pages, TrailingEmptyPagesGoButNeverTheFirst)
{
    auto list = Pages(4, 1);
    Draw(*list->Page(1));
    list->DeleteTrailingEmptyPages();
    EXPECT_EQ(list->Count(), 2);
    auto empty = Pages(3, 1);
    empty->DeleteTrailingEmptyPages();
    EXPECT_EQ(empty->Count(), 1);
}

TEST(Pages, EmptyPagesAreSkippedByRangesAndTicksButNotByBars)
{
    auto list = Pages(3, 1);
    list->Page(0)->Empty = true;
    int first = 0, last = 0;
    // Bars 0 to 5 touch pages 0 and 1. Page 0 is marked empty, so the range shrinks to page 1
    // alone, while PageIndexOfBar still finds bar 2 on page 0.
    EXPECT_TRUE(list->PagesOfBarRange(0, 5, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(list->PageIndexOfBar(2), 0);
    EXPECT_FALSE(list->PagesOfBarRange(20, 30, first, last));
    EXPECT_EQ(first, -1);

    TPageWithLine p;
    TPageList lines;
    lines.AddPage(TPageObject::CreateCopy(p.Page));
    TLineFixture fixture;
    lines.Page(0)->Lines->Add(std::move(fixture.Line));
    TPageObject *page = nullptr;
    TPageLineObject *line = nullptr;
    // Tick 100 lies within the page's ticks 0 to 1535. Once the page is marked empty the same
    // search fails and resets line to null.
    EXPECT_TRUE(lines.FindPageAndLineAtTick(100, page, line));
    EXPECT_EQ(page, lines.Page(0));
    lines.Page(0)->Empty = true;
    EXPECT_FALSE(lines.FindPageAndLineAtTick(100, page, line));
    EXPECT_EQ(line, nullptr);
}

TEST(Pages, LineAtPointShiftsItsWindowDown)
{
    TPageWithLine p;
    const TPageLineObject &line = *p.Line;
    const double x = line.Left + 10;
    // In the first mode a point 10 below the line's top misses and one 10 below its bottom hits,
    // so both edges of the window sit lower than the line. In the second mode x plays no part, and
    // the window starts above the line and ends before 25 units below it.
    EXPECT_EQ(p.Page.LineAtPoint(false, x, line.Top + 10), nullptr);
    EXPECT_EQ(p.Page.LineAtPoint(false, x, line.Bottom + 10), p.Line);
    EXPECT_EQ(p.Page.LineAtPoint(true, -5000, line.Top - 10), p.Line);
    EXPECT_EQ(p.Page.LineAtPoint(true, 0, line.Bottom + 25), nullptr);
}

TEST(Pages, BarsOfALine)
{
    TPageWithLine p;
    int32_t offset = 0;
    // The line starts at bar 1 and has four bars, so bar 3 has offset 3 - 1 = 2 and bar 5 is
    // already past its end.
    EXPECT_EQ(p.Page.LineIndexOfBar(3, offset), 0);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(p.Page.LineOfBar(5), nullptr);
    int32_t firstBar = 0, count = 0, left = 0, top = 0;
    p.Page.GetLineBars(0, firstBar, count, left, top);
    EXPECT_EQ(firstBar, 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(top, 200);
    // A line index past the end sets firstBar to -1 while count still reads 4, so a caller has to
    // test firstBar before using the other values.
    p.Page.GetLineBars(1, firstBar, count, left, top);
    EXPECT_EQ(firstBar, -1);
    EXPECT_EQ(count, 4);
}

TEST(Pages, HitZoneFindsTheStartAreaAndTheRoomBelow)
{
    TPageWithLine p;
    const TPageLineObject &line = *p.Line;
    int staff = 7;
    // Zone 4 is the start area at the left edge and reports the staff under the point. Zone 3 is
    // the room below the line, where no staff applies and staff becomes -1. Zone 0 means that no
    // zone was hit.
    EXPECT_EQ(p.Page.HitZone(line.Left, line.Staff(1)->Top + 5, staff), 4);
    EXPECT_EQ(staff, 1);
    EXPECT_EQ(p.Page.HitZone(line.Left, line.Bottom + 5, staff), 3);
    EXPECT_EQ(staff, -1);
    EXPECT_EQ(p.Page.HitZone(line.Right, line.Top + 5, staff), 0);
}

TEST(Pages, LineHandlesAtTheRightMargin)
{
    TPageWithLine p;
    const TPageLineObject &line = *p.Line;
    // The handle box starts at the right margin, 4960 - 236 = 4724, at the height of the first
    // staff's yOffset + yFirst. The points below are offsets into that box, so a change to the box
    // or its parts has to be matched here.
    const int32_t xr = 4960 - 236;
    const int32_t yr = line.Top + int32_t((line.Staff(0)->yOffset + line.Staff(0)->yFirst) * 1.0);
    TLineHandle handle;
    EXPECT_TRUE(p.Page.HitLineHandle(xr + 10, yr + 10, 1.0, 1.0, handle));
    EXPECT_EQ(handle.Part, 1);
    EXPECT_EQ(handle.LineIndex, 0);
    EXPECT_TRUE(p.Page.HitLineHandle(xr + 40, yr + 20, 1.0, 1.0, handle));
    EXPECT_EQ(handle.Part, 2);
    EXPECT_TRUE(p.Page.HitLineHandle(xr + 5, yr + 50, 1.0, 1.0, handle));
    EXPECT_EQ(handle.Part, 3);
    EXPECT_FALSE(p.Page.HitLineHandle(xr + 40, yr + 5, 1.0, 1.0, handle));   // in the box, in no part
    EXPECT_FALSE(p.Page.HitLineHandle(xr - 1, yr + 5, 1.0, 1.0, handle));
}

TEST(Pages, TextFormOfAPage)
{
    TPageList list;
    auto page = std::make_unique<TPageObject>(0, 0, 0, 0, 0, 0);
    page->Empty = true;
    Draw(*page);
    list.AddPage(std::move(page));
    list.AddPage(std::make_unique<TPageObject>(0, 0, 0, 0, 0, 0));
    std::vector<std::string> lines{"<PageList>"};
    list.WriteText(lines, " ");
    lines.push_back("</PageList>");
    // The tags around the list come from the caller, and each level indents by one space. The
    // second page has nothing to store and writes just its tags, which are still needed to keep
    // the page count.
    const std::vector<std::string> expected = {
        "<PageList>",     " <PageObject>",   "  Empty=TRUE", "  <FreeDrawList>", "   <FreeDObj=2/>",
        "    x=10",       "    y=10",        "    w=10",     "    h=10",         "   </FreeDObj>",
        "  </FreeDrawList>", " </PageObject>", " <PageObject>", " </PageObject>", "</PageList>"};
    EXPECT_EQ(lines, expected);
    TPageList back;
    int index = 0;
    back.ReadText(lines, index, "</PageList>");
    // Reading stops on the end tag, not behind it, so the caller has to step over that line.
    EXPECT_EQ(index, int(lines.size()) - 1);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_TRUE(back.Page(0)->Empty);
    EXPECT_FALSE(back.Page(1)->Empty);
    EXPECT_TRUE(back.SameStoredData(list));
    // The second page stored no drawings, yet its drawing list knows its page number: the index
    // follows from the position in the list.
    EXPECT_EQ(back.Page(1)->FreeDrawings->PageIndex, 1);
}

TEST(Pages, KeepingTheStaffUntilThePointerHasClearlyLeftIt)
{
    TPageWithLine p;
    const double zoom = TLineFixture::Zoom;
    const TBarInfoObject &first = *p.Line->Bars->Bar(0);
    const int32_t x = (first.Left + first.Right) / 2;
    TPageLineObject *line = nullptr;
    TBarInfoObject *bar = nullptr;
    TPageLineTrackObject *staff = nullptr;
    uint8_t zone = 0;
    // staff goes in as well as out: null here, so the staff under the point is chosen freely. The
    // later calls pass the staff found before, which is kept until the point is below the lower
    // staff's yFirst room, scaled by the zoom.
    p.Page.HitTestLinesKeepStaff(x, p.Line->Staff(0)->Top + 50, line, bar, staff, zone, zoom, false);
    ASSERT_EQ(staff, p.Line->Staff(0));
    ASSERT_EQ(bar, &first);
    const TPageLineTrackObject &lower = *p.Line->Staff(1);
    p.Page.HitTestLinesKeepStaff(x, lower.Top + 5, line, bar, staff, zone, zoom, false);
    EXPECT_EQ(staff, p.Line->Staff(0)) << "just inside the lower staff's upper room";
    p.Page.HitTestLinesKeepStaff(x, lower.Top + int32_t(lower.yFirst * zoom) + 2, line, bar, staff, zone, zoom,
                                 false);
    EXPECT_EQ(staff, &lower);
}
