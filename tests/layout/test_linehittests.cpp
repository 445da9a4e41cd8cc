// The bar, staff and margin handle under a point of a line, and the margin
// guides painted over it.
#include "layout/linefixture.h"
#include "notation/helplines.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <QImage>

// The three staves lie at offsets 0, 230 and 605 from the line top 200, which puts their areas at
// 200, 430 and 805 at zoom 1. The offsets of a staff's handles add to these, so staff 1's top line
// is 430 + 90 = 520 and its second staff 520 + 145 = 665. The line bottom 637 comes from the
// fixture's move at zoom 0.5 and therefore falls in the middle of staff 1 here, clear of the other
// handles.
TEST(LineHitTests, StaffHandlesAtZoomOne)
{
    TLineFixture f;
    const TPageLineObject &line = *f.Line;
    // Staff 0 (area top 200): top line 290, chord line 211, text line 422,
    // next staff 430. At zoom 1 a handle takes 8 pixels above and 5 below, exclusive.
    const struct {
        int32_t y;
        uint8_t handle;
        int staff;
    } cases[] = {
        {290, mhStaffTop, 0},   {283, mhStaffTop, 0},    {294, mhStaffTop, 0},  {282, mhNone, -1},
        {295, mhNone, -1},      {211, mhChordLine, 0},   {422, mhTextLine, 0},  {430, mhNextStaff, 0},
        {520, mhStaffTop, 1},   {665, mhSecondStaff, 1}, {805 + 90, mhStaffTop, 2},
        {805 + 222, mhTextLine, 2},   // a drum staff offers the text line without lyrics
        {805 + 11, mhChordLine, 2},   // and the chord line for its global symbols
        {637, mhLineBottom, -1},      // the line's bottom: no staff
    };
    for (const auto &c : cases) {
        // Preset so that a call that leaves handle unwritten shows up as 99 in the comparison.
        uint8_t handle = 99;
        const TPageLineTrackObject *staff = line.HitTestStaffArea(c.y, 1.0, handle);
        EXPECT_EQ(handle, c.handle) << c.y;
        // A null staff goes with both a miss and the line bottom, so callers must look at handle
        // to tell the two apart.
        EXPECT_EQ(staff, c.staff < 0 ? nullptr : line.Staff(c.staff)) << c.y;
    }
}

TEST(LineHitTests, TheLineBottomIsOnlyAHandleWithSeveralStaves)
{
    auto tracks = std::make_unique<TPrintTrackList>();
    tracks->Add(MakePrintTrack(1, 0));
    TPageLineObject line(1, 0, MakeBars(), tracks.get(), nullptr, 0, 0, 300, 1.0);
    line.ArrangeStaves(nullptr, 0, false, 1.0);
    // 30 pixels is more than the 5 that a handle reaches downward, so the next-staff handle cannot
    // answer at the bottom and the test sees the bottom handle alone.
    line.MoveTo(0, 300, 1.0, 30);   // the bottom 30 below the staff's next-staff line
    uint8_t handle = 99;
    EXPECT_EQ(line.HitTestStaffArea(line.Bottom, 1.0, handle), nullptr);
    EXPECT_EQ(handle, mhNone);
}

TEST(LineHitTests, BarLineHandles)
{
    TLineFixture f;
    const TPageLineObject &line = *f.Line;
    const TBarInfoColl &bars = *line.Bars;
    uint8_t handle = 99;
    EXPECT_EQ(line.HitTestBarLines(bars.Bar(0)->Left + 11, 1.0, handle), bars.Bar(0));
    EXPECT_EQ(handle, mhFirstBarLeft);
    EXPECT_EQ(line.HitTestBarLines(bars.Bar(0)->Left + 12, 1.0, handle), nullptr) << "12 away: outside";
    EXPECT_EQ(handle, mhNone);
    EXPECT_EQ(line.HitTestBarLines(bars.Bar(1)->Right - 11.5, 1.0, handle), bars.Bar(1));
    EXPECT_EQ(handle, mhBarLine);
    EXPECT_EQ(line.HitTestBarLines(bars.Bar(3)->Right, 1.0, handle), bars.Bar(3));
    EXPECT_EQ(handle, mhLastBarRight);
}

TEST(LineHitTests, BarAndStaffUnderAPoint)
{
    TLineFixture f;
    const TPageLineObject &line = *f.Line;
    const TBarInfoObject &b0 = *line.Bars->Bar(0), &b1 = *line.Bars->Bar(1);
    TBarInfoObject *bar = nullptr;
    TPageLineTrackObject *staff = nullptr;
    uint8_t zone = 99;
    // The middle of bar 1 is clear of its head and tail. At zoom 0.5 staff 0 covers y 200 to 315
    // and staff 1 covers 315 to 502, so y 400 below means staff 1 and y 250 staff 0.
    const int32_t mid = (b1.Left + b1.Right) / 2;
    line.HitTestBar(mid, 400, 0.5, false, false, false, bar, staff, zone);
    EXPECT_EQ(bar, &b1);
    EXPECT_EQ(staff, line.Staff(1));
    EXPECT_EQ(zone, bzNotes);
    // Head: before Left + T((Lead + LeadExtra - 40) x 0.5) in the first bar.
    const int32_t head = int32_t((b0.Lead + b0.LeadExtra - 40) * 0.5);
    line.HitTestBar(b0.Left + head - 1, 250, 0.5, false, false, false, bar, staff, zone);
    EXPECT_EQ(zone, bzHead);
    line.HitTestBar(b0.Left + head, 250, 0.5, false, false, false, bar, staff, zone);
    EXPECT_EQ(zone, bzNotes);
    line.HitTestBar(b1.Right - 1, 250, 0.5, false, false, false, bar, staff, zone);
    EXPECT_EQ(zone, bzTail);
    // With the flags off, 50 pixels above the line top 200 is a miss and bar is reset to null. The
    // same point is tried again further down with the second flag set.
    line.HitTestBar(mid, 150, 0.5, false, false, false, bar, staff, zone);
    EXPECT_EQ(bar, nullptr) << "above the line";
    // This shortens the fixture's own bar for the rest of the test, so the later checks stay on
    // bars 1 and 3. A point 31 pixels in lies 9 from the new right edge.
    TBarInfoObject &narrow = *line.Bars->Bar(2);
    narrow.Right = narrow.Left + 40;   // narrower than its head and tail
    line.HitTestBar(narrow.Left + 31, 250, 0.5, false, false, false, bar, staff, zone);
    EXPECT_EQ(bar, &narrow);
    EXPECT_EQ(zone, bzTail) << "the tail test comes last";
    line.HitTestBar(mid, 150, 0.5, false, true, false, bar, staff, zone);
    EXPECT_EQ(bar, &b1) << "within 65 pixels above the first line of a page";
    EXPECT_EQ(staff, line.Staff(0));
    // A found bar does not imply a staff: here bar is set while staff is null and the zone is
    // bzNone, so a caller has to check staff separately.
    line.HitTestBar(mid, line.Bottom + 50, 0.5, false, true, false, bar, staff, zone);
    EXPECT_EQ(bar, &b1) << "the band test of ExtendAbove lets a point below in";
    EXPECT_EQ(staff, nullptr);
    EXPECT_EQ(zone, bzNone);
    line.HitTestBar(line.Bars->Bar(3)->Right + 500, 250, 0.5, true, false, false, bar, staff, zone);
    EXPECT_EQ(bar, line.Bars->Bar(3)) << "loose: the last bar takes everything right of it";
}

// The staff and bar arguments are both input and output: each call starts from the staff the
// previous one left behind. The calls therefore form one drag and cannot be reordered.
TEST(LineHitTests, DraggingUpwardKeepsTheStaffUntilAboveItsTopLinePlus80)
{
    TLineFixture f;
    const TPageLineObject &line = *f.Line;
    TBarInfoObject *bar = line.Bars->Bar(1);
    TPageLineTrackObject *staff = line.Staff(1);
    const int32_t x = (bar->Left + bar->Right) / 2;
    uint8_t zone = 99;
    // Staff 0 spans 200..315; its top line plus 80 lies at 200 + R(170 x 0.5) = 285.
    line.HitTestBarKeepStaff(x, 290, 0.5, false, zone, staff, bar, true);
    EXPECT_EQ(staff, line.Staff(1));
    line.HitTestBarKeepStaff(x, 284, 0.5, false, zone, staff, bar, true);
    EXPECT_EQ(staff, line.Staff(0));
    EXPECT_EQ(zone, bzNotes);
    // Downward into staff 1 (top 315): once below its top plus yFirst x zoom.
    line.HitTestBarKeepStaff(x, 350, 0.5, false, zone, staff, bar, true);
    EXPECT_EQ(staff, line.Staff(0));
    line.HitTestBarKeepStaff(x, 361, 0.5, false, zone, staff, bar, true);
    EXPECT_EQ(staff, line.Staff(1));
}

namespace {

// Shared by the recording and the bitmap, so that both golden files cover the same calls in the
// same order.
void PaintAllGuides(const TPageLineObject &line, TWOX_Canvas &canvas, const THelpLineLayout &helpLines)
{
    line.PaintStaffGuides(canvas, 20, 1080, 0, 1.0, 0.5);
    line.PaintMarginGuides(canvas, 0, 0, 1.0, 0.5);
    line.PaintHelpLines(canvas, 0, 0, 900, 1.0, 0.5, &helpLines);
}

}  // namespace

TEST(LineHitTests, MarginGuidesAndHelpLines)
{
    auto library = std::make_unique<THelpLineLibrary>();
    auto layout = std::make_unique<THelpLineLayout>("Staff");
    // One help line for each alignment, at position 40 and at 400. LineType 1 marks them as staff
    // lines, the kind this test expects to be painted.
    for (int32_t alignment : {0, 1}) {
        auto help = std::make_unique<THelpLine>();
        help->LineType = 1;
        help->Alignment = alignment;
        help->Pos = alignment ? 400 : 40;
        help->Color = 0x808000;
        layout->Add(std::move(help));
    }
    auto pageLine = std::make_unique<THelpLine>();   // a page line: not drawn per staff
    layout->Add(std::move(pageLine));
    library->Add(std::move(layout));
    // The layout pointer is empty after the move into the library, so the reference has to be
    // fetched from there.
    const THelpLineLayout &helpLines = *library->Layout(0);

    TLineFixture f;
    TRecording_Canvas recording;
    PaintAllGuides(*f.Line, recording, helpLines);
    // The scrolled variant goes into the recording only; the image below does not contain it.
    f.Line->PaintMarginGuidesScrolled(recording, 10, 20, 1.0, 0.5);
    EXPECT_TRUE(MatchesGoldenText(recording.Text(), SONAVIA_TEST_DATA "/marginguides.txt"));

    QImage image(1120, 700, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without the fill the areas left unpainted would differ
    // from run to run.
    image.fill(Qt::white);
    {
        TBitmap_Canvas canvas(&image);
        PaintAllGuides(*f.Line, canvas, helpLines);
        canvas.EndPaint();
    }
    EXPECT_TRUE(MatchesGoldenImage(image, SONAVIA_TEST_DATA "/marginguides.png"));
}
