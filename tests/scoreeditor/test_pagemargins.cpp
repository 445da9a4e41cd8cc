// Margin mode of the page editor on a real song, by QTest: each margin code
// dragged with its limits (a value held at its bound, a change refused), the
// bar-count box clicked, releases on another page or beside every page; each
// change one undo step that gives the saved song back byte for byte. The
// margin lines, the bar-count boxes and the dragged line are overlay items,
// seen as pictures.
#include "mousefixture.h"

#include "editing/undoapply.h"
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
    // The score is altered in place, then handed to the editor again by SetSong, and the text is
    // saved last. Saved therefore already holds the foot and any line infos, so an undo step is
    // measured against the prepared song and not against the imported one.
    explicit TMarginSession(bool lineInfos = false, bool dark = false) : TSession("bach_846.mid", 0, dark, false)
    {
        TScoreData &score = *Song->GetScoreData(0);
        // The two foot cases below press at PHeight - BM - 236, so this height and their press
        // points must change together; otherwise the press misses the foot's line.
        score.PrintSection->FoodHigh = 236;
        if (lineInfos)
            for (int l = 0; l < 8; ++l) {
                auto info = std::make_unique<TLineInfoObject>();
                // One single info for each print track, carrying that track's TrackNr, is filled
                // in before the line info moves into the list and the local pointer is left empty.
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

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, where a plain cast would cut towards
// zero.
int32_t Nearest(double v)
{
    return int32_t(std::lround(v));
}

// Page 1's line and staff geometry in page units.
int32_t LineTop(TScoreEditor &e, int line)
{
    return e.Pages()->LineBox(1, line).Top;
}

// The staff's yOffset and the given offset are in staff units and become page units through
// NoteSize, while LineTop is in page units already. Both offsets are added before the single
// rounding.
int32_t StaffY(TScoreEditor &e, int line, int staff, int32_t offset)
{
    const TPageLineTrackObject &st = *e.Pages()->Line(1, line).Staff(staff);
    return LineTop(e, line) + Nearest((st.yOffset + offset) * e.Pages()->NoteSize());
}

// The page point of the bar-count box of a page's line, where the overlay shows it.
QPoint BarCountCorner(TScoreEditor &e, int page, int line)
{
    int n = 0;
    for (const TScoreOverlay &item : e.Overlays())
        if (item.Kind == TScoreOverlay::BarCountBox && item.Page == page && n++ == line)
            return item.Area.topLeft();
    ADD_FAILURE() << "no bar-count box on page " << page << ", line " << line;
    return {};
}

// Show comes first and the target is converted after it, so that press and release are view points
// of the same scroll position. A target converted earlier could be stale once Show has moved the
// view.
void MarginDrag(TScoreEditor &e, QPoint from, QPoint by)
{
    const QPoint start = mousetest::Show(e, 1, from);
    mousetest::Drag(e, start, e.ViewPointOf(1, from.x() + by.x(), from.y() + by.y()));
}

// The members are functions because each case runs on a session of its own: press point, value and
// expectation can be worked out only once that session has its layout.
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
    // The number that leads a name is the margin code. Distances measured from the bottom or right
    // grow when dragged up or left, so the bottom margin's {0, -100} expects +100. The foot
    // dragged down 220 would be 236 - 220 = 16 and is held at 40. Staff values are in staff units,
    // so a drag of 70 page units counts as 70 / NoteSize. yChord is measured upwards from yFirst,
    // so its bound is yFirst itself.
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
        // The expectation is worked out before the drag, since it may read the score, such as
        // PWith / 3 or yFirst, and has to rest on the song as it was when pressed.
        const int32_t expected = c.Expected(before, s);
        MarginDrag(e, c.Press(s), c.By);
        EXPECT_EQ(e.ScreenWorkMode(), swm_MarginMode) << c.Name;
        EXPECT_EQ(e.MarginDrag(), 0) << c.Name;
        // A moved value within a pixel of the pointer (10 units at this zoom); a bound exactly.
        const bool bound = expected == before || (c.Name[std::string(c.Name).size() - 1] != ' ' &&
                                                      (std::string(c.Name).find("least") != std::string::npos ||
                                                       std::string(c.Name).find("past") != std::string::npos ||
                                                       std::string(c.Name).find("held") != std::string::npos));
        // The words least, past and held in a case's name select the exact comparison, so renaming
        // a case can change what it accepts. "5 first head up to its least 180" has to end on 180
        // exactly, while "5 first head down" may miss its 100 by up to 10.
        EXPECT_NEAR(c.Value(s), expected, bound ? 0 : 10) << c.Name;
        // A refused drag has to leave no trace in the text and no entry in the undo list, not even
        // a step that changes nothing. Comparing inside EXPECT_TRUE keeps a failure from printing
        // both whole songs.
        if (expected == before)
            EXPECT_TRUE(s.Text() == s.Saved && s.Song->UndoStore.UndoList().Count() == 0) << c.Name;
        else
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
    }
}

// Each case acts through Do and is judged by how far Value moved. Change serves twice: it is the
// expected difference, and 0 also demands an untouched song and an empty undo list.
TEST(PageMargins, LineMarginsBarCountAndDroppedDrags)
{
    struct TCase {
        const char *Name;
        std::function<void(TMarginSession &)> Do;
        std::function<int32_t(TMarginSession &)> Value;
        int32_t Change;   // 0: nothing recorded
    };
    const auto line0 = [](TMarginSession &s) -> TLineInfoObject & { return *s.Score().LineList->Line(0); };
    // Gives the page point halfway down page 1's first line at the right edge of a bar. Bar
    // positions count from the line's left edge in staff units, so they are scaled by NoteSize and
    // added to the box's Left.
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
             // Presses the left edge of the first bar, at X without the bar's width. The indent is
             // kept in page units, so moving 200 units to the right makes xLeft 200 larger.
             MarginDrag(s.E(), QPoint(box.Left + Nearest(b.X * s.E().Pages()->NoteSize()), (box.Top + box.Bottom) / 2), {200, 0});
         },
         [&](TMarginSession &s) { return line0(s).xLeft; }, 200},
        {"16 the line's end pulled in",
         [&](TMarginSession &s) {
             s.E().SetMarginMode(smm_LineMargin, true);
             const int bars = s.E().Pages()->Line(1, 0).Bars->Count();
             // xRight counts to the right, so pulling the last bar's edge 300 units to the left
             // lowers it by 300.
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
             // The count is read before the click because the lock stores the number of bars the
             // line had, not a flag. That is also why this case's Value compares Locked with 0 to
             // get a change of 1.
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
             const QPoint corner = mousetest::Show(s.E(), 1, BarCountCorner(s.E(), 1, 0));
             // The offset is in view pixels and is added after the conversion, so it doesn't scale
             // with the zoom.
             const QPoint plus = corner + QPoint(10, 44);
             mousetest::Hover(s.E(), plus);
             QTest::mouseClick(&s.E(), Qt::LeftButton, {}, plus);
         },
         [&](TMarginSession &s) { return line0(s).BarDif; }, 1},
        {"a global drag released on page 2",
         [](TMarginSession &s) {
             s.E().SetMarginMode(smm_GlobalMargin, true);
             // Half the usual zoom halves the distance on screen between the pressed margin and
             // page 2. It has to be set before the two points are worked out, because view points
             // depend on the zoom.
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
        // Line infos are needed here because Value reads Line(0) of the list before Do has run.
        TMarginSession s(true);
        const int32_t before = c.Value(s);
        c.Do(s);
        // Changes of 0 and 1 are refusals, flags or bar counts and have to match exactly; dragged
        // distances may be off by the 10 units of one view pixel.
        EXPECT_NEAR(c.Value(s) - before, c.Change, c.Change == 0 || c.Change == 1 ? 0 : 10) << c.Name;
        EXPECT_EQ(s.E().MarginDrag(), 0) << c.Name;
        if (c.Change == 0)
            EXPECT_TRUE(s.Text() == s.Saved && s.Song->UndoStore.UndoList().Count() == 0) << c.Name;
        else
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, c.Name));
    }
    // Without line infos the step makes the line's info.
    TMarginSession plain;
    plain.E().SetMarginMode(smm_GlobalMargin, true);
    EXPECT_TRUE(plain.E().ApplyBarCountClick(1, 0, 2));
    EXPECT_TRUE(mousetest::OneStepUndone(*plain.Song, plain.Saved, "lock without line infos"));
}

// Line margins and bar-count clicks on imported songs, which keep no line
// infos: the step makes the infos through the edited line as the layout
// showed them (the lines before it keep their bars and staves), changes the
// layout, and undo takes the infos away again.
TEST(PageMargins, LineMarginsOnSongsWithoutLineInfos)
{
    // Page counts from 1 and Line from 0: {1, 2} is the third line of page 1.
    struct TLineSpot {
        int Page, Line;
    };
    struct TCase {
        const char *Name;
        TLineSpot At;
        // Drives the edit on the line; the check sees the line laid out after it.
        std::function<void(TScoreEditor &, TLineSpot)> Do;
        std::function<bool(TScoreEditor &, TLineSpot, int bars, const TScorePages::TLineBox &before)> Check;
        bool Orchestral = false;   // also on the orchestral song (slow to lay out: one case)
    };
    // Like MarginDrag, but for a line on a given page: first takes the left edge of bar 0,
    // otherwise the right edge of the last bar is pulled. The press point is worked out in page
    // units before Show, as scrolling doesn't change those; the target's view point comes after
    // it.
    const auto lineDrag = [](TScoreEditor &e, TLineSpot at, bool first, QPoint by) {
        e.SetMarginMode(smm_LineMargin, true);
        const TPageLineObject &line = e.Pages()->Line(at.Page, at.Line);
        const TBarInfoObject &b = *line.Bars->Bar(first ? 0 : line.Bars->Count() - 1);
        const TScorePages::TLineBox box = e.Pages()->LineBox(at.Page, at.Line);
        const int32_t x = box.Left + Nearest((first ? b.X : b.X + b.TotalWidth) * e.Pages()->NoteSize());
        const QPoint from(x, box.Top + (box.Bottom - box.Top) / 2);
        const QPoint start = mousetest::Show(e, at.Page, from);
        mousetest::Drag(e, start, e.ViewPointOf(at.Page, from.x() + by.x(), from.y() + by.y()));
    };
    const auto boxClick = [](TScoreEditor &e, TLineSpot at, QPoint inBox) {
        e.SetMarginMode(smm_GlobalMargin, true);
        // The page is brought into view before BarCountCorner searches the overlays for its box;
        // the second Show then gives the view point of the corner found. inBox is added in pixels:
        // {10, 44} hits "+", {10, 9} hits "-" and {37, 27} the lock.
        mousetest::Show(e, at.Page, QPoint(e.Score()->PWith / 2, e.Score()->PHeight / 2));
        const QPoint view = mousetest::Show(e, at.Page, BarCountCorner(e, at.Page, at.Line)) + inBox;
        mousetest::Hover(e, view);
        QTest::mouseClick(&e, Qt::LeftButton, {}, view);
    };
    const auto bars = [](TScoreEditor &e, TLineSpot at) { return int(e.Pages()->Line(at.Page, at.Line).Bars->Count()); };
    // A line as the test compares it: its bars, staves and top.
    const auto lineText = [](TScoreEditor &e, int page, int l) {
        const TPageLineObject &line = e.Pages()->Line(page, l);
        // A line from bar 4 with three bars on two staves at height 900 reads "4+3 staves 2 top
        // 900", so a bar passed to a neighbour, a hidden staff or a shift alters the string.
        return std::to_string(line.FirstBar) + "+" + std::to_string(line.Bars->Count()) + " staves " +
               std::to_string(line.StaffCount()) + " top " + std::to_string(e.Pages()->LineBox(page, l).Top);
    };
    const TCase cases[] = {
        {"14 indent of page 1's third line", {1, 2}, [&](TScoreEditor &e, TLineSpot at) { lineDrag(e, at, true, {240, 0}); },
         [](TScoreEditor &e, TLineSpot at, int, const TScorePages::TLineBox &before) {
             return std::abs(e.Pages()->LineBox(at.Page, at.Line).Left - before.Left - 240) <= 10;
         }},
        {"16 end of page 2's first line pulled in", {2, 0},
         [&](TScoreEditor &e, TLineSpot at) { lineDrag(e, at, false, {-400, 0}); },
         [](TScoreEditor &e, TLineSpot at, int, const TScorePages::TLineBox &) {
             // The line list runs on across pages, so the first line of page 2 has the index
             // LineCount(1): with five lines on page 1 that is 5.
             const int number = e.Pages()->LineCount(1) + at.Line;
             return std::abs(e.Score()->LineList->Line(number)->xRight + 400) <= 10;
         },
         true},
        {"+ on page 1's second line", {1, 1}, [&](TScoreEditor &e, TLineSpot at) { boxClick(e, at, {10, 44}); },
         [&](TScoreEditor &e, TLineSpot at, int before, const TScorePages::TLineBox &) { return bars(e, at) == before + 1; }},
        {"- on page 1's second line", {1, 1}, [&](TScoreEditor &e, TLineSpot at) { boxClick(e, at, {10, 9}); },
         [&](TScoreEditor &e, TLineSpot at, int before, const TScorePages::TLineBox &) { return bars(e, at) == before - 1; }},
        {"lock on page 1's first line", {1, 0}, [&](TScoreEditor &e, TLineSpot at) { boxClick(e, at, {37, 27}); },
         [&](TScoreEditor &e, TLineSpot at, int before, const TScorePages::TLineBox &) {
             // Locked has to equal the old bar count and the line must still show that many bars,
             // so the lock may not reflow it.
             return e.Score()->LineList->Line(0)->Locked == before && bars(e, at) == before;
         }},
    };
    for (const char *name : {"bach_846.mid", "concerto_for_orchestra_1.mid"}) {
        TSession s(name);
        TScoreEditor &e = s.E();
        e.SetZoom(0.1);
        e.LayOutThroughPage(2);
        ASSERT_EQ(e.Score()->LineList->Count(), 0) << name;
        const std::string saved = s.Text();
        // A click on the count itself makes no infos and leaves the song unmodified.
        s.Song->Modified = false;
        EXPECT_FALSE(e.ApplyBarCountClick(1, 2, 0)) << name;
        EXPECT_EQ(e.Score()->LineList->Count(), 0) << name;
        EXPECT_FALSE(s.Song->Modified) << name;
        const bool orchestral = std::string(name) != "bach_846.mid";
        for (const TCase &c : cases) {
            if (orchestral && !c.Orchestral)
                continue;
            const std::string what = std::string(name) + ": " + c.Name;
            e.LayOutThroughPage(c.At.Page);
            // What the lines up to the edited one show before the step.
            std::vector<std::string> shown;
            // number becomes the edited line's index across pages: for {1, 2} it ends at 2, for
            // {2, 0} at page 1's line count. The inner bound takes whole pages before the edited
            // one and, on its own page, just the lines above it.
            int number = 0;
            for (int p = 1; p <= c.At.Page; ++p)
                for (int l = 0; l < (p < c.At.Page ? e.Pages()->LineCount(p) : c.At.Line); ++l, ++number) {
                    shown.push_back(lineText(e, p, l));
                }
            const int before = bars(e, c.At);
            // A copy, not a reference, because the edit lays the line out anew and the check needs
            // the old box.
            const TScorePages::TLineBox box = e.Pages()->LineBox(c.At.Page, c.At.Line);
            c.Do(e, c.At);
            EXPECT_EQ(e.MarginDrag(), 0) << what;
            ASSERT_EQ(s.Song->UndoStore.UndoList().Count(), 1) << what;
            // Infos are made from the first line through the edited one and no further: page 1's
            // third line has number 2 and gives 3 infos.
            EXPECT_EQ(e.Score()->LineList->Count(), number + 1) << what;
            e.LayOutThroughPage(c.At.Page);
            EXPECT_TRUE(c.Check(e, c.At, before, box)) << what;
            int again = 0;
            // The same walk as before the edit, so again finds each line's earlier text. This
            // catches new infos that would give an earlier line other bars or staves.
            for (int p = 1; p <= c.At.Page; ++p)
                for (int l = 0; l < (p < c.At.Page ? e.Pages()->LineCount(p) : c.At.Line); ++l, ++again)
                    EXPECT_EQ(lineText(e, p, l), shown[size_t(again)]) << what << ", line " << again;
            EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, saved, what));
            // Undone again for the next case: the song keeps no line infos.
            ApplyUndoRecord(*s.Song->UndoStore.PopUndo(), *s.Song, *s.Song, true, {});
            // The next case asserts a count of exactly one, so no record of this case may remain.
            s.Song->UndoStore.Clear();
            EXPECT_EQ(e.Score()->LineList->Count(), 0) << what;
            if (!orchestral)
                e.Relayout();
        }
    }
}

TEST(PageMargins, MarginOverlaysSeen)
{
    for (const bool dark : {false, true}) {
        TMarginSession s(true, dark);
        TScoreEditor &e = s.E();
        e.SetMarginMode(smm_GlobalMargin, true);
        const QPoint at = mousetest::Show(e, 1, QPoint(3600, s.Score().TM + 600));
        // The bar-count box of the first line hovered on its "+".
        const int32_t boxX = BarCountCorner(e, 1, 0).x();
        const int32_t boxY = BarCountCorner(e, 1, 0).y();
        // The corner is in page units, so the pixel offsets are divided by the zoom: 40 / 0.1 =
        // 400 units lower is 40 pixels down, inside the "+".
        mousetest::Hover(e, e.ViewPointOf(1, boxX + Nearest(10 / e.Zoom()), boxY + Nearest(40 / e.Zoom())));
        // The top margin held mid-drag.
        QTest::mousePress(&e, Qt::LeftButton, {}, e.ViewPointOf(1, 2000, s.Score().TM));
        // The button stays down while the overlays are read and the pictures taken, so that the
        // dragged line is among them.
        mousetest::HeldMove(e, e.ViewPointOf(1, 2000, s.Score().TM + 150));
        const std::vector<TScoreOverlay> items = e.Overlays();
        // The overlay text is compared for the light run alone; the dark run still goes through
        // the drag, the undo check and the search for margin-line.
        if (!dark)
            EXPECT_TRUE(MatchesGoldenText(OverlayText(items), std::string(SONAVIA_TEST_DATA) + "/margin_overlays.txt"));
        if (editortest::WritingPictures())
            for (const double ratio : {1.0, 2.0})
                editortest::WritePicture(e.Grab(ratio), std::string("margins_") + (dark ? "dark" : "light") +
                                                            (ratio > 1 ? "_2x" : "_1x"));
        QTest::mouseRelease(&e, Qt::LeftButton, {}, e.ViewPointOf(1, 2000, s.Score().TM + 150));
        EXPECT_TRUE(mousetest::OneStepUndone(*s.Song, s.Saved, "top margin"));
        // Line margins show the bar edges.
        e.SetMarginMode(smm_LineMargin, true);
        (void)at;
        if (editortest::WritingPictures())
            editortest::WritePicture(e.Grab(1), std::string("margins_lines_") + (dark ? "dark" : "light") + "_1x");
        // The text just has to name a margin-line item; its position is not compared in this mode.
        EXPECT_NE(OverlayText(e.Overlays()).find("margin-line"), std::string::npos);
    }
}

}  // namespace pagemargins
