// The MIDI set-up menu's dialogs opened from their menu items on a session
// playing on the memory ports, with a karaoke file opened through the
// window's open path: what Escape keeps, and what OK stores and hands to the
// engine.
#include "memoryportfixture.h"
#include "modaldriver.h"

#include "controls/buttons/checkbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/insnamedlg.h"
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/midisetup/metaeventdlg.h"
#include "dialogs/midisetup/midiindlg.h"
#include "dialogs/midisetup/remotekeysdlg.h"
#include "dialogs/midisetup/thrudlg.h"
#include "dialogs/midisetup/timecodedlg.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "mididevices/librarysetup.h"
#include "shell/song/songwindow.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/metalib.h"
#include "song/document/track.h"
#include "song/instruments/midisetup.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QTest>

namespace {

// Each test runs a dialog by its menu or button name and then compares what the dialog left behind
// in the settings, the library, the song and the engine. Run queues a step for TModalDriver,
// triggers the item and returns the class name of the first dialog met; the step works the
// dialog's own controls and has to close it, or the trigger would not return. State turns the
// stored side into one string, so that a comparison before and after shows a change in one look.
// The engine's side is read separately through MidiEngine().
class MidiSetupMenu : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        MemoryPortShellTest::SetUp();
        StartOnClock();
        window_->show();
        QTRY_VERIFY(window_->Ready());
        // The import step is queued before OpenFile is called, because a modal dialog holds that
        // call until something answers it.
        TModalDriver driver({ImportMidi()});
        ASSERT_TRUE(window_->OpenFile(ScoresData("popsong.kar")));
        ASSERT_NE(window_->SongWindow(), nullptr);
    }
    TTapeSong &Song() const { return HeldSong(); }
    // Runs the menu item with one step for the dialog it shows; the class met.
    std::string Run(const std::string &item, TModalDriver::TStep step)
    {
        // The driver has to exist before the item is triggered: the dialog runs inside trigger()
        // or mouseClick(), and control comes back here once it has closed.
        TModalDriver driver({std::move(step)});
        // The name is tried as an action first and as a speed button second, so one table of cases
        // can mix both kinds. A name that is neither fails the test without a null call.
        if (QAction *action = window_->Action(item)) {
            EXPECT_TRUE(action->isEnabled()) << item;
            action->trigger();
        } else if (TC2_SpeedBttn *button = window_->Button(item)) {
            EXPECT_TRUE(button->isEnabled()) << item;
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            ADD_FAILURE() << "no item " << item;
        }
        EXPECT_TRUE(driver.Done()) << item;
        // With no dialog met the result is an empty string, which fails a comparison with a class
        // name instead of reading the front of an empty list.
        return driver.Met().empty() ? std::string() : driver.Met().front();
    }
    // What the dialogs may change: the settings they store, the library, the
    // templates and the song.
    std::string State()
    {
        std::string state;
        // The default of -1 keeps a setting that was never stored apart from one stored as 0, so a
        // dialog that merely writes its defaults still changes the string.
        for (int32_t id : {7017, 7030, 7031, 7032, 7033, 7034, 7035, 7036, 7040, 7041, 7042, 7043, 7044, 7045, 7080,
                           7081, 7082, 7083, 7084})
            state += std::to_string(SettingsFile->GetInteger(id, -1)) + ",";
        state += SettingsFile->GetString(7018, "?") + "," + SettingsFile->GetString(7019, "?") + "\n";
        for (const std::string &line : session_->Library()->TextLines())
            state += line + "\n";
        // The templates count by their number and by whether their file exists. The file part
        // catches a dialog that saves an unchanged library.
        state += MetaLibrary ? std::to_string(MetaLibrary->Count()) : "none";
        state += QFile::exists(QString::fromStdString(DataFolder + MetaLibraryFileName)) ? " file\n" : " no file\n";
        // The modified mark is added to the song's text, since a dialog could set the mark and
        // leave the content alone.
        state += SongState(Song()) + (Song().Modified ? "modified" : "");
        return state;
    }
};

TModalDriver::TStep PressKey(Qt::Key key)
{
    // The key is captured by value because the step runs later, after PressKey has returned.
    return [key](QWidget &dialog) { QTest::keyClick(&dialog, key); };
}

} // namespace

TEST_F(MidiSetupMenu, EachItemOpensItsDialogAndEscapeOrCancelKeepsEverything)
{
    struct Case {
        const char *item;
        const char *dialog;
    };
    const Case cases[] = {{"MIDIIn", "TMidiInDlg"},          {"MIDIOut", "TMIDIOutChangeDlg"},
                          {"LibraryBttn", "TMIDIOutChangeDlg"}, {"MIDIThruInstument", "TMidiThruDlg"},
                          {"Metronom", "TMetronomDlg"},      {"MetaEvents", "TMetaEventDlg"},
                          {"SetupMTC", "TMidiTimeCodeDlg"},  {"StepRecording", "TStepDlg"}};
    // The library's ports as any close of the device list opens them.
    PushMidiPortSetup(true, -1);
    // Taken once for all the cases, after the ports are set up, so that a change left by one
    // dialog also shows in the cases that follow it.
    const std::string before = State();
    // The thru target lives in the engine and is no part of State, so it is kept and compared on
    // its own.
    const TMidiThruTarget thru = MidiEngine()->ThruTarget();
    for (const Case &c : cases) {
        EXPECT_EQ(Run(c.item, PressKey(Qt::Key_Escape)), c.dialog);
        EXPECT_EQ(State(), before) << c.item;
        // The dialog is opened a second time for the Cancel button, which need not take the same
        // way out as the Escape key.
        EXPECT_EQ(Run(c.item,
                      [](QWidget &dialog) {
                          auto *cancel = dialog.findChild<TC2_TextBttn *>(QStringLiteral("CancelBtn"));
                          ASSERT_NE(cancel, nullptr);
                          QTest::mouseClick(cancel, Qt::LeftButton);
                      }),
                  c.dialog);
        EXPECT_EQ(State(), before) << c.item;
        EXPECT_EQ(MidiEngine()->ThruTarget(), thru) << c.item;
    }
    EXPECT_EQ(MidiEngine()->StepMode(), 1);
}

TEST_F(MidiSetupMenu, MidiInOkHandsTheFiltersToTheEngineAndSavesTheLibrary)
{
    const std::string file = session_->Library()->LibName;
    // The library file is removed first, so that finding it after OK proves that OK wrote it.
    QFile::remove(QString::fromStdString(file));
    Run("MIDIIn", [](QWidget &widget) {
        // The cast is unchecked and relies on the item opening this class, which the test of all
        // the items compares by name.
        auto &dialog = static_cast<TMidiInDlg &>(widget);
        // The memory input is listed; the no-sequencer line says only the synthesizer plays.
        ASSERT_EQ(dialog.PortBox->count(), 1);
        EXPECT_EQ(dialog.PortBox->item(0)->text(), TMemoryMidiInPort::PortName);
        // List items are no widgets of their own, so the click goes to the viewport at the centre
        // of the item's rectangle.
        QTest::mouseClick(dialog.PortBox->viewport(), Qt::LeftButton, {},
                          dialog.PortBox->visualItemRect(dialog.PortBox->item(0)).center());
        QTest::mouseClick(dialog.RecordBoxes[0], Qt::LeftButton);   // notes not recorded
        QTest::mouseClick(dialog.ThruBoxes[3], Qt::LeftButton);     // controllers not passed
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    // Both filters are asked about notes (0x90) and controllers (0xB0), so a box wired to the
    // wrong filter shows up. Recording loses the notes and keeps the controllers, thru the other
    // way round.
    EXPECT_FALSE(MidiStatusSetHas(MidiEngine()->RecordFilter(), 0x90));
    EXPECT_TRUE(MidiStatusSetHas(MidiEngine()->RecordFilter(), 0xB0));
    EXPECT_TRUE(MidiStatusSetHas(MidiEngine()->ThruFilter(), 0x90));
    // The low four bits of a status byte are the channel: 0xB5 is a controller like 0xB0, on
    // another channel, and has to be blocked as well.
    EXPECT_FALSE(MidiStatusSetHas(MidiEngine()->ThruFilter(), 0xB5));
    EXPECT_TRUE(MidiEngine()->IsInPortOpen(MidiEngine()->MemoryInPortNumber()));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    const TInDevice *in = session_->Library()->CurrentInDevice();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->DevSzPName, TMemoryMidiInPort::PortName);
}

TEST_F(MidiSetupMenu, TheMidiInLampLightsOnInputAndDecaysWithTheTimer)
{
    // Both stay at -1 when the port refuses the note or the lamp never lights, and then the checks
    // after the dialog fail.
    int lit = -1, decayed = -1;
    Run("MIDIIn", [&](QWidget &widget) {
        auto &dialog = static_cast<TMidiInDlg &>(widget);
        QTest::mouseClick(dialog.PortBox->viewport(), Qt::LeftButton, {},
                          dialog.PortBox->visualItemRect(dialog.PortBox->item(0)).center());
        const uint8_t note[] = {0x90, 60, 100};
        if (MidiEngine()->MemoryInPort()->Inject(note)) {
            clock_.Advance(std::chrono::milliseconds(1));
            // The main timer may take a tick off before the check.
            if (QTest::qWaitFor([&dialog] { return dialog.Lamp.Value() > 0; }, 10000))
                lit = dialog.Lamp.Value();
            // The lamp is read again directly before the tick. No events are handled between this
            // read and the next, so the difference belongs to this one call.
            const int before = dialog.Lamp.Value();
            window_->Transport().TimerTimer();
            decayed = before - dialog.Lamp.Value();
        }
        // The Escape stands outside the condition, because the dialog has to close even when the
        // note was not taken.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // A lower bound instead of an exact value leaves room for a timer tick that came before the
    // lamp was read.
    EXPECT_GE(lit, 90);
    EXPECT_EQ(decayed, 10);   // a tick takes 10 off
}

TEST_F(MidiSetupMenu, RemoteKeysAreLearnedFromNoteOnsAndStored)
{
    Run("StepRecording", [this](QWidget &widget) {
        auto &dialog = static_cast<TStepDlg &>(widget);
        EXPECT_EQ(MidiEngine()->StepMode(), 1);
        // The focus is set before the note arrives, as the learned key is expected in this field.
        dialog.PlayNum->setFocus();
        // The message is packed with its status in the lowest byte: 0x90 is note-on, 0x24 is key
        // 36 and 0x30 is the velocity. The release below has status 0x80 and the same key.
        window_->WMStepKey(0x40302490);   // note-on key 36
        window_->WMStepKey(0x00002480);   // its release learns nothing
        EXPECT_EQ(dialog.PlayNum->GetLedValue(), 36);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(SettingsFile->GetInteger(7080, -1), 36);
    // The same key with velocity 0x40 instead of 0x30 gives the command too, so the match does not
    // hang on how hard the key is struck.
    EXPECT_EQ(window_->RemoteCommand(0x402490), 4);
    EXPECT_NE(window_->RemoteCommand(0x405F90), 4);   // the old key plays no more
    EXPECT_EQ(MidiEngine()->StepMode(), 1);
}

TEST_F(MidiSetupMenu, ThruOkMovesTheEngineAndTheCheckMark)
{
    Run("MIDIThruInstument", [](QWidget &widget) {
        auto &dialog = static_cast<TMidiThruDlg &>(widget);
        QTest::mouseClick(dialog.Channels.Buttons[5], Qt::LeftButton);
        QTest::mouseClick(dialog.ThruActivCheck, Qt::LeftButton);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(ThruInstrument->Channel, 5);
    EXPECT_EQ(MidiEngine()->ThruTarget().Channel, 5);
    // The click toggles the box from whatever state it had, so the engine and the check mark are
    // compared with ThruInstrument instead of a fixed value.
    EXPECT_EQ(MidiEngine()->ThruActive(), ThruInstrument->Active);
    EXPECT_EQ(window_->Action("MIDIThru")->isChecked(), ThruInstrument->Active);
    EXPECT_EQ(TThruInstr::Create()->Channel, 5);   // stored
}

TEST_F(MidiSetupMenu, TimeCodeOkStoresTheFramesAndSetsUpTheEngine)
{
    Run("SetupMTC", [](QWidget &widget) {
        auto &dialog = static_cast<TMidiTimeCodeDlg &>(widget);
        dialog.MidiOutComboBox->setCurrentIndex(dialog.MidiOutComboBox->count() - 1);   // the memory port
        QTest::mouseClick(dialog.MTC25Frame, Qt::LeftButton);
        QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    });
    EXPECT_EQ(SettingsFile->GetInteger(7017, -1), 1);
    // The port is stored by name while the engine is given a number; both have to lead to the
    // memory port picked as the last entry of the list.
    EXPECT_EQ(SettingsFile->GetString(7018, ""), TMemoryMidiPort::PortName);
    EXPECT_EQ(MidiEngine()->MtcSettings().SyncMode, 1);
    EXPECT_EQ(MidiEngine()->MtcSettings().OutPort, MidiEngine()->MemoryPortNumber());
    EXPECT_TRUE(MidiEngine()->IsOutPortOpen(MidiEngine()->MemoryPortNumber()));
}

TEST_F(MidiSetupMenu, AFreshHomeWritesTheTemplatesOnOk)
{
    const QString path = QString::fromStdString(DataFolder + MetaLibraryFileName);
    QFile::remove(path);
    // The global library is replaced after its file is gone, so that templates already in memory
    // do not count in the result.
    MetaLibrary = std::make_unique<TMetaLibrary>(path.toStdString());
    // This hook stands in for running the name dialog, which would otherwise be a second modal
    // dialog inside the first with no step queued for it.
    TMetaEventDlg::RunNameDialog = [](TInsNameDlg &dialog) {
        dialog.NameEdit->setText("Cue");
        return int(QDialog::Accepted);
    };
    Run("MetaEvents", [](QWidget &widget) {
        auto &dialog = static_cast<TMetaEventDlg &>(widget);
        QTest::mouseClick(dialog.InsMetaEvent, Qt::LeftButton);
        QTest::mouseClick(dialog.MetaInfoTyp[6], Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    // The hook is static and outlives the test, so it is taken back before an assertion can leave
    // the function.
    TMetaEventDlg::RunNameDialog = nullptr;
    ASSERT_TRUE(QFile::exists(path));
    // A second library reads the file back, so the checks see what was written and not what the
    // dialog holds in memory. Button 6 is stored as type 7, its index plus one.
    TMetaLibrary read(path.toStdString());
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Event(0)->Name, "Cue");
    EXPECT_EQ(read.Event(0)->MetaType, 7);
}

TEST_F(MidiSetupMenu, ATrackOnADeletedDeviceMovesToTheMainDevice)
{
    TInstrLib &library = *session_->Library();
    auto keys = std::make_unique<TOutDevice>("Keys", 1, dtGeneralMidi, false);
    keys->AddGMFamilies();
    // AddDevice is given a named pointer to the base class, so the device moves into one first;
    // AddGMFamilies is called before that, while the pointer still has the derived type.
    std::unique_ptr<TDevice> added = std::move(keys);
    ASSERT_GE(library.AddDevice(added), 0);
    TTrackHeader &track = *Song().Track(2);
    *track.InstrDef = TInstrDef("Keys", "Piano", "acoustic Grand Piano");
    std::vector<int32_t> heard;
    // The subscription is declared after the vector it fills and is therefore destroyed before it,
    // so no late change can write to a dead vector.
    TSongChangeSubscription listening = Song().Changes.Subscribe([&heard](const TSongChange &change) {
        heard.insert(heard.end(), change.Tracks.begin(), change.Tracks.end());
    });
    // The answer is queued before Run, so that a box shown while the device is being deleted does
    // not wait for a user.
    TBoxAnswers answers({1});
    Run("MIDIOut", [](QWidget &widget) {
        auto &dialog = static_cast<TMIDIOutChangeDlg &>(widget);
        for (int row = 0; row < dialog.DeviceListBox->count(); ++row)
            if (dialog.DeviceListBox->item(row)->text() == "Keys")
                dialog.DeviceListBox->setCurrentRow(row);
        QTest::mouseClick(dialog.DeleteDeviceBttn, Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(library.FindOutDevice("Keys"), nullptr);
    EXPECT_EQ(track.InstrDef->DeviceName, CurrentOutDeviceName);
    // The exact comparison wants track 2 reported once: a second report or another track would
    // make the list longer.
    EXPECT_EQ(heard, std::vector<int32_t>{2});
    // The move to the main device follows from the library change and leaves no undo step behind.
    EXPECT_EQ(Song().UndoStore.UndoList().Count(), 0);
}
