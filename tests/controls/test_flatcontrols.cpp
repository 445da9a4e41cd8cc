// Radio button, flat text button and combo box of the flat set.
#include "controlfixture.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/text2bttn.h"
#include "support/golden.h"

#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

TEST(RadioBttn, CheckingOneUnchecksItsGroupOnly)
{
    QWidget form;
    QWidget otherParent;
    // a and b share a parent and the default group, c has the same parent but group 1, and d has
    // the default group under another parent.
    TC2_RadioBttn a(&form), b(&form), c(&form), d(&otherParent);
    c.SetGroupIndex(1);
    for (TC2_RadioBttn *button : {&a, &b, &c, &d})
        button->SetChecked(true);
    // Checking b cleared a, while c and d each stand alone in their group and leave the others as
    // they are.
    EXPECT_EQ((std::array{a.Checked(), b.Checked(), c.Checked(), d.Checked()}), (std::array{false, true, true, true}));
    a.SetChecked(true);
    EXPECT_EQ((std::array{a.Checked(), b.Checked(), c.Checked(), d.Checked()}), (std::array{true, false, true, true}));
    // Code may clear the checked button and leave the group with none checked; a click or the
    // space bar cannot.
    a.SetChecked(false);
    EXPECT_FALSE(a.Checked());
}

TEST(RadioBttn, AClickChecksAfterOnClickAndBeforeOnChange)
{
    ShownForm form;
    TC2_RadioBttn a(&form), b(&form);
    a.setGeometry(10, 10, 80, 17);
    b.setGeometry(10, 30, 80, 17);
    a.SetChecked(true);
    std::vector<std::string> events;
    // Both handlers read Checked() at the moment they are called, so the recorded words show that
    // OnClick still sees the old state and OnChange the new one.
    QObject::connect(&b, &TC2_RadioBttn::OnClick, [&] { events.push_back(b.Checked() ? "click checked" : "click"); });
    QObject::connect(&b, &TC2_RadioBttn::OnChange, [&] { events.push_back(b.Checked() ? "change checked" : "change"); });
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change checked"}));
    EXPECT_FALSE(a.Checked());
    // A click on a checked button changes nothing and raises no OnChange.
    events.clear();
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(events, (std::vector<std::string>{"click checked"}));
}

TEST(RadioBttn, SpaceChecksAnUncheckedButton)
{
    ShownForm form;
    TC2_RadioBttn a(&form);
    a.SetTabStop(true);
    a.setFocus();
    QSignalSpy change(&a, &TC2_RadioBttn::OnChange);
    // The first press checks the button, the second finds it checked and leaves it so. The spy
    // therefore counts one OnChange for two presses.
    QTest::keyClick(&a, Qt::Key_Space);
    EXPECT_TRUE(a.Checked());
    QTest::keyClick(&a, Qt::Key_Space);
    EXPECT_TRUE(a.Checked());
    EXPECT_EQ(change.count(), 1);
}

TEST(RadioBttn, StatesMatchTheGoldenRecording)
{
    ShownForm form;
    TC2_RadioBttn radio(&form);
    radio.setGeometry(10, 10, 80, 17);
    radio.SetCaption("Takt");
    radio.show();
    // The steps work on one and the same button, so each starts from what the step before left
    // behind. Moving or removing a step changes the pictures recorded after it.
    const std::string recorded = Recorded(
        {
            {"unchecked", [] {}},
            {"checked", [&] { radio.SetChecked(true); }},
            {"mouse over and pressed", [&] {
                 Enter(radio);
                 // The button is left held down here so that the pressed look is painted; the next
                 // step releases it.
                 QTest::mousePress(&radio, Qt::LeftButton, {}, QPoint(5, 5));
             }},
            {"disabled", [&] {
                 // The release has to come before the disabling, because Qt delivers no mouse
                 // events to a disabled widget.
                 QTest::mouseRelease(&radio, Qt::LeftButton, {}, QPoint(5, 5));
                 radio.setEnabled(false);
             }},
            {"right-aligned, focused", [&] {
                 // A disabled widget cannot take the focus, so it is enabled again before
                 // setFocus.
                 radio.setEnabled(true);
                 Leave(radio);
                 radio.SetAlignment(TAlignment::taRightJustify);
                 radio.SetTabStop(true);
                 radio.setFocus();
             }},
        },
        [&](TWOX_Canvas &c) { radio.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/radio_buttons.txt"));
}

TEST(Text2Bttn, EveryReleaseRaisesOnChangeAfterOnClick)
{
    ShownForm form;
    TC2_Text2Bttn button(&form);
    button.setGeometry(10, 10, 80, 23);
    std::vector<std::string> events;
    QObject::connect(&button, &TC2_Text2Bttn::OnClick, [&] { events.push_back("click"); });
    QObject::connect(&button, &TC2_Text2Bttn::OnChange, [&] { events.push_back("change"); });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button.Pressed());
    // The button is 80 wide, so a release at x = 200 lies outside it. That ends the press and
    // raises OnChange but no OnClick, which gives "click", "change" for the first click and a lone
    // "change" for this one.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_FALSE(button.Pressed());
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change", "change"}));
}

TEST(Text2Bttn, StatesMatchTheGoldenRecording)
{
    ShownForm form;
    TC2_Text2Bttn button(&form);
    button.setGeometry(10, 10, 80, 23);
    button.SetCaption("Suchen");
    const std::string recorded = Recorded(
        {
            {"bitmap face", [] {}},
            {"bitmap face, lit", [&] { Enter(button); }},
            {"flat, mouse over, centred", [&] {
                 // The mouse still counts as over the button from the step before; Leave comes
                 // only after the pressed state.
                 button.SetFlatButton(true);
                 button.SetAlignment(TAlignment::taCenter);
             }},
            {"flat, pressed: silver inside", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5)); }},
            {"flat, right-aligned, a caption shortened to the face", [&] {
                 // This ends the press of the step before, so that the shortened caption is
                 // painted on a released button.
                 QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
                 Leave(button);
                 button.SetAlignment(TAlignment::taRightJustify);
                 button.SetCaption("Alle Dateien durchsuchen");
             }},
            {"flat, disabled", [&] { button.setEnabled(false); }},
        },
        [&](TWOX_Canvas &c) { button.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/text2_buttons.txt"));
}

// Googletest builds a new fixture for each test, so the combo box and the event list start fresh
// every time. The form is declared first because the combo box takes its address, and as the Qt
// parent it also deletes the combo box.
class ComboTest : public ::testing::Test {
protected:
    ShownForm form;
    TC2_ComboBox *combo = new TC2_ComboBox(&form);
    std::vector<std::string> events;
    void SetUp() override
    {
        combo->setGeometry(10, 10, 120, 21);
        combo->SetAlignment(TAlignment::taRightJustify);
        combo->SetCaption("(keine)");
        combo->show();
        // The signals are connected after the set-up calls, so the list holds only what the test
        // itself causes. "change" carries the index that the handler sees.
        QObject::connect(combo, &TC2_ComboBox::OnClick, [&] { events.push_back("click"); });
        QObject::connect(combo, &TC2_ComboBox::OnChange,
                         [&] { events.push_back("change " + std::to_string(combo->ItemIndex())); });
    }
    std::string Shown()
    {
        // The control is painted into a throwaway canvas first, so the caption returned is the one
        // it has after drawing itself.
        TRecording_Canvas canvas;
        combo->Paint(canvas);
        return combo->Caption();
    }
};

TEST_F(ComboTest, TheCaptionFollowsAValidItemIndexOnly)
{
    combo->SetItems({"Klavier", "Gitarre"});
    EXPECT_EQ(Shown(), "(keine)");
    // Index 5 is past the end of a list of two, so the caption given in SetUp stays.
    combo->SetItemIndex(5);
    EXPECT_EQ(Shown(), "(keine)");
    combo->SetItemIndex(1);
    EXPECT_EQ(Shown(), "Gitarre");
}

TEST_F(ComboTest, APickFromTheMenuSetsTheIndexAndRaisesOnChange)
{
    combo->SetItems({"Klavier", "Gitarre", "Harmonika"});
    // Setting the index from code raises no OnChange; the expected events below start with the
    // pick.
    combo->SetItemIndex(0);
    // The press opens the menu and stays held while the entry is picked. The pick gives the first
    // "change 2", and the release afterwards adds "click" and the second "change 2".
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(5, 5));
    QMenu *menu = combo->Menu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_EQ(menu->actions()[2]->text(), "Harmonika");
    menu->actions()[2]->trigger();
    menu->close();
    QTest::mouseRelease(combo, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(events, (std::vector<std::string>{"change 2", "click", "change 2"}));
    EXPECT_EQ(Shown(), "Harmonika");
}

TEST_F(ComboTest, AnEmptyListLeavesNoStaleMenuEntries)
{
    combo->SetItems({"Klavier", "Gitarre"});
    // Opening the menu once with two items fills it, so that there are old entries to clear when
    // the list becomes empty.
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(5, 5));
    combo->Menu()->close();
    QTest::mouseRelease(combo, Qt::LeftButton, {}, QPoint(5, 5));
    combo->SetItems({});
    // With no items the press leaves the menu without actions and does not show it.
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(combo->Menu()->actions().isEmpty());
    EXPECT_FALSE(combo->Menu()->isVisible());
    QTest::mouseRelease(combo, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(ComboTest, TheWheelStepsThroughTheList)
{
    combo->SetItems({"a", "b", "c"});
    combo->SetItemIndex(0);
    // A step of -1 goes down the list: 0 to 1, 1 to 2, and the third stops at the last item
    // without an event. The step of 1 then goes back to 1.
    Wheel(*combo, -1);
    Wheel(*combo, -1);
    Wheel(*combo, -1);
    EXPECT_EQ(combo->ItemIndex(), 2);
    Wheel(*combo, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"change 1", "change 2", "change 1"}));
}

TEST_F(ComboTest, StatesMatchTheGoldenRecording)
{
    combo->SetItems({"Klavier", "Gitarre", "Harmonika mit einem langen Namen"});
    // One combo box runs through all steps, so hover and the flat button are undone by hand where
    // a later state should not show them.
    const std::string recorded = Recorded(
        {
            {"caption, buttons right", [] {}},
            {"an item, mouse over", [&] {
                 combo->SetItemIndex(1);
                 Enter(*combo);
             }},
            {"a long item shortened, flat button", [&] {
                 Leave(*combo);
                 combo->SetItemIndex(2);
                 combo->SetFlatButton(true);
             }},
            {"buttons left, parent colour", [&] {
                 combo->SetFlatButton(false);
                 combo->SetAlignment(TAlignment::taLeftJustify);
                 combo->SetParentColor(true);
             }},
            {"disabled", [&] { combo->setEnabled(false); }},
        },
        [&](TWOX_Canvas &c) { combo->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/combo_boxes.txt"));
}

TEST(FlatControls, TabPassesControlsWhoseTabStopIsOff)
{
    ShownForm form;
    TC2_CheckBox box(&form);
    TC2_RadioBttn skipped(&form);
    TC2_ComboBox combo(&form);
    TC2_Text2Bttn button(&form);
    // Qt's tab order follows the order of creation, which would put this button between the check
    // box and the combo box.
    skipped.SetTabStop(false);
    for (QWidget *control : std::initializer_list<QWidget *>{&box, &skipped, &combo, &button})
        control->show();
    box.setFocus();
    ASSERT_TRUE(box.hasFocus());
    QTest::keyClick(&box, Qt::Key_Tab);
    EXPECT_TRUE(combo.hasFocus());
    QTest::keyClick(&combo, Qt::Key_Tab);
    EXPECT_TRUE(button.hasFocus());
    // The focused text button is pressed by the space bar.
    std::vector<std::string> events;
    // Connected only after the tabbing, so the list holds just what the space bar raises.
    QObject::connect(&button, &TC2_Text2Bttn::OnClick, [&] { events.push_back("click"); });
    QObject::connect(&button, &TC2_Text2Bttn::OnChange, [&] { events.push_back("change"); });
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change"}));
}
