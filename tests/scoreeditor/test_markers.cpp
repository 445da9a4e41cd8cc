// The markers over the first staff: hidden bars before score bar 1 and
// after the last, their box height by the bar-number height, the next bar's
// markers right of a bar's middle, and the page origins of the editor base.
#include "editorfixture.h"

#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Markers, HiddenBarsBoxes)
{
    editortest::UseMusicFonts();
    struct TCase {
        int32_t NumberHeight;
        int32_t BoxUnits;   // the box's height in score units
    };
    for (const TCase c : {TCase{18, 40}, TCase{19, 49}}) {
        auto song = editortest::ImportSong("popsong.kar");
        TScoreData &score = *song->GetScoreData(0);
        // Song bars 3..12 shown: two hidden before score bar 1.
        score.FieldList->SetSingleRange(2, 10);
        score.PrintSection->TNrHigh = c.NumberHeight;
        editortest::TRecordingHost host(song.get());
        editortest::TEditorWindow window(host);
        TScoreEditor &e = window.Editor();
        e.SetSong(song.get(), 0);
        const double ns = e.Pages()->NoteSize();
        const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
        const TPageLineObject &line = e.Pages()->Line(1, 0);
        const int32_t left = box.Left + int32_t(std::nearbyint(line.Bars->Bar(0)->X * ns));
        const int32_t top = box.Top + int32_t(std::nearbyint(line.Staff(0)->yOffset * ns));
        const int32_t h = int32_t(std::trunc(c.BoxUnits * ns));
        int32_t count = -1;
        int place = -1;
        // Just inside the box's top, and just above it.
        ASSERT_TRUE(e.HiddenBarsMarkerAt(1, left + 2, top - h + 1, count, place)) << c.NumberHeight;
        EXPECT_EQ(place, 1);
        EXPECT_EQ(count, 2);   // every song bar before it
        EXPECT_EQ(e.HiddenBarsMark(), 3);
        EXPECT_FALSE(e.HiddenBarsMarkerAt(1, left + 2, top - h - 2, count, place)) << c.NumberHeight;
        EXPECT_EQ(e.HiddenBarsMark(), -1);
        // Right of the first bar's middle: the second bar's markers, none there.
        const TBarInfoObject &first = *line.Bars->Bar(0);
        const int32_t right = box.Left + int32_t(std::nearbyint((first.X + first.TotalWidth) * ns));
        EXPECT_FALSE(e.HiddenBarsMarkerAt(1, right - 3, top - 3, count, place));
    }
}

TEST(Markers, PageOrigins)
{
    auto song = editortest::ImportSong("popsong.kar");
    editortest::TRecordingHost host(song.get());
    editortest::TEditorWindow window(host, false, QSize(800, 600));
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    e.LayOutAll();
    e.SetZoom(0.1);
    e.ScrollToPage(1, true);
    int x = 0, y = 0;
    ASSERT_TRUE(e.PageOrigin(1, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(0, 4));
    EXPECT_FALSE(e.PageOrigin(e.Pages()->PageCount(), x, y));
    EXPECT_TRUE(e.PageOriginOrStrip(-1, x, y));
    ASSERT_TRUE(e.PageScrollPosition(1, x, y));
    EXPECT_EQ(x, e.Strip().ScrollX);
    const TPageLineObject &line = e.Pages()->Line(2, 0);
    ASSERT_TRUE(e.PageOriginOfBar(line.Bars->Bar(0)->Ordinal, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(0, 4));
    EXPECT_EQ(e.ScorePositionBar(0), 1);
    // Outside a bar selection no staff is selected.
    EXPECT_EQ(e.SelectedStaffTrack(0), -1);
    EXPECT_EQ(e.SelectedStaffCount(), 0);
}

}  // namespace
