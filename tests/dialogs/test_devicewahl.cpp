// The device chooser: its rows and pictures by port kind, the preselection,
// the choice by click and keys, and the names OK refuses.
#include "dialogs/pickers/devicewahl.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrsysex.h"
#include "englishforms.h"
#include "support/golden.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Output devices on a synthesizer port and on an external port, a wave
// device, one without system exclusive family, and the MIDI-in device.
std::unique_ptr<TInstrLib> ChooserLibrary()
{
    auto lib = std::make_unique<TInstrLib>("chooser.txt", 0);
    auto add = [&lib](const char *name, uint8_t type, int32_t port, bool noDefaults) {
        std::unique_ptr<TDevice> device = std::make_unique<TOutDevice>(name, 0, type, noDefaults);
        device->DevPort = port;
        // Differs from the names in ChooserPorts, so a test can tell whether the port name shown
        // comes from the port list or from the device.
        device->DevSzPName = std::string(name) + " port with a rather long name";
        lib->AddDevice(device);
    };
    add("Soft Synth", dtGeneralMidi, 0, false);
    add("Expander", dtMidiOut, 1, false);
    add("Waves", dtWave, 0, true);
    add("Bare", dtGS, 1, true);
    // Gives "Expander" an entry named "Reset", which the test of refused names then tries to use a
    // second time.
    lib->FindOutDevice("Expander")->AddSysex("Reset", "F0 7E 7F 09 01 F7");
    return lib;
}

TPortList ChooserPorts()
{
    TPortList ports;
    // The position in the list is the port number: port 0 is the synthesizer and port 1 the
    // external cable. The flag tells the two kinds apart.
    ports.Out = {{"Synth port", true}, {"USB MIDI cable port 1 of 2", false}};
    return ports;
}

// Closes the next message box and keeps its texts.
void CloseNextMessage(QString &texts)
{
    // A zero timer fires when an event loop next runs, which is that of the message box. Call this
    // right before the action that opens the box, and keep the string alive until then, as it is
    // filled by reference.
    QTimer::singleShot(0, [&texts] {
        // Without a box nothing is recorded, and the text stays empty.
        if (!WOXMessageDlg)
            return;
        for (const QLabel *label : WOXMessageDlg->findChildren<QLabel *>())
            texts += label->text();
        WOXMessageDlg->done(1);
    });
}

// Each test gets a fresh library and port list, which live longer than the choosers made in the
// test body.
class ChooserTest : public EnglishFormTest {
protected:
    std::unique_ptr<TInstrLib> lib = ChooserLibrary();
    TPortList ports = ChooserPorts();
};

}  // namespace

TEST_F(ChooserTest, RowsAreTheOutputDevicesWithTheirPortKind)
{
    TDeviceWahl chooser(*lib, ports);
    // An assertion that ends the test, because the loop below reads three rows.
    ASSERT_EQ(chooser.RowDevice.size(), 3u);   // not the MIDI-in and not the wave device
    struct Row {
        const char *device;
        int picture;
        const char *port;
    };
    // Picture 1 goes with the synthesizer port and 0 with the external one. "Bare" is row 2
    // although it was added fourth, since "Waves" has no row.
    const Row rows[] = {{"Soft Synth", 1, "Synth port"},
                        {"Expander", 0, "USB MIDI cable port 1 of 2"},
                        {"Bare", 0, "USB MIDI cable port 1 of 2"}};
    for (int i = 0; i < 3; ++i) {
        const TOutDevice *device = chooser.DeviceOfRow(i);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->DevName, rows[i].device);
        EXPECT_EQ(chooser.PortPicture(*device), rows[i].picture);
        // The name comes from the port list by number: "Soft Synth" on port 0 gives "Synth port",
        // not the long name stored in the device.
        EXPECT_EQ(chooser.PortName(*device), rows[i].port);
    }
    EXPECT_EQ(FromQString(chooser.windowTitle()), TranslateE(7520));
    EXPECT_EQ(chooser.PortLabel, TranslateE(7523));
}

TEST_F(ChooserTest, ThePreselectedDeviceIsSelectedAndAnUnlistedOneKeepsOkDisabled)
{
    {
        TDeviceWahl chooser(*lib, ports);
        // Set before show, after which the matching row is expected to be selected.
        chooser.ChosenDevice = lib->FindOutDevice("Expander");
        chooser.show();
        EXPECT_EQ(chooser.DeviceListBox->CurrentRow(), 1);
        EXPECT_TRUE(chooser.OKBtn->isEnabled());
    }
    TDeviceWahl chooser(*lib, ports);
    TOutDevice *waves = lib->FindOutDevice("Waves");
    chooser.ChosenDevice = waves;
    chooser.show();
    // No row matches the wave device. The choice itself is kept and not replaced by the first row,
    // but OK stays disabled until a listed device is picked.
    EXPECT_EQ(chooser.DeviceListBox->CurrentRow(), -1);
    EXPECT_EQ(chooser.ChosenDevice, waves);
    EXPECT_FALSE(chooser.OKBtn->isEnabled());
    // A row clicked is the choice; the keys move it.
    const int h = chooser.DeviceListBox->RowHeight();
    // Half a row height down is the middle of row 0, whatever the height is.
    QTest::mouseClick(chooser.DeviceListBox->viewport(), Qt::LeftButton, {}, QPoint(60, h / 2));
    EXPECT_EQ(chooser.ChosenDevice, lib->FindOutDevice("Soft Synth"));
    EXPECT_TRUE(chooser.OKBtn->isEnabled());
    // Down goes from row 0 to row 1 and End to the last row, and the choice has to follow each
    // time without a click.
    QTest::keyClick(chooser.DeviceListBox, Qt::Key_Down);
    EXPECT_EQ(chooser.ChosenDevice, lib->FindOutDevice("Expander"));
    QTest::keyClick(chooser.DeviceListBox, Qt::Key_End);
    EXPECT_EQ(chooser.ChosenDevice, lib->FindOutDevice("Bare"));
}

TEST_F(ChooserTest, OkRefusesWhatCannotBeSavedAndSaysWhy)
{
    struct Case {
        const char *device;
        const char *name;
        int32_t refusal;   // 0: taken
    };
    // In order: an empty name, a device without a system exclusive family, a name the device
    // already has, and a new name that is accepted.
    const Case cases[] = {
        {"Expander", "", 7524},
        {"Bare", "New", 7525},
        {"Expander", "Reset", 7526},
        {"Expander", "Volume", 0},
    };
    for (const Case &c : cases) {
        TDeviceWahl chooser(*lib, ports);
        chooser.ChosenDevice = lib->FindOutDevice(c.device);
        int result = -1;
        QString message;
        // Queued before exec, which blocks. The steps then run inside the chooser's own event
        // loop.
        QTimer::singleShot(0, [&] {
            QTest::keyClicks(chooser.Sysexname, QString::fromLatin1(c.name));
            if (c.refusal) {
                // Must come before the Return key: that key press opens the box and does not come
                // back until the box is closed.
                CloseNextMessage(message);
                QTest::keyClick(chooser.Sysexname, Qt::Key_Return);
                // The chooser stays open.
                QTimer::singleShot(0, [&chooser] { chooser.done(3); });
            } else {
                QTest::keyClick(chooser.Sysexname, Qt::Key_Return);
            }
        });
        result = chooser.exec();
        // A refused name must not close the chooser, so the result is the 3 set by the timer. Had
        // OK gone through, it would be 1.
        EXPECT_EQ(result, c.refusal ? 3 : 1) << c.name;
        if (c.refusal)
            EXPECT_TRUE(message.contains(ToQString(TranslateE(c.refusal)))) << c.name << ": " << message.toStdString();
        else
            EXPECT_EQ(chooser.SysexName(), "Volume");
    }
    // The chooser saved nothing itself.
    EXPECT_EQ(lib->FindOutDevice("Expander")->FindItemByName(ftSysex, "Volume"), nullptr);
}

TEST_F(ChooserTest, RowsMatchTheGoldenRecording)
{
    TDeviceWahl chooser(*lib, ports);
    chooser.ChosenDevice = lib->FindOutDevice("Expander");
    chooser.show();
    // Records the drawing calls as text, so the rows can be compared with a stored file and not
    // pixel by pixel.
    TRecording_Canvas canvas;
    // Each row is painted at its own height offset, row 0 at 0 and row 2 at twice the row height,
    // as they stand in the list.
    for (int row = 0; row < 3; ++row)
        chooser.DeviceListBox->PaintRow(canvas, row, row * chooser.DeviceListBox->RowHeight(), 300);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/device_chooser.txt"));
    EXPECT_TRUE(MatchesGoldenText(FormLayoutText(chooser), SONAVIA_TEST_DATA "/device_chooser_form.txt"));
    // Takes a function that builds the form, so the pictures come from a new chooser with a name
    // filled in and the one compared above is left alone.
    SaveFormGrabs(QStringLiteral("device_chooser"), [this] {
        auto shown = std::make_unique<TDeviceWahl>(*lib, ports);
        shown->ChosenDevice = lib->FindOutDevice("Expander");
        shown->Sysexname->setText("Reverb Hall");
        return shown;
    });
}
