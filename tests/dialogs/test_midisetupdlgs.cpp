// The small MIDI set-up dialogs driven through their widgets: the remote
// keys learned from note-ons, the time-code ports kept by name, the thru and
// metronome choices with their channel buttons, and the MIDI-in filters.
#include "dialogs/midisetup/metronomdlg.h"
#include "dialogs/midisetup/midiindlg.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "dialogs/midisetup/remotekeysdlg.h"
#include "dialogs/midisetup/thrudlg.h"
#include "dialogs/midisetup/timecodedlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "englishforms.h"
#include "foundation/codepage.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/midisetup.h"
#include "support/recordingplayer.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

namespace {

using midisetup::TPortRow;

// Closes the next message box and keeps its texts.
void CloseNextMessageBox(QString &texts)
{
    // The timer is queued and not run at once, so this helper is called before the click that
    // opens the box; the box's own event loop then fires it. The texts are captured by reference,
    // so the caller's string must live until that click returns. Without an open box nothing
    // happens and the string stays empty.
    QTimer::singleShot(0, [&texts] {
        if (!WOXMessageDlg)
            return;
        for (const QLabel *label : WOXMessageDlg->findChildren<QLabel *>())
            texts += label->text();
        // Ending the box leaves its event loop, and only then does the click that opened it return
        // to the test.
        WOXMessageDlg->done(1);
    });
}

// The fixture puts its own thru instrument and current output device in place of the program's
// globals and builds a library with two output devices whose channel masks differ. Tests build a
// dialog on that library, drive its widgets and then read the settings, the global thru or the
// object handed in. TearDown puts the globals back, so one test leaves nothing for the next.
class MidiSetupDlgTest : public EnglishFormTest {
protected:
    void SetUp() override
    {
        EnglishFormTest::SetUp();
        // Moving leaves the global empty until the new instrument is made below; code that reads
        // the thru must not run in between.
        savedThru_ = std::move(ThruInstrument);
        savedCurrent_ = CurrentOutDeviceName;
        // This is the device the dialogs fall back to when an instrument names a device the
        // library does not hold, as the tests with "Gone" show.
        CurrentOutDeviceName = "General Midi";
        ThruInstrument = std::make_unique<TThruInstr>();
        ThruInstrument->Instr = TInstrDef("General Midi", "Organ", "Church Organ");
        // Channels count from 0 here, so 3 is the button at index 3, which the user knows as
        // channel 4.
        ThruInstrument->Channel = 3;
        // The path carries the temporary folder on purpose: a later test checks that the window
        // title shows the file name without it.
        library_ = std::make_unique<TInstrLib>(dir_.path().toStdString() + "/test.lbr", 0);
        AddOut("General Midi", 0);
        // A device that plays melodic sounds only on channels 1-4 and drums on 5.
        TOutDevice *narrow = AddOut("Narrow", 1);
        // Bit n of a mask stands for the channel button at index n: 0x000F enables buttons 0 to 3
        // and 0x0010 enables button 4 alone.
        narrow->OutDev_InstrChn = 0x000F;
        narrow->OutDev_DrumCh = 0x0010;
    }
    void TearDown() override
    {
        // The hook is static and outlives the test that set it, so it is cleared here; otherwise a
        // later test would have its picker answered with old choices.
        TPrgChgWahlDlg::RunModal = nullptr;
        ThruInstrument = std::move(savedThru_);
        CurrentOutDeviceName = savedCurrent_;
        EnglishFormTest::TearDown();
    }
    TOutDevice *AddOut(const std::string &name, int32_t port)
    {
        auto device = std::make_unique<TOutDevice>(name, 1, dtGeneralMidi, false);
        device->DevPort = port;
        device->AddGMFamilies();
        device->AddGMDrumset();
        // The plain pointer is taken before the device is moved from, so that a test can still
        // change the device. It stays good only as long as the library holds the device.
        TOutDevice *kept = device.get();
        // The library takes a reference to a pointer to the base type, so the pointer to an output
        // device is first moved into one of that type.
        std::unique_ptr<TDevice> added = std::move(device);
        library_->AddDevice(added);
        return kept;
    }
    // The picker answers OK on the device of the row, the row's family and
    // entry as given (drums: the drum button first).
    void PickerTakes(const std::string &device, bool drums, int familyRow, int entryRow)
    {
        // The hook stands in for the picker's modal run, so this is called before the click that
        // opens the picker. It copies its arguments, because it runs after this function has
        // returned. A device name not in the list clicks nothing and leaves the picker's own
        // device.
        TPrgChgWahlDlg::RunModal = [=](TPrgChgWahlDlg &picker) {
            // The picker has to be shown first, so that its rows are laid out and the click lands
            // on one.
            picker.show();
            for (int row = 0; row < picker.DeviceListBox->count(); ++row)
                if (FromQString(picker.DeviceListBox->item(row)->text()) == device) {
                    QListWidget *list = picker.DeviceListBox;
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(row)).center());
                }
            // The kind is switched before the rows are chosen because the switch refills the
            // family list: row 0 is then a drum kit and no longer the pianos.
            if (drums)
                picker.DrumButtonClick();
            // The family goes before the entry, since the entry list belongs to the selected
            // family and an earlier choice would be lost.
            picker.FamilyListBox->setCurrentRow(familyRow);
            picker.InstrumentListBox->setCurrentRow(entryRow);
            picker.accept();
            return int(QDialog::Accepted);
        };
    }
    static std::vector<bool> Enabled(const midisetup::TChannelButtons &channels)
    {
        // The states are returned as one list, so a single comparison fails on a wrong channel as
        // well as on a wrong number of buttons.
        std::vector<bool> enabled;
        for (const TC2_SpeedBttn *button : channels.Buttons)
            enabled.push_back(button->isEnabled());
        return enabled;
    }

    // The dialogs work on this library through a pointer or a reference. They are locals of the
    // tests and are therefore gone before the fixture destroys it.
    std::unique_ptr<TInstrLib> library_;
    TRecordingPlayer player_;

private:
    std::unique_ptr<TThruInstr> savedThru_;
    std::string savedCurrent_;
};

} // namespace

// ---- Remote keys ----

TEST_F(MidiSetupDlgTest, RemoteKeysShowTheStoredKeysAndTheirDefaults)
{
    // Only the play key is stored, so the other four fields must show their defaults. The play
    // key's own default, 95, appears in the next test.
    SettingsFile->SetInteger(7080, 60);
    TStepDlg dialog;
    EXPECT_EQ(dialog.PlayNum->GetLedValue(), 60);
    EXPECT_EQ(dialog.ContinueNum->GetLedValue(), 93);
    EXPECT_EQ(dialog.RecordNum->GetLedValue(), 91);
    EXPECT_EQ(dialog.ForwardNum->GetLedValue(), 94);
    EXPECT_EQ(dialog.BackwardNum->GetLedValue(), 92);
    EXPECT_EQ(FromQString(dialog.windowTitle()), TranslateE(8505));
    // The dialog is never shown here, so isVisible would be false in both cases; isVisibleTo asks
    // whether the line would appear together with its dialog.
    EXPECT_FALSE(dialog.NoSequencerLine->isVisibleTo(&dialog));
    TStepDlg without(nullptr, true);
    EXPECT_TRUE(without.NoSequencerLine->isVisibleTo(&without));
    EXPECT_EQ(FromQString(without.NoSequencerLine->text()), TranslateE(14600));
}

TEST_F(MidiSetupDlgTest, OnlyANoteOnIsLearnedIntoTheFocusedField)
{
    struct Case {
        // The message is packed with the status in the lowest byte, then the key, then the
        // velocity: 0x402490 is status 0x90, key 0x24 and velocity 0x40.
        uint32_t packed;
        int32_t expected;   // the Record field afterwards (91 untouched)
    };
    const Case cases[] = {
        {0x402490, 0x24},   // note-on, key 36, velocity 64
        {0x40249F, 0x24},   // on channel 16 too
        {0x002490, 91},     // velocity 0: a release
        {0x402480, 91},     // note-off with a release velocity
        {0x4024B0, 91},     // a controller
        {0x40FF90, 91},     // no key a note carries
    };
    for (const Case &c : cases) {
        // Each message gets a new dialog, so a key learned in one case cannot pass for the result
        // of the next.
        TStepDlg dialog;
        dialog.show();
        dialog.RecordNum->setFocus();
        // The dialog's own focusWidget is asked because it names the focused child even when the
        // window system has not made the window active.
        ASSERT_EQ(dialog.focusWidget(), dialog.RecordNum);
        dialog.LearnKey(c.packed);
        EXPECT_EQ(dialog.RecordNum->GetLedValue(), c.expected) << std::hex << c.packed;
        // The play field keeps its default, which shows that the key went to the focused field and
        // not to the first one.
        EXPECT_EQ(dialog.PlayNum->GetLedValue(), 95);
    }
    TStepDlg unfocused;
    unfocused.show();
    // With the focus on a button no field may take the key. The defaults run from 91 to 95, so a
    // field showing 0x24, which is 36, could only have learned it.
    unfocused.Button1->setFocus();
    unfocused.LearnKey(0x402490);
    for (const TLEDNumComponent *field : {unfocused.PlayNum, unfocused.ContinueNum, unfocused.RecordNum,
                                          unfocused.ForwardNum, unfocused.BackwardNum})
        EXPECT_NE(field->GetLedValue(), 0x24);
}

TEST_F(MidiSetupDlgTest, EnterStoresTheKeysAndEscapeStoresNothing)
{
    for (const auto &[key, stored] : {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Return, true}}) {
        // The stored key is reset in each pass, so the value read at the end comes from this pass
        // alone.
        SettingsFile->SetInteger(7081, 93);
        TStepDlg dialog;
        dialog.show();
        dialog.ContinueNum->setFocus();
        // This is a note-on for key 0x30 at velocity 127. The field takes it at once, but the
        // settings must not see it before Enter.
        dialog.LearnKey(0x7F3090);
        QTest::keyClick(&dialog, key);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), stored ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(SettingsFile->GetInteger(7081, 0), stored ? 0x30 : 93);
        // The untouched play key reads as its default in both passes; the fallback of -1 must not
        // come back.
        EXPECT_EQ(SettingsFile->GetInteger(7080, -1), 95);
    }
}

// ---- Time code ----

TEST_F(MidiSetupDlgTest, TimeCodeShowsItsPortsByNameAndStoresTheChoice)
{
    // The wanted output port is in the second row and the wanted input port in the first, so a box
    // that ignored the name and kept row 0 would fail on the output side.
    const std::vector<TPortRow> out{{0, "Synth", false}, {1, "Cable:Out 1", true}};
    const std::vector<TPortRow> in{{0, "Cable:In 1", true}};
    struct Case {
        uint8_t mode;
        // A pointer to member lets the table name a radio button before a dialog exists; each pass
        // applies it to its own dialog.
        TC2_RadioBttn *TMidiTimeCodeDlg::*button;
    };
    const Case cases[] = {{0, &TMidiTimeCodeDlg::MTC24Frame}, {1, &TMidiTimeCodeDlg::MTC25Frame},
                          {2, &TMidiTimeCodeDlg::MTC30FrameNon}, {3, &TMidiTimeCodeDlg::MTC30Frame},
                          {7, &TMidiTimeCodeDlg::MTC24Frame}};
    for (const Case &c : cases) {
        TMIDISync sync;
        sync.OutPortName = "Cable:Out 1";
        sync.InPortName = "Cable:In 1";
        // Modes 0 to 3 have a button each. A mode of 7 lies outside that range, so it shows as the
        // 24-frame button and OK stores 0 for it.
        sync.SyncMode = c.mode;
        TMidiTimeCodeDlg dialog(out, in);
        dialog.ShowSync(sync);
        EXPECT_EQ(dialog.MidiOutComboBox->currentIndex(), 1);
        EXPECT_EQ(dialog.MidiInComboBox->currentIndex(), 0);
        EXPECT_TRUE((dialog.*c.button)->Checked()) << int(c.mode);
        dialog.show();
        QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
        EXPECT_EQ(SettingsFile->GetInteger(7017, -1), c.mode > 3 ? 0 : c.mode);
        // The ports are stored by name and not by row, so the choice survives a change in the
        // order of the ports.
        EXPECT_EQ(SettingsFile->GetString(7018, ""), "Cable:Out 1");
        EXPECT_EQ(SettingsFile->GetString(7019, ""), "Cable:In 1");
    }
}

TEST_F(MidiSetupDlgTest, TimeCodePortsNotPresentKeepTheirStoredNames)
{
    // The names are put in the settings as well as in the sync object, so the test can tell
    // whether OK overwrites them with an empty text.
    SettingsFile->SetString(7018, "Later:Out");
    SettingsFile->SetString(7019, "Later:In");
    TMIDISync sync;
    sync.OutPortName = "Later:Out";
    sync.InPortName = "Later:In";
    TMidiTimeCodeDlg dialog({{0, "Synth", false}}, {});
    dialog.ShowSync(sync);
    // A combo box selects its first item by itself once one is added, so "Synth" would appear as
    // the choice unless the dialog cleared the selection.
    EXPECT_EQ(dialog.MidiOutComboBox->currentIndex(), -1);
    EXPECT_EQ(dialog.MidiInComboBox->currentIndex(), -1);
    dialog.show();
    QTest::mouseClick(dialog.MTC25Frame, Qt::LeftButton);
    QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    EXPECT_EQ(SettingsFile->GetString(7018, ""), "Later:Out");
    EXPECT_EQ(SettingsFile->GetString(7019, ""), "Later:In");
    // The mode is stored although neither port is present, which shows that OK did its work and
    // left only the names as they were.
    EXPECT_EQ(SettingsFile->GetInteger(7017, -1), 1);
}

TEST_F(MidiSetupDlgTest, TimeCodeLampLightsAndDecaysByTen)
{
    TMidiTimeCodeDlg dialog({}, {});
    dialog.FlashLed();
    EXPECT_EQ(dialog.Lamp.Value(), 100);
    for (int tick = 1; tick <= 11; ++tick) {
        dialog.DecayLed();
        // After tick 3 the value is 70, after tick 10 it is 0, and the eleventh tick must stay at
        // 0 instead of going to -10.
        EXPECT_EQ(dialog.Lamp.Value(), std::max(0, 100 - 10 * tick));
    }
}

// ---- MIDI thru ----

TEST_F(MidiSetupDlgTest, ThruOnAMissingDeviceShowsThePianoOfTheCurrentDevice)
{
    TThruInstr thru;
    thru.Instr = TInstrDef("Gone", "Organ", "Church Organ");
    // The channel and the volume must be kept even though the instrument is replaced by the
    // fallback.
    thru.Channel = 2;
    thru.Volume = 12;
    TMidiThruDlg dialog(library_.get());
    dialog.ShowThruInstrument(thru);
    EXPECT_EQ(dialog.DeviceLabel->text(), "General Midi");
    EXPECT_EQ(dialog.FamilyLabel->text(), "Piano");
    EXPECT_EQ(dialog.InstrumentLabel->text(), "acoustic Grand Piano");
    EXPECT_EQ(dialog.Channels.Pressed(), 2);
    EXPECT_EQ(dialog.VolScroller->GetLedValue(), 12);
    EXPECT_EQ(thru.Instr.DeviceName, "Gone");   // only the dialog's copy moved
}

TEST_F(MidiSetupDlgTest, ThruChannelButtonsFollowTheDeviceShown)
{
    TMidiThruDlg dialog(library_.get());
    dialog.ShowThruInstrument(*ThruInstrument);
    std::vector<bool> gm(16, true);
    // 65023 is 65535 less 512, so bit 9 is the only one of the sixteen that is clear.
    gm[9] = false;   // the default mask 65023: no melodic sound on channel 10
    EXPECT_EQ(Enabled(dialog.Channels), gm);
    EXPECT_TRUE(dialog.Channels.Buttons[3]->Down());

    // Another device from the picker: its mask, and back again.
    PickerTakes("Narrow", false, 0, 0);
    dialog.show();
    // The click runs the picker hook to its end before it returns, so the labels and buttons can
    // be checked straight after it.
    QTest::mouseClick(dialog.InstrBttn, Qt::LeftButton);
    EXPECT_EQ(dialog.DeviceLabel->text(), "Narrow");
    std::vector<bool> narrow(16, false);
    narrow[0] = narrow[1] = narrow[2] = narrow[3] = true;
    EXPECT_EQ(Enabled(dialog.Channels), narrow);
    PickerTakes("General Midi", false, 0, 0);
    QTest::mouseClick(dialog.InstrBttn, Qt::LeftButton);
    // The mask is taken anew from the device shown: coming back from four channels to fifteen
    // would fail if the buttons were only ever switched off.
    EXPECT_EQ(Enabled(dialog.Channels), gm);
}

TEST_F(MidiSetupDlgTest, ThePickerLeavesTheProgramsThruWhereItWas)
{
    TNotePlayerScope scope(player_);
    // A copy is kept because the picker works on the global instrument itself, and a reference
    // would move along with it.
    const TThruInstr before = *ThruInstrument;
    TMidiThruDlg dialog(library_.get());
    dialog.ShowThruInstrument(*ThruInstrument);
    dialog.show();
    PickerTakes("Narrow", false, 1, 2);
    // An accepted picker leaves the global thru on its choice, as the picker's own tests show.
    // This dialog must therefore put the old one back after OK too, not just after a cancel.
    QTest::mouseClick(dialog.InstrBttn, Qt::LeftButton);
    EXPECT_EQ(dialog.DeviceLabel->text(), "Narrow");
    EXPECT_EQ(ThruInstrument->Instr, before.Instr);
    EXPECT_EQ(ThruInstrument->Channel, before.Channel);
    // The engine's thru was given back last.
    ASSERT_FALSE(player_.Sounded.empty());
    EXPECT_EQ(player_.Sounded.back().Kind, TRecordingPlayer::TKind::ThruSet);

    // OK hands the choice over only through GetThruInstrument.
    QTest::mouseClick(dialog.ThruActivCheck, Qt::LeftButton);
    dialog.VolScroller->SetLedValue(20);
    // The button is one of the four that "Narrow" allows; a disabled button would ignore the click
    // and the channel would stay at 3.
    QTest::mouseClick(dialog.Channels.Buttons[1], Qt::LeftButton);
    // The result starts as a copy of the old values, so each difference found below was written by
    // GetThruInstrument.
    TThruInstr result = before;
    dialog.GetThruInstrument(result);
    EXPECT_EQ(result.Instr.DeviceName, "Narrow");
    EXPECT_EQ(result.Channel, 1);
    EXPECT_EQ(result.Volume, 20);
    EXPECT_EQ(result.Active, !before.Active);
}

// ---- Metronome ----

TEST_F(MidiSetupDlgTest, MetronomeShowsItsClickAndOnlyTheDrumChannels)
{
    TMetronome metronome;
    // The name resolves in the library, so the dialog shows these values as they are; the next
    // test covers a click that does not.
    metronome.Instr = TInstrDef("General Midi", "GM Drumset", "Cowbell");
    metronome.Channel = 9;
    metronome.FirstBeatVelocity = 110;
    metronome.NextBeatVelocity = 50;
    metronome.CountInBars = 3;
    TMetronomDlg dialog(library_.get(), metronome);
    EXPECT_EQ(dialog.DeviceLabel->text(), "General Midi");
    EXPECT_EQ(dialog.InstrumentLabel->text(), "Cowbell");
    EXPECT_EQ(dialog.FirstBeatSpin->GetLedValue(), 110);
    EXPECT_EQ(dialog.NextBeatSpin->GetLedValue(), 50);
    EXPECT_EQ(dialog.nBarsSpin->GetLedValue(), 3);
    std::vector<bool> drums(16, false);
    drums[9] = true;   // the default drum mask 512
    EXPECT_EQ(Enabled(dialog.Channels), drums);
    EXPECT_TRUE(dialog.Channels.Buttons[9]->Down());
}

TEST_F(MidiSetupDlgTest, AClickThatDoesNotResolveShowsTheDefaultAndChangesNothingUntilOk)
{
    // The same steps run once with Cancel and once with OK, and only the last button may decide
    // whether the metronome changes.
    for (const bool ok : {false, true}) {
        TMetronome metronome;
        metronome.Instr = TInstrDef("Gone", "GM Drumset", "Side Stick");
        // 90 differs from the default of 127, so the checks can tell whether the caller's value or
        // the default is in place.
        metronome.FirstBeatVelocity = 90;
        TMetronomDlg dialog(library_.get(), metronome);
        EXPECT_EQ(dialog.DeviceLabel->text(), "General Midi");
        EXPECT_EQ(dialog.InstrumentLabel->text(), "Side Stick");
        // The default replaces the click as a whole: the velocity goes back to 127 along with the
        // device, although only the device was missing.
        EXPECT_EQ(dialog.FirstBeatSpin->GetLedValue(), 127);
        EXPECT_EQ(metronome.Instr.DeviceName, "Gone");
        dialog.show();
        QTest::mouseClick(ok ? dialog.OKBtn : dialog.CancelBtn, Qt::LeftButton);
        EXPECT_EQ(metronome.Instr.DeviceName, ok ? "General Midi" : "Gone");
        EXPECT_EQ(metronome.FirstBeatVelocity, ok ? 127 : 90);
    }
}

TEST_F(MidiSetupDlgTest, AMetronomeSoundChosenMovesNeitherThruNorChannelUnasked)
{
    TNotePlayerScope scope(player_);
    const TThruInstr before = *ThruInstrument;
    TMetronome metronome;
    metronome.Instr = TInstrDef("General Midi", "GM Drumset", "Side Stick");
    TMetronomDlg dialog(library_.get(), metronome);
    dialog.show();
    // The arguments ask for the drum kind, the first kit and the sixth sound in it.
    PickerTakes("Narrow", true, 0, 5);
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialog.DeviceLabel->text(), "Narrow");
    EXPECT_EQ(ThruInstrument->Instr, before.Instr);
    // The drum channels of the device chosen.
    std::vector<bool> drums(16, false);
    drums[4] = true;
    EXPECT_EQ(Enabled(dialog.Channels), drums);
    // The channel is chosen by hand here, on the one button that the device's drum mask leaves
    // enabled.
    QTest::mouseClick(dialog.Channels.Buttons[4], Qt::LeftButton);
    dialog.nBarsSpin->SetLedValue(4);
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_EQ(metronome.Instr.DeviceName, "Narrow");
    // The name is compared with the label, so the test does not depend on which drum stands in the
    // sixth row.
    EXPECT_EQ(metronome.Instr.InstrName, FromQString(dialog.InstrumentLabel->text()));
    EXPECT_EQ(metronome.Channel, 4);
    EXPECT_EQ(metronome.CountInBars, 4);
}

// ---- MIDI in ----

TEST_F(MidiSetupDlgTest, MidiInFiltersAreTheCheckedKindsOfMessage)
{
    // Record and thru boxes: notes, key pressure, channel pressure,
    // controllers, program changes, pitch wheel, system exclusive.
    struct Case {
        std::vector<bool> record, thru;
        // These are status bytes that must or must not get through. In the third case only
        // controllers and program changes are checked for thru, so 0xB0 and 0xCF pass while 0x90
        // and 0xD0 do not.
        std::vector<uint8_t> recorded, notRecorded, passed, notPassed;
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 0}, {0x80, 0x9F, 0xEF}, {0xF0, 0xF7}, {0x90, 0xB3}, {0xF0}},
        {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {}, {0x80, 0x90, 0xB0, 0xF0}, {}, {0x90, 0xE0}},
        {{1, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 1, 0, 0}, {0x90, 0xF0, 0xF7}, {0xA0, 0xB0}, {0xB0, 0xCF}, {0x90, 0xD0}},
        {{0, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1}, {0xA5, 0xD0, 0xE9}, {0x9F, 0xC0}, {0xF0, 0xF7}, {0xB0}},
    };
    for (const Case &c : cases) {
        TInDevice device("Midi In");
        TMidiInDlg dialog(*library_, {});
        dialog.ShowDevice(device);
        dialog.show();
        for (size_t i = 0; i < 7; ++i) {
            // A click toggles a box, so only boxes that differ from the wanted state are clicked.
            // The test thus holds whatever filters a new device starts with.
            if (dialog.RecordBoxes[i]->Checked() != c.record[i])
                QTest::mouseClick(dialog.RecordBoxes[i], Qt::LeftButton);
            if (dialog.ThruBoxes[i]->Checked() != c.thru[i])
                QTest::mouseClick(dialog.ThruBoxes[i], Qt::LeftButton);
        }
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        // The sets are indexed from the first status byte: 0x80 is bit 0, 0x9F is bit 31 and 0xF7
        // is bit 119. The low four bits are the channel, so one box has to cover sixteen bits for
        // each kind of channel message.
        for (uint8_t status : c.recorded)
            EXPECT_TRUE(StatusSetBit(device.InSet, status - 128)) << std::hex << int(status);
        for (uint8_t status : c.notRecorded)
            EXPECT_FALSE(StatusSetBit(device.InSet, status - 128)) << std::hex << int(status);
        for (uint8_t status : c.passed)
            EXPECT_TRUE(StatusSetBit(device.ThruSet, status - 128)) << std::hex << int(status);
        for (uint8_t status : c.notPassed)
            EXPECT_FALSE(StatusSetBit(device.ThruSet, status - 128)) << std::hex << int(status);
        // Shown again, the boxes are as they were set.
        TMidiInDlg again(*library_, {});
        // A second dialog reads the boxes back from the two sets, which checks the way from bits
        // to boxes after the way from boxes to bits.
        again.ShowDevice(device);
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(again.RecordBoxes[i]->Checked(), c.record[i]) << i;
            EXPECT_EQ(again.ThruBoxes[i]->Checked(), c.thru[i]) << i;
        }
    }
}

TEST_F(MidiSetupDlgTest, APortClickedIsTriedAndKeptByName)
{
    const std::vector<TPortRow> ports{{0, "Keys:Port 1", true}, {1, "Pads:Port 1", true}};
    TInDevice device("Midi In");
    // The number fits no port in the list while the name fits the second row, so the selection
    // below can only have come from the name.
    device.DevPort = 5;
    device.DevSzPName = "Pads:Port 1";
    // The list is declared before the dialog because the hook keeps a reference to it.
    std::vector<int32_t> tried;
    TMidiInDlg dialog(*library_, ports);
    dialog.PortTest = [&tried](int32_t port) { tried.push_back(port); };
    dialog.ShowDevice(device);
    EXPECT_EQ(dialog.PortBox->currentRow(), 1);
    EXPECT_TRUE(tried.empty());   // showing tries nothing
    EXPECT_EQ(FromQString(dialog.windowTitle()), "MIDI input - test.lbr");   // the file, not its folder
    dialog.show();
    // The row's rectangle is in the coordinates of the viewport, so the click is sent there and
    // not to the list itself.
    QTest::mouseClick(dialog.PortBox->viewport(), Qt::LeftButton, {},
                      dialog.PortBox->visualItemRect(dialog.PortBox->item(0)).center());
    EXPECT_EQ(tried, std::vector<int32_t>{0});
    // The device takes the port on the click itself, with no OK pressed; the number and the name
    // change together.
    EXPECT_EQ(device.DevPort, 0);
    EXPECT_EQ(device.DevSzPName, "Keys:Port 1");
    // Moving with the arrow key must try a port just as a click does; going down from row 0
    // reaches port 1.
    QTest::keyClick(dialog.PortBox, Qt::Key_Down);
    EXPECT_EQ(tried, (std::vector<int32_t>{0, 1}));

    // A port not on the system now selects no row; its name stays.
    TInDevice absent("Midi In");
    absent.DevSzPName = "Unplugged";
    TMidiInDlg other(*library_, ports);
    other.ShowDevice(absent);
    EXPECT_EQ(other.PortBox->currentRow(), -1);
    EXPECT_EQ(absent.DevSzPName, "Unplugged");
}

TEST_F(MidiSetupDlgTest, ALibraryThatCannotBeWrittenSaysSoAndKeepsWhatItHolds)
{
    // A file where the library's folder should be: no user can write there.
    const std::string blocker = dir_.path().toStdString() + "/blocker";
    QFile file(QString::fromStdString(blocker));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    library_->LibName = blocker + "/test.lbr";
    // This device is in memory only, so finding it at the end shows that the failed save did not
    // drop or reload the library.
    AddOut("Added", 2);
    TInDevice device("Midi In");
    TMidiInDlg dialog(*library_, {});
    // The hook really tries to write the library, so the message comes from a true failure of the
    // file system.
    dialog.SaveLibrary = [this] { SaveInstrLib(library_->LibName, TextLibraryVersion, *library_); };
    dialog.ShowDevice(device);
    dialog.show();
    QString texts;
    // This must stand before the click, which does not return until the box has been closed.
    CloseNextMessageBox(texts);
    QTest::mouseClick(dialog.SaveLibraryBttn, Qt::LeftButton);
    EXPECT_FALSE(texts.isEmpty());
    EXPECT_TRUE(library_->FindOutDevice("Added"));
    // The dialog stays open after the failure, so the user can go on working with the unsaved
    // library.
    EXPECT_TRUE(dialog.isVisible());
    // The blocking file must still hold its one letter: the save may neither replace it nor turn
    // it into a folder.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "x");
}
