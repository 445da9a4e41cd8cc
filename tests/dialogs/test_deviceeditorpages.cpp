// The settings, instrument and drum-set pages of the device editor on the
// fixture devices: what each control shows and stores, the edge cases of
// each page, and what the pages sound on the device's port.
#include "deviceeditorfixture.h"

#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/displays/testpiano.h"
#include "dialogs/devices/devdrumpage.h"
#include "dialogs/devices/devinstrpage.h"
#include "dialogs/devices/devsettingspage.h"
#include "foundation/globals.h"
#include "foundation/graficlib.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

namespace {

using TKind = TRecordingPlayer::TKind;

// Lists the names in the family's own order, so comparing the result checks the order of the
// entries as well as their names.
std::vector<std::string> EntryNames(const TInstrFamily &family)
{
    std::vector<std::string> names;
    for (int i = 0; i < family.Count(); ++i)
        names.push_back(family.Items.Entry(i)->ItemName());
    return names;
}

// Stands for the user letting go of a number field. Setting the number is enough to make the page
// store it, and on the program field to sound it, so tests can read the device straight
// afterwards. Values outside the field's range are limited, for example 20000 to 16383 in the long
// bank field.
void Release(TScrollComponent *field, int32_t value)
{
    field->SetNumber(value);
}

} // namespace

// ---- Settings page ----

TEST_F(DeviceEditorTest, TheSettingsPageShowsAndStoresTheOptionBits)
{
    // 0x0183 sets bits 0 and 1, the program change and bank select boxes, and puts 3 in bits 7 and
    // 8, the program base. Bits 5 and 6 (the stop choice) and bits 9 and 10 (the bank base) are 0,
    // so the first radio button of each of those groups is checked.
    Device("Studio Rack").OutDev_Flag = 0x0183;
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        TDevSettingsPage &page = *editor.SettingsPage;
        EXPECT_TRUE(page.PrgChgCheck->Checked());
        EXPECT_TRUE(page.BankSelectCheck->Checked());
        EXPECT_FALSE(page.LoadPatchCheck->Checked());
        EXPECT_FALSE(page.StopInstrCheck->Checked());
        EXPECT_TRUE(page.StopRadios[0]->Checked());
        for (TC2_RadioBttn *radio : page.PrgChgBaseRadios)   // base field 3: none
            EXPECT_FALSE(radio->Checked());
        EXPECT_TRUE(page.BankBaseRadios[0]->Checked());
        struct Case {
            QWidget *control;
            uint16_t flag;
        };
        // The rows build on each other, so their order matters. Load patch adds 0x08, program
        // change clears 0x01, and the fourth stop radio puts 3 in bits 5 and 6, adding 0x60.
        // Program base 1 turns 0x0180 into 0x0080, and bank base 2 adds 0x0400. Bit 1 stays set
        // throughout, which shows that a click leaves its neighbours alone.
        const Case cases[] = {
            {page.LoadPatchCheck, 0x018B},  {page.PrgChgCheck, 0x018A},     {page.StopRadios[3], 0x01EA},
            {page.PrgChgBaseRadios[1], 0x00EA}, {page.BankBaseRadios[2], 0x04EA},
        };
        for (const Case &c : cases) {
            // The click lands 5 pixels from the left edge at half height, not in the centre, so it
            // does not depend on how wide the control is beside its caption.
            QTest::mouseClick(c.control, Qt::LeftButton, {}, QPoint(5, c.control->height() / 2));
            EXPECT_EQ(editor.State.EditDevice->OutDev_Flag, c.flag) << c.control->objectName().toStdString();
        }
        // A new program base reaches the instrument page's numbers when it is shown.
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        EXPECT_EQ(editor.InstrumentPage->PrgChgScroller->NumBase(), nb_one);
        EXPECT_EQ(editor.InstrumentPage->BankMSBScroller->NumBase(), nb_hex);
        ClickOk(editor);
    });
    // Read from the library's device once the editor has closed, so this checks what OK delivered
    // and not just the editor's working state.
    EXPECT_EQ(Device("Studio Rack").OutDev_Flag, 0x04EA);
    EXPECT_TRUE(library_->Modified);
}

// The 32 channel toggles are check boxes: a reader meets each as a checked or
// unchecked check box with its row and channel in the name, Tab walks the
// instrument row and then the drum row, the space bar toggles, and the box
// with the focus draws its mark.
TEST_F(DeviceEditorTest, TheChannelTogglesAreCheckBoxesReachedByTab)
{
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        TDevSettingsPage &page = *editor.SettingsPage;
        // The window has to be shown before its controls can take the keyboard focus that the Tab
        // checks need.
        editor.show();
        // The arrays count channels from 0 and the spoken names from 1, so index 9 is read out as
        // channel 10. Each row of toggles is sampled once checked and once unchecked.
        const struct {
            TChannelPanel *box;
            bool checked;
            const char *name;
        } cases[] = {{page.InstChannel[0], true, "Instruments: MIDI channel 1"},
                     {page.InstChannel[9], false, "Instruments: MIDI channel 10"},
                     {page.DChannel[9], true, "Drum sets: MIDI channel 10"},
                     {page.DChannel[15], false, "Drum sets: MIDI channel 16"}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(c.box);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->role(), QAccessible::CheckBox);
            EXPECT_EQ(bool(reader->state().checked), c.checked);
            EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), c.name);
            // The policy is masked because a control that also takes focus by click has more bits
            // set than TabFocus alone.
            EXPECT_EQ(c.box->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        }
        // The middle pair is the step from the end of the instrument row to the start of the drum
        // row. The other two are steps within a row.
        for (const auto &[from, to] : {std::pair{page.InstChannel[0], page.InstChannel[1]},
                                      {page.InstChannel[15], page.DChannel[0]}, {page.DChannel[0], page.DChannel[1]}}) {
            from->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(from->hasFocus());
            // The picture is taken while the box has the focus and compared with one taken after
            // Tab has moved on. If they were equal, the focus mark would not be drawn. The waits
            // around it are needed because a focus change may arrive only through the event loop.
            const QImage marked = from->grab().toImage();
            QTest::keyClick(from, Qt::Key_Tab);
            QTRY_VERIFY2(to->hasFocus(), qPrintable(to->objectName()));
            EXPECT_NE(from->grab().toImage(), marked) << from->objectName().toStdString();
        }
        page.DChannel[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page.DChannel[1], Qt::Key_Space);
        EXPECT_TRUE(page.DChannel[1]->Allowed());
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(page.DChannel[1])->state().checked);
        ClickOk(editor);
    });
    // One bit per channel: 0x0200 is channel 10, allowed from the start, and 0x0002 is channel 2,
    // which the space bar added.
    EXPECT_EQ(Device("Studio Rack").OutDev_DrumCh, 0x0202);
}

TEST_F(DeviceEditorTest, SettingsPageRows)
{
    // "before" changes the library's device ahead of opening, "script" works in the open editor,
    // and "after" reads the library's device once OK has closed it. Either of the outer two may be
    // null.
    struct Case {
        const char *what;
        const char *device;
        std::function<void(TOutDevice &)> before;
        std::function<void(T_MIDIOutDlg &, TDevSettingsPage &)> script;
        std::function<void(const TOutDevice &)> after;
    };
    const Case cases[] = {
        {"all channels but 10 lowered; clicking 10 allows it", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &, TDevSettingsPage &page) {
             for (int i = 0; i < 16; ++i)
                 EXPECT_EQ(page.InstChannel[i]->Allowed(), i != 9) << i;
             QTest::mouseClick(page.InstChannel[9], Qt::LeftButton);
             EXPECT_TRUE(page.InstChannel[9]->Allowed());
             // Drum channel 10 was the one allowed, so this click clears the drum mask to 0, while
             // the click on instrument channel 10 fills the last gap in that mask and makes it
             // 65535, all 16 bits.
             QTest::mouseClick(page.DChannel[9], Qt::LeftButton);
         },
         [](const TOutDevice &device) {
             EXPECT_EQ(device.OutDev_InstrChn, 65535);
             EXPECT_EQ(device.OutDev_DrumCh, 0);
         }},
        {"an output device offers eighteen; a click chooses", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &, TDevSettingsPage &page) {
             EXPECT_EQ(page.ImageListBox->count(), 18);
             EXPECT_EQ(page.ImageListBox->currentRow(), 7);
             // The row number is itself the stored symbol number, so row 12 must come back as 12.
             ClickRow(page.ImageListBox, 12);
         },
         [](const TOutDevice &device) { EXPECT_EQ(device.OutDev_SyId, 12); }},
        {"a port chosen is opened at once", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &, TDevSettingsPage &page) {
             EXPECT_EQ(page.MidiOutPortCombo->currentIndex(), 1);
             page.MidiOutPortCombo->setCurrentIndex(2);
             // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so
             // the test has to emit it to make the page act on the new port.
             emit page.MidiOutPortCombo->activated(2);
         },
         [](const TOutDevice &device) {
             EXPECT_EQ(device.DevPort, 3);
             EXPECT_EQ(device.DevSzPName, "Pads:Out");
         }},
        {"a port not on the system is stored, not opened", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &, TDevSettingsPage &page) {
             // Index 3 stands for port 5: the number stored comes from the list entry and not from
             // its position. This row has to stay last, because the check after the loop sees only
             // the ports opened by the last case.
             page.MidiOutPortCombo->setCurrentIndex(3);
             emit page.MidiOutPortCombo->activated(3);
         },
         [](const TOutDevice &device) { EXPECT_EQ(device.DevPort, 5); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reads the fixture library afresh so that one row's OK does not reach the next. Devices
        // are looked up again after this, not kept from an earlier row.
        ReadLibrary();
        extraPorts_.clear();
        if (c.before)
            c.before(Device(c.device));
        Edit(c.device, [&](T_MIDIOutDlg &editor) {
            c.script(editor, *editor.SettingsPage);
            ClickOk(editor);
        });
        if (c.after) {
            c.after(Device(c.device));
            // Name, port, symbol and channels are changes the library is asked to keep.
            EXPECT_TRUE(library_->Modified);
        }
    }
    // The list is cleared at the start of each row, so this speaks for the last one: choosing the
    // port that is not on the system opened nothing.
    EXPECT_EQ(extraPorts_, std::vector<int32_t>{});
}

TEST_F(DeviceEditorTest, AWaveDeviceOffersOneSymbol)
{
    // Works on a copy, so the change of type does not touch the library's device. The copy is
    // declared before the editor and therefore outlives it, which matters because the editor is
    // given the device by reference.
    std::unique_ptr<TOutDevice> wave = TOutDevice::CreateCopy(Device("Studio Rack"));
    wave->DevType = dtWave;
    T_MIDIOutDlg editor(*wave, *library_, ports_);
    editor.show();
    EXPECT_EQ(editor.SettingsPage->ImageListBox->count(), 1);
}

TEST_F(DeviceEditorTest, APortChosenGetsTheNextTestNote)
{
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        TDevSettingsPage &page = *editor.SettingsPage;
        page.MidiOutPortCombo->setCurrentIndex(2);
        emit page.MidiOutPortCombo->activated(2);
        EXPECT_EQ(extraPorts_, std::vector<int32_t>{3});
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        // Forgets what was sounded before, so that the note examined below comes from the row
        // click.
        player_.Sounded.clear();
        ClickRow(editor.InstrumentPage->EntryListBox, 1);
        // Ends the script here if nothing sounded, as back() on an empty vector is undefined.
        ASSERT_FALSE(player_.Sounded.empty());
        EXPECT_EQ(player_.Sounded.back().Port, 3);
        ClickCancel(editor);
    });
    // Checked after Cancel. Port 3 was opened during the edit, so leaving the editor has to reopen
    // the ports, and exactly once.
    EXPECT_EQ(portsReopened_, 1);
}

// ---- Instrument page ----

TEST_F(DeviceEditorTest, InstrumentPageRows)
{
    // Each script checks the editor while it is still open, because every row ends with Cancel.
    // That is why there is no "after" step as on the settings page.
    struct Case {
        const char *what;
        const char *device;
        std::function<void(TOutDevice &)> before;
        std::function<void(T_MIDIOutDlg &, TDevInstrPage &)> script;
    };
    const Case cases[] = {
        {"a copy of Piano named Piano", "GM Synth", nullptr,
         [this](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             // The answers for the name dialog must be ready before the click that opens it. The
             // last argument is the row of the family to copy from.
             AnswerNames("Piano", "CopyFrom", 0);
             QTest::mouseClick(page.InsFamilyBttn, Qt::LeftButton);
             const TInstrFamily *copy = editor.State.MelodicFamilies.back();
             EXPECT_EQ(copy, editor.State.CurFamily);
             EXPECT_EQ(copy->FamName, "Piano-1");
             // Instrument names are unique across the device, so the copied instruments need a
             // suffix as well as the family.
             EXPECT_EQ(copy->GetInstrument(0)->Name, "acoustic Grand Piano-1");
             EXPECT_EQ(copy->Count(), editor.State.MelodicFamilies.front()->Count());
             EXPECT_EQ(page.FamilyListBox->currentRow(), 16);
         }},
        {"a new empty family holds Instrument-1", "Studio Rack", nullptr,
         [this](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             AnswerNames("Strings");
             QTest::mouseClick(page.InsFamilyBttn, Qt::LeftButton);
             EXPECT_EQ(EntryNames(*editor.State.CurFamily), std::vector<std::string>{"Instrument-1"});
             // The new family is the last one in the device too, not only in the editor's list of
             // melodic families.
             EXPECT_EQ(editor.State.EditDevice->Families.Family(editor.State.EditDevice->Families.Count() - 1),
                       editor.State.CurFamily);
         }},
        {"a copy without a source group is refused", "Studio Rack", nullptr,
         [this](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             // Must exist before the click, since it catches the message box that the click brings
             // up. The -1 below leaves the copy without a source row, and the count of two
             // families shows that nothing was added.
             TEditorBoxes boxes(1);
             AnswerNames("Strings", "CopyFrom", -1);
             QTest::mouseClick(page.InsFamilyBttn, Qt::LeftButton);
             EXPECT_TRUE(boxes.Shown(7787));
             EXPECT_EQ(editor.State.MelodicFamilies.size(), 2u);
         }},
        {"a new instrument copies program 5 and bank 130, key 255", "Studio Rack",
         [](TOutDevice &device) {
             TInstrument *glass = device.FindFamily("Pads", ftMelodic)->GetInstrument(1);
             // The program and key are set to values that can be recognised in the copy. If the
             // key were copied along with the program and bank, the new instrument would have 40
             // and not 255.
             glass->PatchNr = 5;
             glass->KeyNr = 40;
         },
         [this](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             ClickRow(page.EntryListBox, 1);
             AnswerNames("Warm Pad");   // taken: made unique
             QTest::mouseClick(page.InsEntryBttn, Qt::LeftButton);
             const TInstrument *added = page.CurrentEntry();
             ASSERT_TRUE(added);
             EXPECT_EQ(added->Name, "Warm Pad-1");
             EXPECT_EQ(added->PatchNr, 5);
             EXPECT_EQ(added->BankNr, 130);
             EXPECT_EQ(added->KeyNr, 255);
             EXPECT_EQ(page.EntryListBox->currentRow(), 2);
             EXPECT_EQ(editor.State.CurFamily->Count(), 3);
         }},
        {"Bank Select of type 1 and range 1 shows only the MSB field", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             EXPECT_TRUE(page.BankMSBScroller->isVisible());
             EXPECT_FALSE(page.BankLSBScroller->isVisible());
             EXPECT_FALSE(page.BankLongScroller->isVisible());
             // The MSB counts in steps of 128, so 3 gives bank 3 * 128 = 384.
             Release(page.BankMSBScroller, 3);
             EXPECT_EQ(page.CurrentEntry()->BankNr, 384);
             EXPECT_TRUE(editor.State.Changed);
         }},
        {"without Bank Select the MSB and LSB fields show", "Studio Rack",
         [](TOutDevice &device) { device.GetFamilyOfType(0, ftControllers)->Items.DeleteItem(0); },
         [](T_MIDIOutDlg &, TDevInstrPage &page) {
             EXPECT_TRUE(page.BankMSBScroller->isVisible());
             EXPECT_TRUE(page.BankLSBScroller->isVisible());
             Release(page.BankMSBScroller, 2);
             Release(page.BankLSBScroller, 5);
             // Both fields make up one number: 2 * 128 + 5 = 261. Setting the LSB must keep the
             // MSB that was stored just before.
             EXPECT_EQ(page.CurrentEntry()->BankNr, 261);
         }},
        {"another Bank Select type shows the single field up to 16383", "Studio Rack",
         [](TOutDevice &device) {
             // The cast relies on the entries of a controllers family being TController objects.
             static_cast<TController *>(device.GetFamilyOfType(0, ftControllers)->GetItem(0))->CtrlType = 3;
         },
         [](T_MIDIOutDlg &, TDevInstrPage &page) {
             ASSERT_TRUE(page.BankLongScroller->isVisible());
             EXPECT_EQ(page.BankLongScroller->MaxValue(), 16383);
             // 20000 is above the field's maximum, so 16383 is stored. That is 127 * 128 + 127,
             // which is why the MSB field must then read 127: the bank fields follow one another.
             Release(page.BankLongScroller, 20000);
             EXPECT_EQ(page.CurrentEntry()->BankNr, 16383);
             EXPECT_EQ(page.BankMSBScroller->GetValue(), 127);
         }},
        {"deleting the last instrument leaves none", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             TEditorBoxes boxes(1);
             QTest::mouseClick(page.DelEntryBttn, Qt::LeftButton);
             // The family starts with two instruments, so the second click removes the last one.
             // Each click asks first, which accounts for the two texts.
             QTest::mouseClick(page.DelEntryBttn, Qt::LeftButton);
             EXPECT_EQ(boxes.Texts.size(), 2u);
             EXPECT_EQ(page.CurrentEntry(), nullptr);
             EXPECT_EQ(page.EntryListBox->count(), 0);
             EXPECT_EQ(editor.State.CurFamily->Count(), 0);
             EXPECT_FALSE(page.EntryNameEdit->isEnabled());
         }},
        {"General MIDI instruments cannot be deleted", "GM Synth", nullptr,
         [](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             TEditorBoxes boxes(1);
             EXPECT_FALSE(page.EntryNameEdit->isEnabled());
             // The button still reacts to the click on a protected instrument, but it answers with
             // a message and leaves all eight in place.
             QTest::mouseClick(page.DelEntryBttn, Qt::LeftButton);
             EXPECT_TRUE(boxes.Shown(7791));
             EXPECT_EQ(editor.State.CurFamily->Count(), 8);
         }},
        {"an instrument renamed as one of another family gets -1", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &, TDevInstrPage &page) {
             page.EntryNameEdit->setFocus();
             // Selecting everything makes the typed text replace the old name instead of adding to
             // it.
             page.EntryNameEdit->selectAll();
             QTest::keyClicks(page.EntryNameEdit, "saw lead");
             EXPECT_EQ(page.EntryListBox->item(0)->text(), "saw lead");   // each keystroke
             // Return completes the name. Until then the list shows the text as typed, even though
             // "Saw Lead" is taken in the other family; only the finished name gets its suffix.
             QTest::keyClick(page.EntryNameEdit, Qt::Key_Return);
             EXPECT_EQ(page.CurrentEntry()->Name, "saw lead-1");
         }},
        {"the first of the instruments dragged down", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &editor, TDevInstrPage &page) {
             ClickRow(page.FamilyListBox, 1);
             // Dragging row 0 to row 2 moves the other two up by one, and the family's own order
             // must follow the list.
             DragRow(page.EntryListBox, 0, 2);
             EXPECT_EQ(EntryNames(*editor.State.CurFamily),
                       (std::vector<std::string>{"Square Lead", "Sync Lead", "Saw Lead"}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Some rows change the library's device before the editor opens, and Cancel does not undo
        // that, so each row starts from a freshly read library.
        ReadLibrary();
        if (c.before)
            c.before(Device(c.device));
        Edit(c.device, [&](T_MIDIOutDlg &editor) {
            ShowPage(editor, T_MIDIOutDlg::PageInstruments);
            c.script(editor, *editor.InstrumentPage);
            ClickCancel(editor);
        });
    }
}

// ---- Drum-set page ----

TEST_F(DeviceEditorTest, ADrumSetOnKeys35To81OpensWithAnEntryPerKey)
{
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        ShowPage(editor, T_MIDIOutDlg::PageDrums);
        TDevDrumPage &page = *editor.DrumPage;
        const TInstrFamily &kit = *editor.State.CurDrumSet;
        // Ends the script if the set was not filled, since the lines below read entries up to key
        // 127.
        ASSERT_EQ(kit.Count(), 128);
        EXPECT_EQ(page.EntryListBox->count(), 128);
        for (int key = 0; key < 128; ++key)
            EXPECT_EQ(kit.GetInstrument(key)->KeyNr, key);
        EXPECT_EQ(kit.GetInstrument(0)->Name, "Key 0");
        EXPECT_EQ(kit.GetInstrument(34)->Name, "Key 34");
        EXPECT_EQ(kit.GetInstrument(82)->Name, "Key 82");
        EXPECT_EQ(kit.GetDrumProgram(), 5);   // kept by "Key 0"
        EXPECT_EQ(kit.GetDrumBank(), 130);
        // The selection is on key 35, the lowest sound the set came with, although the added "Key
        // 0" is now the first row.
        EXPECT_EQ(page.EntryListBox->currentRow(), 35);
        EXPECT_EQ(page.CurrentEntry(), kit.GetInstrument(35));
        EXPECT_EQ(page.DrumPrgNrScroller->GetValue(), 5);
        // Bank 130 is 1 * 128 + 2, so the MSB field shows 1.
        EXPECT_EQ(page.BankMSBScroller->GetValue(), 1);
        ClickCancel(editor);
    });
}

TEST_F(DeviceEditorTest, DrumSetPageRows)
{
    struct Case {
        const char *what;
        const char *device;
        std::function<void(TOutDevice &)> before;
        std::function<void(T_MIDIOutDlg &, TDevDrumPage &)> script;
    };
    auto withoutDrumSets = [](TOutDevice &device) {
        // Counts down because deleting an entry moves the later ones forward, and going up would
        // skip the neighbour of each deleted set.
        for (int i = device.Families.Count() - 1; i >= 0; --i)
            if (device.Families.Family(i)->FamType == ftDrums)
                device.Families.DeleteItem(i);
    };
    const Case cases[] = {
        {"an empty drum set stays empty", "Studio Rack",
         [](TOutDevice &device) { device.Families.Add(std::make_unique<TInstrFamily>("Empty Kit", 0, ftDrums)); },
         [](T_MIDIOutDlg &editor, TDevDrumPage &page) {
             // The empty set was added behind the fixture's own one, so it is on row 1. Opening it
             // must not fill it up to 128 keys, unlike a set that has at least one sound.
             ClickRow(page.FamilyListBox, 1);
             EXPECT_EQ(editor.State.CurDrumSet->Count(), 0);
             EXPECT_EQ(page.CurrentEntry(), nullptr);
         }},
        {"a device without drum sets gets a new empty one of 128 keys", "Studio Rack", withoutDrumSets,
         [this](T_MIDIOutDlg &editor, TDevDrumPage &page) {
             EXPECT_EQ(editor.State.CurDrumSet, nullptr);
             AnswerNames("First Kit");
             QTest::mouseClick(page.InsFamilyBttn, Qt::LeftButton);
             ASSERT_TRUE(editor.State.CurDrumSet);
             EXPECT_EQ(editor.State.CurDrumSet->FamName, "First Kit");
             ASSERT_EQ(editor.State.CurDrumSet->Count(), 128);
             for (int key = 0; key < 128; ++key)
                 EXPECT_EQ(editor.State.CurDrumSet->GetInstrument(key)->Name, "Key " + std::to_string(key));
             EXPECT_EQ(page.FamilyListBox->count(), 1);
         }},
        {"a General MIDI set goes after the selected one", "GM Synth",
         [](TOutDevice &device) { device.AddNumberedDrumset(2); },
         [this](T_MIDIOutDlg &editor, TDevDrumPage &page) {
             AnswerNames("Second GM", "GMBasis");
             QTest::mouseClick(page.InsFamilyBttn, Qt::LeftButton);
             ASSERT_EQ(editor.State.DrumSets.size(), 3u);
             EXPECT_EQ(editor.State.DrumSets[1]->FamName, "Second GM");
             EXPECT_EQ(page.FamilyListBox->currentRow(), 1);
             const TInstrFamily &kit = *editor.State.DrumSets[1];
             // The General MIDI sounds cover only part of the keyboard, so the count of 128 shows
             // that the remaining keys were filled in as well.
             ASSERT_EQ(kit.Count(), 128);
             EXPECT_EQ(kit.GetInstrument(35)->Name, "Acoustic Bass Drum");
         }},
        {"a new sound copied from key 36 is on key 36", "Studio Rack", nullptr,
         [this](T_MIDIOutDlg &editor, TDevDrumPage &page) {
             ClickRow(page.EntryListBox, 36);
             AnswerNames("Kick 2");
             QTest::mouseClick(page.InsEntryBttn, Qt::LeftButton);
             EXPECT_EQ(page.CurrentEntry()->Name, "Kick 2");
             EXPECT_EQ(page.CurrentEntry()->KeyNr, 36);
             // The new sound goes to the end, on row 128, although its key is 36. Two sounds now
             // share that key, and from here on a row number no longer tells the key.
             EXPECT_EQ(page.EntryListBox->currentRow(), 128);
             EXPECT_TRUE(editor.State.Changed);
         }},
        {"a first entry with bank 255 shows 0 in every bank field", "Studio Rack",
         [](TOutDevice &device) {
             // Sets the bank on the first sound before the editor opens. The controller type
             // changed below selects the single long field, yet all three fields are checked,
             // whether shown or not.
             device.FindFamily("Rack Kit", ftDrums)->GetInstrument(0)->BankNr = 255;
             static_cast<TController *>(device.GetFamilyOfType(0, ftControllers)->GetItem(0))->CtrlType = 3;
         },
         [](T_MIDIOutDlg &, TDevDrumPage &page) {
             for (TScrollComponent *field : {page.BankMSBScroller, page.BankLSBScroller, page.BankLongScroller})
                 EXPECT_EQ(field->GetValue(), 0);
         }},
        {"a sound's colour is stored and marks the device changed", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &editor, TDevDrumPage &page) {
             QTest::mouseClick(page.ColorBttns[2], Qt::LeftButton);
             EXPECT_EQ(page.CurrentEntry()->Flag, 2);
             EXPECT_TRUE(editor.State.Changed);
             // Going to another sound and back shows that the colour belongs to one sound: row 40
             // has its own, and row 35 still has the new one.
             ClickRow(page.EntryListBox, 40);
             EXPECT_TRUE(page.ColorBttns[0]->Down());
             ClickRow(page.EntryListBox, 35);
             EXPECT_TRUE(page.ColorBttns[2]->Down());
         }},
        {"key, program, bank and style volume fields", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &editor, TDevDrumPage &page) {
             // The key and the style volume belong to the selected sound, the program and bank to
             // the whole set, so they are read back from different places. Bank MSB 2 gives 2 *
             // 128 = 256, and the volume -30 is limited to -20.
             Release(page.KeyNrScroller, 99);
             Release(page.DrumPrgNrScroller, 25);
             Release(page.BankMSBScroller, 2);
             Release(page.DrumStyleVolScroller, -30);
             EXPECT_EQ(page.CurrentEntry()->KeyNr, 99);
             EXPECT_EQ(editor.State.CurDrumSet->GetDrumProgram(), 25);
             EXPECT_EQ(editor.State.CurDrumSet->GetDrumBank(), 256);
             EXPECT_EQ(page.CurrentEntry()->Vol, -20);
         }},
        {"deleting a sound asks with its name", "Studio Rack", nullptr,
         [](T_MIDIOutDlg &editor, TDevDrumPage &page) {
             TEditorBoxes boxes(1);
             // The name is copied before the click, because the sound it belongs to is deleted by
             // it.
             const std::string name = page.CurrentEntry()->Name;
             QTest::mouseClick(page.DelEntryBttn, Qt::LeftButton);
             ASSERT_EQ(boxes.Texts.size(), 1u);
             EXPECT_NE(boxes.Texts[0].find(name), std::string::npos);
             EXPECT_EQ(editor.State.CurDrumSet->Count(), 127);
             // The selection stays on the same row, where the next sound has moved up.
             EXPECT_EQ(page.EntryListBox->currentRow(), 35);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReadLibrary();
        if (c.before)
            c.before(Device(c.device));
        Edit(c.device, [&](T_MIDIOutDlg &editor) {
            ShowPage(editor, T_MIDIOutDlg::PageDrums);
            c.script(editor, *editor.DrumPage);
            ClickCancel(editor);
        });
    }
}

// ---- Sound ----

TEST_F(DeviceEditorTest, SelectionsSoundOnTheDevicesPortAndChannels)
{
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        // The selections made while the window opens are silent.
        EXPECT_TRUE(player_.Sounded.empty());
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        EXPECT_TRUE(player_.Sounded.empty());
        TDevInstrPage &instruments = *editor.InstrumentPage;
        // Taken from the editor's own family, since the player records the instrument by pointer
        // and the comparison below needs the same object.
        const TInstrument *glass = editor.State.CurFamily->GetInstrument(1);
        ClickRow(instruments.EntryListBox, 1);
        // A selection sends two things in order: the patch, so that the channel has the right
        // sound, and then the note that lets it be heard.
        ASSERT_EQ(player_.Sounded.size(), 2u);
        EXPECT_EQ(player_.Sounded[0].Kind, TKind::Patch);
        EXPECT_EQ(player_.Sounded[0].Patch, glass);
        EXPECT_EQ(player_.Sounded[0].Status, 0);   // the first instrument channel
        EXPECT_EQ(player_.Sounded[1].Kind, TKind::ChannelNote);
        // 0x90 is a note-on for the first channel; the low half of the status byte holds the
        // channel counted from 0.
        EXPECT_EQ(player_.Sounded[1].Status, 0x90);
        EXPECT_EQ(player_.Sounded[1].Key, 64);
        EXPECT_EQ(player_.Sounded[1].Velocity, 64);
        EXPECT_EQ(player_.Sounded[1].DurationMs, 500);
        EXPECT_EQ(player_.Sounded[1].Port, 1);
        player_.Sounded.clear();
        Release(instruments.PrgChgScroller, 12);
        ASSERT_EQ(player_.Sounded.size(), 2u);
        // A changed program sounds for a full second, twice as long as a mere selection.
        EXPECT_EQ(player_.Sounded[1].DurationMs, 1000);
        // The test piano: channel 1, the key before ended.
        player_.Sounded.clear();
        TTestPiano *piano = instruments.TestPiano1;
        // The click at the left edge hits the lowest key of the piano, number 30. Pressing sends
        // it with velocity 100 and letting go sends velocity 0, which MIDI takes as the end of the
        // note.
        QTest::mousePress(piano, Qt::LeftButton, {}, QPoint(0, piano->height() / 2));
        QTest::mouseRelease(piano, Qt::LeftButton, {}, QPoint(0, piano->height() / 2));
        ASSERT_EQ(player_.Sounded.size(), 2u);
        EXPECT_EQ(player_.Sounded[0].Kind, TKind::Short);
        EXPECT_EQ(player_.Sounded[0].Key, 30);
        EXPECT_EQ(player_.Sounded[0].Velocity, 100);
        EXPECT_EQ(player_.Sounded[1].Velocity, 0);

        ShowPage(editor, T_MIDIOutDlg::PageDrums);
        player_.Sounded.clear();
        ClickRow(editor.DrumPage->EntryListBox, 38);
        ASSERT_EQ(player_.Sounded.size(), 2u);
        // On the drum page the patch is the set and not the sound clicked, as the program belongs
        // to the set. The clicked sound only decides the key of the note, here 38, on channel 10:
        // 0x90 + 9 = 0x99.
        EXPECT_EQ(player_.Sounded[0].Patch, editor.State.CurDrumSet);   // the set's own program
        EXPECT_EQ(player_.Sounded[0].Status, 9);
        EXPECT_EQ(player_.Sounded[1].Status, 0x99);
        EXPECT_EQ(player_.Sounded[1].Key, 38);
        EXPECT_EQ(player_.Sounded[1].DurationMs, 1000);
        ClickCancel(editor);
    });
}

TEST_F(DeviceEditorTest, APageChangeShowsTheFirstRowAgainAndOnTheDrumPageTheTopSound)
{
    Edit("GM Synth", [&](T_MIDIOutDlg &editor) {
        // Both rectangles are in the coordinates of the viewport, so a row that is even partly
        // visible counts as in view.
        const auto inView = [](QListWidget *list, int row) {
            return list->viewport()->rect().intersects(list->visualItemRect(list->item(row)));
        };
        // Families: row 0 chosen, the list scrolled away from it.
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        QListWidget *families = editor.InstrumentPage->FamilyListBox;
        ClickRow(families, 0);
        families->scrollToItem(families->item(families->count() - 1));
        QApplication::processEvents();
        // Guards the test itself: if the list were short enough to show every row, the check after
        // the page change would pass without proving anything.
        ASSERT_FALSE(inView(families, 0)) << "the family list scrolls";
        ShowPage(editor, T_MIDIOutDlg::PageSettings);
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        EXPECT_EQ(families->currentRow(), 0);
        EXPECT_TRUE(inView(families, 0));

        // Drum sounds: row 0 chosen, the list scrolled to sound 40.
        ShowPage(editor, T_MIDIOutDlg::PageDrums);
        QListWidget *sounds = editor.DrumPage->EntryListBox;
        ClickRow(sounds, 0);
        // Scrolls without choosing, so the current row is still 0 while sound 40 is at the top.
        // This is the state in which coming back to the page selects the top sound.
        sounds->scrollToItem(sounds->item(40), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        player_.Sounded.clear();
        ShowPage(editor, T_MIDIOutDlg::PageSettings);
        ShowPage(editor, T_MIDIOutDlg::PageDrums);
        EXPECT_EQ(sounds->currentRow(), 40);
        // The fields must follow the new row as well, not just the highlight in the list.
        EXPECT_EQ(editor.DrumPage->KeyNrScroller->GetValue(),
                  editor.State.CurDrumSet->GetInstrument(40)->KeyNr);
        EXPECT_TRUE(player_.Sounded.empty()) << "the refresh sounds nothing";
        // Another row chosen: a page change leaves it.
        ClickRow(sounds, 42);
        ShowPage(editor, T_MIDIOutDlg::PageSettings);
        ShowPage(editor, T_MIDIOutDlg::PageDrums);
        EXPECT_EQ(sounds->currentRow(), 42);
        ClickCancel(editor);
    });
}

TEST_F(DeviceEditorTest, AnEmptyChannelMaskSoundsNothing)
{
    // Both masks are cleared before the editor opens. With no channel allowed, neither a selection
    // nor a changed program has anywhere to sound.
    Device("Studio Rack").OutDev_InstrChn = 0;
    Device("Studio Rack").OutDev_DrumCh = 0;
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        ClickRow(editor.InstrumentPage->EntryListBox, 1);
        Release(editor.InstrumentPage->PrgChgScroller, 12);
        ShowPage(editor, T_MIDIOutDlg::PageDrums);
        ClickRow(editor.DrumPage->EntryListBox, 38);
        ClickCancel(editor);
    });
    // Checked after the editor has closed, so it covers both pages and the closing itself.
    EXPECT_TRUE(player_.Sounded.empty());
}

TEST_F(DeviceEditorTest, PagePictures)
{
    // Looked at by hand: SONAVIA_SAVE_GRABS names the folder. The shipped picture strips.
    const std::string shipped = std::string(SONAVIA_PROGRAM_DIR) + "/";
    auto devices = std::make_unique<TGraficLib>(shipped + "DevicePictures.bmp", 50, 29);
    auto library = std::make_unique<TGraficLib>(shipped + "LibMainMultiPic.bmp", 33, 29);
    // Swapping puts the shipped strips in place and keeps the earlier ones in the local pointers.
    // The second pair of swaps at the end gives them back, so later tests find the strips they had
    // before.
    std::swap(DevicePictureStrip(), devices);
    std::swap(LibraryPictureStrip(), library);
    for (const int page : {T_MIDIOutDlg::PageSettings, T_MIDIOutDlg::PageInstruments, T_MIDIOutDlg::PageDrums}) {
        // The function builds a new editor on the wanted page each time it is called and hands
        // over its ownership.
        SaveFormGrabs(QStringLiteral("device_editor_%1").arg(page), [this, page] {
            auto device = TOutDevice::CreateCopy(Device(page == T_MIDIOutDlg::PageInstruments ? "GM Synth" : "Studio Rack"));
            auto editor = std::make_unique<T_MIDIOutDlg>(*device, *library_, ports_);
            editor->show();
            editor->SetActivePage(page);
            // The editor uses the device by reference and outlives this function, so the fixture
            // takes over the device. Moving the pointer leaves the device itself at the same
            // address.
            kept_.push_back(std::move(device));
            return std::unique_ptr<QWidget>(std::move(editor));
        });
    }
    std::swap(DevicePictureStrip(), devices);
    std::swap(LibraryPictureStrip(), library);
}
