// LED number painter, LED number field and LED meter.
#include "controlfixture.h"
#include "controls/displays/ledcontrols.h"
#include "foundation/colors.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

// The pairs fix three rules: nb_one adds one to the shown number, so 0 reads "1"; hexadecimal
// output is upper case and padded with zeros, so 256 in a field of 5 gives "0100" and not "100";
// the other bases here print plain decimal with a minus sign where needed.
TEST(LedNumber, TextFollowsTheNumberBase)
{
    struct Case {
        int32_t number;
        TNumberBase base;
        int32_t digits;
        const char *text;
    };
    const Case cases[] = {
        {0, nb_zero, 3, "0"},   {0, nb_one, 3, "1"},    {127, nb_hex, 3, "7F"}, {256, nb_hex, 5, "0100"},
        {-5, nb_none, 3, "-5"}, {12345, nb_zero, 5, "12345"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LedNumberText(c.number, c.base, c.digits), c.text) << c.number;
}

TEST(LedNumber, DigitsMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    const struct {
        int32_t number;
        TNumberBase base;
        int32_t digits;
    } fields[] = {{7, nb_zero, 3}, {42, nb_zero, 3}, {127, nb_hex, 3}, {8191, nb_zero, 5}, {-12, nb_zero, 3},
                  {0, nb_one, 3},  {0xBEEF, nb_hex, 5}};
    int y = 0;
    for (const auto &f : fields) {
        // The note goes in ahead of the drawing calls, so that each field in the recorded text
        // stands under its own label.
        canvas.Note(LedNumberText(f.number, f.base, f.digits) + " in " + std::to_string(f.digits) + " digits");
        DrawLedNumber(canvas, 2, y, f.number, f.base, f.digits, clBlack, clAqua);
        // Each field gets its own y (0, 12, 24 and so on), which also keeps equal drawing calls
        // apart in the recording.
        y += 12;
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/led_numbers.txt"));
}

class LedNumTest : public ::testing::Test {
protected:
    ShownForm form;
    // The form is the parent and therefore deletes the field; the form must stay declared first,
    // because its address is used here.
    TLEDNumComponent *led = new TLEDNumComponent(&form);
    void SetUp() override
    {
        led->setGeometry(10, 10, 30, 20);
        // Qt keeps a child hidden when it is added to a parent that is already visible, so it
        // needs its own show().
        led->show();
    }
};

// The press itself steps by one, and the ticks then step by 1, 3, 5 and 7: from 10 the values are
// 11, 12, 15, 20, 27. The right button raises and the left one lowers. A step past a bound is cut
// to it: 125 + 5 gives 127, and 1 - 3 gives 0.
TEST_F(LedNumTest, AHeldButtonStepsByOneThreeFiveSeven)
{
    struct Case {
        Qt::MouseButton button;
        int32_t start;
        std::vector<int32_t> values;   // after the press, then after each tick
    };
    const Case cases[] = {
        {Qt::RightButton, 10, {11, 12, 15, 20, 27}},
        {Qt::LeftButton, 30, {29, 28, 25, 20, 13}},
        {Qt::RightButton, 120, {121, 122, 125, 127, 127}},   // stays at the maximum
        {Qt::LeftButton, 3, {2, 1, 0, 0, 0}},                // the step falls back at the minimum
    };
    for (const Case &c : cases) {
        led->SetLedValue(c.start);
        QTest::mousePress(led, c.button, {}, QPoint(5, 5));
        // Read before the first tick, so this entry holds the effect of the press alone.
        std::vector<int32_t> seen{led->GetLedValue()};
        EXPECT_TRUE(led->RepeatTimer().isActive());
        EXPECT_EQ(led->RepeatTimer().interval(), 60);
        for (int tick = 0; tick < 4; ++tick) {
            // Calling the tick directly keeps the values independent of real time and of the 60 ms
            // interval.
            led->TimerTick();
            seen.push_back(led->GetLedValue());
        }
        // The next case expects a first tick of one again, so the step size must not survive from
        // one press to the next.
        QTest::mouseRelease(led, c.button, {}, QPoint(5, 5));
        EXPECT_FALSE(led->RepeatTimer().isActive());
        EXPECT_EQ(seen, c.values) << "from " << c.start;
    }
}

TEST_F(LedNumTest, AtABoundNoStepAndNoTimerStart)
{
    led->SetLedValue(127);
    QTest::mousePress(led, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(led->GetLedValue(), 127);
    EXPECT_FALSE(led->RepeatTimer().isActive());
    // The spy is created after the press and so counts the release alone: OnMouseUp must come even
    // when the value could not change.
    QSignalSpy up(led, &TLEDNumComponent::OnMouseUp);
    QTest::mouseRelease(led, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(up.count(), 1);
    EXPECT_TRUE(led->hasFocus());
}

TEST_F(LedNumTest, TheWheelCountsByOneWithinTheBounds)
{
    led->SetLedValue(126);
    QSignalSpy up(led, &TLEDNumComponent::OnMouseUp);
    Wheel(*led, 1);
    Wheel(*led, 1);
    EXPECT_EQ(led->GetLedValue(), 127);
    // Two turns but one signal: 126 to 127 reports a change, while the turn at the maximum stays
    // silent. The count is taken before the downward turn, which could add to it.
    EXPECT_EQ(up.count(), 1);
    Wheel(*led, -1);
    EXPECT_EQ(led->GetLedValue(), 126);
}

TEST_F(LedNumTest, NormalAndFocusedMatchTheGoldenRecording)
{
    led->SetLedValue(42);
    const std::string recorded = Recorded({{"cyan digits", [] {}},
                                           {"focused: yellow digits and a dotted frame",
                                            [&] {
                                                led->setFocus();
                                                // ASSERT needs a function returning void and leaves
                                                // only this lambda when it fails; the recording and
                                                // comparison after it still run.
                                                ASSERT_TRUE(led->hasFocus());
                                            }}},
                                          [&](TWOX_Canvas &c) { led->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/led_number_field.txt"));
}

// ShowLevel can only raise the lit level; DecayLevel and ClearLevel bring it down. The checks
// build on each other, each starting from the level the previous one left. The 37 fits a full
// scale of 127: 100 * 47 / 127 is just over 37.
TEST(LedMeter, LevelsRiseAndFallBySegments)
{
    TLEDComponent meter;
    meter.resize(100, 12);   // 47 segments, warning above 33
    EXPECT_EQ(meter.SegmentCount(), 47);
    EXPECT_EQ(meter.WarningSegment(), 33);
    meter.ShowLevel(100);
    EXPECT_EQ(meter.Level(), 37);
    meter.ShowLevel(50);   // below the lit level: nothing
    EXPECT_EQ(meter.Level(), 37);
    EXPECT_EQ(meter.DecayLevel(10), 27);
    // 27 - 30 would be negative; the level stops at 0, and a further decay leaves it there.
    EXPECT_EQ(meter.DecayLevel(30), 0);
    EXPECT_EQ(meter.DecayLevel(2), 0);
    meter.ShowLevel(1000);   // never beyond the bar
    EXPECT_EQ(meter.Level(), 47);
    meter.ClearLevel();
    EXPECT_EQ(meter.Level(), 0);
}

TEST(LedMeter, AMaximumOfZeroLightsNothing)
{
    TLEDComponent meter;
    // The size gives the bar segments to light, so the 0 below comes from the maximum and not from
    // an empty bar.
    meter.resize(100, 12);
    meter.SetMaxValue(0);
    meter.ShowLevel(100);
    EXPECT_EQ(meter.Level(), 0);
}

TEST(LedMeter, PaintingKeepsTheLitLevel)
{
    ShownForm form;
    // Declared after the form, the meter is destroyed first and leaves its parent; in the other
    // order the form would try to delete an object on the stack.
    TLEDComponent meter(&form);
    meter.setGeometry(10, 10, 40, 10);
    meter.show();
    meter.ShowLevel(127);
    // repaint() paints at once, without waiting for the event loop, so the next check really sees
    // the level after a paint.
    meter.repaint();
    EXPECT_EQ(meter.Level(), 17);
    const QImage shown = meter.grab().toImage();
    // The sample points lie at x = 2 * n + 3: 13 for n = 5, in the cyan part, and 33 for n = 15,
    // in the red part.
    EXPECT_EQ(shown.pixelColor(2 * 5 + 3, 5), ColorFromWin(clAqua));
    EXPECT_EQ(shown.pixelColor(2 * 15 + 3, 5), ColorFromWin(clRed));
}

// The steps work on one meter and add up, so a new state inherits everything set before it; moving
// one changes the recordings that follow.
TEST(LedMeter, StatesMatchTheGoldenRecording)
{
    ShownForm form;
    TLEDComponent meter(&form);
    meter.setGeometry(10, 10, 30, 8);
    const std::string recorded = Recorded(
        {
            {"empty", [] {}},
            {"at 100: cyan, red above the warning segment", [&] { meter.ShowLevel(100); }},
            {"disabled: grey", [&] { meter.setEnabled(false); }},
            {"vertical", [&] {
                 // Undoes the disabled state of the step before. The size and kind are set ahead
                 // of ShowLevel, so that the level is worked out for the upright bar.
                 meter.setEnabled(true);
                 meter.resize(8, 30);
                 meter.SetKind(gkVerticalLED);
                 meter.ShowLevel(127);
             }},
        },
        [&](TWOX_Canvas &c) { meter.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/led_meters.txt"));
}
