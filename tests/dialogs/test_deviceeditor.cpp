// The output device editor as the device list opens it: the copy it edits
// and what OK and Cancel do with it, the family order OK stores, unique and
// protected names, reordering, the remembered page, the library's changed
// flag, the device files it saves and a whole edit by keys.
#include "deviceeditorfixture.h"

#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/devices/devdrumpage.h"
#include "dialogs/devices/devinstrpage.h"
#include "dialogs/devices/devsettingspage.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrument.h"
#include "song/instruments/midisetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStackedWidget>

#include <unistd.h>

namespace {

using TKind = TRecordingPlayer::TKind;

// The device's text form, line by line, so that two devices can be compared by their whole
// content.
std::vector<std::string> DeviceLines(const TOutDevice &device)
{
    std::vector<std::string> lines;
    device.WriteText(lines, "");
    return lines;
}

} // namespace

// Opens the editor in both ways and uses addresses to tell the copy from the library's own device.
TEST_F(DeviceEditorTest, EditAndDoubleClickOpenACopyThatOnlyOkPutsInPlace)
{
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick);
        // Kept for its address. It is read through only while the editor is open; after OK the
        // library holds another object, so the pointer is then merely compared.
        const TOutDevice *before = &Device("Studio Rack");
        Edit(
            "Studio Rack",
            [&](T_MIDIOutDlg &editor) {
                // The copy and the library's device exist at the same time here, so different
                // addresses prove that they are two objects.
                EXPECT_NE(editor.State.EditDevice, before);
                EXPECT_EQ(FamilyNames(*editor.State.EditDevice), FamilyNames(*before));
                EXPECT_EQ(FromQString(editor.SettingsPage->MidiOutName->text()), "Studio Rack");
                ClickOk(editor);
            },
            doubleClick);
        EXPECT_NE(&Device("Studio Rack"), before);   // the copy took the old device's place
        // The edited device keeps its place in the list, so the order of the devices does not
        // change with an edit.
        EXPECT_EQ(library_->Devices.Device(2), &Device("Studio Rack"));
    }
}

TEST_F(DeviceEditorTest, CancelLeavesTheLibraryItsBytesAndItsFlagAndReopensItsPorts)
{
    // Run with the flag off and on, because Cancel must neither set it nor clear it.
    for (const bool flagBefore : {false, true}) {
        SCOPED_TRACE(flagBefore);
        library_->Modified = flagBefore;
        // The text form of the whole library, compared after Cancel. The device pointer taken next
        // must stay the same as well, as Cancel replaces no object.
        const std::vector<std::string> before = library_->TextLines();
        const TOutDevice *device = &Device("Studio Rack");
        portsReopened_ = 0;
        Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
            // Opening never clears the flag; only OK marks it.
            EXPECT_EQ(library_->Modified, flagBefore);
            editor.InstrumentPage->FamilyNameEdit->setFocus();
            ShowPage(editor, T_MIDIOutDlg::PageInstruments);
            editor.InstrumentPage->FamilyNameEdit->selectAll();
            QTest::keyClicks(editor.InstrumentPage->FamilyNameEdit, "Changed");
            // Enter takes over the typed name. That marks the editor's own State.Changed, while
            // the library's flag waits for OK.
            QTest::keyClick(editor.InstrumentPage->FamilyNameEdit, Qt::Key_Return);
            EXPECT_TRUE(editor.State.Changed);
            EXPECT_EQ(library_->Modified, flagBefore);
            ClickCancel(editor);
        });
        EXPECT_EQ(library_->TextLines(), before);
        EXPECT_EQ(&Device("Studio Rack"), device);
        // Cancel must reopen the ports exactly once; the counter was set to 0 just before the
        // editor opened.
        EXPECT_EQ(portsReopened_, 1);
        library_->Modified = flagBefore;
        // A cancelled editor that changed nothing leaves the flag as it was.
        Edit("Studio Rack", [&](T_MIDIOutDlg &editor) { ClickCancel(editor); });
        EXPECT_EQ(library_->Modified, flagBefore);
    }
}

// Each case runs a script in the open editor and a check on the library after the editor has
// closed, so the check sees what OK stored.
TEST_F(DeviceEditorTest, WindowRules)
{
    struct Case {
        const char *what;
        const char *device;
        bool marksLibrary;
        std::function<void(T_MIDIOutDlg &)> script;
        std::function<void()> check;
    };
    // Answers message boxes with 1 for the whole test, so that a box cannot stop the run.
    TEditorBoxes boxes(1);
    const Case cases[] = {
        {"OK stores the shown families by kind, a wave family after them", "Studio Rack", false,
         [](T_MIDIOutDlg &editor) { ClickOk(editor); },
         [&] {
             // OK alone puts the families in the shown order, grouped by kind. The library must
             // still not count as changed, which is why this case expects no mark.
             EXPECT_EQ(FamilyNames(Device("Studio Rack")),
                       (std::vector<std::string>{"Pads", "Leads", "Rack Kit", "Rack Controllers", "Rack Sysex",
                                                 "Samples"}));
         }},
        {"a family renamed as another kind's family gets -1", "Studio Rack", true,
         [](T_MIDIOutDlg &editor) {
             ShowPage(editor, T_MIDIOutDlg::PageInstruments);
             QLineEdit *name = editor.InstrumentPage->FamilyNameEdit;
             name->setFocus();
             name->selectAll();
             // The device already has "Rack Controllers", a family of another kind. The comparison
             // ignores upper and lower case and covers all kinds, so the name collides and gets
             // "-1"; the letters stay as typed.
             QTest::keyClicks(name, "rack CONTROLLERS");
             QTest::keyClick(name, Qt::Key_Return);
             EXPECT_EQ(FromQString(name->text()), "rack CONTROLLERS-1");
             ClickOk(editor);
         },
         [&] { EXPECT_TRUE(Device("Studio Rack").FindFamily("rack CONTROLLERS-1", ftMelodic)); }},
        {"the first of four families dragged onto the fourth", "GM Synth", true,
         [](T_MIDIOutDlg &editor) {
             ShowPage(editor, T_MIDIOutDlg::PageInstruments);
             // The first family lands on index 3 and the three behind it move up by one: Piano,
             // Chromatic Percussion, Organ, Guitar becomes Chromatic Percussion, Organ, Guitar,
             // Piano.
             DragRow(editor.InstrumentPage->FamilyListBox, 0, 3);
             ClickOk(editor);
         },
         [&] {
             const std::vector<std::string> names = FamilyNames(Device("GM Synth"));
             EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
                       (std::vector<std::string>{"Chromatic Percussion", "Organ", "Guitar", "Piano"}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A freshly read library for each case, so that neither the edits nor the flag of the case
        // before carry over.
        ReadLibrary();
        Edit(c.device, c.script);
        c.check();
        EXPECT_EQ(library_->Modified, c.marksLibrary);
    }
}

TEST_F(DeviceEditorTest, GeneralMidiNamesAreProtectedOnlyOnGeneralMidiAndGsDevices)
{
    struct Case {
        uint8_t type;
        bool protectedNames;
    };
    for (const Case c : {Case{dtMidiOut, false}, Case{dtGeneralMidi, true}, Case{dtGS, true}}) {
        SCOPED_TRACE(int(c.type));
        ReadLibrary();
        // The same device gets another type each time, so any difference comes from the type and
        // not from its name or families.
        Device("GM Synth").DevType = c.type;
        TEditorBoxes boxes(1);
        AnswerNames("My Kit");
        Edit("GM Synth", [&](T_MIDIOutDlg &editor) {
            ShowPage(editor, T_MIDIOutDlg::PageDrums);
            TDevDrumPage &drums = *editor.DrumPage;
            ASSERT_EQ(editor.State.CurDrumSet->FamName, "GM Drumset");
            EXPECT_EQ(drums.FamilyNameEdit->isEnabled(), !c.protectedNames);
            EXPECT_EQ(drums.EntryNameEdit->isEnabled(), !c.protectedNames);
            // Rename comes before delete. On a protected device both end in a message, 7784 and
            // 7791, and the set stays; otherwise the set becomes "My Kit" and is then deleted,
            // which leaves none.
            QTest::mouseClick(drums.ChangeFamilyBttn, Qt::LeftButton);
            EXPECT_EQ(boxes.Shown(7784), c.protectedNames);
            EXPECT_EQ(editor.State.CurDrumSet->FamName, c.protectedNames ? "GM Drumset" : "My Kit");
            QTest::mouseClick(drums.DelFamilyBttn, Qt::LeftButton);
            EXPECT_EQ(boxes.Shown(7791), c.protectedNames);
            EXPECT_EQ(editor.State.DrumSets.size(), c.protectedNames ? 1u : 0u);
            ShowPage(editor, T_MIDIOutDlg::PageInstruments);
            EXPECT_EQ(editor.InstrumentPage->FamilyNameEdit->isEnabled(), !c.protectedNames);   // "Piano"
            ClickOk(editor);
        });
        // A protected name must be refused before the name dialog opens, so the counter stays at 0
        // in those cases. It is reset for the next case.
        EXPECT_EQ(nameDialogs_ > 0, !c.protectedNames);
        nameDialogs_ = 0;
    }
}

TEST_F(DeviceEditorTest, TheRememberedPageOpensWhenItHasATab)
{
    struct Case {
        int32_t stored, shown;
    };
    // The values 9, 5 and -1 open page 0, while 2 and 4 open as stored.
    for (const Case c : {Case{9, 0}, Case{5, 0}, Case{2, 2}, Case{-1, 0}, Case{4, 4}}) {
        SCOPED_TRACE(c.stored);
        SettingsFile->SetInteger(7014, c.stored);
        Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
            EXPECT_EQ(editor.ActivePage(), c.shown);
            // Tabs count from 1 and pages from 0, so page 2 goes with tab 3.
            EXPECT_EQ(editor.OutPages->ActivTab(), c.shown + 1);
            ShowPage(editor, 1);
            ClickCancel(editor);
        });
        // The page is remembered on Cancel too. The default -5 is no page, so a missing setting
        // cannot pass.
        EXPECT_EQ(SettingsFile->GetInteger(7014, -5), 1);
    }
}

TEST_F(DeviceEditorTest, RenameAndDeleteSetTheFlagOnlyWhenTheyChangeSomething)
{
    struct Case {
        const char *answer;   // empty: Cancel
        int box;              // the delete question's answer
        bool changed;
    };
    // In the first case the name dialog is cancelled and the delete question is answered with 2,
    // so nothing changes. In the second the family becomes "Strings" and is then deleted.
    for (const Case c : {Case{"", 2, false}, Case{"Strings", 1, true}}) {
        SCOPED_TRACE(c.answer);
        ReadLibrary();
        library_->Modified = false;
        AnswerNames(c.answer);
        TEditorBoxes boxes(c.box);
        Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
            ShowPage(editor, T_MIDIOutDlg::PageInstruments);
            QTest::mouseClick(editor.InstrumentPage->ChangeFamilyBttn, Qt::LeftButton);
            QTest::mouseClick(editor.InstrumentPage->DelFamilyBttn, Qt::LeftButton);
            EXPECT_EQ(editor.State.Changed, c.changed);
            EXPECT_EQ(editor.State.MelodicFamilies.size(), c.changed ? 1u : 2u);
            ClickOk(editor);
        });
        // OK with nothing changed must leave the flag off.
        EXPECT_EQ(library_->Modified, c.changed);
        EXPECT_EQ(boxes.Texts.size(), 1u);
        // The question names the family as it is called at that moment, so "Strings" in its text
        // shows that the rename had already taken effect.
        EXPECT_NE(boxes.Texts[0].find(c.changed ? "Strings" : "Pads"), std::string::npos) << boxes.Texts[0];
    }
}

TEST_F(DeviceEditorTest, ANewNameIsMadeUniqueInTheLibraryAndTheMainDeviceFollowsIt)
{
    struct Case {
        const char *typed, *stored;
    };
    // The first name belongs to another device and gets "-1"; the second is free and stays as
    // typed.
    for (const Case c : {Case{"Studio Rack", "Studio Rack-1"}, Case{"Stage", "Stage"}}) {
        SCOPED_TRACE(c.typed);
        ReadLibrary();
        Edit("GM Synth", [&](T_MIDIOutDlg &editor) {
            QLineEdit *name = editor.SettingsPage->MidiOutName;
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, c.typed);
            // OK is clicked without Enter before it, so the text still in the field has to be
            // taken over as well.
            ClickOk(editor);
        });
        ASSERT_TRUE(library_->FindOutDevice(c.stored));
        // The current device is checked under its new name: it must not lose that role by being
        // renamed.
        EXPECT_TRUE(library_->IsCurrentOutDevice(library_->FindOutDevice(c.stored)));
        EXPECT_TRUE(library_->Modified);
    }
}

TEST_F(DeviceEditorTest, ThruAndMetronomeFollowARenamedDevice)
{
    // Both are globals. They are moved out here and moved back at the end, so later tests find
    // them as they were.
    auto savedThru = std::move(ThruInstrument);
    auto savedMetronome = std::move(MetronomeSetup);
    struct Case {
        const char *thruDevice, *metronomeDevice;
    };
    for (const Case c : {Case{"Studio Rack", "Studio Rack"}, Case{"GM Synth", "Studio Rack"}}) {
        SCOPED_TRACE(c.thruDevice);
        ReadLibrary();
        // Thru and metronome refer to their device by name, so a rename has to be carried over to
        // them. In the second case thru uses another device and must keep its name.
        ThruInstrument = TThruInstr::CreateFrom(TInstrDef(c.thruDevice, "Pads", "Warm Pad"), 0, 100);
        MetronomeSetup = TMetronome::CreateDefault();
        MetronomeSetup->Instr.DeviceName = c.metronomeDevice;
        // Cleared right before the edit, so that the check below counts just what the edit itself
        // sends to the player.
        player_.Sounded.clear();
        Edit("Studio Rack", [](T_MIDIOutDlg &editor) {
            QLineEdit *name = editor.SettingsPage->MidiOutName;
            name->selectAll();
            QTest::keyClicks(name, "Stage Rack");
            ClickOk(editor);
        });
        const bool thruMoved = std::string(c.thruDevice) == "Studio Rack";
        EXPECT_EQ(ThruInstrument->Instr.DeviceName, thruMoved ? "Stage Rack" : "GM Synth");
        EXPECT_EQ(MetronomeSetup->Instr.DeviceName, "Stage Rack");
        // The engine's thru hears of the move.
        EXPECT_EQ(player_.Sounded.size() == 1 && player_.Sounded[0].Kind == TKind::ThruSet, thruMoved);
    }
    ThruInstrument = std::move(savedThru);
    MetronomeSetup = std::move(savedMetronome);
}

TEST_F(DeviceEditorTest, TheDeviceFileHoldsTheDeviceAsEditedInEitherForm)
{
    // Ends in a slash because file names are appended to it; the remembered folder is compared in
    // the same form.
    const std::string folder = dir_.path().toStdString() + "/files/";
    QDir().mkpath(ToQString(folder));
    struct Case {
        int32_t filter;
        const char *typed, *written;
    };
    // Filter 1 writes the text form and filter 2 the binary form. "text" gets the extension ".dev"
    // added, while "binary.DEV" already has one and keeps its spelling.
    const Case cases[] = {{1, "text", "text.dev"}, {2, "binary.DEV", "binary.DEV"}};
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        // Swaps the first two shown families before saving, so that the shown order differs from
        // the order the device itself has.
        DragRow(editor.InstrumentPage->FamilyListBox, 0, 1);
        for (const Case &c : cases) {
            // Answers the choice of a file in place of the file dialog. It is set anew for each
            // case, as it returns that case's name and filter.
            T_MIDIOutDlg::ChooseDeviceFile = [&](std::string &name, int32_t &filter) {
                name = folder + c.typed;
                filter = c.filter;
                return true;
            };
            QTest::mouseClick(editor.SaveDevice, Qt::LeftButton);
            const std::string path = folder + c.written;
            // Each form has its own reader, so the file is read back with the one that fits the
            // filter.
            std::unique_ptr<TOutDevice> read =
                c.filter == 1 ? LoadOutDeviceFile(path) : LoadBinaryOutDeviceFile(path, Ports());
            // The family order changes only with OK: the file has the device's own order.
            EXPECT_EQ(FamilyNames(*read), FamilyNames(*editor.State.EditDevice));
            EXPECT_EQ(FamilyNames(*read)[2], "Pads");
            EXPECT_EQ(DeviceLines(*read), DeviceLines(*editor.State.EditDevice)) << c.written;
        }
        // The folder is remembered when a file is saved, without the file name, and before the
        // editor is left.
        EXPECT_EQ(SettingsFile->GetString(1069, ""), folder);
        ClickCancel(editor);
    });
}

TEST_F(DeviceEditorTest, AFileThatCannotBeWrittenIsNamedAndTheOldFileKept)
{
    const std::string base = dir_.path().toStdString();
    QDir().mkpath(ToQString(base + "/locked"));
    {
        // The inner block closes both files before the cases use them. "plain" is a file where the
        // path needs a folder, so saving below it fails for every user, the superuser included.
        QFile old(ToQString(base + "/locked/old.dev"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
        QFile notAFolder(ToQString(base + "/plain"));
        ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char *path;
        bool protectFolder;
    };
    // A write-protected folder stops everyone but the superuser.
    const bool superuser = geteuid() == 0;
    for (const Case c : {Case{"/plain/new.dev", false}, Case{"/locked/old.dev", true}}) {
        if (c.protectFolder && superuser)
            continue;
        SCOPED_TRACE(c.path);
        if (c.protectFolder)
            QFile::setPermissions(ToQString(base + "/locked"), QFile::ReadOwner | QFile::ExeOwner);
        TEditorBoxes boxes(1);
        Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
            T_MIDIOutDlg::ChooseDeviceFile = [&](std::string &name, int32_t &filter) {
                name = base + c.path;
                filter = 1;
                return true;
            };
            QTest::mouseClick(editor.SaveDevice, Qt::LeftButton);
            // A failed save must not close the editor, so the user can choose another place.
            EXPECT_TRUE(editor.isVisible());
            ClickCancel(editor);
        });
        // Restored after each round, because the temporary folder cannot be removed while a folder
        // inside it refuses changes.
        QFile::setPermissions(ToQString(base + "/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Exactly one message is expected, and it has to contain the file's name without its
        // folder.
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_NE(boxes.Texts[0].find(QFileInfo(c.path).fileName().toStdString()), std::string::npos)
            << boxes.Texts[0];
    }
    QFile old(ToQString(base + "/locked/old.dev"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old bytes"));
}

TEST_F(DeviceEditorTest, AWholeEditByKeys)
{
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        ShowPage(editor, T_MIDIOutDlg::PageInstruments);
        TDevInstrPage &page = *editor.InstrumentPage;
        // Rename the family: type, then Enter goes on to the next control.
        page.FamilyNameEdit->setFocus();
        // Selects the whole old name, so that typing replaces it.
        QTest::keyClick(page.FamilyNameEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(page.FamilyNameEdit, "Strings");
        QTest::keyClick(page.FamilyNameEdit, Qt::Key_Return);
        EXPECT_NE(editor.focusWidget(), page.FamilyNameEdit);
        // Move the first instrument down.
        page.EntryListBox->setFocus();
        // Home makes the first row current. Down with Ctrl then moves the instrument itself, and
        // the selection goes along with it to row 1.
        QTest::keyClick(page.EntryListBox, Qt::Key_Home);
        QTest::keyClick(page.EntryListBox, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(page.EntryListBox->currentRow(), 1);
        EXPECT_EQ(page.CurrentEntry()->Name, "Warm Pad");
        // Its program one up.
        page.PrgChgScroller->setFocus();
        QTest::keyClick(page.PrgChgScroller, Qt::Key_Right);
        // OK by the keyboard.
        editor.OKBtn->setFocus();
        // Space presses the focused button, so the edit is stored without the mouse.
        QTest::keyClick(editor.OKBtn, Qt::Key_Space);
    });
    // Looked up by its new name, which shows that the rename was stored along with the new order
    // and the new program.
    const TInstrFamily *strings = Device("Studio Rack").FindFamily("Strings", ftMelodic);
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->GetInstrument(0)->Name, "Glass Pad");
    EXPECT_EQ(strings->GetInstrument(1)->Name, "Warm Pad");
    EXPECT_EQ(strings->GetInstrument(1)->PatchNr, 89);
    EXPECT_TRUE(library_->Modified);
}

TEST_F(DeviceEditorTest, EscapeCancels)
{
    const std::vector<std::string> before = library_->TextLines();
    Edit("Studio Rack", [&](T_MIDIOutDlg &editor) {
        ShowPage(editor, T_MIDIOutDlg::PageDrums);
        editor.DrumPage->FamilyNameEdit->setFocus();
        QTest::keyClicks(editor.DrumPage->FamilyNameEdit, "x");
        // Escape inside a text field has to close the whole editor, even with a typed letter not
        // yet taken over. The library's text must then be the same as before.
        QTest::keyClick(editor.DrumPage->FamilyNameEdit, Qt::Key_Escape);
        EXPECT_FALSE(editor.isVisible());
    });
    EXPECT_EQ(library_->TextLines(), before);
}
