// The editor window base: its drag-mode machine driven by real pointer and
// key events, the conversions between columns and ticks, and the two layers
// of its drawing.
#include "seqfixture.h"
#include "sequencer/editorbase.h"

#include "foundation/tickresolution.h"
#include "platform/canvas/recordingcanvas.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace seqtest;

namespace {

// A window whose hooks log their calls; a press sets the mode of the table row.
class TLogWindow : public TFirstPlayWindow {
public:
    // The table's coordinates rely on this size of 200 by 100: -5 is left of the window, and
    // 200,100 is its far corner.
    explicit TLogWindow(QWidget *owner) : TFirstPlayWindow(owner, 10) { setGeometry(0, 0, 200, 100); }

    // Has to be set before the press, as MouseDown reads it then.
    uint8_t PressMode = dmRest;
    std::vector<std::string> Log;
    int Paints = 0;

protected:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override
    {
        // The base handles the press first, and whatever mode it leaves is then replaced. This
        // lets a test start in a mode without building the content that would normally lead to it.
        TFirstPlayWindow::MouseDown(button, modifiers, x, y);
        DragMode = PressMode;
    }
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override
    {
        ++Paints;
        TFirstPlayWindow::PaintPicture(canvas, area);
    }
    // Writes a call the way the table spells it: DragLeft with -5 and 10 becomes
    // "DragLeft(-5,10)". The overrides below do not call the base, so the log shows what the mode
    // machine chose and nothing else happens.
    void Hook(const char *name, int32_t x, int32_t y) { Log.push_back(std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + ")"); }
    void HoldTimerTick() override { Log.push_back("HoldTimerTick"); }
    void DragScrollTick(int32_t x, int32_t y) override { Hook("DragScrollTick", x, y); }
    void DragLeft(int32_t x, int32_t y) override { Hook("DragLeft", x, y); }
    void MouseHover(int32_t x, int32_t y) override { Hook("MouseHover", x, y); }
    void CopyDragBegin(int32_t x, int32_t y) override { Hook("CopyDragBegin", x, y); }
    void CopyDragMove(int32_t x, int32_t y) override { Hook("CopyDragMove", x, y); }
    void MoveDragBegin(int32_t x, int32_t y) override { Hook("MoveDragBegin", x, y); }
    void MoveDragMove(int32_t x, int32_t y) override { Hook("MoveDragMove", x, y); }
    void PressMove(int32_t x, int32_t y) override { Hook("PressMove", x, y); }
    void PressDragMove(int32_t x, int32_t y) override { Hook("PressDragMove", x, y); }
    void RectSelectMove(int32_t x, int32_t y) override { Hook("RectSelectMove", x, y); }
    void LengthDragMove(int32_t x, int32_t y) override { Hook("LengthDragMove", x, y); }
    void FreeMove(int32_t x, int32_t y) override { Hook("FreeMove", x, y); }
    void ErasePressMove(int32_t x, int32_t y) override { Hook("ErasePressMove", x, y); }
    void EraseDragMove(int32_t x, int32_t y) override { Hook("EraseDragMove", x, y); }
    void LineDragMove(int32_t x, int32_t y) override { Hook("LineDragMove", x, y); }
    void DoubleClickUp(int32_t x, int32_t y) override { Hook("DoubleClickUp", x, y); }
    void CallMouseRUp(int32_t x, int32_t y) override { Hook("CallMouseRUp", x, y); }
    void MoveDragDrop(int32_t x, int32_t y) override { Hook("MoveDragDrop", x, y); }
    void CopyDragDrop(int32_t x, int32_t y) override { Hook("CopyDragDrop", x, y); }
    void PressDragUp(int32_t x, int32_t y) override { Hook("PressDragUp", x, y); }
    void ClickUp(int32_t x, int32_t y) override { Hook("ClickUp", x, y); }
    void RectSelectUp(int32_t x, int32_t y) override { Hook("RectSelectUp", x, y); }
    void LengthDragUp(int32_t x, int32_t y) override { Hook("LengthDragUp", x, y); }
    void PlainUp(int32_t x, int32_t y) override { Hook("PlainUp", x, y); }
    void HoverDragUp(int32_t x, int32_t y) override { Hook("HoverDragUp", x, y); }
    void EraseDragUp(int32_t x, int32_t y) override { Hook("EraseDragUp", x, y); }
    void LineDragUp(int32_t x, int32_t y) override { Hook("LineDragUp", x, y); }
    void DragCancelled() override { Log.push_back("DragCancelled"); }
};

// One step of a gesture: p press, d double click, m move, r release (with
// the button), c / u Ctrl key down / up, t timer 300, s timer 400 (when it runs).
struct TStep {
    // Kinds without a position, such as c or t, leave the other fields at their defaults. The
    // button defaults to the left one, so a right-button gesture has to name it at the release as
    // well as at the press.
    char Kind;
    int X = 0;
    int Y = 0;
    Qt::MouseButton Button = Qt::LeftButton;
    Qt::KeyboardModifiers Modifiers = {};
};

// LastMode is the mode the gesture was in when it ended. It is compared with LastDragMode()
// because DragMode itself is back at dmRest by then.
struct TGesture {
    const char *Name;
    uint8_t Mode;
    std::vector<TStep> Steps;
    std::vector<std::string> Log;
    uint8_t LastMode;
};

void RunGesture(TLogWindow &w, const std::vector<TStep> &steps)
{
    // Remembers the pressed button for the moves that follow. A move sent without a button after a
    // press would cancel the drag instead of continuing it.
    Qt::MouseButtons held;
    for (const TStep &s : steps) {
        const QPoint p(s.X, s.Y);
        switch (s.Kind) {
        case 'p': Press(w, p, s.Button, s.Modifiers); held = s.Button; break;
        case 'd': DoubleClick(w, p, s.Button, s.Modifiers); held = s.Button; break;
        case 'm': Move(w, p, held, s.Modifiers); break;
        case 'r': Release(w, p, s.Button, s.Modifiers); held = {}; break;
        case 'c': Key(w, true, Qt::Key_Control, Qt::ControlModifier); break;
        case 'u': Key(w, false, Qt::Key_Control, Qt::NoModifier); break;
        // Timer ticks are delivered directly, so a gesture does not wait for real time.
        case 't': w.TimerTick(HoldTimerId); break;
        // Ticks only while the window itself keeps the timer running. In the gesture that leaves
        // the window and returns, the third s therefore logs nothing, which shows that coming back
        // inside stopped the scrolling.
        case 's':
            if (w.DragScrollTimer().isActive())
                w.TimerTick(DragScrollTimerId);
            break;
        default: break;
        }
    }
}

// Each row gives name, mode set at the press, steps, expected log and last mode. A press becomes a
// drag when one axis is 3 pixels away: from 10,10 the move to 12,8 is a wobble, the move to 10,13
// a drag. That first move still calls PressMove; PressDragMove comes with the next one. For a move
// press, 11,10 logs nothing and 30,10 calls MoveDragBegin. A changed Ctrl key in mid-drag logs a
// move of the new mode at the old point before the one at the new point.
const std::vector<TGesture> Gestures = {
    {"click in mode 2: no move hook, ClickUp", dmPress, {{'p', 10, 10}, {'r', 10, 10}}, {"ClickUp(10,10)"}, dmPress},
    {"a 2-pixel wobble is still a click", dmPress, {{'p', 10, 10}, {'m', 12, 8}, {'r', 12, 8}},
     {"PressMove(12,8)", "ClickUp(12,8)"}, dmPress},
    {"3 pixels on one axis make a press drag", dmPress, {{'p', 10, 10}, {'m', 10, 13}, {'m', 20, 13}, {'r', 20, 13}},
     {"PressMove(10,13)", "PressDragMove(20,13)", "PressDragUp(20,13)"}, dmPressDrag},
    {"move press released unmoved: PlainUp", dmMovePress, {{'p', 10, 10}, {'r', 10, 10}}, {"PlainUp(10,10)"},
     dmMovePress},
    {"move press dragged", dmMovePress, {{'p', 10, 10}, {'m', 11, 10}, {'m', 30, 10}, {'m', 40, 12}, {'r', 40, 12}},
     {"MoveDragBegin(30,10)", "MoveDragMove(40,12)", "MoveDragDrop(40,12)"}, dmMoveDrag},
    {"copy press released unmoved: no hook", dmCopyPress, {{'p', 10, 10}, {'r', 10, 10}}, {}, dmCopyPress},
    {"erase press released unmoved: no hook", dmErasePress, {{'p', 10, 10}, {'r', 10, 10}}, {}, dmErasePress},
    {"erase press dragged", dmErasePress, {{'p', 10, 10}, {'m', 14, 10}, {'m', 20, 10}, {'r', 20, 10}},
     {"ErasePressMove(14,10)", "EraseDragMove(20,10)", "EraseDragUp(20,10)"}, dmEraseDrag},
    {"Ctrl on an unmoved move press: a copy drag at once", dmMovePress, {{'p', 10, 10}, {'c'}, {'r', 10, 10}},
     {"CopyDragMove(10,10)", "CopyDragDrop(10,10)"}, dmCopyDrag},
    {"Ctrl released on an unmoved copy press: a move drag", dmCopyPress,
     {{'p', 10, 10, Qt::LeftButton, Qt::ControlModifier}, {'u'}, {'r', 10, 10}},
     {"MoveDragMove(10,10)", "MoveDragDrop(10,10)"}, dmMoveDrag},
    {"Ctrl held with the pointer: copy, released: move", dmMoveDrag,
     {{'p', 10, 10}, {'m', 20, 10}, {'m', 30, 10, Qt::LeftButton, Qt::ControlModifier}, {'m', 40, 10},
      {'r', 40, 10}},
     {"MoveDragMove(20,10)", "CopyDragMove(20,10)", "CopyDragMove(30,10)", "MoveDragMove(30,10)",
      "MoveDragMove(40,10)", "MoveDragDrop(40,10)"},
     dmMoveDrag},
    {"a move drag out of the window and back", dmMoveDrag,
     {{'p', 10, 10}, {'m', -5, 10}, {'m', -8, 10}, {'s'}, {'s'}, {'m', 5, 10}, {'s'}, {'r', 5, 10}},
     {"DragLeft(-5,10)", "DragLeft(-8,10)", "DragScrollTick(-8,10)", "DragScrollTick(-8,10)", "MoveDragMove(5,10)",
      "MoveDragDrop(5,10)"},
     dmMoveDrag},
    {"mode 0 leaving the window calls nothing", dmRest, {{'p', 10, 10}, {'m', 11, 10}, {'m', -5, 250}, {'r', -5, 250}},
     {"FreeMove(11,10)", "PlainUp(-5,250)"}, dmRest},
    {"a point on the width is inside", dmRectSelect, {{'p', 10, 10}, {'m', 200, 100}, {'r', 200, 100}},
     {"RectSelectMove(200,100)", "RectSelectUp(200,100)"}, dmRectSelect},
    {"the right button releases into CallMouseRUp", dmMoveDrag,
     {{'p', 10, 10, Qt::RightButton}, {'m', 15, 10}, {'r', 15, 10, Qt::RightButton}},
     {"MoveDragMove(15,10)", "CallMouseRUp(15,10)"}, dmMoveDrag},
    {"a double click releases into DoubleClickUp", dmPress, {{'p', 10, 10}, {'r', 10, 10}, {'d', 10, 10}, {'r', 10, 10}},
     {"ClickUp(10,10)", "DoubleClickUp(10,10)"}, dmPress},
    {"length drag", dmLengthDrag, {{'p', 10, 10}, {'m', 50, 10}, {'r', 50, 10}},
     {"LengthDragMove(50,10)", "LengthDragUp(50,10)"}, dmLengthDrag},
    {"line tracking", dmLineTrack, {{'p', 10, 10}, {'m', 50, 10}, {'r', 50, 10}},
     {"LineDragMove(50,10)", "LineDragUp(50,10)"}, dmLineTrack},
    {"hold: moves and timer 300 tick, release is plain", dmHold14, {{'p', 10, 10}, {'m', 10, 10}, {'t'}, {'r', 10, 10}},
     {"HoldTimerTick", "HoldTimerTick", "PlainUp(10,10)"}, dmHold14},
    {"hover drag: moves outside too", dmHover16, {{'p', 10, 10}, {'m', -20, 5}, {'m', 30, 5}, {'r', 30, 5}},
     {"MouseHover(-20,5)", "MouseHover(30,5)", "HoverDragUp(30,5)"}, dmHover16},
    {"inert modes call nothing", dmInert12, {{'p', 10, 10}, {'m', 60, 10}, {'r', 60, 10}}, {}, dmInert12},
    {"modes above 17 call nothing", 18, {{'p', 10, 10}, {'m', 60, 10}, {'r', 60, 10}}, {}, 18},
};

// TickerResolution is shared by the whole program and the conversion test runs through several
// resolutions, so it is put to 96 before and after each test, even one that fails early.
class EditorBaseTest : public ::testing::Test {
protected:
    void SetUp() override { TickerResolution.SetPPQ(96); }
    void TearDown() override { TickerResolution.SetPPQ(96); }
};

}  // namespace

TEST_F(EditorBaseTest, GesturesCallTheHooksOfTheirModes)
{
    THost host;
    for (const TGesture &g : Gestures) {
        SCOPED_TRACE(g.Name);
        // A new window for each gesture, so log, mode and timers start clean.
        TLogWindow w(&host);
        w.show();
        w.PressMode = g.Mode;
        RunGesture(w, g.Steps);
        EXPECT_EQ(w.Log, g.Log);
        EXPECT_EQ(w.LastDragMode(), g.LastMode);
        // Whatever the gesture, its release has to leave the window at rest with both timers
        // stopped, or the next press would begin in a leftover state.
        EXPECT_EQ(w.DragMode, dmRest);
        EXPECT_FALSE(w.Pressed);
        EXPECT_FALSE(w.DragScrollTimer().isActive());
        EXPECT_FALSE(w.HoldTimer().isActive());
    }
}

TEST_F(EditorBaseTest, MovesWithoutAButtonHoverOrTrackTheLine)
{
    THost host;
    TLogWindow w(&host);
    w.show();
    Move(w, QPoint(5, 6), Qt::NoButton);
    // Set directly, without a press. Line tracking follows the pointer with no button held, where
    // dmRest only hovers.
    w.DragMode = dmLineTrack;
    Move(w, QPoint(7, 8), Qt::NoButton);
    EXPECT_EQ(w.Log, (std::vector<std::string>{"MouseHover(5,6)", "LineDragMove(7,8)"}));
    EXPECT_EQ(w.LastPoint, (TPoint{7, 8}));
}

TEST_F(EditorBaseTest, ADragThatLosesItsReleaseEndsWithNothingApplied)
{
    THost host;
    TLogWindow w(&host);
    w.show();
    w.PressMode = dmMoveDrag;
    Press(w, QPoint(10, 10));
    // Leaving on the left in a move drag starts the scroll timer, so there is a running timer for
    // the lost drag to stop.
    Move(w, QPoint(-5, 10));
    ASSERT_TRUE(w.DragScrollTimer().isActive());
    // A window of its own takes the pointer and the keys, as a dialog does.
    QWidget dialog;
    dialog.resize(100, 100);
    dialog.show();
    dialog.activateWindow();
    // Activation comes through the window system and takes a moment; the checks below would run
    // too early without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_FALSE(w.DragScrollTimer().isActive());
    EXPECT_FALSE(w.Pressed);
    EXPECT_EQ(w.DragMode, dmRest);
    // DragCancelled takes the place of MoveDragDrop, so the hook that would apply the move is not
    // called.
    EXPECT_EQ(w.Log, (std::vector<std::string>{"DragLeft(-5,10)", "DragCancelled"}));
    // The release that comes later calls nothing either; the next press works.
    Release(w, QPoint(-5, 10));
    // Still the two earlier entries: with Pressed already false, the late release finds no drag to
    // finish.
    EXPECT_EQ(w.Log.size(), 2u);
    w.PressMode = dmPress;
    Press(w, QPoint(20, 20));
    Release(w, QPoint(20, 20));
    EXPECT_EQ(w.Log.back(), "ClickUp(20,20)");
}

TEST_F(EditorBaseTest, AMoveWithoutButtonsAfterAPressEndsTheDrag)
{
    THost host;
    TLogWindow w(&host);
    w.show();
    w.PressMode = dmMoveDrag;
    Press(w, QPoint(10, 10));
    // No button is down although the press had no release, so the release must have been lost. The
    // drag is cancelled, and this move does not reach MoveDragMove.
    Move(w, QPoint(30, 10), Qt::NoButton);
    EXPECT_FALSE(w.Pressed);
    EXPECT_EQ(w.Log, (std::vector<std::string>{"DragCancelled"}));
}

// ---- Conversions ----------------------------------------------------------------------

struct TConversionCase {
    // Snap 0 leaves the column alone, 1 goes to the nearest beat of the signature's denominator, 2
    // to the nearest bar line. In 6/8 a beat is 8 columns and a bar 48, so column 23 goes to 24
    // with snap 1, and 57 goes to 48 with snap 2. In 4/4 with snap 2, 23 goes back to 0 and 57 on
    // to 64.
    uint16_t Style;
    int X;
    uint8_t Snap;
    double Quarters;   // the tick from the window's start, in quarter notes
    int Column;        // SnapX
};

// At 16 pixels per quarter (the default zoom) a quarter is 16 columns at
// every resolution; the window starts at bar 2.
const std::vector<TConversionCase> ConversionCases = {
    {MakeFieldStyle(4, 4), 10, 0, 0.625, 10}, {MakeFieldStyle(4, 4), 10, 1, 1, 16},
    {MakeFieldStyle(4, 4), 23, 1, 1, 16},     {MakeFieldStyle(4, 4), 57, 1, 4, 64},
    {MakeFieldStyle(4, 4), 23, 2, 0, 0},      {MakeFieldStyle(4, 4), 57, 2, 4, 64},
    {MakeFieldStyle(3, 4), 23, 1, 1, 16},     {MakeFieldStyle(3, 4), 23, 2, 0, 0},
    {MakeFieldStyle(3, 4), 57, 2, 3, 48},     {MakeFieldStyle(6, 8), 10, 1, 0.5, 8},
    {MakeFieldStyle(6, 8), 23, 1, 1.5, 24},   {MakeFieldStyle(6, 8), 57, 1, 3.5, 56},
    {MakeFieldStyle(6, 8), 57, 2, 3, 48},     {MakeFieldStyle(6, 8), 20, 2, 0, 0},
};

TEST_F(EditorBaseTest, ColumnsAndTicksAtEveryResolution)
{
    THost host;
    for (int32_t q : {96, 192, 480, 960}) {
        for (const TConversionCase &c : ConversionCases) {
            SCOPED_TRACE(std::to_string(q) + " ticks, " + std::to_string(StyleNumerator(c.Style)) + "/" +
                         std::to_string(StyleDenominator(c.Style)) + ", x " + std::to_string(c.X) + ", snap " +
                         std::to_string(c.Snap));
            // Made before the window, whose default zoom is checked before it is given a song and
            // so has to come from the resolution in force when it is built.
            auto song = PlainSong(q, c.Style);
            TFirstPlayWindow w(&host, 10);
            w.setGeometry(0, 0, 400, 50);
            EXPECT_EQ(w.TicksPerPixel, q / 16.0);
            w.SetSong(song.get());
            w.SetStartBar(2);
            const int32_t start = BarTick(*song, 2);
            EXPECT_EQ(w.StartTickValue(), start);
            w.SetSnap(c.Snap, 0);
            // The quarters in the table are multiples of an eighth of a quarter, which each of the
            // four resolutions divides evenly, so the cast drops nothing: 0.625 is 60 ticks at 96
            // and 600 at 960.
            EXPECT_EQ(w.XToTick(c.X), start + int32_t(c.Quarters * q));
            EXPECT_EQ(w.SnapX(c.X), c.Column);
            // 400 columns at 16 a quarter are 25 quarters.
            EXPECT_EQ(w.EndTick(), start + 25 * q);
            // The cursor stands one column right of its tick: two and a half quarters are 40
            // columns, which gives 41, and the window's first tick gives 1.
            EXPECT_EQ(w.CursorColumnOf(start + 5 * q / 2), 41);
            EXPECT_EQ(w.CursorColumnOf(start), 1);
        }
    }
    TickerResolution.SetPPQ(96);
}

TEST_F(EditorBaseTest, ConversionsWithoutASongAndAtTheLimits)
{
    THost host;
    TFirstPlayWindow w(&host, 10);
    w.setGeometry(0, 0, 400, 50);
    // Without a song there is no time to convert to: ticks come out as 0, and SnapX hands back the
    // column it was given.
    EXPECT_EQ(w.XToTick(10), 0);
    EXPECT_EQ(w.SnapX(17), 17);
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    w.SetSong(song.get());
    EXPECT_EQ(w.XToTick(10), 60);   // 96 ticks, the default zoom, from tick 0
    // Bars out of range are pulled to the nearest end, here LastStartBar and below it bar 1.
    w.SetStartBar(20000);
    EXPECT_EQ(w.StartBar, TFirstWindow::LastStartBar);
    EXPECT_EQ(w.StartTickValue(), BarTick(*song, TFirstWindow::LastStartBar));
    w.SetStartBar(-3);
    EXPECT_EQ(w.StartBar, 1);
    // At this zoom the true ticks are far outside 32 bits. The results stop at the limits,
    // INT32_MAX to the right and INT32_MIN for a column left of the window, instead of wrapping
    // round.
    w.SetZoom(1e12);
    EXPECT_EQ(w.EndTick(), INT32_MAX);
    EXPECT_EQ(w.XToTick(-400), INT32_MIN);
    // A zoom of 0 would put every column on the same tick; it is ignored and the previous zoom
    // stays.
    w.SetZoom(0);
    EXPECT_EQ(w.TicksPerPixel, 1e12);
}

// ---- Drawing ----------------------------------------------------------------------------

TEST_F(EditorBaseTest, RepaintsOnlyWhatChanged)
{
    THost host;
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    TLogWindow w(&host);
    w.show();
    w.SetSong(song.get());
    w.RenderPictureNow();
    // The count after a first full render is the base line. The checks compare with it and do not
    // rely on how many paintings one render takes.
    const int after = w.PictureRenders();
    // Setting the zoom or top row to the value it already has must not mark the picture as
    // changed.
    w.SetZoom(w.TicksPerPixel);
    w.SetTopRow(w.TopRow);
    w.RenderPictureNow();
    EXPECT_EQ(w.PictureRenders(), after);
    w.SetStartBar(1);   // the same bar: shown from the cache
    w.RenderPictureNow();
    EXPECT_EQ(w.PictureRenders(), after);
    w.SetStartBar(3);   // a scroll: the picture shifts, the uncovered part is painted
    w.RenderPictureNow();
    EXPECT_GT(w.PictureRenders(), after);
    // The play cursor is an overlay item: the picture is not painted for it.
    const int before = w.PictureRenders();
    w.SetPlayPosition(96);
    w.SetPlayPosition(192);
    w.RenderPictureNow();
    EXPECT_EQ(w.PictureRenders(), before);
}

TEST_F(EditorBaseTest, ThePlayCursorIsAnInvertingLineWhereVisible)
{
    THost host;
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    TFirstPlayWindow w(&host, 10);
    w.setGeometry(0, 0, 200, 40);
    w.SetSong(song.get());
    w.SetStartBar(2);   // from tick 384, 6 ticks a pixel
    // Columns are (tick - 384) / 6 + 1. 1194 ticks into the window gives 200, the last one shown,
    // and 1200 gives 201, which is hidden. Tick 10 lies 374 before the start, 62 whole columns,
    // and gives -61. CursorTick and CursorColumn are kept up to date even while the line is
    // hidden.
    struct {
        int32_t Tick;
        bool Shown;
        int32_t Column;
    } const cases[] = {{384, true, 1}, {384 + 60, true, 11}, {384 + 1194, true, 200}, {384 + 1200, false, 201},
                       {10, false, -61}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Tick);
        w.SetPlayPosition(c.Tick);
        EXPECT_EQ(w.CursorTick, c.Tick);
        EXPECT_EQ(w.CursorColumn, c.Column);
        if (c.Shown) {
            // Stops the test when the list is empty, since the next line reads its first item.
            ASSERT_EQ(w.Overlay().size(), 1u);
            EXPECT_EQ(w.Overlay()[0].Rects[0], (TRect{c.Column, 0, c.Column + 1, 40}));
        } else {
            EXPECT_TRUE(w.Overlay().empty());
        }
    }
    // Both layers on a recording: the line inverts.
    w.SetPlayPosition(444);
    TRecording_Canvas canvas;
    w.PaintAll(canvas);
    // Tick 444 is 60 past the window's start, so the line fills column 11 over the full height of
    // 40. The not operation inverts the pixels under it, which keeps the line visible on light and
    // dark ground alike.
    EXPECT_NE(canvas.Text().find("FillRect 11,0 12,40 brush=solid,$000000 rop=not"), std::string::npos)
        << canvas.Text();
    // The same tick again is not drawn again; a scroll moves the line.
    w.SetPlayPosition(444);
    w.SetStartBar(1);
    // The tick is still 444, but the window now starts at tick 0: 444 / 6 + 1 = 75.
    EXPECT_EQ(w.CursorColumn, 75);
}

TEST_F(EditorBaseTest, WheelDeltasAddUpToWholeSteps)
{
    TWheelSteps steps;
    EXPECT_EQ(steps.Add(15), 0);
    // One wheel step is 120 units. The first 15 and these six make 105, still short of a step; the
    // next 15 completes it.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(steps.Add(15), 0);
    EXPECT_EQ(steps.Add(15), 1);
    EXPECT_EQ(steps.Add(60), 0);
    // Had the 60 been kept, -240 would leave -180 and give only -1. The 360 after it gives exactly
    // 3, so nothing was left over here either.
    EXPECT_EQ(steps.Add(-240), -2);   // the other way: the 60 are dropped
    EXPECT_EQ(steps.Add(360), 3);
}
