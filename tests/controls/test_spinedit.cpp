// Spin edit and zoom slider.
#include "controlfixture.h"
#include "controls/sliders/easyscroller.h"
#include "controls/edits/spinedit.h"
#include "foundation/textfuncs.h"
#include "support/golden.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

// Drives the spin edit and the zoom slider with mouse, key and wheel events on a shown form and
// checks their values, texts, timer and signals. Each fixture builds a new control for every test,
// so nothing carries over except the decimal separator, which is set before and put back after
// each spin edit test. Typing goes to the inner line edit, while presses and moves go to the
// control itself. Repeat ticks are called directly, so no test waits for the timer.
class SpinEditTest : public ::testing::Test {
protected:
    ShownForm form;
    // The controls are children of the form, which deletes them. The form is declared first
    // because these initializers already need its address.
    TC2_SpinEdit *spin = new TC2_SpinEdit(&form);
    // A second field that can take the focus, so that leaving the spin edit can be tested.
    QWidget *next = new QLineEdit(&form);
    void SetUp() override
    {
        SetLocaleDecimalSeparator('.');
        spin->SetAlignment(TAlignment::taRightJustify);
        spin->setGeometry(10, 10, 60, 21);
        next->setGeometry(10, 40, 60, 21);
        // The form is already visible, and Qt does not show a child added after that on its own.
        spin->show();
        next->show();
    }
    // The separator lives outside the fixture, so it must not remain set for the tests that
    // follow.
    void TearDown() override { SetLocaleDecimalSeparator(0); }
    QString Text() const { return spin->Edit()->text(); }
    void Type(const char *keys)
    {
        spin->Edit()->setFocus();
        // With everything selected the first key replaces the old text and the others append to
        // it. The control thus sees each intermediate text, "2", "20" and "200" for example.
        spin->Edit()->selectAll();
        QTest::keyClicks(spin->Edit(), keys);
    }
    // The upper or lower button half, as the pointer moves onto it.
    QPoint Half(bool up)
    {
        // At a width of 60 this is x = 51, over the buttons at the right edge; rows 5 and 15 lie
        // in the upper and lower half of the 21.
        const QPoint p(spin->width() - 9, up ? 5 : 15);
        // A move without a button sets the hot half first, as a real pointer would before it
        // presses.
        Drag(*spin, p, Qt::NoButton);
        return p;
    }
};

TEST_F(SpinEditTest, IntegerValuesAreRoundedHalfToEven)
{
    // Only the maximum is set. That -1 comes back as 0 shows a lower bound of 0 from the start.
    spin->SetMaxValue(10);
    for (auto [in, out, text] : {std::tuple{3.5, 4.0, "4"}, {2.5, 2.0, "2"}, {-1.0, 0.0, "0"}, {11.0, 10.0, "10"}}) {
        spin->SetValue(in);
        EXPECT_EQ(spin->Value(), out) << in;
        EXPECT_EQ(Text(), text) << in;
    }
}

TEST_F(SpinEditTest, TypingIsClippedWhenTheFieldIsLeftNotWhileTyping)
{
    spin->SetMinValue(20);
    spin->SetMaxValue(127);
    spin->SetValue(64);
    struct Case {
        const char *typed;
        const char *whileTyping;
        double valueWhileTyping;
        const char *afterLeaving;
        double valueAfterLeaving;
    };
    // The value follows the typing only while the number is in the bounds. For "200", 2 is too
    // small and leaves 64, 20 is taken, and 200 is too large and leaves 20. Losing the focus then
    // clips the text itself, so 200 becomes 127 and not the 20 last taken.
    const Case cases[] = {
        {"30", "30", 30, "30", 30},
        {"200", "200", 20, "127", 127},   // "20" on the way was in the bounds
        {"5", "5", 64, "20", 20},
        {"05", "05", 64, "20", 20},
        {"0", "0", 64, "20", 20},
        {"100", "100", 100, "100", 100},
    };
    for (const Case &c : cases) {
        // Starts each row from the same value; otherwise the 64 expected after "5" would be what
        // the row before had left.
        spin->SetValue(64);
        Type(c.typed);
        EXPECT_EQ(Text(), c.whileTyping) << c.typed;
        EXPECT_EQ(spin->Value(), c.valueWhileTyping) << c.typed;
        next->setFocus();
        EXPECT_EQ(Text(), c.afterLeaving) << c.typed;
        EXPECT_EQ(spin->Value(), c.valueAfterLeaving) << c.typed;
    }
}

TEST_F(SpinEditTest, EnterClipsTheTypedNumber)
{
    spin->SetMinValue(20);
    spin->SetMaxValue(127);
    Type("300");
    // Return clips at once while the focus stays in the field.
    QTest::keyClick(spin->Edit(), Qt::Key_Return);
    EXPECT_EQ(Text(), "127");
    EXPECT_EQ(spin->Value(), 127);
}

TEST_F(SpinEditTest, TypingZeroIntoAnEmptyFieldKeepsTheTextAndFiveIsRewritten)
{
    spin->SetMaxValue(10);
    Type("0");
    EXPECT_EQ(Text(), "0");
    // "05" is rewritten during typing because 5 lies within 0 to 10. With the minimum of 20 used
    // above, the same text stayed until the field was left.
    Type("05");
    EXPECT_EQ(Text(), "5");
    EXPECT_EQ(spin->Value(), 5);
}

TEST_F(SpinEditTest, OnlyDigitsAndEditingKeysType)
{
    spin->SetMaxValue(1000);
    // The letter, the minus and the point are dropped one by one, and the digits around them still
    // join to 123.
    Type("1a-2.3");
    EXPECT_EQ(Text(), "123");
}

TEST_F(SpinEditTest, ARealFieldKeepsItsValueWhenLeftAndTypesTheSeparator)
{
    spin->SetFloatValue(true);
    spin->SetMinValue(0.1);
    spin->SetMaxValue(3);
    spin->SetValue(1.5);
    spin->Edit()->setFocus();
    // Passing the focus through without typing must not round or rewrite the value.
    next->setFocus();
    EXPECT_EQ(spin->Value(), 1.5);
    EXPECT_EQ(Text(), "1.5");
    // The comma is accepted as a separator key and appears as the point set in SetUp.
    Type("2,25");
    EXPECT_EQ(Text(), "2.25");
    EXPECT_EQ(spin->Value(), 2.25);
}

TEST_F(SpinEditTest, AHeldButtonRepeatsAtTheRateOfTheRange)
{
    struct Case {
        double max, increment, start;
        bool up;
        int repeat;                  // interval after the first tick
        std::vector<double> values;  // after the press, then after each tick
    };
    // The smaller the range, the slower the repeat: 60 for 127, 80 for 50 and 120 for 10. A step
    // that would pass a bound is left out and not shortened: from 2 by 3 come 5 and 8, and 11
    // would exceed 10, so it stays at 8.
    const Case cases[] = {
        {127, 1, 10, true, 60, {11, 12, 13}},
        {50, 1, 10, true, 80, {11, 12, 13}},
        {10, 1, 5, true, 120, {6, 7, 8}},
        {10, 3, 2, true, 120, {5, 8, 8}},     // stops below the maximum
        {127, 1, 1, false, 60, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        spin->SetMaxValue(c.max);
        spin->SetIncrement(c.increment);
        spin->SetValue(c.start);
        const QPoint p = Half(c.up);
        QTest::mousePress(spin, Qt::LeftButton, {}, p);
        // The first wait is 200 whatever the range; the first tick switches to the faster
        // interval.
        EXPECT_EQ(spin->RepeatTimer().interval(), 200);
        std::vector<double> seen{spin->Value()};
        for (int tick = 0; tick < 2; ++tick) {
            spin->TimerTick();
            EXPECT_EQ(spin->RepeatTimer().interval(), c.repeat);
            seen.push_back(spin->Value());
        }
        QTest::mouseRelease(spin, Qt::LeftButton, {}, p);
        EXPECT_FALSE(spin->RepeatTimer().isActive());
        EXPECT_EQ(seen, c.values) << "max " << c.max << " from " << c.start;
    }
}

TEST_F(SpinEditTest, ClickSignalsComeInOrderAndTheWheelSteps)
{
    spin->SetMaxValue(127);
    spin->SetValue(5);
    std::vector<std::string> events;
    // The text is read inside the handler, so "click 6" proves that the field already shows the
    // new number when the first signal arrives.
    QObject::connect(spin, &TC2_SpinEdit::OnClick, [&] { events.push_back("click " + Text().toStdString()); });
    QObject::connect(spin, &TC2_SpinEdit::OnChange, [&] { events.push_back("change " + Text().toStdString()); });
    const QPoint p = Half(true);
    QTest::mouseClick(spin, Qt::LeftButton, {}, p);
    EXPECT_EQ(events, (std::vector<std::string>{"click 6", "change 6"}));
    Wheel(*spin, -1);
    EXPECT_EQ(spin->Value(), 5);
    QTest::keyClick(spin->Edit(), Qt::Key_Up);
    EXPECT_EQ(spin->Value(), 6);
}

TEST_F(SpinEditTest, IncrementAndBoundsSetters)
{
    spin->SetIncrement(0);
    // Whole-number mode turns an increment of 0 into 1 and rounds 2.6 to 3, while real mode below
    // keeps the 0.
    EXPECT_EQ(spin->Increment(), 1);
    spin->SetIncrement(2.6);
    EXPECT_EQ(spin->Increment(), 3);
    spin->SetFloatValue(true);
    spin->SetIncrement(0);
    EXPECT_EQ(spin->Increment(), 0);
    spin->SetValue(4);
    const QPoint p = Half(true);
    QTest::mouseClick(spin, Qt::LeftButton, {}, p);
    EXPECT_EQ(spin->Value(), 4);   // an increment of 0 does nothing

    spin->SetFloatValue(false);
    spin->SetMaxValue(10);
    spin->SetValue(8);
    spin->SetMaxValue(5);   // the value follows; the old text stays until the next write
    EXPECT_EQ(spin->Value(), 5);
    EXPECT_EQ(Text(), "8");
}

TEST_F(SpinEditTest, HoverTracksTheButtonHalves)
{
    Half(true);
    EXPECT_TRUE(spin->UpHot());
    // Goes straight from one half to the other, so the upper one has to be cleared without a leave
    // event.
    Half(false);
    EXPECT_TRUE(spin->DownHot());
    EXPECT_FALSE(spin->UpHot());
    Leave(*spin);
    EXPECT_FALSE(spin->DownHot());
}

TEST_F(SpinEditTest, StatesMatchTheGoldenRecording)
{
    const std::string recorded = Recorded(
        {
            {"idle, buttons right", [] {}},
            {"mouse over the upper half", [&] {
                 Enter(*spin);
                 Half(true);
             }},
            {"upper half held", [&] { QTest::mousePress(spin, Qt::LeftButton, {}, Half(true)); }},
            {"flat buttons", [&] {
                 // Each step starts from the state the last one left, so the held button has to be
                 // released before the flat look is recorded.
                 QTest::mouseRelease(spin, Qt::LeftButton, {}, Half(true));
                 Leave(*spin);
                 spin->SetFlatButton(true);
             }},
            {"disabled, buttons left", [&] {
                 spin->SetFlatButton(false);
                 spin->SetAlignment(TAlignment::taLeftJustify);
                 spin->setEnabled(false);
             }},
        },
        [&](TWOX_Canvas &c) { spin->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/spin_edits.txt"));
}

// Collects the thumb and end signals in one list, so a single comparison checks both their order
// and their offsets.
class ZoomSliderTest : public ::testing::Test {
protected:
    ShownForm form;
    TC2_EasyScroller *zoom = new TC2_EasyScroller(&form);
    std::vector<std::string> events;
    void SetUp() override
    {
        zoom->move(20, 20);
        zoom->show();
        // Fixed colours keep the golden recording apart from the control's defaults.
        zoom->SetColors(0xD2D7DA, 0x6A6D6E, 0x6A6D6E, 0xFFFFFF);
        QObject::connect(zoom, &TC2_EasyScroller::ThumbMessage,
                         [&](int32_t offset) { events.push_back("2102:" + std::to_string(offset)); });
        QObject::connect(zoom, &TC2_EasyScroller::EndMessage, [&] { events.push_back("2101"); });
    }
};

TEST_F(ZoomSliderTest, TheThumbMapsTheRangeOntoSixtyEightPixels)
{
    zoom->SetRangeFloat(0.5, 4, 2.25);
    // 2.25 lies halfway between 0.5 and 4: 1.75 / 3.5 * 68 = 34.
    EXPECT_DOUBLE_EQ(zoom->Thumb(), 34);
    // The setter takes a thumb position in pixels, while ScrollValue answers in units of the
    // range, so 68 reads back as 4.
    zoom->SetScrollValue(68);
    EXPECT_DOUBLE_EQ(zoom->ScrollValue(), 4);
    zoom->SetScrollValue(0);
    EXPECT_DOUBLE_EQ(zoom->ScrollValue(), 0.5);
    zoom->SetRangeInt(10, 40, 100);
    // The 100 lies above the range, and the thumb stops at the end of the track.
    EXPECT_DOUBLE_EQ(zoom->Thumb(), 68);
    zoom->SetRangeInt(10, 10, 10);   // an empty range divides by nothing
    EXPECT_DOUBLE_EQ(zoom->Thumb(), 0);
    EXPECT_DOUBLE_EQ(zoom->ScrollValue(), 10);
}

TEST_F(ZoomSliderTest, DraggingMovesTheThumbWithinTheTrackAndReportsIt)
{
    // With a range of 0 to 68 a value equals its pixel offset. Pointer x = 30 reports 24, so the
    // offset counts from x = 6, and the press at 51 hits the thumb at 45.
    zoom->SetRangeInt(0, 68, 45);
    zoom->SetMovesPointer(true);
    QTest::mousePress(zoom, Qt::LeftButton, {}, QPoint(51, 8));
    Drag(*zoom, QPoint(40, 8), Qt::LeftButton);   // the move caused by placing the pointer
    Drag(*zoom, QPoint(30, 8), Qt::LeftButton);
    Drag(*zoom, QPoint(-50, 8), Qt::LeftButton);
    Drag(*zoom, QPoint(300, 8), Qt::LeftButton);
    // The thumb is already at 68, so this second move adds no message.
    Drag(*zoom, QPoint(300, 8), Qt::LeftButton);
    QTest::mouseRelease(zoom, Qt::LeftButton, {}, QPoint(300, 8));
    EXPECT_EQ(events, (std::vector<std::string>{"2102:24", "2102:0", "2102:68", "2101"}));
}

TEST_F(ZoomSliderTest, WithoutPointerMovesTheThumbFollowsTheDistanceFromThePress)
{
    zoom->SetHorizStyle(false);
    EXPECT_EQ(zoom->size(), QSize(16, 80));
    zoom->SetRangeInt(0, 68, 20);
    zoom->SetMovesPointer(false);
    QTest::mousePress(zoom, Qt::LeftButton, {}, QPoint(8, 40));
    // Upwards counts as more here: 20 + (40 - 30) = 30. The pointer's own position plays no part,
    // and 200 gives 20 - 160, which is held at 0.
    Drag(*zoom, QPoint(8, 30), Qt::LeftButton);   // ten pixels up
    EXPECT_DOUBLE_EQ(zoom->Thumb(), 30);
    Drag(*zoom, QPoint(8, 200), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(zoom->Thumb(), 0);
    QTest::mouseRelease(zoom, Qt::LeftButton, {}, QPoint(8, 200));
    EXPECT_EQ(events, (std::vector<std::string>{"2102:30", "2102:0", "2101"}));
}

TEST_F(ZoomSliderTest, StylesMatchTheGoldenRecording)
{
    const std::string recorded =
        Recorded({{"horizontal at 45", [&] { zoom->SetRangeInt(0, 68, 45); }},
                  {"vertical at 20", [&] {
                       zoom->SetHorizStyle(false);
                       zoom->SetRangeInt(0, 68, 20);
                   }},
                  {"a thumb written beyond the track is shown at its end", [&] { zoom->SetScrollValue(500); }}},
                 [&](TWOX_Canvas &c) { zoom->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/zoom_sliders.txt"));
}
