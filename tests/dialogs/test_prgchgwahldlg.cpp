// The instrument picker driven through its lists, buttons and keyboard on a
// library built here: which devices it lists, how a reference or a program
// sets it up, the channel of each kind, what a click and the keyboard sound
// through the note player, and the thru instrument a device click moves and
// a cancel gives back.
#include "dialogs/pickers/prgchgwahldlg.h"

#include "controls/buttons/speedbttn.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "dialogs/pickers/libraryrows.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/instruments/devices.h"
#include "desktoppalettes.h"
#include "support/golden.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrument.h"
#include "support/recordingplayer.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TKind = TRecordingPlayer::TKind;

// The fixture replaces the settings, the language texts and the thru instrument with its own, and
// builds a library of two MIDI devices and a sampler. Tests open the picker without a modal loop,
// click its lists, and read what it sounded from the recording player. TearDown hands the program
// its own objects back.
class PrgChgWahlDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        savedThru_ = std::move(ThruInstrument);
        // The settings live in the temporary folder, so whatever the picker stores never reaches
        // the user's own file.
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        // The texts are loaded before a dialog is built, since tests compare titles and labels
        // with their English wording.
        LanguageFile->Load();
        ThruInstrument = std::make_unique<TThruInstr>();
        ThruInstrument->Instr = TInstrDef("General Midi", "Organ", "Church Organ");
        ThruInstrument->Channel = 3;
        library_ = std::make_unique<TInstrLib>("test.lib", 0);
        AddOut("General Midi", dtGeneralMidi, 0);
        // One piano entry gets bank 3 * 128 + 5, which is 389, so that the search by program and
        // bank has an entry it can tell from the rest. Port 2 likewise sets this device apart from
        // the first one on port 0.
        AddOut("Synth", dtGS, 2)->FindFamily("Piano", ftMelodic)->GetInstrument(1)->BankNr = 3 * 128 + 5;
        // The sampler is there to be left out: the picker must list the two MIDI devices and skip
        // a device of the wave type.
        std::unique_ptr<TDevice> wave = std::make_unique<TOutDevice>("Sampler", 0, dtWave, false);
        library_->AddDevice(wave);
    }
    void TearDown() override
    {
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
        ThruInstrument = std::move(savedThru_);
    }
    TOutDevice *AddOut(const std::string &name, uint8_t type, int32_t port)
    {
        auto device = std::make_unique<TOutDevice>(name, 1, type, false);
        device->DevPort = port;
        device->AddGMFamilies();
        device->AddGMDrumset();
        // The pointer is taken before the move, and the library owns the device from then on.
        TOutDevice *kept = device.get();
        std::unique_ptr<TDevice> added = std::move(device);
        library_->AddDevice(added);
        return kept;
    }
    // The callers use the result without a check, so the name must be one that SetUp added.
    TOutDevice *Device(const std::string &name) const { return library_->FindOutDevice(name); }
    static QStringList Rows(const QListWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }
    static std::string Current(const QListWidget *list)
    {
        // A list without a current row gives an empty text, which differs from any row the tests
        // expect.
        return list->currentItem() ? FromQString(list->currentItem()->text()) : std::string();
    }
    // Clicks the row of the list.
    static void ClickRow(QListWidget *list, int row)
    {
        // A row scrolled out of sight has its rectangle outside the viewport, and a click there
        // would miss it.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    std::unique_ptr<TPrgChgWahlDlg> Open(const TInstrDef &reference, uint8_t channel)
    {
        auto dialog = std::make_unique<TPrgChgWahlDlg>(nullptr, library_.get());
        dialog->InitSelection("Bass", &reference, channel, 4);
        // The dialog is shown but not run modally, so control returns to the test, which then
        // sends the clicks and keys itself.
        dialog->show();
        return dialog;
    }

    QTemporaryDir dir_;
    // A test may put another library here before it opens the dialog, because the pointer is read
    // at that moment.
    std::unique_ptr<TInstrLib> library_;
    TRecordingPlayer player_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
    std::unique_ptr<TThruInstr> savedThru_;
};

} // namespace

TEST_F(PrgChgWahlDlgTest, ListsTheOutputDevicesAndShowsAResolvedReference)
{
    // The reference resolves fully, so device, family and entry are all selected, and reading the
    // names back must give the same reference.
    auto dialog = Open(TInstrDef("Synth", "Bass", "Fretless Bass"), 2);
    EXPECT_EQ(Rows(dialog->DeviceListBox), (QStringList{"General Midi", "Synth"}));
    EXPECT_EQ(dialog->DeviceRows(), (std::vector<int>{1, 2}));   // the MIDI-in device and the sampler are left out
    EXPECT_EQ(dialog->windowTitle(), "Choose an instrument");
    EXPECT_EQ(dialog->NameLabel->text(), "Name: Bass");
    EXPECT_EQ(dialog->TrackNumberLabel->text(), "Track: 4");
    EXPECT_EQ(Current(dialog->DeviceListBox), "Synth");
    EXPECT_EQ(Current(dialog->FamilyListBox), "Bass");
    EXPECT_EQ(Current(dialog->InstrumentListBox), "Fretless Bass");
    EXPECT_TRUE(dialog->InstrumentButton->Down());
    EXPECT_EQ(dialog->Channel, 2);
    TInstrDef names;
    ASSERT_TRUE(dialog->GetSelectedNames(names));
    EXPECT_EQ(names, TInstrDef("Synth", "Bass", "Fretless Bass"));
    EXPECT_TRUE(player_.Sounded.empty());   // setting up sounds nothing
}

TEST_F(PrgChgWahlDlgTest, AReferenceThatDoesNotResolveLeavesNothingSelected)
{
    // The two references fail at different steps, one at the device and one at the family of a
    // known device. Both must end the same way, without even the device selected.
    for (const TInstrDef &reference : {TInstrDef("Gone", "Piano", "acoustic Grand Piano"),
                                       TInstrDef("Synth", "No family", "x")}) {
        auto dialog = Open(reference, 0);
        EXPECT_EQ(dialog->DeviceListBox->currentRow(), -1);
        EXPECT_EQ(dialog->FamilyListBox->count(), 0);
        TInstrResolution result;
        dialog->GetSelection(result);
        EXPECT_EQ(result.Device, nullptr);
        // The names are filled beforehand, so the check below shows that a failed call leaves the
        // caller's values alone.
        TInstrDef names("kept", "kept", "kept");
        EXPECT_FALSE(dialog->GetSelectedNames(names));
        EXPECT_EQ(names, TInstrDef("kept", "kept", "kept"));
    }
}

TEST_F(PrgChgWahlDlgTest, AnInputOnlyLibraryListsNoDevice)
{
    // Nothing is added to this library, so it holds no output device and the reference cannot
    // resolve.
    library_ = std::make_unique<TInstrLib>("in.lib", 0);
    auto dialog = Open(TInstrDef("General Midi", "Piano", "acoustic Grand Piano"), 0);
    EXPECT_EQ(dialog->DeviceListBox->count(), 0);
    TInstrResolution result;
    dialog->GetSelection(result);
    EXPECT_EQ(result.Device, nullptr);
    // The keyboard can still be clicked with nothing selected, and it must stay silent because
    // there is no port to send to.
    QTest::mouseClick(dialog->TestPiano, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(player_.Sounded.empty());
}

TEST_F(PrgChgWahlDlgTest, TheKindButtonsSetTheChannel)
{
    struct Case {
        uint8_t start;
        bool drums;
        uint8_t channel;
        const char *family;
    };
    // Channels count from 0, so 9 is the drum channel. Going to instruments from 9 gives channel
    // 1, a channel such as 4 is kept, and going to drums gives 9 wherever it started.
    for (const Case &c : {Case{9, false, 1, "Piano"}, Case{4, false, 4, "Piano"}, Case{4, true, 9, "GM Drumset"},
                          Case{9, true, 9, "GM Drumset"}}) {
        auto dialog = Open(TInstrDef("General Midi", "Bass", "Fretless Bass"), c.start);
        QTest::mouseClick(c.drums ? dialog->DrumButton : dialog->InstrumentButton, Qt::LeftButton);
        EXPECT_EQ(dialog->Channel, c.channel) << int(c.start) << c.drums;
        // The dialog opens on the bass family, yet a click on the instrument button shows the
        // pianos: the click goes to the first family of the kind even if that kind was already on.
        EXPECT_EQ(Current(dialog->FamilyListBox), c.family);
        EXPECT_EQ(dialog->FamilyKind, c.drums ? 2 : 1);
    }
}

// Tab walks from the devices to the Instruments / Drum kits switch and on to
// the families; the space bar turns the switch as a click does.
TEST_F(PrgChgWahlDlgTest, TabReachesTheKindSwitch)
{
    auto dialog = Open(TInstrDef("General Midi", "Bass", "Fretless Bass"), 4);
    dialog->activateWindow();
    dialog->DeviceListBox->setFocus(Qt::TabFocusReason);
    // Real keyboard focus needs an active window, which the window system may grant a little
    // later, so the check is repeated until it holds.
    QTRY_VERIFY(dialog->DeviceListBox->hasFocus());
    for (QWidget *next : {static_cast<QWidget *>(dialog->InstrumentButton), static_cast<QWidget *>(dialog->DrumButton),
                          static_cast<QWidget *>(dialog->FamilyListBox)}) {
        // The key goes to the widget that has the focus at that moment, so each step starts where
        // the last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY2(next->hasFocus(), qPrintable(next->objectName()));
    }
    dialog->DrumButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog->DrumButton, Qt::Key_Space);
    EXPECT_EQ(dialog->FamilyKind, 2);
    EXPECT_EQ(Current(dialog->FamilyListBox), "GM Drumset");
}

TEST_F(PrgChgWahlDlgTest, ADrumReferenceSelectsTheKitAndItsEntry)
{
    TInstrFamily *kit = Device("General Midi")->FindFamily("GM Drumset", ftDrums);
    // The name is read from the kit itself, so the test does not depend on which sound the drum
    // set has in its fourth row.
    const std::string snare = kit->GetInstrument(3)->Name;
    auto dialog = Open(TInstrDef("General Midi", "GM Drumset", snare), 9);
    EXPECT_TRUE(dialog->DrumButton->Down());
    EXPECT_EQ(Current(dialog->FamilyListBox), "GM Drumset");
    EXPECT_EQ(dialog->InstrumentListBox->currentRow(), 3);
    // A kit without the entry's name shows its first sound.
    auto other = Open(TInstrDef("General Midi", "GM Drumset", "no such sound"), 9);
    EXPECT_EQ(other->InstrumentListBox->currentRow(), 0);
}

TEST_F(PrgChgWahlDlgTest, AClickSoundsTheInstrumentOrTheDrumsOwnKey)
{
    auto dialog = Open(TInstrDef("Synth", "Piano", "acoustic Grand Piano"), 5);
    ClickRow(dialog->InstrumentListBox, 2);
    TInstrFamily *piano = Device("Synth")->FindFamily("Piano", ftMelodic);
    // A click sounds two things in a fixed order: first the program, then the note. The other
    // order would play the note with the old sound.
    ASSERT_EQ(player_.Sounded.size(), 2u);
    EXPECT_EQ(player_.Sounded[0].Kind, TKind::Patch);
    EXPECT_EQ(player_.Sounded[0].Patch, piano->GetInstrument(2));
    EXPECT_EQ(player_.Sounded[0].Status, 5);   // the channel
    EXPECT_EQ(player_.Sounded[1].Kind, TKind::ChannelNote);
    // The port is that of the device chosen, 2 for the synth, and not the 0 of the first device.
    EXPECT_EQ(player_.Sounded[1].Port, 2);
    // 0x95 is a note-on, 0x90, with channel 5 in its low bits.
    EXPECT_EQ(player_.Sounded[1].Status, 0x95);
    EXPECT_EQ(player_.Sounded[1].Key, 64);
    EXPECT_EQ(player_.Sounded[1].Velocity, 64);
    EXPECT_EQ(player_.Sounded[1].DurationMs, 1000);

    // The record is emptied, so that the indexes below count from the drum click.
    player_.Sounded.clear();
    QTest::mouseClick(dialog->DrumButton, Qt::LeftButton);
    ClickRow(dialog->InstrumentListBox, 4);
    TInstrFamily *kit = Device("Synth")->FindFamily("GM Drumset", ftDrums);
    ASSERT_EQ(player_.Sounded.size(), 2u);
    EXPECT_EQ(player_.Sounded[0].Patch, kit);   // the kit's own program, no instrument
    // The drum button has moved the channel from 5 to 9, hence 0x99.
    EXPECT_EQ(player_.Sounded[1].Status, 0x99);
    // A melodic entry is tried on the fixed key 64, while a drum needs its own key, because in a
    // kit the key picks the sound.
    EXPECT_EQ(player_.Sounded[1].Key, kit->GetInstrument(4)->KeyNr);
    EXPECT_EQ(dialog->Entry, kit->GetInstrument(4));
}

TEST_F(PrgChgWahlDlgTest, TheKeyboardPressSlideAndRelease)
{
    auto dialog = Open(TInstrDef("General Midi", "Piano", "acoustic Grand Piano"), 0);
    TTestPiano *piano = dialog->TestPiano;
    // The keyboard divides its width into 80 steps, and the extra pixel in the points below puts
    // them inside a step and not on its edge. Step 10 sounds key 40 and step 12 sounds key 42, so
    // the count starts at key 30.
    const int step = piano->width() / 80;
    const QPoint first(10 * step + 1, 10), second(12 * step + 1, 10);
    QTest::mousePress(piano, Qt::LeftButton, {}, first);
    // The event is built by hand because it must say that the left button is still held during the
    // move; without that it would not be a slide.
    QMouseEvent move(QEvent::MouseMove, QPointF(second), piano->mapToGlobal(QPointF(second)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(piano, &move);
    // This move goes two pixels down within the same key, and it must neither end the note nor
    // strike it again.
    QMouseEvent same(QEvent::MouseMove, QPointF(second + QPoint(0, 2)),
                     piano->mapToGlobal(QPointF(second + QPoint(0, 2))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(piano, &same);
    QTest::mouseRelease(piano, Qt::LeftButton, {}, second);
    std::vector<std::string> table;
    for (const auto &s : player_.Sounded)
        table.push_back(s.Kind == TKind::Patch
                            ? "patch"
                            : std::to_string(s.Status) + " " + std::to_string(s.Key) + " " + std::to_string(s.Velocity));
    // 144 is a note-on on channel 0, and velocity 0 ends a key. After the program a release of key
    // 60 goes out, then key 40 sounds; the slide ends 40 before it starts 42, and letting go ends
    // 42.
    EXPECT_EQ(table, (std::vector<std::string>{"patch", "144 60 0", "144 40 100", "144 40 0", "144 42 100",
                                               "144 42 0"}));
    // The last key is kept after its release.
    EXPECT_EQ(dialog->LastKey, 42);
}

TEST_F(PrgChgWahlDlgTest, ClosingWithAKeyHeldEndsIt)
{
    auto dialog = Open(TInstrDef("General Midi", "Piano", "acoustic Grand Piano"), 0);
    QTest::mousePress(dialog->TestPiano, Qt::LeftButton, {}, QPoint(30, 10));
    // The key is read while it is still held, before Escape closes the dialog.
    const uint8_t key = dialog->LastKey;
    player_.Sounded.clear();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // Exactly one message may follow: the end of the held key. Without it the note would go on
    // sounding after the dialog is gone.
    ASSERT_EQ(player_.Sounded.size(), 1u);
    EXPECT_EQ(player_.Sounded[0].Kind, TKind::Short);
    EXPECT_EQ(player_.Sounded[0].Key, key);
    EXPECT_EQ(player_.Sounded[0].Velocity, 0);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(PrgChgWahlDlgTest, ADeviceClickMovesThruAndCancelGivesItBack)
{
    for (const bool cancel : {true, false}) {
        // Each pass starts from the organ again, so neither result depends on how the pass before
        // it ended.
        ThruInstrument->Instr = TInstrDef("General Midi", "Organ", "Church Organ");
        player_.Sounded.clear();
        auto dialog = Open(TInstrDef("General Midi", "Bass", "Fretless Bass"), 1);
        ClickRow(dialog->DeviceListBox, 1);
        // The same family and entry on the new device, sounded.
        EXPECT_EQ(Current(dialog->FamilyListBox), "Bass");
        EXPECT_EQ(Current(dialog->InstrumentListBox), "Fretless Bass");
        EXPECT_TRUE(dialog->ThruMoved);
        // The global thru moves on the click itself, before OK or Cancel, so that playing along
        // already uses the new device.
        EXPECT_EQ(ThruInstrument->Instr, TInstrDef("Synth", "Bass", "Fretless Bass"));
        ASSERT_FALSE(player_.Sounded.empty());
        EXPECT_EQ(player_.Sounded.back().Kind, TKind::ThruSet);
        // Index 0 is the program and index 1 the note that follows it, as with a click on an
        // entry.
        EXPECT_EQ(player_.Sounded[1].Port, 2);   // the preview on the new device's port
        QTest::keyClick(dialog.get(), cancel ? Qt::Key_Escape : Qt::Key_Return);
        EXPECT_EQ(dialog->result(), cancel ? QDialog::Rejected : QDialog::Accepted);
        // Cancel puts the organ back; OK leaves the thru on the instrument chosen.
        EXPECT_EQ(ThruInstrument->Instr, cancel ? TInstrDef("General Midi", "Organ", "Church Organ")
                                                : TInstrDef("Synth", "Bass", "Fretless Bass"));
        // The thru keeps its own channel, 3; the dialog's channel, 1, is not carried over to it.
        EXPECT_EQ(ThruInstrument->Channel, 3);
        EXPECT_EQ(player_.Sounded.back().Kind, TKind::ThruSet);
    }
}

TEST_F(PrgChgWahlDlgTest, TheThruInstrumentTakesTheEntryNowSelected)
{
    // The synth lacks the organ entry the general MIDI device has: the first entry of its family stands in.
    Device("Synth")->FindFamily("Organ", ftMelodic)->GetInstrument(0)->Name = "Tonewheel";
    auto dialog = Open(TInstrDef("General Midi", "Organ", Device("General Midi")
                                                              ->FindFamily("Organ", ftMelodic)
                                                              ->GetInstrument(0)
                                                              ->Name),
                       0);
    ClickRow(dialog->DeviceListBox, 1);
    EXPECT_EQ(Current(dialog->InstrumentListBox), "Tonewheel");
    // The thru must name the entry now shown; the old entry's name would not resolve on the new
    // device.
    EXPECT_EQ(ThruInstrument->Instr, TInstrDef("Synth", "Organ", "Tonewheel"));
}

TEST_F(PrgChgWahlDlgTest, AProgramIsFoundByBankAmongTheTracksKind)
{
    TTapeSong song("program");
    TTrackHeader &track = *song.Track(3);
    track.TrackName = "Keys";
    track.MidiChannel = 6;
    track.InstrDef = std::make_unique<TInstrDef>("Synth", "Piano", "acoustic Grand Piano");
    TInstrFamily *piano = Device("Synth")->FindFamily("Piano", ftMelodic);
    // The program is taken from the entry with bank 389, so the two cases below differ only in the
    // bank they ask for.
    const uint8_t program = piano->GetInstrument(1)->PatchNr;
    struct Case {
        uint16_t bank;
        std::string shown;
    };
    // 3 * 128 + 5 is the bank that SetUp gave to this entry, so it is found. With bank 0 the
    // program number alone is not enough to match it.
    for (const Case &c : {Case{3 * 128 + 5, piano->GetInstrument(1)->Name},
                          Case{0, "acoustic Grand Piano"}}) {   // no entry of that bank: the piano
        TPrgChgWahlDlg dialog(nullptr, library_.get());
        dialog.InitFromProgram(song, 3, program, c.bank);
        EXPECT_EQ(dialog.NameLabel->text(), "Name: Keys");
        EXPECT_EQ(dialog.TrackNumberLabel->text(), "Track: 3");
        // The channel comes from the track's header, since the call itself passes only the song,
        // the track number, the program and the bank.
        EXPECT_EQ(dialog.Channel, 6);
        EXPECT_EQ(Current(dialog.InstrumentListBox), c.shown) << c.bank;
    }
}

// The rows of the library lists as the painters draw them, and (with
// SONAVIA_SAVE_GRABS set) the dialog in the light and the dark palette at
// ratios 1 and 2, to look at.
TEST_F(PrgChgWahlDlgTest, LibraryRowsAsRecorded)
{
    TOutDevice &synth = *Device("Synth");
    // The long name makes the recording show how a row deals with a text wider than the room it
    // has.
    synth.DevSzPName = "Synth port with a rather long name";
    TRecording_Canvas canvas;
    const TRect row{0, 0, 180, 20}, deviceRow{0, 0, 190, TPrgChgWahlDlg::DeviceRowHeight};
    canvas.Note("device rows");
    DrawDeviceRow(canvas, deviceRow, true, &synth, true, "Port");
    // A row without a device must draw as well, so the painter has to check the pointer before it
    // reads a name or a port.
    DrawDeviceRow(canvas, deviceRow, false, nullptr, false, "Port");
    canvas.Note("families of a kind");
    DrawFamilyOfKindItem(canvas, row, false, 0, &synth, ftDrums);
    DrawFamilyOfKindItem(canvas, row, true, 5, &synth, ftDrums);   // past the kits: the ground alone
    canvas.Note("family list");
    DrawFamilyListItem(canvas, row, false, 0, synth.Families);
    canvas.Note("controller and sysex entries");
    DrawDeviceFamilyEntryItem(canvas, row, false, 0, &synth, ftControllers);
    // Index 99 lies past the controllers of the device, so the painter must not read an entry for
    // it; the next group does the same with 999.
    DrawDeviceFamilyEntryItem(canvas, row, true, 99, &synth, ftControllers);
    DrawDeviceFamilyEntryItem(canvas, row, false, 0, &synth, ftSysex);
    canvas.Note("entry text");
    DrawFamilyEntryText(canvas, row, 2, synth.FindFamily("Piano", ftMelodic), 0xFFFFFF, 0x0000FF);
    DrawFamilyEntryText(canvas, row, 999, synth.FindFamily("Piano", ftMelodic), 0xFFFFFF, 0x0000FF);
    // The notes between the groups become part of the text, so a difference can be traced to its
    // painter.
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/library_rows.txt"));

    // The comparison above is the test proper; the pictures are made only on request and nothing
    // is checked on them.
    if (!qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        return;
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette saved = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        // The dialog is opened after the palette is set, so it is built with the colours it is
        // drawn in.
        auto dialog = Open(TInstrDef("Synth", "Bass", "Fretless Bass"), 2);
        for (int ratio : {1, 2}) {
            // The image has ratio times as many pixels each way and is told its ratio, so the
            // dialog draws in its usual coordinates and fills the picture at twice the detail for
            // ratio 2.
            QImage image(dialog->size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            dialog->render(&painter);
            // The painter has to let go of the image before the image is saved.
            painter.end();
            image.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + "/instrument_picker_" +
                       (dark ? "dark" : "light") + "_x" + QString::number(ratio) + ".png");
        }
    }
    QApplication::setPalette(saved);
}
