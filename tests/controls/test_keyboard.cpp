// Every control kind from the keyboard alone: one table per kind of the key,
// the state before and after, and the events the key fired in their order.
// A key that changes a value fires what a mouse doing the same fires.
#include "controlfixture.h"
#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/bitmapbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/lists/listboxheader.h"
#include "controls/panels/menutoolbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/edits/spinedit.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/text2bttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/buttons/toolbttn.h"
#include "controls/pictures/toolpictures.h"
#include "foundation/codepage.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace controltest;

namespace {

// The test's own set function reads "before", and RunTable compares "after" with the state
// followed by the focus note. Both strings must therefore use the words that test chose for its
// states.
struct TKeyRow {
    const char *key;      // "Tab", "Shift+Tab", "Space", "Enter", "Left", ..., "Alt+M"
    std::string before;   // the state the control is put into
    std::string after;    // the state it shows afterwards ("; focus next" when the focus left)
    std::string events;   // the events fired, in order, blank-separated
};

// What QTest needs to send a key: the key code and the modifiers held with it.
struct TKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Named keys come from the table. Any other name is read as an accelerator by its last letter,
// which must be a capital: for "Alt+M", 'M' - 'A' is 12, and Key_A + 12 is Key_M. A new named key
// therefore has to be added to the table.
TKey KeyOf(const std::string &name)
{
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, so the table maps it to that rather
    // than to Key_Tab with Shift.
    static const std::map<std::string, TKey> keys = {
        {"Tab", {Qt::Key_Tab, Qt::NoModifier}},         {"Shift+Tab", {Qt::Key_Backtab, Qt::ShiftModifier}},
        {"Space", {Qt::Key_Space, Qt::NoModifier}},     {"Enter", {Qt::Key_Return, Qt::NoModifier}},
        {"Left", {Qt::Key_Left, Qt::NoModifier}},       {"Right", {Qt::Key_Right, Qt::NoModifier}},
        {"Up", {Qt::Key_Up, Qt::NoModifier}},           {"Down", {Qt::Key_Down, Qt::NoModifier}},
        {"Home", {Qt::Key_Home, Qt::NoModifier}},       {"End", {Qt::Key_End, Qt::NoModifier}},
        {"PgUp", {Qt::Key_PageUp, Qt::NoModifier}},     {"PgDn", {Qt::Key_PageDown, Qt::NoModifier}},
        {"F4", {Qt::Key_F4, Qt::NoModifier}},           {"Alt+Down", {Qt::Key_Down, Qt::AltModifier}},
    };
    if (const auto it = keys.find(name); it != keys.end())
        return it->second;
    // "Alt+X": the accelerator letter.
    return {Qt::Key(Qt::Key_A + (name.back() - 'A')), Qt::AltModifier};
}

// A dialog (so that Enter and the accelerators behave as in the program's
// forms) holding a check box before and one after the control under test.
class KeyForm : public QDialog {
public:
    KeyForm()
    {
        // A size in pixels does not depend on the screen's resolution, as one in points would.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        setFont(font);
        setPalette(LightDesktopPalette());
        resize(420, 200);
        previous = new TC2_CheckBox(this);
        previous->SetCaption("Vorher");
        previous->setGeometry(5, 5, 80, 17);
    }

    // The control under test comes after the previous box; the next box follows it.
    void Finish(QWidget *control)
    {
        // The second check box is created only here, after the control, and the tab order is then
        // set outright as previous, control, next. A test with several controls adds its others to
        // this chain after calling Finish.
        next = new TC2_CheckBox(this);
        next->SetCaption("Nachher");
        next->setGeometry(5, 170, 80, 17);
        setTabOrder(previous, control);
        setTabOrder(control, next);
        // The pointer is moved well away first, so that it does not rest on a control when the
        // form appears.
        QCursor::setPos(QPoint(3000, 3000));
        // Focus and key events need an active window, so the form is shown and its activation
        // awaited before any row runs.
        show();
        (void)QTest::qWaitForWindowActive(this);
    }

    // "; focus next" or "; focus previous" when the focus left the control.
    std::string FocusNote() const
    {
        // The result is empty when the focus stayed on the control, but also when it went to a
        // widget other than the two check boxes. A test with several controls has to report such a
        // move in its own state text.
        QWidget *focused = QApplication::focusWidget();
        return focused == next ? "; focus next" : focused == previous ? "; focus previous" : "";
    }

    // Both boxes belong to the form as their Qt parent. next stays null until Finish has run.
    TC2_CheckBox *previous = nullptr;
    TC2_CheckBox *next = nullptr;
};

// Everything RunTable needs to drive one control. It owns nothing: the form, the control and the
// event list must outlive the run, and so must whatever the two functions capture by reference.
// set and state have to agree on their words, since a row feeds one and is checked against the
// other.
struct TKind {
    KeyForm *form;
    QWidget *control;                                   // focused before each key
    std::function<void(const std::string &)> set;       // puts the control into a named state
    std::function<std::string()> state;                 // names the state it is in
    std::vector<std::string> *events;
};

// Each row: focus, state, key; then the state and the events it fired.
void RunTable(const TKind &kind, const std::vector<TKeyRow> &rows)
{
    for (const TKeyRow &row : rows) {
        // The row before may have moved the focus away, as Tab does, so each row takes it back
        // first.
        kind.control->setFocus(Qt::OtherFocusReason);
        // A control may pass its focus on to an inner widget, which is why a focus proxy is
        // accepted too. A failed ASSERT leaves only this function, so the remaining rows are
        // skipped while the calling test goes on.
        ASSERT_TRUE(kind.control->hasFocus() || kind.control->focusProxy()) << row.key;
        // The state is set after the focus, because some set functions place the focus themselves.
        // The events are cleared after that, so that whatever the setting raised is not counted as
        // the key's doing.
        kind.set(row.before);
        kind.events->clear();
        const TKey key = KeyOf(row.key);
        // The release goes where the focus is then, as on a desktop.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : kind.control;
        // The key goes to the widget that has the focus, not to the control, so that an inner
        // field gets it just as it would from a user.
        QTest::keyPress(target, key.key, key.modifiers);
        // The focus is read again, since the press may have moved it: Tab pressed on the control
        // is released on the next check box.
        QWidget *releasedOn = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        QTest::keyRelease(releasedOn, key.key, key.modifiers);
        // The events are joined with single blanks, so OnClick followed by OnChange(on) reads
        // "OnClick OnChange(on)" and a key that fires nothing gives the empty string.
        std::string fired;
        for (const std::string &event : *kind.events)
            fired += (fired.empty() ? "" : " ") + event;
        EXPECT_EQ(kind.state() + kind.form->FocusNote(), row.after) << row.key << " from " << row.before;
        EXPECT_EQ(fired, row.events) << row.key << " from " << row.before;
    }
}

// Records the named events of a control.
template <class Control, class Signal>
void Record(Control *control, Signal signal, std::vector<std::string> &events, std::string name)
{
    // The handler takes and ignores arguments of any number and type, so one template serves
    // signals of different signatures. It keeps a reference to the list, which must live as long
    // as signals can arrive, and its own copy of the name.
    QObject::connect(control, signal, [&events, name](auto &&...) { events.push_back(name); });
}

}  // namespace

TEST(Keyboard, CheckBox)
{
    KeyForm form;
    auto *box = new TC2_CheckBox(&form);
    // The letter after the ampersand is the accelerator that the "Alt+M" row presses.
    box->SetCaption("&Metronom");
    box->setGeometry(5, 40, 120, 17);
    form.Finish(box);
    std::vector<std::string> events;
    Record(box, &TC2_CheckBox::OnClick, events, "OnClick");
    // OnChange sees the new tick, as after a click.
    QObject::connect(box, &TC2_CheckBox::OnChange, [&] { events.push_back(box->Checked() ? "OnChange(on)" : "OnChange(off)"); });
    // Only the word "on" ticks the box; any other word clears it.
    const TKind kind{&form, box, [&](const std::string &s) { box->SetChecked(s == "on"); },
                     [&] { return std::string(box->Checked() ? "on" : "off"); }, &events};
    // The space bar and the accelerator toggle the box. Enter, the arrows, Home and End change
    // neither the tick nor the focus.
    RunTable(kind, {
                       {"Tab", "off", "off; focus next", ""},
                       {"Shift+Tab", "off", "off; focus previous", ""},
                       {"Space", "off", "on", "OnClick OnChange(on)"},
                       {"Space", "on", "off", "OnClick OnChange(off)"},
                       {"Enter", "off", "off", ""},
                       {"Left", "on", "on", ""},
                       {"Right", "on", "on", ""},
                       {"Up", "off", "off", ""},
                       {"Down", "off", "off", ""},
                       {"Home", "off", "off", ""},
                       {"End", "off", "off", ""},
                       {"Alt+M", "off", "on", "OnClick OnChange(on)"},
                   });
    // The mouse fires the same.
    box->SetChecked(false);
    events.clear();
    // The box was cleared just before, so the click ticks it and has to give the same two events
    // as the space bar does from "off".
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(events, (std::vector<std::string>{"OnClick", "OnChange(on)"}));
}

TEST(Keyboard, RadioButtonGroup)
{
    KeyForm form;
    TC2_RadioBttn *buttons[3];
    const char *captions[] = {"&Ganze", "&Halbe", "&Viertel"};
    std::vector<std::string> events;
    // Every event is prefixed with its button's letter, so that a row shows which member of the
    // group raised it.
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TC2_RadioBttn(&form);
        buttons[i]->SetCaption(captions[i]);
        buttons[i]->setGeometry(5, 40 + 20 * i, 100, 17);
        const std::string name(1, "GHV"[i]);
        Record(buttons[i], &TC2_RadioBttn::OnClick, events, name + ":OnClick");
        Record(buttons[i], &TC2_RadioBttn::OnChange, events, name + ":OnChange");
    }
    // Finish links only the first button into the chain. The two calls after it put the others
    // behind it, giving previous, G, H, V, next.
    form.Finish(buttons[0]);
    QWidget::setTabOrder(buttons[0], buttons[1]);
    QWidget::setTabOrder(buttons[1], buttons[2]);
    // The state: the checked button and, when it moved within the group, the focused one.
    auto state = [&] {
        // All three buttons are looked at, so two checked at once would show up as two letters and
        // fail the row.
        std::string s;
        for (int i = 0; i < 3; ++i)
            if (buttons[i]->Checked())
                s += "GHV"[i];
        // H, where each row starts, is left out of the note. A move to V therefore reads "V, focus
        // V", while a row that stays on H shows the letter of the checked button alone.
        for (int i = 0; i < 3; ++i)
            if (buttons[i]->hasFocus() && i != 1)
                s += std::string(", focus ") + "GHV"[i];
        return s;
    };
    auto set = [&](const std::string &s) {
        // The word is one letter, and each button is checked or cleared according to whether it is
        // its own.
        for (int i = 0; i < 3; ++i)
            buttons[i]->SetChecked(s == std::string(1, "GHV"[i]));
        buttons[1]->setFocus();
    };
    // H has the focus before each key; Tab leaves the group, whose members
    // Tab does not visit one by one.
    RunTable({&form, buttons[1], set, state, &events},
             {
                 {"Tab", "H", "H; focus next", ""},
                 {"Shift+Tab", "H", "H; focus previous", ""},
                 {"Space", "G", "H", "H:OnClick H:OnChange"},
                 {"Space", "H", "H", "H:OnClick"},
                 {"Enter", "G", "G", ""},
                 {"Down", "H", "V, focus V", "V:OnClick V:OnChange"},
                 {"Right", "H", "V, focus V", "V:OnClick V:OnChange"},
                 {"Up", "H", "G, focus G", "G:OnClick G:OnChange"},
                 {"Left", "H", "G, focus G", "G:OnClick G:OnChange"},
                 {"Home", "H", "H", ""},
                 {"End", "H", "H", ""},
                 {"Alt+V", "H", "V, focus V", "V:OnClick V:OnChange"},
             });
    // From the last button the arrow goes round to the first.
    set("V");
    // set has just put the focus on H, so V has to be given it before the arrow is pressed.
    buttons[2]->setFocus();
    QTest::keyClick(buttons[2], Qt::Key_Down);
    EXPECT_TRUE(buttons[0]->Checked() && buttons[0]->hasFocus());
}

TEST(Keyboard, ComboBox)
{
    KeyForm form;
    auto *combo = new TC2_ComboBox(&form);
    combo->setGeometry(5, 40, 150, 21);
    combo->SetItems({"Klavier", "Gitarre", "Bass", "Harmonika"});
    form.Finish(combo);
    std::vector<std::string> events;
    Record(combo, &TC2_ComboBox::OnChange, events, "OnChange");
    Record(combo, &TC2_ComboBox::OnClick, events, "OnClick");
    // Asking for the state also closes an open menu, so that the next row does not find it in the
    // way. "2 menu at 2" means that item 2 is chosen and the open menu highlights its entry 2.
    auto state = [&] {
        std::string s = std::to_string(combo->ItemIndex());
        if (combo->Menu()->isVisible()) {
            s += " menu at " + std::to_string(combo->Menu()->actions().indexOf(combo->Menu()->activeAction()));
            combo->Menu()->hide();
        }
        return s;
    };
    // The words are plain indices. -1 stands for no item chosen, and Down from there goes to 0.
    const TKind kind{&form, combo, [&](const std::string &s) { combo->SetItemIndex(std::stoi(s)); }, state, &events};
    // The list does not wrap: Up on item 0 and Down on item 3 keep the index and fire nothing.
    // Space, F4 and Alt+Down open the menu on the current item without changing it.
    RunTable(kind, {
                       {"Tab", "1", "1; focus next", ""},
                       {"Shift+Tab", "1", "1; focus previous", ""},
                       {"Down", "1", "2", "OnChange"},
                       {"Right", "1", "2", "OnChange"},
                       {"Up", "1", "0", "OnChange"},
                       {"Left", "1", "0", "OnChange"},
                       {"Up", "0", "0", ""},
                       {"Down", "3", "3", ""},
                       {"Down", "-1", "0", "OnChange"},
                       {"Home", "2", "0", "OnChange"},
                       {"End", "1", "3", "OnChange"},
                       {"Enter", "1", "1", ""},
                       {"Space", "2", "2 menu at 2", ""},
                       {"F4", "1", "1 menu at 1", ""},
                       {"Alt+Down", "3", "3 menu at 3", ""},
                   });
    // A pick from the open list fires what a pick with the mouse fires.
    combo->SetItemIndex(0);
    events.clear();
    QTest::keyClick(combo, Qt::Key_Space);
    // The keys that follow are sent to the menu itself, so the test stops here if it did not open.
    ASSERT_TRUE(combo->Menu()->isVisible());
    // The menu opens on the current item 0, Down moves to entry 1 and Return picks it. That raises
    // a single OnChange.
    QTest::keyClick(combo->Menu(), Qt::Key_Down);
    QTest::keyClick(combo->Menu(), Qt::Key_Return);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"OnChange"}));
}

TEST(Keyboard, FlatTextButton)
{
    KeyForm form;
    auto *button = new TC2_Text2Bttn(&form);
    button->setGeometry(5, 40, 120, 23);
    button->SetCaption("&Suchen");
    form.Finish(button);
    std::vector<std::string> events;
    Record(button, &TC2_Text2Bttn::OnClick, events, "OnClick");
    Record(button, &TC2_Text2Bttn::OnChange, events, "OnChange");
    // The button keeps no state that a key could change, so setting does nothing and the state is
    // always "-". The rows check only the focus and the events.
    const TKind kind{&form, button, [](const std::string &) {}, [] { return std::string("-"); }, &events};
    // Both Space and Enter press this button, and the arrow keys leave the focus where it is.
    RunTable(kind, {
                       {"Tab", "-", "-; focus next", ""},
                       {"Shift+Tab", "-", "-; focus previous", ""},
                       {"Space", "-", "-", "OnClick OnChange"},
                       {"Enter", "-", "-", "OnClick OnChange"},
                       {"Left", "-", "-", ""},
                       {"Down", "-", "-", ""},
                       {"Home", "-", "-", ""},
                       {"Alt+S", "-", "-", "OnClick OnChange"},
                   });
    events.clear();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(events, (std::vector<std::string>{"OnClick", "OnChange"}));
}

TEST(Keyboard, PushAndGlyphButtons)
{
    // The first round tests the text button and the second the glyph button. The text button is
    // handled through a pointer to TC2_BitBttn, its base class, so both share one table.
    for (bool glyph : {false, true}) {
        KeyForm form;
        TC2_BitBttn *button = glyph ? new TC2_BitBttn(&form) : new TC2_TextBttn(&form);
        button->setGeometry(5, 40, 100, 25);
        button->SetCaption("&Hilfe");
        form.Finish(button);
        std::vector<std::string> events;
        Record(button, &TC2_BitBttn::OnClick, events, "OnClick");
        Record(button, &TC2_BitBttn::OnChange, events, "OnChange");
        const TKind kind{&form, button, [](const std::string &) {}, [] { return std::string("-"); }, &events};
        // Left and Right move the focus to the neighbouring control here, unlike on the flat text
        // button. The accelerator has no row, because RunTable reads the events straight after the
        // release and would look too early.
        RunTable(kind, {
                           {"Tab", "-", "-; focus next", ""},
                           {"Shift+Tab", "-", "-; focus previous", ""},
                           {"Space", "-", "-", "OnClick OnChange"},
                           {"Enter", "-", "-", "OnClick OnChange"},
                           {"Right", "-", "-; focus next", ""},
                           {"Left", "-", "-; focus previous", ""},
                           {"Home", "-", "-", ""},
                           {"End", "-", "-", ""},
                       });
        // The accelerator presses the button after Qt's short animation.
        events.clear();
        QTest::keyClick(button, Qt::Key_H, Qt::AltModifier);
        // This keeps processing events until both signals have arrived or the wait runs out.
        QTRY_COMPARE(events.size(), size_t(2));
        // The value of glyph in the message tells which of the two rounds failed.
        EXPECT_EQ(events, (std::vector<std::string>{"OnClick", "OnChange"})) << glyph;
    }
}

TEST(Keyboard, SpeedButtonOfAGroup)
{
    KeyForm form;
    auto *button = new TC2_SpeedBttn(&form);
    button->setGeometry(5, 40, 60, 24);
    button->SetCaption("&Solo");
    button->SetGroupIndex(1);
    // The button is alone in its group, and with this set it may come up again, which the row from
    // "down" to "up" relies on.
    button->SetAllowAllUp(true);
    button->SetTabStop(true);
    form.Finish(button);
    std::vector<std::string> events;
    Record(button, &TC2_SpeedBttn::OnClick, events, "OnClick");
    // Only the word "down" presses the button in; any other word brings it up.
    const TKind kind{&form, button, [&](const std::string &s) { button->SetDown(s == "down"); },
                     [&] { return std::string(button->Down() ? "down" : "up"); }, &events};
    // Of the plain keys only Space toggles the button; Enter leaves it as it is.
    RunTable(kind, {
                       {"Tab", "up", "up; focus next", ""},
                       {"Shift+Tab", "up", "up; focus previous", ""},
                       {"Space", "up", "down", "OnClick"},
                       {"Space", "down", "up", "OnClick"},
                       {"Enter", "up", "up", ""},
                       {"Right", "up", "up", ""},
                       {"Home", "up", "up", ""},
                       {"Alt+S", "up", "down", "OnClick"},
                   });
    // Without a tab stop (tool bars) Tab passes it by.
    button->SetTabStop(false);
    // Starting from the check box before it, a single Tab has to land on the one after it.
    form.previous->setFocus();
    QTest::keyClick(form.previous, Qt::Key_Tab);
    EXPECT_TRUE(form.next->hasFocus());
}

TEST(Keyboard, BitmapStateButton)
{
    KeyForm form;
    auto *button = new TC2_BitmapBttn(&form);
    button->setGeometry(5, 40, 64, 66);
    button->SetBitName("START_LAYOUT");
    // With this set a press switches between up and checked, and the rows for Space and Enter go
    // through both directions.
    button->SetCheckedKind(true);
    form.Finish(button);
    std::vector<std::string> events;
    Record(button, &TC2_BitmapBttn::OnClick, events, "OnClick");
    // The rows know ReleaseMessage by the text "2010", and expect it after OnClick.
    Record(button, &TC2_BitmapBttn::ReleaseMessage, events, "2010");
    // Any word but "checked" puts the button up, and any state but bkCheckedBtn is reported as up.
    const TKind kind{&form, button, [&](const std::string &s) { button->SetState(s == "checked" ? bkCheckedBtn : bkUpBtn); },
                     [&] { return std::string(button->GetState() == bkCheckedBtn ? "checked" : "up"); }, &events};
    RunTable(kind, {
                       {"Tab", "up", "up; focus next", ""},
                       {"Shift+Tab", "up", "up; focus previous", ""},
                       {"Space", "up", "checked", "OnClick 2010"},
                       {"Enter", "checked", "up", "OnClick 2010"},
                       {"Left", "up", "up", ""},
                       {"End", "up", "up", ""},
                   });
}

TEST(Keyboard, SpinEdit)
{
    KeyForm form;
    auto *spin = new TC2_SpinEdit(&form);
    spin->setGeometry(5, 40, 64, 21);
    spin->SetAlignment(TAlignment::taRightJustify);
    spin->SetMaxValue(127);
    form.Finish(spin);
    std::vector<std::string> events;
    Record(spin, &TC2_SpinEdit::OnChange, events, "OnChange");
    // The state is read from the text of the inner field, so the rows check what the user sees.
    // PgUp adds 10 (64 to 74), PgDn from 5 stops at 0, and Up at the maximum of 127 stays there
    // but still raises OnChange.
    const TKind kind{&form, spin, [&](const std::string &s) { spin->SetValue(std::stoi(s)); },
                     [&] { return FromQString(spin->Edit()->text()); }, &events};
    // The keys that type and move the caret are the field's; each key
    // released in it tells OnChange once, as typing does and as the release
    // of a button does.
    RunTable(kind, {
                       {"Tab", "64", "64; focus next", ""},
                       {"Shift+Tab", "64", "64; focus previous", ""},
                       {"Up", "64", "65", "OnChange"},
                       {"Down", "64", "63", "OnChange"},
                       {"Up", "127", "127", "OnChange"},
                       {"PgUp", "64", "74", "OnChange"},
                       {"PgDn", "5", "0", "OnChange"},
                       {"Home", "64", "64", "OnChange"},
                       {"End", "64", "64", "OnChange"},
                       {"Space", "64", "64", "OnChange"},
                       {"Enter", "64", "64", "OnChange"},
                   });
    // A click on the up button: a step, and OnChange at the release.
    spin->SetValue(64);
    events.clear();
    // The field is 64 wide and 21 high, so this is the point (56, 5), near the right edge and in
    // the upper half, where the up button is.
    const QPoint up(spin->width() - 8, 5);
    QTest::mouseMove(spin, up);
    QTest::mouseClick(spin, Qt::LeftButton, {}, up);
    EXPECT_EQ(FromQString(spin->Edit()->text()), "65");
    EXPECT_EQ(events, (std::vector<std::string>{"OnChange"}));
}

TEST(Keyboard, SliderAndKnob)
{
    KeyForm form;
    auto *slider = new TScrollComponent(&form);
    slider->setGeometry(5, 40, 160, 19);
    form.Finish(slider);
    std::vector<std::string> events;
    QObject::connect(slider, &TScrollComponent::OnMouseUp, [&](Qt::MouseButton) { events.push_back("OnMouseUp"); });
    // ValueMessage is recorded as "2000" with the new value in brackets; its first argument is
    // ignored. A key that changes the value raises OnMouseUp as well, ahead of the message.
    QObject::connect(slider, &TScrollComponent::ValueMessage,
                     [&](int32_t, int32_t value) { events.push_back("2000(" + std::to_string(value) + ")"); });
    const TKind kind{&form, slider, [&](const std::string &s) { slider->SetValue(std::stoi(s)); },
                     [&] { return std::to_string(slider->GetValue()); }, &events};
    // The arrows step by 1 and the page keys by 16: 64 becomes 80, and 10 stops at 0. At the end
    // of the range, as with Right on 127, nothing changes and nothing fires.
    RunTable(kind, {
                       {"Tab", "64", "64; focus next", ""},
                       {"Shift+Tab", "64", "64; focus previous", ""},
                       {"Right", "64", "65", "OnMouseUp 2000(65)"},
                       {"Up", "64", "65", "OnMouseUp 2000(65)"},
                       {"Left", "64", "63", "OnMouseUp 2000(63)"},
                       {"Down", "64", "63", "OnMouseUp 2000(63)"},
                       {"Right", "127", "127", ""},
                       {"PgUp", "64", "80", "OnMouseUp 2000(80)"},
                       {"PgDn", "10", "0", "OnMouseUp 2000(0)"},
                       {"Home", "64", "0", "OnMouseUp 2000(0)"},
                       {"End", "64", "127", "OnMouseUp 2000(127)"},
                       {"Space", "64", "64", ""},
                       {"Enter", "64", "64", ""},
                   });
    // A click on the track moves the knob and tells the same at the release.
    events.clear();
    // The exact value under x = 100 is left open. The test asks only for two events with OnMouseUp
    // first, and the count is asserted because events[0] is read next.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(100, 9));
    ASSERT_EQ(events.size(), size_t(2));
    EXPECT_EQ(events[0], "OnMouseUp");
}

TEST(Keyboard, LedNumberField)
{
    KeyForm form;
    auto *field = new TLEDNumComponent(&form);
    field->setGeometry(5, 40, 30, 20);
    field->SetMinValue(1);
    field->SetMaxValue(16);
    form.Finish(field);
    std::vector<std::string> events;
    // The signal carries a mouse button even when a key caused it: a key that raises the number
    // reports the right button, one that lowers it the left.
    QObject::connect(field, &TLEDNumComponent::OnMouseUp, [&](Qt::MouseButton button) {
        events.push_back(button == Qt::RightButton ? "OnMouseUp(right)" : "OnMouseUp(left)");
    });
    const TKind kind{&form, field, [&](const std::string &s) { field->SetLedValue(std::stoi(s)); },
                     [&] { return std::to_string(field->GetLedValue()); }, &events};
    // The page keys step by 10 and stop at the limits set above: 5 goes to 15, 10 goes to 16
    // instead of 20, and 5 goes down to 1. Left on 1 changes nothing and stays silent.
    RunTable(kind, {
                       {"Tab", "5", "5; focus next", ""},
                       {"Shift+Tab", "5", "5; focus previous", ""},
                       {"Up", "5", "6", "OnMouseUp(right)"},
                       {"Right", "5", "6", "OnMouseUp(right)"},
                       {"Down", "5", "4", "OnMouseUp(left)"},
                       {"Left", "1", "1", ""},
                       {"PgUp", "5", "15", "OnMouseUp(right)"},
                       {"PgUp", "10", "16", "OnMouseUp(right)"},
                       {"PgDn", "5", "1", "OnMouseUp(left)"},
                       {"Home", "5", "1", "OnMouseUp(left)"},
                       {"End", "5", "16", "OnMouseUp(right)"},
                       {"Space", "5", "5", ""},
                   });
}

TEST(Keyboard, TabControl)
{
    KeyForm form;
    auto *tabs = new TC2_WOXTabControl(&form);
    tabs->setGeometry(5, 40, 300, 21);
    tabs->SetTabs({"Seite 1", "Seite 2", "Seite 3", "Seite 4"});
    tabs->SetTabWidth(-1);
    tabs->SetTabHeight(-1);
    form.Finish(tabs);
    std::vector<std::string> events;
    Record(tabs, &TC2_WOXTabControl::OnTabChanged, events, "OnTabChanged");
    // Tabs count from 1, so Home gives 1 and End gives 4 for the four pages.
    const TKind kind{&form, tabs, [&](const std::string &s) { tabs->SetActivTab(std::stoi(s)); },
                     [&] { return std::to_string(tabs->ActivTab()); }, &events};
    // Right and Down go forward, Left and Up go back, and there is no wrapping: Left on the first
    // tab keeps it and fires nothing.
    RunTable(kind, {
                       {"Tab", "2", "2; focus next", ""},
                       {"Shift+Tab", "2", "2; focus previous", ""},
                       {"Right", "2", "3", "OnTabChanged"},
                       {"Down", "2", "3", "OnTabChanged"},
                       {"Left", "2", "1", "OnTabChanged"},
                       {"Up", "2", "1", "OnTabChanged"},
                       {"Left", "1", "1", ""},
                       {"Home", "3", "1", "OnTabChanged"},
                       {"End", "2", "4", "OnTabChanged"},
                       {"Space", "2", "2", ""},
                   });
}

TEST(Keyboard, ToolStrips)
{
    KeyForm form;
    auto *grid = new TC2_MultiToolBttn(&form);
    grid->move(5, 40);
    grid->SetToolBttnKind(bkCheckBttn);
    grid->SetAllowAllUp(false);
    grid->SetBitmap(ToolStripIcons(1), ToolStripIcons(2));
    grid->SetnBttn(8);
    // Eight buttons in four columns give two rows, 1 to 4 and 5 to 8, so moving down a row adds 4
    // to the number.
    grid->SetnColl(4);
    grid->Loaded();
    auto *single = new TC2_SingleToolBttn(&form);
    single->move(150, 40);
    single->SetToolBttnKind(bkCheckBttn);
    single->SetBitmap(ToolStripIcons(1), ToolStripIcons(2));
    // The six buttons count from 1 and form a single sequence for the keys: Down and Right both go
    // from 3 to 4, and End goes to 6.
    single->SetnBttn(6);
    single->Loaded();
    form.Finish(grid);
    // The strip goes between the grid and the last check box. Tab from the grid therefore lands on
    // the strip, which the focus note does not name, so the grid's table has a row for Shift+Tab
    // only.
    QWidget::setTabOrder(grid, single);
    QWidget::setTabOrder(single, form.next);
    std::vector<std::string> events;
    QObject::connect(grid, &TC2_MultiToolBttn::OnBttnChecked,
                     [&](int n) { events.push_back("OnBttnChecked(" + std::to_string(n) + ")"); });
    Record(single, &TC2_SingleToolBttn::OnClick, events, "OnClick");
    // The grid: the keyboard's cursor moves, the space bar chooses its button.
    auto gridState = [&] {
        return "checked " + std::to_string(grid->GetCheckedBttn());
    };
    // substr(8) skips the word "checked" and the blank after it, so "checked 2" sets button 2.
    RunTable({&form, grid, [&](const std::string &s) { grid->SetCheckedBttn(std::stoi(s.substr(8))); }, gridState, &events},
             {
                 {"Shift+Tab", "checked 1", "checked 1; focus previous", ""},
                 {"Space", "checked 2", "checked 2", "OnBttnChecked(2)"},
                 {"Enter", "checked 3", "checked 3", "OnBttnChecked(3)"},
             });
    // Arrows move the cursor from the checked button without choosing; Space chooses.
    for (auto [key, target] : {std::pair{Qt::Key_Right, 3}, {Qt::Key_Down, 7}, {Qt::Key_End, 8}, {Qt::Key_Home, 1},
                               {Qt::Key_Left, 1}, {Qt::Key_Up, 1}}) {
        // The cursor starts on the checked button 2. Right leads to 3. Down is pressed after an
        // extra Right, so it goes from 3 to 7. Left and Up follow an extra Home and have to stay
        // on 1.
        grid->setFocus();
        grid->SetCheckedBttn(2);
        if (key == Qt::Key_Down)
            QTest::keyClick(grid, Qt::Key_Right);
        if (key == Qt::Key_Left || key == Qt::Key_Up)
            QTest::keyClick(grid, Qt::Key_Home);
        // Cleared after the preparing keys, so that the list covers just the key under test and
        // the space bar.
        events.clear();
        QTest::keyClick(grid, key);
        // The checked button is still 2 while the cursor is already elsewhere; the space bar then
        // shows where the cursor went by choosing that button.
        EXPECT_EQ(grid->GetCheckedBttn(), 2) << key;
        EXPECT_TRUE(events.empty()) << key;
        QTest::keyClick(grid, Qt::Key_Space);
        EXPECT_EQ(grid->GetCheckedBttn(), target) << key;
        EXPECT_EQ(events, (std::vector<std::string>{"OnBttnChecked(" + std::to_string(target) + ")"})) << key;
    }
    // The single strip: the arrow keys choose at once, as a release over
    // another button of its unfolded grid does.
    RunTable({&form, single, [&](const std::string &s) { single->SetCheckedBttn(std::stoi(s)); },
              [&] { return std::to_string(single->GetCheckedBttn()); }, &events},
             {
                 {"Tab", "3", "3; focus next", ""},
                 {"Down", "3", "4", "OnClick"},
                 {"Right", "3", "4", "OnClick"},
                 {"Up", "3", "2", "OnClick"},
                 {"Left", "1", "1", ""},
                 {"Home", "3", "1", "OnClick"},
                 {"End", "3", "6", "OnClick"},
                 {"Space", "3", "3", ""},
             });
}

TEST(Keyboard, ScrollBar)
{
    KeyForm form;
    auto *bar = new TALScrollBar(&form);
    bar->setGeometry(5, 40, 150, 18);
    form.Finish(bar);
    std::vector<std::string> events;
    // OnScroll hands over the position by reference, so a handler could change it; this one only
    // reads it. It comes before OnChange.
    QObject::connect(bar, &TALScrollBar::OnScroll, [&](int, int &position) { events.push_back("OnScroll(" + std::to_string(position) + ")"); });
    Record(bar, &TALScrollBar::OnChange, events, "OnChange");
    // The test sets no range or step sizes, so the rows rely on the bar's defaults: 0 to 100, 1
    // for an arrow and 5 for a page. A change to those defaults has to be followed here.
    const TKind kind{&form, bar, [&](const std::string &s) { bar->SetPosition(std::stoi(s)); },
                     [&] { return std::to_string(bar->Position()); }, &events};
    RunTable(kind, {
                       {"Tab", "30", "30; focus next", ""},
                       {"Shift+Tab", "30", "30; focus previous", ""},
                       {"Right", "30", "31", "OnScroll(31) OnChange"},
                       {"Down", "30", "31", "OnScroll(31) OnChange"},
                       {"Left", "30", "29", "OnScroll(29) OnChange"},
                       {"Up", "30", "29", "OnScroll(29) OnChange"},
                       {"PgDn", "30", "35", "OnScroll(35) OnChange"},
                       {"PgUp", "30", "25", "OnScroll(25) OnChange"},
                       {"Home", "30", "0", "OnScroll(0) OnChange"},
                       {"End", "30", "100", "OnScroll(100) OnChange"},
                       {"Space", "30", "30", ""},
                   });
    // The arrow button steps as the Right key does.
    bar->SetPosition(30);
    events.clear();
    // Five pixels in from the right edge, at x = 145, the click falls on the arrow button at that
    // end.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 9));
    EXPECT_EQ(events, (std::vector<std::string>{"OnScroll(31)", "OnChange"}));
}

TEST(Keyboard, ListBoxHeader)
{
    KeyForm form;
    auto *header = new TC2_ListBoxHeader(&form);
    header->setGeometry(5, 40, 330, 16);
    // Four borders divide the header into five columns, which is why End further down reaches
    // column 5.
    header->Borders = {100, 160, 210, 280};
    header->LayoutColumns();
    form.Finish(header);
    std::vector<std::string> events;
    Record(header, &TC2_ListBoxHeader::OnMouseUp, events, "OnMouseUp");
    // The text is the sort column and its direction, with SortFlag set meaning falling: "2
    // falling" is column 2 with the flag on.
    auto state = [&] {
        return std::to_string(header->SortColumn) + (header->SortFlag ? " falling" : " rising");
    };
    auto set = [&](const std::string &s) {
        // The column is taken from a single digit, so set can only name columns up to 9.
        header->SortColumn = s[0] - '0';
        header->SortFlag = s.find("falling") != std::string::npos;
        // RunTable has focused the header before it calls set, while the sort column was still
        // that of the row before. Giving up the focus and taking it again places the keyboard's
        // cursor on the column just set.
        header->clearFocus();
        header->setFocus();   // the keyboard starts on the sort column
    };
    // Space and Enter on the sort column turn its direction round. Right and Home only move the
    // cursor, so the sorting stays and no event fires.
    RunTable({&form, header, set, state, &events},
             {
                 {"Tab", "2 falling", "2 falling; focus next", ""},
                 {"Shift+Tab", "2 falling", "2 falling; focus previous", ""},
                 {"Space", "2 falling", "2 rising", "OnMouseUp"},
                 {"Enter", "2 rising", "2 falling", "OnMouseUp"},
                 {"Right", "2 falling", "2 falling", ""},
                 {"Home", "2 falling", "2 falling", ""},
             });
    // Right moves to column 3; the space bar sorts by it.
    set("2 falling");
    events.clear();
    // Moving alone raises nothing, so the two events come from Space and Return. From "2 falling"
    // the direction turns with each choice: column 3 is sorted rising, then column 5 falling.
    QTest::keyClick(header, Qt::Key_Right);
    QTest::keyClick(header, Qt::Key_Space);
    EXPECT_EQ(state(), "3 rising");
    QTest::keyClick(header, Qt::Key_End);
    QTest::keyClick(header, Qt::Key_Return);
    EXPECT_EQ(state(), "5 falling");
    EXPECT_EQ(events, (std::vector<std::string>{"OnMouseUp", "OnMouseUp"}));
}

TEST(Keyboard, ToolBoxHeader)
{
    KeyForm form;
    auto *box = new TWOXMenuToolBox(&form);
    box->setGeometry(5, 30, 120, 80);
    box->SetPanelType(ptTopMoveHeader);
    // The two sizes are set before the first row opens or closes the box; the open size equals the
    // height of 80 given above.
    box->ClosedSize = 20;
    box->OpendSize = 80;
    box->SetCaption("Noten");
    form.Finish(box);
    std::vector<std::string> events;
    Record(box, &TWOXMenuToolBox::OnItemMoved, events, "OnItemMoved");
    // Any word but "open" closes the box. If opening or closing it here raises OnItemMoved,
    // RunTable clears that before it sends the key.
    const TKind kind{&form, box, [&](const std::string &s) { s == "open" ? box->OpenTool() : box->CloseTool(); },
                     [&] { return std::string(box->IsToolOpen() ? "open" : "closed"); }, &events};
    // Space and Enter both switch between open and closed, so one row covers each direction. Down
    // leaves the box open and keeps the focus on it.
    RunTable(kind, {
                       {"Tab", "open", "open; focus next", ""},
                       {"Shift+Tab", "open", "open; focus previous", ""},
                       {"Space", "open", "closed", "OnItemMoved"},
                       {"Enter", "closed", "open", "OnItemMoved"},
                       {"Down", "open", "open", ""},
                   });
}
