// Margin mode of the page editor on a real song, by QTest: each margin code
// dragged with its limits (a value held at its bound, a change refused), the
// bar-count box clicked, releases on another page or beside every page; each
// change one undo step that gives the saved song back byte for byte. The
// margin lines, the bar-count boxes and the dragged line are overlay items,
// seen as pictures.
#include "mousefixture.h"

#include "layout/barspacing.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/undostore.h"
#include "support/golden.h"

#include <QTest>

#include <gtest/gtest.h>

namespace pagemargins {

using mousetest::TSession;

// The song with a foot, and line infos for its first lines (every staff
// shown) so that line margins have something to change.
struct TMarginSession : TSession {
    explicit TMarginSession(bool lineInfos = false, bool dark = false) : TSession("bach_846.mid", 0, dark)
    {
        TScoreData &score = *Song->GetScoreData(0);
        score.PrintSection->FoodHigh = 236;
        if (lineInfos)
            for (int l = 0; l < 8; ++l) {
                auto info = std::make_unique<TLineInfoObject>();
                for (int t = 0; t < score.PrintSection->PrintTrackList->Count(); ++t)
                    info->Singles->Add(std::make_unique<TSingleLineInfoObject>(score.PrintSection->PrintTrackList->Track(t)->TrackNr));
                score.LineList->Add(std::move(info));
            }
        E().SetSong(Song.get(), 0);
        E().SetZoom(0.1);
        Saved = Text();
    }
    TScoreData &Score() { return *Song->GetScoreData(0); }
    std::string Saved;
};

int32_t Nearest(double v)
{
    return int32_t(std::lround(v));
}

// Page 1's line and staff geometry in page units.
int32_t LineTop(TScoreEditor &e, int line)
{
    return e.Pages()->LineBox(1, line).Top;
}

int32_t StaffY(TScoreEditor &e, int line, int staff, int32_t offset)
{
    const TPageLineTrackObject &st = *e.Pages()->Line(1, line).Staff(staff);
    return LineTop(e, line) + Nearest((st.yOffset + offset) * e.Pages()->NoteSize());
}

void MarginDrag(TScoreEditor &e, QPoint from, QPoint by)
{
    const QPoint start = mousetest::Show(e, 1, from);
    mousetest::Drag(e, start, e.ViewPointOf(1, from.x() + by.x(), from.y() + by.y()));
}

struct TMarginCase {
    const char *Name;
    std::function<QPoint(TMarginSession &)> Press;   // page 1 units
    QPoint By;                                        // page units
    std::function<int32_t(TMarginSession &)> Value;
    std::function<int32_t(int32_t before, TMarginSession &)> Expected;   // the same as before: no step
};

TEST(PageMargins, GlobalMarginDragsWithTheirLimits)
{
    const auto track0 = [](TMarginSession &s) -> TPrintTrackObject & { return *s.Score().PrintSection->PrintTrackList->Track(0); };
    const auto ns = [](TMarginSession &s) { return s.E().Pages()->NoteSize(); };
    const TMarginCase cases[] = {
        {"1 top margin down", [](TMarginSession &s) { return QPoint(2000, s.Score().TM); }, {0, 100},
         [](TMarginSession &s) { return s.Score().TM; }, [](int32_t b, TMarginSession &) { return b + 100; }},
        {"1 top margin: head and margin past a third of the page", [](TMarginSession &s) { return QPoint(2000, s.Score().TM); },
         {0, 1800}, [](TMarginSession &s) { return s.Score().TM; }, [](int32_t b, TMarginSession &) { return b; }},
        {"2 bottom margin up", [](TMarginSession &s) { return QPoint(2000, s.Score().PHeight - s.Score().BM); }, {0, -100},
         [](TMarginSession &s) { return s.Score().BM; }, [](int32_t b, TMarginSession &) { return b + 100; }},
        {"3 left margin left", [](TMarginSession &s) { return QPoint(s.Score().LM, 4000); }, {-100, 0},
         [](TMarginSession &s) { return s.Score().LM; }, [](int32_t b, TMarginSession &) { return b - 100; }},
        {"3 left margin to 0: refused", [](TMarginSession &s) { return QPoint(s.Score().LM, 4000); }, {-1000, 0},
         [](TMarginSession &s) { return s.Score().LM; }, [](int32_t b, TMarginSession &) { return b; }},
        {"3 left margin past a third of the page", [](TMarginSession &s) { return QPoint(s.Score().LM, 4000); }, {3000, 0},
         [](TMarginSession &s) { return s.Score().LM; }, [](int32_t, TMarginSession &s) { return s.Score().PWith / 3; }},
        {"4 right margin left", [](TMarginSession &s) { return QPoint(s.Score().PWith - s.Score().RM, 4000); }, {-100, 0},
         [](TMarginSession &s) { return s.Score().RM; }, [](int32_t b, TMarginSession &) { return b + 100; }},
        {"5 first head down", [](TMarginSession &s) { return QPoint(2000, LineTop(s.E(), 0)); }, {0, 100},
         [](TMarginSession &s) { return s.Score().PrintSection->FirstHH; }, [](int32_t b, TMarginSession &) { return b + 100; }},
        {"5 first head up to its least 180", [](TMarginSession &s) { return QPoint(2000, LineTop(s.E(), 0)); }, {0, -500},
         [](TMarginSession &s) { return s.Score().PrintSection->FirstHH; }, [](int32_t, TMarginSession &) { return 180; }},
        {"7 foot up", [](TMarginSession &s) { return QPoint(2000, s.Score().PHeight - s.Score().BM - 236); }, {0, -100},
         [](TMarginSession &s) { return s.Score().PrintSection->FoodHigh; }, [](int32_t b, TMarginSession &) { return b + 100; }},
        {"7 foot down to its least 40", [](TMarginSession &s) { return QPoint(2000, s.Score().PHeight - s.Score().BM - 236); },
         {0, 220}, [](TMarginSession &s) { return s.Score().PrintSection->FoodHigh; }, [](int32_t, TMarginSession &) { return 40; }},
        {"8 system distance down", [](TMarginSession &s) { return QPoint(2000, s.E().Pages()->LineBox(1, 0).Bottom); }, {0, 100},
         [](TMarginSession &s) { return s.Score().PrintSection->yToNextSys; }, [](int32_t b, TMarginSession &) { return b + 100; }},
        {"8 system distance past 1000", [](TMarginSession &s) { return QPoint(2000, s.E().Pages()->LineBox(1, 0).Bottom); },
         {0, 1500}, [](TMarginSession &s) { return s.Score().PrintSection->yToNextSys; },
         [](int32_t, TMarginSession &) { return 1000; }},
        {"9 staff top up", [&](TMarginSession &s) { return QPoint(2000, StaffY(s.E(), 0, 0, track0(s).yFirst)); }, {0, -70},
         [&](TMarginSession &s) { return track0(s).yFirst; },
         [&](int32_t b, TMarginSession &s) { return b - Nearest(70 / ns(s)); }},
        {"9 staff top to its least 20", [&](TMarginSession &s) { return QPoint(2000, StaffY(s.E(), 0, 0, track0(s).yFirst)); },
         {0, -300}, [&](TMarginSession &s) { return track0(s).yFirst; }, [](int32_t, TMarginSession &) { return 20; }},
        {"12 chord line held below the staff top",
         [&](TMarginSession &s) { return QPoint(2000, StaffY(s.E(), 0, 0, track0(s).yFirst - track0(s).yChord)); }, {0, -70},
         [&](TMarginSession &s) { return track0(s).yChord; }, [&](int32_t, TMarginSession &s) { return track0(s).yFirst; }},
        {"13 text line down",
         [&](TMarginSession &s) { return QPoint(2000, StaffY(s.E(), 0, 0, track0(s).yFirst + track0(s).yText)); }, {0, 42},
         [&](TMarginSession &s) { return track0(s).yText; },
         [&](int32_t b, TMarginSession &s) { return b + Nearest(42 / ns(s)); }},
    };
    for (const TMarginCase &c : cases) {
        TMarginSession s;
        TScoreEditor &e = s.E();
        e.SetMarginMode(smm_GlobalMargin, true);
        const int32_t before = c.Value(s);
        const int32_t expected = c.Expected(before, s);
        MarginDrag(e, c.Press(s), c.By);
        EXPECT_EQ(e.ScreenWorkMode(), swm_MarginMode) << c.Name;
        EXPECT_EQ(e.MarginDrag(), 0) << c.Name;
        // A moved value within a pixel of the pointer (10 units at this zoom); a bound exactly.
        const bool bound = expected == before || c.Name[std::string(c.Name).size() - 1] != ' ' &&
                                                     (std::string(c.Name).find("least") != std::string::npos ||
                                                      std::string(c.Name).find("past") != std::string::npos ||
                                                      std::string(c.Name).find("held") != std::string::npos);
        EXPECT_NEAR(c.Value(s), expected, bound ? 0 : 10) << c.Name;
        if (expected == before)
            EXPECT_TRUE(s.Text() == s.Saved && s.Song->UndoStore.UndoList().Count() == 0) << c.Name;
        else
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
    }
}

TEST(PageMargins, LineMarginsBarCountAndDroppedDrags)
{
    struct TCase {
        const char *Name;
        std::function<void(TMarginSession &)> Do;
        std::function<int32_t(TMarginSession &)> Value;
        int32_t Change;   // 0: nothing recorded
    };
    const auto line0 = [](TMarginSession &s) -> TLineInfoObject & { return *s.Score().LineList->Line(0); };
    const auto barEdge = [](TScoreEditor &e, int bar) {
        const TBarInfoObject &b = *e.Pages()->Line(1, 0).Bars->Bar(bar);
        const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
        return QPoint(box.Left + Nearest((bar == 0 && false ? b.X : b.X + b.TotalWidth) * e.Pages()->NoteSize()),
                      box.Top + (box.Bottom - box.Top) / 2);
    };
    const TCase cases[] = {
        {"14 the line's indent",
         [](TMarginSession &s) {
             s.E().SetMarginMode(smm_LineMargin, true);
             const TBarInfoObject &b = *s.E().Pages()->Line(1, 0).Bars->Bar(0);
             const TScorePages::TLineBox box = s.E().Pages()->LineBox(1, 0);
             MarginDrag(s.E(), QPoint(box.Left + Nearest(b.X * s.E().Pages()->NoteSize()), (box.Top + box.Bottom) / 2), {200, 0});
         },
         [&](TMarginSession &s) { return line0(s).xLeft; }, 200},
        {"16 the line's end pulled in",
         [&](TMarginSession &s) {
             s.E().SetMarginMode(smm_LineMargin, true);
             const int bars = s.E().Pages()->Line(1, 0).Bars->Count();
             MarginDrag(s.E(), barEdge(s.E(), bars - 1), {-300, 0});
         },
         [&](TMarginSession &s) { return line0(s).xRight; }, -300},
        {"16 the line's end never past the margin",
         [&](TMarginSession &s) {
             s.E().SetMarginMode(smm_LineMargin, true);
             const int bars = s.E().Pages()->Line(1, 0).Bars->Count();
             MarginDrag(s.E(), barEdge(s.E(), bars - 1), {300, 0});
         },
         [&](TMarginSession &s) { return line0(s).xRight; }, 0},
        {"lock: the line keeps its bars",
         [](TMarginSession &s) {
             s.E().SetMarginMode(smm_GlobalMargin, true);
             const int bars = s.E().Pages()->Line(1, 0).Bars->Count();
             EXPECT_TRUE(s.E().ApplyBarCountClick(1, 0, 2));
             EXPECT_EQ(s.Score().LineList->Line(0)->Locked, bars);
             // Locked, "+" and "-" do nothing.
             EXPECT_FALSE(s.E().ApplyBarCountClick(1, 0, 3));
             EXPECT_FALSE(s.E().ApplyBarCountClick(1, 0, 1));
         },
         [&](TMarginSession &s) { return line0(s).Locked != 0; }, 1},
        {"+ clicked: one bar more",
         [](TMarginSession &s) {
             s.E().SetMarginMode(smm_GlobalMargin, true);
             // The box beside the first staff of the first line, its "+" 36..54 pixels down.
             const QPoint corner = mousetest::Show(s.E(), 1, QPoint(s.Score().PWith - s.Score().RM, StaffY(s.E(), 0, 0, 0)));
             const QPoint plus = corner + QPoint(10, 44);
             mousetest::Hover(s.E(), plus);
             QTest::mouseClick(&s.E(), Qt::LeftButton, {}, plus);
         },
         [&](TMarginSession &s) { return line0(s).BarDif; }, 1},
        {"a global drag released on page 2",
         [](TMarginSession &s) {
             s.E().SetMarginMode(smm_GlobalMargin, true);
             s.E().SetZoom(0.05);
             const QPoint from = mousetest::Show(s.E(), 1, QPoint(2000, s.Score().TM));
             mousetest::Drag(s.E(), from, s.E().ViewPointOf(2, 2000, 600));
         },
         [](TMarginSession &s) { return s.Score().TM; }, 0},
        {"a global drag released beside every page",
         [](TMarginSession &s) {
             s.E().SetMarginMode(smm_GlobalMargin, true);
             const QPoint from = mousetest::Show(s.E(), 1, QPoint(2000, s.Score().TM));
             mousetest::Drag(s.E(), from, QPoint(from.x(), 1));
         },
         [](TMarginSession &s) { return s.Score().TM; }, 0},
    };
    for (const TCase &c : cases) {
        TMarginSession s(true);
        const int32_t before = c.Value(s);
        c.Do(s);
        EXPECT_NEAR(c.Value(s) - before, c.Change, c.Change == 0 || c.Change == 1 ? 0 : 10) << c.Name;
        EXPECT_EQ(s.E().MarginDrag(), 0) << c.Name;
        if (c.Change == 0)
            EXPECT_TRUE(s.Text() == s.Saved && s.Song->UndoStore.UndoList().Count() == 0) << c.Name;
        else
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
    }
    // Without line infos a line margin records nothing.
    TMarginSession plain;
    plain.E().SetMarginMode(smm_GlobalMargin, true);
    EXPECT_FALSE(plain.E().ApplyBarCountClick(1, 0, 2));
    EXPECT_TRUE(plain.Text() == plain.Saved);
}

TEST(PageMargins, MarginOverlaysSeen)
{
    for (const bool dark : {false, true}) {
        TMarginSession s(true, dark);
        TScoreEditor &e = s.E();
        e.SetMarginMode(smm_GlobalMargin, true);
        const QPoint at = mousetest::Show(e, 1, QPoint(3600, s.Score().TM + 600));
        // The bar-count box of the first line hovered on its "+".
        const int32_t boxX = s.Score().PWith - s.Score().RM;
        const int32_t boxY = StaffY(e, 0, 0, 0);
        mousetest::Hover(e, e.ViewPointOf(1, boxX + Nearest(10 / e.Zoom()), boxY + Nearest(40 / e.Zoom())));
        // The top margin held mid-drag.
        QTest::mousePress(&e, Qt::LeftButton, {}, e.ViewPointOf(1, 2000, s.Score().TM));
        mousetest::HeldMove(e, e.ViewPointOf(1, 2000, s.Score().TM + 150));
        const std::vector<TScoreOverlay> items = e.Overlays();
        if (!dark)
            EXPECT_TRUE(MatchesGoldenText(OverlayText(items), std::string(SONAVIA_TEST_DATA) + "/margin_overlays.txt"));
        for (const double ratio : {1.0, 2.0})
            editortest::WritePicture(e.Grab(ratio), std::string("margins_") + (dark ? "dark" : "light") +
                                                        (ratio > 1 ? "_2x" : "_1x"));
        QTest::mouseRelease(&e, Qt::LeftButton, {}, e.ViewPointOf(1, 2000, s.Score().TM + 150));
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, "top margin"));
        // Line margins show the bar edges.
        e.SetMarginMode(smm_LineMargin, true);
        (void)at;
        editortest::WritePicture(e.Grab(1), std::string("margins_lines_") + (dark ? "dark" : "light") + "_1x");
        EXPECT_NE(OverlayText(e.Overlays()).find("margin-line"), std::string::npos);
    }
}

}  // namespace pagemargins
