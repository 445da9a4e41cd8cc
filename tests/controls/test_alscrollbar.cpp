// Scroll bar: thumb layout, setters, steps by arrow, track, thumb, wheel
// and keys, the repeat with a driven timer, the page range, the faces.
#include "controlfixture.h"
#include "controls/sliders/alscrollbar.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

// Drives one scroll bar on a shown form by setters, mouse, wheel and keys, and checks position,
// layout and events against worked numbers. The form is declared before the bar because the bar
// takes it as parent while the members are made; the form also deletes it. SetUp logs OnScroll and
// OnChange into one list in order of arrival, and a test clears the list when its own preparation
// has filled it. ThumbStart reads the thumb's left edge from the bar's layout.
class ScrollBarTest : public ::testing::Test {
protected:
    ShownForm form;
    TALScrollBar *bar = new TALScrollBar(&form);
    std::vector<std::string> events;
    void SetUp() override
    {
        bar->move(10, 10);
        bar->show();
        QObject::connect(bar, &TALScrollBar::OnScroll,
                         [this](int code, int &pos) { events.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos)); });
        QObject::connect(bar, &TALScrollBar::OnChange, [this] { events.push_back("change"); });
    }
    int ThumbStart() const { return bar->AreaRect(saScroller).Left; }
};

TEST_F(ScrollBarTest, TheThumbStandsAtPositionOverMaxOfTheFreeTrack)
{
    EXPECT_EQ(bar->size(), QSize(150, 18));
    // The track between the arrows: 150 less two buttons of 18. The thumb of 15 leaves 99 pixels
    // free, the number in the next check.
    EXPECT_EQ(bar->AreaRect(saBtnArrowUp).Left - bar->AreaRect(saBtnArrowDown).Right, 114);
    bar->SetPosition(50);
    EXPECT_EQ(ThumbStart(), 68) << "18 + Round(99 x 50 / 100), 49.5 to the even 50";
    bar->SetMin(1);
    bar->SetMax(64);
    EXPECT_EQ(bar->ScrollerWidth(), 18) << "Round(114 / 63), at least the button width";
    // The free track is now 114 - 18 = 96, and 96 x 1 / 64 is 1.5, rounded to the even 2. Were Min
    // subtracted, the thumb would stand at 18.
    bar->SetPosition(1);
    EXPECT_EQ(ThumbStart(), 18 + 2) << "Round(96 / 64): Min does not enter";
    // The track areas fill what the thumb leaves: 18 to 20 before it, and from 20 + 18 = 38 after
    // it.
    EXPECT_EQ(bar->AreaRect(saTrackDown).Right, 20);
    EXPECT_EQ(bar->AreaRect(saTrackUp).Left, 38);
}

// Shows two ways of treating a bad value. Changes, Max and Min refuse it and keep the old one; the
// widths cut it to the nearest one allowed. The calls build on each other, so their order matters.
TEST_F(ScrollBarTest, SettersKeepTheirInvariants)
{
    bar->SetSmallChange(5);
    EXPECT_EQ(bar->SmallChange(), 1) << "SmallChange equal to LargeChange is refused";
    // Allowed because SmallChange is still 1 after the refusal above.
    bar->SetLargeChange(1);
    EXPECT_EQ(bar->LargeChange(), 1) << "LargeChange equal to SmallChange is accepted";
    bar->SetLargeChange(0);
    EXPECT_EQ(bar->LargeChange(), 1);
    bar->SetScrollerWidth(10);
    EXPECT_EQ(bar->ScrollerWidth(), 20);
    bar->SetScrollerWidth(500);
    EXPECT_EQ(bar->ScrollerWidth(), 114) << "cut to the track, which it fills";
    // A thumb as long as the track has no free way left, so it starts right behind the left
    // button.
    EXPECT_EQ(ThumbStart(), 18);
    bar->SetMax(-1);
    EXPECT_EQ(bar->Max(), 100);
    // Refused, as it lies above the Max of 100.
    bar->SetMin(200);
    EXPECT_EQ(bar->Min(), 0);
    bar->SetButtonWidth(100);
    EXPECT_EQ(bar->ButtonWidth(), 75) << "half the bar";
    bar->SetButtonWidth(-4);
    EXPECT_EQ(bar->ButtonWidth(), 0);
}

TEST_F(ScrollBarTest, AMaxBelowThePositionMovesItWithBothEvents)
{
    bar->SetPosition(80);
    // SetPosition has logged its own events; what stays in the list from here on comes from
    // SetMax.
    events.clear();
    bar->SetMax(60);
    EXPECT_EQ(bar->Position(), 60);
    EXPECT_EQ(events, (std::vector<std::string>{"scroll 4 60", "change"}));
}

TEST_F(ScrollBarTest, TheScrollHandlerMayChangeThePosition)
{
    // The position comes by reference, and the bar takes over what the handler leaves in it:
    // integer division makes 47 into 4, then 40.
    QObject::connect(bar, &TALScrollBar::OnScroll, [](int, int &pos) { pos = pos / 10 * 10; });
    bar->SetPosition(47);
    EXPECT_EQ(bar->Position(), 40);
}

TEST_F(ScrollBarTest, ADisabledBarKeepsItsPositionAndDisablingMovesItToMin)
{
    // A Min other than 0 tells a move to Min from a plain reset to 0.
    bar->SetMin(10);
    bar->SetPosition(50);
    bar->SetEnabled(false);
    EXPECT_EQ(bar->Position(), 10);
    bar->SetPosition(70);
    EXPECT_EQ(bar->Position(), 10);
    bar->SetEnabled(true);
    bar->SetPosition(70);
    EXPECT_EQ(bar->Position(), 70);
}

// Calls TimerTick by hand, so no step waits for real time, and reads the delay from the timer's
// interval.
TEST_F(ScrollBarTest, HeldButtonsRepeatAfter440AndThenEvery35Milliseconds)
{
    // The right button covers x from 132 to 150. At position 3 the thumb ends well before 60, so
    // that point lies on the track.
    const QPoint right(140, 5), track(60, 5);
    struct Step {
        const char *what;
        std::function<void()> act;
        int position;
        bool timerActive;
        int interval;
    };
    // A sequence, not separate cases: each row starts from the state the row before left. Leaving
    // the button does not stop the timer at once; the next tick finds the pointer elsewhere, stops
    // it and does not step. A page is 5, so the track press goes from 3 to 8. The interval keeps
    // its last value while the timer is stopped, until a new press sets FirstRepeat.
    const std::vector<Step> steps = {
        {"press on the right arrow steps at once", [&] { QTest::mousePress(bar, Qt::LeftButton, {}, right); }, 1,
         true, TALScrollBar::FirstRepeat},
        {"first repeat", [&] { bar->TimerTick(); }, 2, true, TALScrollBar::NextRepeat},
        {"second repeat", [&] { bar->TimerTick(); }, 3, true, TALScrollBar::NextRepeat},
        {"moved off the button", [&] { Drag(*bar, track, Qt::LeftButton); }, 3, true, TALScrollBar::NextRepeat},
        {"the tick there stops", [&] { bar->TimerTick(); }, 3, false, TALScrollBar::NextRepeat},
        {"back on the button: no more repeats", [&] { Drag(*bar, right, Qt::LeftButton); }, 3, false,
         TALScrollBar::NextRepeat},
        {"release", [&] { QTest::mouseRelease(bar, Qt::LeftButton, {}, right); }, 3, false, TALScrollBar::NextRepeat},
        {"press on the track after the thumb: a page", [&] { QTest::mousePress(bar, Qt::LeftButton, {}, {120, 5}); },
         8, true, TALScrollBar::FirstRepeat},
        {"its repeat", [&] { bar->TimerTick(); }, 13, true, TALScrollBar::NextRepeat},
        {"released", [&] { QTest::mouseRelease(bar, Qt::LeftButton, {}, {120, 5}); }, 13, false,
         TALScrollBar::NextRepeat},
        {"left arrow", [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, {5, 5}); }, 12, false,
         TALScrollBar::FirstRepeat},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(bar->Position(), step.position) << step.what;
        EXPECT_EQ(bar->RepeatTimer().isActive(), step.timerActive) << step.what;
        EXPECT_EQ(bar->RepeatTimer().interval(), step.interval) << step.what;
    }
    EXPECT_EQ(bar->MouseDownAt(), saNone);
}

// The place where the thumb was gripped is kept: it starts at 18 and is pressed at 20, so its left
// edge stays 2 pixels before the pointer.
TEST_F(ScrollBarTest, TheThumbFollowsTheDragAndKeepsItsPlaceWhenThePointerLeaves)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, {20, 5});   // 2 pixels into the thumb
    EXPECT_EQ(bar->MouseDownAt(), saScroller);
    struct Case {
        int x, position;
    };
    // Pointer at 69 puts the thumb at 67, 49 of the 99 free pixels, and 49 x 100 / 99 rounds to
    // 49. At 119 the full 99 are used, which gives 100; 400 and -50 stop at the ends.
    for (const Case &c : {Case{69, 49}, Case{119, 100}, Case{400, 100}, Case{-50, 0}, Case{45, 25}}) {
        Drag(*bar, {c.x, 5}, Qt::LeftButton);
        EXPECT_EQ(bar->Position(), c.position) << c.x;
    }
    // Leaving reports a pointer at -1, -1, which must not count as a drag while the button is
    // held.
    Leave(*bar);
    EXPECT_EQ(bar->Position(), 25) << "leaving does not drag the thumb to Min";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, {45, 5});
    EXPECT_EQ(bar->MouseDownAt(), saNone);
}

TEST_F(ScrollBarTest, WheelAndKeysStepAsButtonsAndTrackDo)
{
    bar->setFocus();
    struct Step {
        const char *what;
        std::function<void()> act;
        int position;
    };
    // Each row goes on from the position before it: Page Down adds 5 to 1, Right adds 1, and Page
    // Up takes 5 from 7. The steps at either end must not pass the bounds.
    for (const Step &step : std::vector<Step>{
             {"two wheel notches down", [&] { Wheel(*bar, -2); }, 2},
             {"one wheel notch up", [&] { Wheel(*bar, 1); }, 1},
             {"Page Down", [&] { QTest::keyClick(bar, Qt::Key_PageDown); }, 6},
             {"Right", [&] { QTest::keyClick(bar, Qt::Key_Right); }, 7},
             {"Page Up", [&] { QTest::keyClick(bar, Qt::Key_PageUp); }, 2},
             {"End", [&] { QTest::keyClick(bar, Qt::Key_End); }, 100},
             {"Down at the end", [&] { QTest::keyClick(bar, Qt::Key_Down); }, 100},
             {"Home", [&] { QTest::keyClick(bar, Qt::Key_Home); }, 0},
             {"Up at the start", [&] { QTest::keyClick(bar, Qt::Key_Up); }, 0},
         }) {
        step.act();
        EXPECT_EQ(bar->Position(), step.position) << step.what;
    }
}

TEST_F(ScrollBarTest, PageRangeSizesRangeAndThumb)
{
    bar->SetPageRange(0, 40, 10);
    // The bar's 150 pixels hold 15 items of 10, and 40 - 15 + 1 is 26.
    EXPECT_EQ(bar->Max(), 26);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->ScrollerWidth(), 30) << "(114 div 40) x 15";
    // The first argument moves Min and leaves Max as it was.
    bar->SetPageRange(5, 40, 10);
    EXPECT_EQ(bar->Min(), 5);
    EXPECT_EQ(bar->Max(), 26);
    bar->SetPageRange(0, 0, 10);
    bar->SetPageRange(0, 40, 0);
    EXPECT_EQ(bar->Max(), 26) << "no items or no pixels change nothing";
    bar->SetScrollerWidthClipped(10);
    // The 21 is 26 - 5, so the two calls without items or pixels have left Min alone too.
    EXPECT_EQ(bar->ScrollerWidth(), 54) << "Round(114 / 21 x 10)";
}

TEST_F(ScrollBarTest, PointerEnterAndLeaveAreReported)
{
    QSignalSpy in(bar, &TALScrollBar::OnMouseIn), out(bar, &TALScrollBar::OnMouseOut),
        moves(bar, &TALScrollBar::OnMouseMove);
    Enter(*bar);
    EXPECT_TRUE(bar->mouseInControl());
    Drag(*bar, {140, 5}, Qt::NoButton);
    EXPECT_EQ(bar->HotArea(), saBtnArrowUp);
    Leave(*bar);
    EXPECT_FALSE(bar->mouseInControl());
    EXPECT_EQ(bar->HotArea(), saNone);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(out.count(), 1);
    // One move from the hover and one from leaving; entering sends none.
    ASSERT_EQ(moves.count(), 2);
    EXPECT_EQ(moves.back(), (QList<QVariant>{-1, -1}));
}

TEST_F(ScrollBarTest, Faces)
{
    bar->SetColors(0xE0E0E0, 0x404040, 0xF0F0F0, 0xA0A0A0, 0xFFFFFF);
    bar->SetPosition(30);
    std::vector<std::string> painted;
    const std::string recorded = Recorded(
        {
            {"horizontal at 30", [] {}},
            {"right arrow hot", [&] { Drag(*bar, {140, 5}, Qt::NoButton); }},
            {"vertical, thumb hot", [&] {
                 // Ends the hover on the right arrow, so that the vertical bar is drawn with just
                 // the thumb hot.
                 Leave(*bar);
                 bar->resize(18, 120);
                 bar->SetKind(sbVertical);
                 // Brings the thumb to the far end, where the pointer at y = 90 falls on it.
                 bar->SetPosition(100);
                 Drag(*bar, {5, 90}, Qt::NoButton);
             }},
            {"disabled: no thumb", [&] {
                 Leave(*bar);
                 bar->SetEnabled(false);
             }},
            {"OnPaint skips the buttons", [&] {
                 bar->SetEnabled(true);
                 // A callable member, not a signal: it is asked for an area and answers through
                 // the reference. Here both arrows get false and other areas true.
                 bar->OnPaint = [&](bool &on, TALScrollbarArea area) {
                     on = area != saBtnArrowDown && area != saBtnArrowUp;
                 };
             }},
        },
        [&](TWOX_Canvas &c) { bar->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/scroll_bars.txt"));
}
