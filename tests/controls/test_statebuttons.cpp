// Push and speed buttons, bitmap state buttons and the panel.
#include "controlfixture.h"
#include "controls/buttons/bitmapbttn.h"
#include "controls/pictures/controlpictures.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/colors.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

namespace {

// A strip of count 16 x 16 cells, each a square of its own colour on
// magenta (transparent).
QImage Strip(int count)
{
    QImage strip(16 * count, 16, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    // Each cell gets its own colour, from (40, 80, 200) in cell 0 to (190, 80, 80) in cell 3, with
    // a transparent border of 4 around the 8 x 8 square. Cell 5 would need a red of 290, beyond
    // 255, so longer strips need another formula.
    for (int cell = 0; cell < count; ++cell)
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                strip.setPixel(16 * cell + x, y, qRgb(50 * cell + 40, 80, 200 - 40 * cell));
    return strip;
}

}  // namespace

TEST(TextBttn, CaptionIsCentredWithItsAcceleratorUnderlined)
{
    ShownForm form;
    // The button sits on the stack with the form as its parent, so it has to be declared after the
    // form. It is then destroyed first and takes itself off the parent, which otherwise would try
    // to delete it.
    TC2_TextBttn button(&form);
    button.setGeometry(10, 10, 75, 25);
    button.SetCaption("&Hilfe");
    const std::string recorded = Recorded(
        {
            {"normal", [] {}},
            {"mouse over", [&] { Enter(button); }},
            {"down", [&] { button.setDown(true); }},
            {"focused: the grey outline", [&] {
                 // The steps build on each other, so down and mouse-over are undone first and the
                 // outline is recorded on an otherwise normal button.
                 button.setDown(false);
                 Leave(button);
                 button.setFocus();
             }},
            {"disabled", [&] { button.setEnabled(false); }},
            {"FlatButton: nothing of its own", [&] {
                 button.setEnabled(true);
                 button.SetFlatButton(true);
             }},
            {"5 pixels wide: nothing", [&] {
                 // Takes back the flat look, because that draws nothing either and would hide the
                 // reason for the empty result.
                 button.SetFlatButton(false);
                 button.resize(5, 25);
             }},
        },
        [&](TWOX_Canvas &c) { button.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/text_buttons.txt"));
}

TEST(TextBttn, ADoubleClickActsAsASecondPress)
{
    ShownForm form;
    TC2_TextBttn button(&form);
    button.setGeometry(10, 10, 75, 25);
    std::vector<std::string> events;
    QObject::connect(&button, &TC2_TextBttn::OnClick, [&] { events.push_back("click"); });
    QObject::connect(&button, &TC2_TextBttn::OnChange, [&] { events.push_back("change"); });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The second press of a double click comes as a double-click event.
    QTest::mouseDClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // Two full clicks are counted, and a change has to be the last event. The number of changes in
    // between is left open.
    EXPECT_EQ(std::count(events.begin(), events.end(), "click"), 2);
    EXPECT_EQ(events.front(), "click");
    EXPECT_EQ(events.back(), "change");
}

TEST(SpeedBttn, GlyphCellsFollowTheState)
{
    QWidget form;
    TC2_SpeedBttn button(&form);
    button.SetGlyph(Strip(4));
    button.SetNumGlyphs(4);
    struct Case {
        const char *state;
        std::function<void()> enter;
        int cell;
    };
    // The strip is ordered normal, disabled, down, mouse over. The steps add up: the button is
    // still down when the mouse enters, so mouse-over wins over down, and both still hold when it
    // is disabled, so disabled wins over both. A single glyph uses cell 0 even under the mouse.
    const Case cases[] = {
        {"normal", [] {}, 0},
        {"down", [&] {
             // The group comes before the down state, since a button without a group does not stay
             // down.
             button.SetGroupIndex(1);
             button.SetDown(true);
         }, 2},
        {"mouse over", [&] { Enter(button); }, 3},
        {"disabled", [&] { button.setEnabled(false); }, 1},
        {"one glyph, mouse over", [&] {
             button.setEnabled(true);
             button.SetNumGlyphs(1);
         }, 0},
    };
    for (const Case &c : cases) {
        c.enter();
        EXPECT_EQ(button.GlyphCell(), c.cell) << c.state;
    }
}

TEST(SpeedBttn, GroupsKeepOneButtonDownAndAllowAllUpRaisesIt)
{
    ShownForm form;
    TC2_SpeedBttn a(&form), b(&form), loose(&form);
    a.setGeometry(10, 10, 25, 25);
    b.setGeometry(40, 10, 25, 25);
    loose.setGeometry(70, 10, 25, 25);
    // The same index under the same parent makes a and b exclude each other; the third button
    // keeps no group.
    a.SetGroupIndex(3);
    b.SetGroupIndex(3);
    QSignalSpy clicks(&b, &TC2_SpeedBttn::OnClick);
    QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a.Down());
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(b.Down());
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b.Down());   // the last one stays down
    // Allowing all up on b is enough to let a click raise b itself.
    b.SetAllowAllUp(true);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b.Down());
    // The second click on b changed nothing in its state but was still signalled, so clicks are
    // not a count of changes.
    EXPECT_EQ(clicks.count(), 3);
    QTest::mouseClick(&loose, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(loose.Down());   // a button without a group never stays down
    // By now a is up, as b took its place earlier, so the check after the release shows that
    // leaving the button cancels the press.
    QTest::mousePress(&a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&a, Qt::LeftButton, {}, QPoint(200, 5));   // released outside: no click
    EXPECT_FALSE(a.Down());
}

TEST(SpeedBttn, ADisabledSingleGlyphIsGrey)
{
    QWidget form;
    TC2_SpeedBttn button(&form);
    button.resize(25, 25);
    // One glyph means there is no disabled cell to pick, so the grey has to be computed from the
    // normal picture.
    button.SetGlyph(Strip(1));
    button.setEnabled(false);
    const QImage cell = GlyphCellImage(button.Glyph(), 1, button.GlyphCell(), true);
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            const QColor c = cell.pixelColor(x, y);
            // The transparent border carries no colour of its own and would fail the bounds below.
            if (c.alpha() == 0)
                continue;
            EXPECT_EQ(c.red(), c.green());
            // The grey has to stay between 96 and 223, which excludes both near-black and
            // near-white pixels.
            EXPECT_GE(c.red(), 96);
            EXPECT_LE(c.red(), 223);
        }
}

TEST(SpeedBttn, StatesMatchTheGoldenRecording)
{
    ShownForm form;
    TC2_SpeedBttn button(&form);
    button.setGeometry(10, 10, 60, 25);
    button.SetGlyph(Strip(4));
    button.SetNumGlyphs(4);
    button.SetCaption("Solo");
    const std::string recorded = Recorded(
        {
            {"normal", [] {}},
            {"mouse over", [&] { Enter(button); }},
            {"held", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5)); }},
            {"down in its group", [&] {
                 // The press of the step before must end first, or the group's down face would be
                 // recorded with the button still held.
                 QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
                 Leave(button);
                 button.SetGroupIndex(1);
                 button.SetDown(true);
             }},
            {"flat and down: the normal face", [&] { button.SetFlat(true); }},
            {"disabled, glyph on top with spacing 1", [&] {
                 button.setEnabled(false);
                 // With the glyph on top the caption needs room below it, so the face becomes
                 // narrower and taller than the 60 x 25 used so far.
                 button.resize(40, 44);
                 button.SetLayout(blGlyphTop);
                 button.SetSpacing(1);
             }},
        },
        [&](TWOX_Canvas &c) { button.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/speed_buttons.txt"));
}

// Holds one button with a picture set by name and writes its click and release signals into one
// list, so their order can be compared.
class BitmapBttnTest : public ::testing::Test {
protected:
    ShownForm form;
    TC2_BitmapBttn *button = new TC2_BitmapBttn(&form);
    std::vector<std::string> events;
    void SetUp() override
    {
        // START_NEW is 256 x 66, four cells of 64, so one cell fills the button without being
        // stretched.
        button->setGeometry(10, 10, 64, 66);
        button->SetBitName("START_NEW");
        button->show();
        QObject::connect(button, &TC2_BitmapBttn::OnClick, [&] { events.push_back("click"); });
        QObject::connect(button, &TC2_BitmapBttn::ReleaseMessage,
                         [&](int32_t id) { events.push_back("2010:" + std::to_string(id)); });
    }
    // The second argument selects the cell order of pictures set by name, which suits the
    // START_NEW of SetUp. A strip set as a bitmap uses the other order.
    int ShownCell() const { return TC2_BitmapBttn::CellOf(button->Shown(), true); }
};

TEST_F(BitmapBttnTest, TheCellsFollowMouseOverPressAndLeave)
{
    EXPECT_EQ(ShownCell(), 0);
    Enter(*button);
    EXPECT_EQ(ShownCell(), 3);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // In a named picture the pressed button keeps the mouse-over cell, so pressing it changes
    // nothing visible.
    EXPECT_EQ(ShownCell(), 3);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    // After a release inside, the button goes back to mouse-over and not to normal, because the
    // pointer has not left yet.
    EXPECT_EQ(button->Shown(), bkOverBtn);
    Leave(*button);
    EXPECT_EQ(ShownCell(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "2010:0"}));
}

TEST_F(BitmapBttnTest, ReleasingOutsideRestoresTheStateAndStillSendsTheMessage)
{
    // With the checked kind a release inside would change the state, so an unchanged state proves
    // that the release outside did not count.
    button->SetCheckedKind(true);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // x = 100 lies outside the 64 pixels of the button. The click is dropped but the release
    // message is still sent, so a receiver cannot take that message for a click.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(button->GetState(), bkUpBtn);
    EXPECT_EQ(button->Shown(), bkUpBtn);
    EXPECT_EQ(events, (std::vector<std::string>{"2010:0"}));
}

TEST_F(BitmapBttnTest, CheckedKindTogglesAndOtherwiseReturnsToNormal)
{
    const struct {
        bool checkedKind;
        std::vector<TBitBtnKind> states;
    } cases[] = {{true, {bkCheckedBtn, bkUpBtn, bkCheckedBtn}}, {false, {bkUpBtn, bkUpBtn, bkUpBtn}}};
    for (const auto &c : cases) {
        // One button serves both rows, and the first ends checked, so the state has to go back
        // before the second starts.
        button->SetState(bkUpBtn);
        button->SetCheckedKind(c.checkedKind);
        std::vector<TBitBtnKind> seen;
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
            seen.push_back(button->GetState());
        }
        EXPECT_EQ(seen, c.states) << "checked kind " << c.checkedKind;
    }
}

TEST_F(BitmapBttnTest, ADisabledStripButtonShowsTheDisabledCellAndANamedOneItsState)
{
    // The two orders place the states differently: checked is cell 2 in a named picture and cell 3
    // in a strip, where cell 2 belongs to pressed.
    EXPECT_EQ(TC2_BitmapBttn::CellOf(bkCheckedBtn, true), 2);
    EXPECT_EQ(TC2_BitmapBttn::CellOf(bkCheckedBtn, false), 3);
    EXPECT_EQ(TC2_BitmapBttn::CellOf(bkPressedBtn, false), 2);
    EXPECT_EQ(TC2_BitmapBttn::CellOf(bkOverCheckedBtn, true), 0);
    button->setEnabled(false);
    TRecording_Canvas named;
    button->DrawState(named, bkUpBtn);
    const QImage &strip = ControlPicture("START_NEW");
    TRecording_Canvas expected;
    // The expected text comes from recording the same call by hand. The source starts at 0, so a
    // disabled named button still shows its normal cell.
    expected.StretchDraw(TRect{0, 0, 64, 66}, strip.copy(0, 0, 64, 66));
    EXPECT_EQ(named.Text(), expected.Text());

    QSignalSpy change(button, &TC2_BitmapBttn::OnChange);
    button->SetBitName("");
    button->SetBitmap(Strip(4));
    // The spy was already listening during both setters above, and together they send one change.
    EXPECT_EQ(change.count(), 1);
    // The strip is 4 * 16 = 64 wide, so the button becomes 32 wide, twice the width of a cell, and
    // each cell is stretched to fill it.
    EXPECT_EQ(button->size(), QSize(32, 16));   // half the picture's width
    TRecording_Canvas fromStrip;
    button->DrawState(fromStrip, bkCheckedBtn);
    TRecording_Canvas disabledCell;
    // Checked alone would pick cell 3 of the strip, at x = 48. The disabled button takes cell 1,
    // at x = 16, whatever state it is asked to draw.
    disabledCell.StretchDraw(TRect{0, 0, 32, 16}, Strip(4).copy(16, 0, 16, 16));
    EXPECT_EQ(fromStrip.Text(), disabledCell.Text());
}

TEST_F(BitmapBttnTest, StatesMatchTheGoldenRecording)
{
    const std::string recorded = Recorded(
        {
            {"normal: cell 0", [] {}},
            {"mouse over: cell 3", [&] { Enter(*button); }},
            {"checked: cell 2", [&] {
                 Leave(*button);
                 button->SetState(bkCheckedBtn);
             }},
            {"disabled state: cell 1", [&] { button->SetState(bkDesabledBtn); }},
            {"flat state: no cell in the strip, nothing", [&] { button->SetState(bkFlatBtn); }},
        },
        [&](TWOX_Canvas &c) { button->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/bitmap_buttons.txt"));
}

TEST(BttnComponent, TheBaseTogglesOnReleaseInsideAndSwapsTheFontColour)
{
    ShownForm form;
    TC2_BttnComponent button(&form);
    button.setGeometry(10, 10, 20, 22);
    button.SetColorLeave(clBlack);
    button.SetColorEnter(clRed);
    Enter(button);
    EXPECT_EQ(button.FontColor(), clRed);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.Shown(), bkDownBtn);
    // x = 50 is outside the 20 pixels of the button, which therefore shows itself raised while the
    // mouse button is still held.
    Drag(button, QPoint(50, 5), Qt::LeftButton);
    EXPECT_EQ(button.Shown(), bkUpBtn);
    // No move leads back in before this release. The position of the release decides, not the last
    // drag, so the button still toggles.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.BitBtnKind(), bkCheckedBtn);
    Leave(button);
    EXPECT_EQ(button.FontColor(), clBlack);
}

TEST(Panel, FramesMatchTheGoldenRecording)
{
    ShownForm form;
    TC2_WOXPanel panel(&form);
    panel.setGeometry(10, 10, 120, 60);
    TC2_WOXGroupBox group(&form);
    group.setGeometry(10, 80, 120, 60);
    // Both controls are 120 x 60 and paint onto one recording, so the two sections show where each
    // frame begins: the panel's at the top, the box's at y = 6.
    TRecording_Canvas canvas;
    canvas.Note("panel: the frame from the top, no gap");
    panel.SetBorderColor(clBlack);
    panel.Paint(canvas);
    canvas.Note("group box without caption: an unbroken frame from y = 6");
    group.SetBorderColor(clBlack);
    group.Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/panels.txt"));
}

TEST(GroupBox, HideAllControlsLeavesAnEmptyBoxAsItIs)
{
    TC2_WOXGroupBox group;
    // With no child to hide, the call has to return normally and must not leave a new widget
    // behind.
    group.HideAllControls();
    EXPECT_TRUE(group.findChildren<QWidget *>().isEmpty());
}
