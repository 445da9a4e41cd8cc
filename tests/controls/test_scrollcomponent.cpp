// The slider with LED window, and the test piano.
#include "controlfixture.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/displays/testpiano.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

class SliderTest : public ::testing::Test {
protected:
    ShownForm form;
    TScrollComponent *slider = new TScrollComponent(&form);
    // The signals in the order they were raised, as short texts, so that a test can compare their
    // order as well as their number. A value message is written as 2000:id,value.
    std::vector<std::string> events;
    void SetUp() override
    {
        slider->setGeometry(10, 10, 160, 19);
        slider->show();
        QObject::connect(slider, &TScrollComponent::OnMouseUp, [&] { events.push_back("up"); });
        QObject::connect(slider, &TScrollComponent::ValueMessage, [&](int32_t id, int32_t value) {
            events.push_back("2000:" + std::to_string(id) + "," + std::to_string(value));
        });
        QObject::connect(slider, &TScrollComponent::LEDValueChanged, [&] { events.push_back("led"); });
        QObject::connect(slider, &TScrollComponent::OnMouseMove, [&] { events.push_back("move"); });
    }
};

TEST_F(SliderTest, BoundsSettersKeepMinimumBelowMaximumAndChooseTheLedDigits)
{
    // Measured with the default range, whose LED has three digits.
    const int32_t shortTrack = slider->TrackLength();
    slider->SetMaxValue(8191);
    slider->SetMinValue(-8192);
    EXPECT_EQ(slider->LedDigits(), 5);
    // The five-digit LED is 14 pixels wider, and the track loses exactly that.
    EXPECT_EQ(slider->TrackLength(), shortTrack - 14);
    // The minimum is still -8192 here, so the number of digits follows from the maximum alone.
    // There is no four-digit LED: 999 gives 3 digits and 1000 gives 5.
    slider->SetMaxValue(999);
    EXPECT_EQ(slider->LedDigits(), 3);
    slider->SetMaxValue(1000);
    EXPECT_EQ(slider->LedDigits(), 5);

    slider->SetMaxValue(127);
    slider->SetMinValue(0);
    slider->SetValue(50);
    slider->SetMinValue(20);   // the minimum setter always moves the value
    EXPECT_EQ(slider->GetValue(), 20);
    slider->SetMinValue(300);   // above the maximum: the value stays within the bounds
    EXPECT_EQ(slider->MinValue(), 127);
    EXPECT_EQ(slider->GetValue(), 127);
    slider->SetMaxValue(100);   // never below the minimum
    EXPECT_EQ(slider->MaxValue(), 127);
}

TEST_F(SliderTest, TheRoundKindHasNoLed)
{
    slider->SetScrollKind(gkHorizontalRound);
    EXPECT_FALSE(slider->LEDVisible());
    // Asking for the LED has no effect on the round kind, so it cannot come back this way.
    slider->SetLEDVisible(true);
    EXPECT_FALSE(slider->LEDVisible());
}

TEST_F(SliderTest, LedClicksCountAndRepeatWithAGrowingStep)
{
    struct Case {
        Qt::MouseButton button;
        int32_t start;
        std::vector<int32_t> values;   // after the press, then after each tick
        int leds;                      // LEDValueChanged raised by the ticks
    };
    // The press steps by 1 and the ticks by 1, 3 and 5: from 10 to 11, then 12, 15 and 20. The
    // left button counts down: 4 becomes 3, then 2, and the step of 3 stops at 0. Only ticks that
    // change the value raise LEDValueChanged, hence 2 in that row and none once 127 is reached.
    const Case cases[] = {
        {Qt::RightButton, 10, {11, 12, 15, 20}, 3},
        {Qt::RightButton, 126, {127, 127, 127, 127}, 0},
        {Qt::LeftButton, 4, {3, 2, 0, 0}, 2},
    };
    for (const Case &c : cases) {
        slider->SetValue(c.start);
        // Cleared after setting the start value, so only what the click raises is counted.
        events.clear();
        QTest::mousePress(slider, c.button, {}, QPoint(5, 8));
        std::vector<int32_t> seen{slider->GetValue()};
        // The first repeat waits 260 milliseconds; the first tick shortens the interval to 60.
        EXPECT_EQ(slider->RepeatTimer().interval(), 260);
        for (int tick = 0; tick < 3; ++tick) {
            // The ticks are called directly, so the test does not depend on real time passing.
            slider->TimerTick();
            EXPECT_EQ(slider->RepeatTimer().interval(), 60);
            seen.push_back(slider->GetValue());
        }
        QTest::mouseRelease(slider, c.button, {}, QPoint(5, 8));
        EXPECT_FALSE(slider->RepeatTimer().isActive());
        EXPECT_EQ(seen, c.values) << "from " << c.start;
        EXPECT_EQ(std::count(events.begin(), events.end(), "led"), c.leds);
        // The release sends the final value, and it has to be the last event.
        EXPECT_EQ(events.back(), "2000:0," + std::to_string(seen.back()));
    }
}

TEST_F(SliderTest, AClickOnTheLedAtTheMaximumDoesNothing)
{
    slider->SetValue(127);
    QTest::mousePress(slider, Qt::RightButton, {}, QPoint(5, 8));
    EXPECT_EQ(slider->GetValue(), 127);
    // The press changed nothing, so no repeat is started. This differs from the start at 126
    // above, where the press still moves the value.
    EXPECT_FALSE(slider->RepeatTimer().isActive());
}

TEST_F(SliderTest, TheKnobJumpsToTheClickAndFollowsADrag)
{
    // Track: 160 - 11 - 27 = 122 pixels from x = 28.
    struct Case {
        int x;
        int32_t value;
    };
    // The value is the distance from 28 times 127 / 122, rounded down: 89 gives 61 * 127 / 122 =
    // 63. Positions past the end stay at 127. The click at 22 still belongs to the track: it jumps
    // from 127 to 0, where a click on the LED would only step to 126.
    for (const Case &c : {Case{28, 0}, Case{89, 63}, Case{150, 127}, Case{159, 127}, Case{22, 0}}) {
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(c.x, 8));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(c.x, 8));
        EXPECT_EQ(slider->GetValue(), c.value) << "x " << c.x;
    }
    events.clear();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(60, 8));
    Drag(*slider, QPoint(100, 8), Qt::LeftButton);
    // 72 pixels along the track: 72 * 127 / 122 is just under 75 and is rounded down to 74.
    EXPECT_EQ(slider->GetValue(), 74);
    Drag(*slider, QPoint(120, 8), Qt::LeftButton, Qt::ShiftModifier);   // a modifier: no drag
    EXPECT_EQ(slider->GetValue(), 74);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, 8));
    // Only one move is recorded, as the drag with Shift raises none. The value is sent after the
    // mouse-up signal, so a handler of that signal runs first.
    EXPECT_EQ(events, (std::vector<std::string>{"move", "up", "2000:0,74"}));
}

TEST_F(SliderTest, AVerticalSliderHasItsMaximumAtTheTopAndRaisesNoMove)
{
    slider->setGeometry(10, 10, 23, 130);   // track 100 pixels from y = 22
    slider->SetScrollKind(gkVerticalBar);
    // The top of the track gives the maximum, and the drag to 122, at its bottom, gives 0.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(10, 22));
    EXPECT_EQ(slider->GetValue(), 127);
    Drag(*slider, QPoint(10, 122), Qt::LeftButton);
    EXPECT_EQ(slider->GetValue(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(10, 122));
    EXPECT_EQ(std::count(events.begin(), events.end(), "move"), 0);
}

TEST_F(SliderTest, TheWheelStepsByOneAndSendsTheValue)
{
    slider->SetValue(126);
    Wheel(*slider, 1);
    Wheel(*slider, 1);
    EXPECT_EQ(slider->GetValue(), 127);
    // The second step finds the value at its maximum and sends nothing, so there is one message,
    // not two.
    EXPECT_EQ(events, (std::vector<std::string>{"2000:0,127"}));
}

TEST_F(SliderTest, AnEmptyRangeOrAShortTrackNeitherDividesByZeroNorDrawsOutside)
{
    // Minimum and maximum are both 0 now, so a range used as a divisor would be zero in the click
    // and in the painting.
    slider->SetMaxValue(0);
    slider->SetValue(0);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(100, 8));
    EXPECT_EQ(slider->GetValue(), 0);
    TRecording_Canvas canvas;
    slider->Paint(canvas);
    // The track would be 30 - 11 - 27 = -8 pixels long. Any position then gives the minimum, and
    // painting must stay within the 30 pixels.
    slider->resize(30, 19);   // shorter than LED and knob
    slider->SetMaxValue(127);
    slider->SetValue(127);
    EXPECT_EQ(slider->ValueAtPos(25, 8), 0);
    // Drops what was painted at the full width, which would otherwise count towards the ink box.
    canvas.Clear();
    slider->Paint(canvas);
    const TRect ink = canvas.InkBox();
    EXPECT_GE(ink.Left, 0);
    EXPECT_LE(ink.Right, 30);
}

TEST_F(SliderTest, KindsMatchTheGoldenRecording)
{
    // The states build on one slider. Range, number base and LED are therefore set back before the
    // vertical kind, while the round kind drops the LED by itself.
    const std::string recorded = Recorded(
        {
            {"horizontal, 3-digit LED, at 100", [&] { slider->SetValue(100); }},
            {"no value: the LED shows 0", [&] { slider->SetValue(255); }},
            {"5-digit LED, hexadecimal", [&] {
                 slider->resize(180, 19);
                 slider->SetMaxValue(4095);
                 slider->SetNumBase(nb_hex);
                 slider->SetValue(256);
             }},
            {"without LED, button face", [&] {
                 slider->SetLEDVisible(false);
                 slider->SetBtnColor(true);
                 slider->SetValue(4095);
             }},
            {"vertical with LED", [&] {
                 slider->SetLEDVisible(true);
                 slider->SetMaxValue(127);
                 slider->SetNumBase(nb_one);
                 slider->SetScrollKind(gkVerticalBar);
                 slider->resize(23, 80);
                 slider->SetValue(64);
             }},
            {"round, our own knob face", [&] {
                 slider->SetScrollKind(gkHorizontalRound);
                 slider->resize(100, 24);
                 slider->SetValue(64);
             }},
        },
        [&](TWOX_Canvas &c) { slider->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/sliders.txt"));
}

TEST(TestPiano, KeyAtXGivesTheNoteUnderEveryPixel)
{
    TTestPiano piano;
    ASSERT_EQ(piano.size(), QSize(161, 29));
    // At the default width of 161 pixels each note is two pixels wide, starting with note 30 at
    // the left edge.
    for (int x = 0; x < 161; ++x)
        EXPECT_EQ(piano.KeyAtX(x), x / 2 + 30) << "x " << x;
    // The odd last pixel opens one more note: 160 / 2 + 30 = 110.
    EXPECT_EQ(piano.KeyAtX(160), 110);
    EXPECT_EQ(piano.KeyAtX(-40), 30);   // left of the keyboard while dragging
}

TEST(TestPiano, WideAndNarrowKeyboardsStayWithinTheNoteRange)
{
    TTestPiano piano;
    piano.resize(400, 29);   // five pixels a note
    EXPECT_EQ(piano.KeyAtX(0), 30);
    // 400 / 80 gives five pixels a note, so the last pixel is note 399 / 5 + 30 = 109.
    EXPECT_EQ(piano.KeyAtX(399), 109);
    piano.resize(161, 29);
    // 500 / 2 + 30 would be 280; the result is held at 126.
    EXPECT_EQ(piano.KeyAtX(500), 126);   // right of the keyboard while dragging
    piano.resize(50, 29);   // narrower than 80 pixels: one pixel a note
    // 50 / 80 would be 0 pixels a note and is raised to 1, which gives 49 + 30 = 79.
    EXPECT_EQ(piano.KeyAtX(49), 79);
}

TEST(TestPiano, PaintingMatchesTheGoldenRecording)
{
    TTestPiano piano;
    // The second state shrinks the same piano below the size of its picture, which is then cut off
    // on the right, not scaled.
    const std::string recorded = Recorded({{"161 x 29", [] {}},
                                           {"narrower than the picture: its left part",
                                            [&] { piano.resize(60, 20); }}},
                                          [&](TWOX_Canvas &c) { piano.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/test_piano.txt"));
}
