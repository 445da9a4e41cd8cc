// What screen readers are told: a form's accessible tree walked from the
// form, with the role, name, value and state of each control kind, and the
// actions a reader presses controls with.
#include "controlfixture.h"
#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/bitmapbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/panels/farbverlauf.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/lists/listboxheader.h"
#include "controls/panels/menutoolbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/edits/spinedit.h"
#include "controls/panels/tabcontrol.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/text2bttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/buttons/toolbttn.h"
#include "foundation/translate.h"
#include "controls/pictures/toolpictures.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace controltest;

namespace {

// Flattens a form's accessible tree to text and compares it with wanted lines, then works the same
// controls through the interfaces a reader uses. Line renders one node, Tree applies it to the
// form's direct children in order, and Expect puts the same role number before the rest of a
// wanted line. The first test compares such a tree as a whole. The second calls actions and sets a
// value through the accessible nodes, then checks the control, its node or the signals it sent.
std::string Line(QAccessibleInterface *node)
{
    const QAccessible::State state = node->state();
    // The role goes in as its number, as in Expect, so a failed comparison shows numbers: a check
    // box reads 44 "Metronom" checked.
    std::string line = std::to_string(int(node->role())) + " \"" + node->text(QAccessible::Name).toStdString() + "\"";
    const QString value = node->text(QAccessible::Value);
    // An empty value leaves out the equals sign too, which is why the wanted lines of plain
    // buttons stop after the name.
    if (!value.isEmpty())
        line += " = \"" + value.toStdString() + "\"";
    // The word unchecked is written just for nodes that can be checked. So the radio button Takt
    // reads unchecked, while the push button Hilfe shows neither word.
    if (state.checkable)
        line += state.checked ? " checked" : " unchecked";
    if (state.expandable)
        line += state.expanded ? " expanded" : " collapsed";
    if (state.disabled)
        line += " disabled";
    return line;
}

// The accessible children of the form, in order, each as one line.
std::vector<std::string> Tree(QWidget &form)
{
    std::vector<std::string> lines;
    // Qt keeps the interface in its own cache and owns it, so nothing here deletes it.
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&form);
    // One level deep: parts that a control exposes as children of its own do not appear in the
    // lines.
    for (int i = 0; i < root->childCount(); ++i)
        lines.push_back(Line(root->child(i)));
    return lines;
}

// The rest must bring its own quotes and keep Line's order: name, value, checked, expanded,
// disabled. A nameless control is written as a pair of empty quotes.
std::string Expect(QAccessible::Role role, const std::string &rest)
{
    return std::to_string(int(role)) + " " + rest;
}

}  // namespace

// Fills one form with controls whose names come from a caption, from setAccessibleName or from
// nowhere, then compares the whole tree. The form is the parent and deletes the controls. Their
// order of creation is the order of the wanted lines, so a new control needs its line at the
// matching place.
TEST(Accessibility, AFormsTreeNamesEveryControlKindWithItsRoleAndValue)
{
    ShownForm form;
    auto *check = new TC2_CheckBox(&form);
    // The ampersand marks the accelerator key and must not reach the reader: the wanted name is
    // plain Metronom.
    check->SetCaption("&Metronom");
    check->SetChecked(true);
    auto *radio = new TC2_RadioBttn(&form);
    radio->SetCaption("&Takt");
    auto *text2 = new TC2_Text2Bttn(&form);
    text2->SetCaption("&Suchen");
    auto *combo = new TC2_ComboBox(&form);
    combo->setAccessibleName(QStringLiteral("Instrument"));
    combo->SetItems({"Klavier", "Gitarre"});
    // Items count from 0 here, so index 1 is Gitarre.
    combo->SetItemIndex(1);
    auto *spin = new TC2_SpinEdit(&form);
    spin->setAccessibleName(QStringLiteral("Takte"));
    spin->SetMaxValue(127);
    spin->SetValue(8);
    auto *push = new TC2_TextBttn(&form);
    push->SetCaption("&Hilfe");
    auto *glyph = new TC2_BitBttn(&form);
    glyph->SetCaption("&Notiz");
    glyph->setEnabled(false);
    auto *speed = new TC2_SpeedBttn(&form);
    speed->SetCaption("Solo");
    // With a group index and held down, the button is told as checked; Hilfe and Notiz, set up
    // without these, carry no such state.
    speed->SetGroupIndex(1);
    speed->SetDown(true);
    auto *start = new TC2_BitmapBttn(&form);
    start->setAccessibleName(QStringLiteral("Neues Lied"));
    auto *slider = new TScrollComponent(&form);
    slider->setAccessibleName(QStringLiteral("Lautst\u00e4rke"));
    slider->SetValue(100);
    auto *led = new TLEDNumComponent(&form);
    led->SetLedValue(7);
    new TLEDComponent(&form);
    new TTestPiano(&form);
    auto *tabs = new TC2_WOXTabControl(&form);
    tabs->SetTabs({"Seite 1", "Seite 2"});
    // Tabs count from 1, unlike the combo box's items: 2 is Seite 2, the value of the tab list.
    tabs->SetActivTab(2);
    auto *strip = new TC2_MultiToolBttn(&form);
    strip->SetToolBttnKind(bkCheckBttn);
    strip->SetBitmap(ToolStripIcons(1));
    strip->SetnBttn(3);
    strip->SetHintList({"Ganze", "Halbe", "Viertel"});
    // Counted from 1 as well: button 2 takes the second hint, Halbe, as its value.
    strip->SetCheckedBttn(2);
    auto *header = new TC2_ListBoxHeader(&form);
    // The caption holds one byte for each umlaut or sharp s, while the wanted line is UTF-8, so
    // this also covers the conversion. The literal is split before the e because a hex escape
    // would otherwise take that letter as a further digit.
    header->Captions = {"Name", "Gr\xf6\xdf" "e", "Typ", "Datum", "Attr"};
    // Column 2 is the second caption, counted from 1, and becomes the header's value.
    header->SortColumn = 2;
    auto *bar = new TALScrollBar(&form);
    bar->SetPosition(30);
    auto *group = new TC2_WOXGroupBox(&form);
    group->SetCaption("Importfilter");
    auto *caption = new TWOXFarbverlauf(&form);
    caption->SetCaption("Sequenzer");
    auto *toolBox = new TWOXMenuToolBox(&form);
    toolBox->SetPanelType(ptTopMoveHeader);
    toolBox->SetCaption("Noten");

    // Compared as one vector, so a missing, additional or misplaced child fails the test as a
    // wrong text does. The LED and the piano have no name and still get a line.
    const std::vector<std::string> expected = {
        Expect(QAccessible::CheckBox, "\"Metronom\" checked"),
        Expect(QAccessible::RadioButton, "\"Takt\" unchecked"),
        Expect(QAccessible::Button, "\"Suchen\""),
        Expect(QAccessible::ComboBox, "\"Instrument\" = \"Gitarre\""),
        Expect(QAccessible::SpinBox, "\"Takte\" = \"8\""),
        Expect(QAccessible::Button, "\"Hilfe\""),
        Expect(QAccessible::Button, "\"Notiz\" disabled"),
        Expect(QAccessible::Button, "\"Solo\" checked"),
        Expect(QAccessible::Button, "\"Neues Lied\""),
        Expect(QAccessible::Slider, "\"Lautst\u00e4rke\" = \"100\""),
        Expect(QAccessible::SpinBox, "\"\" = \"7\""),
        Expect(QAccessible::ProgressBar, "\"\" = \"0\""),
        Expect(QAccessible::Graphic, "\"\""),
        Expect(QAccessible::PageTabList, "\"\" = \"Seite 2\""),
        Expect(QAccessible::ButtonMenu, "\"\" = \"Halbe\""),
        Expect(QAccessible::ColumnHeader, "\"\" = \"Gr\u00f6\u00dfe\""),
        // A scroll bar is named by its direction.
        Expect(QAccessible::ScrollBar, "\"" + TranslateE(14910) + "\" = \"30\""),
        Expect(QAccessible::Grouping, "\"Importfilter\""),
        Expect(QAccessible::TitleBar, "\"Sequenzer\""),
        Expect(QAccessible::Grouping, "\"Noten\" expanded"),
    };
    EXPECT_EQ(Tree(form), expected);
}

// Queries the nodes once and reads them again after each change, so they must report the control's
// present state and not the one they were made with.
TEST(Accessibility, ReadersPressToggleAndSetValuesAsTheUserDoes)
{
    ShownForm form;
    auto *check = new TC2_CheckBox(&form);
    auto *slider = new TScrollComponent(&form);
    auto *spin = new TC2_SpinEdit(&form);
    spin->SetMaxValue(127);
    auto *toolBox = new TWOXMenuToolBox(&form);
    toolBox->SetPanelType(ptTopMoveHeader);

    // Toggling a check box fires what a click fires.
    std::vector<std::string> events;
    // Both handlers write to one list, which lets the test check the order of the signals as well
    // as their number: OnClick comes before OnChange.
    QObject::connect(check, &TC2_CheckBox::OnClick, [&] { events.push_back("OnClick"); });
    QObject::connect(check, &TC2_CheckBox::OnChange, [&] { events.push_back("OnChange"); });
    QAccessibleInterface *checkNode = QAccessible::queryAccessibleInterface(check);
    // An assertion that ends the test, since the lines below call through this pointer.
    ASSERT_TRUE(checkNode->actionInterface());
    EXPECT_TRUE(checkNode->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    checkNode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(checkNode->state().checked);
    EXPECT_EQ(events, (std::vector<std::string>{"OnClick", "OnChange"}));

    // A slider's value set by a reader moves the knob and tells the release.
    QSignalSpy released(slider, &TScrollComponent::OnMouseUp);
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(slider)->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->maximumValue().toInt(), 127);
    // 200 lies above the maximum of 127, so the slider stops at 127 and still tells one release.
    value->setCurrentValue(200);
    EXPECT_EQ(slider->GetValue(), 127);   // within the bounds
    EXPECT_EQ(released.count(), 1);

    // A number field steps with increase and decrease, and tells OnChange.
    QSignalSpy changed(spin, &TC2_SpinEdit::OnChange);
    QAccessibleInterface *spinNode = QAccessible::queryAccessibleInterface(spin);
    spinNode->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    spinNode->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // Two increases of 1 from 0, with one OnChange for each.
    EXPECT_EQ(spin->Value(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(spinNode->text(QAccessible::Value), QStringLiteral("2"));

    // A tool box closes and opens.
    QAccessibleInterface *boxNode = QAccessible::queryAccessibleInterface(toolBox);
    // The box starts open, so one toggle closes it. The node's expanded state must follow
    // IsToolOpen.
    boxNode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(toolBox->IsToolOpen());
    EXPECT_FALSE(boxNode->state().expanded);

    // A disabled control does nothing.
    check->setEnabled(false);
    // The box is still ticked from the first toggle, so a toggle that got through would show as
    // unticked.
    checkNode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(check->Checked());
}
