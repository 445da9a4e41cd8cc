// The output device list and the device wizard on a library and ports of
// their own: the rows listed, the port assignment and the main device with
// their refusals, the devices each wizard choice makes, device files, and the
// notes the test keyboards play.
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/devices/devicewizdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/textbttn.h"
#include "englishforms.h"
#include "foundation/codepage.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "support/recordingplayer.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

namespace {

using midisetup::TPortRow;
using TKind = TRecordingPlayer::TKind;

// Answers every message box shown while it lives, keeping the texts.
class TAnswerBoxes {
public:
    // The timer polls for a box every 5 ms. It has to be a timer because a modal message box keeps
    // the calling test line waiting, and only its own event loop still delivers timeouts. Create
    // the object before the click that opens the box, or nothing answers it.
    explicit TAnswerBoxes(int answer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            // WOXMessageDlg is a global pointer that can be null or point to a hidden box, so most
            // ticks find nothing to do.
            if (!WOXMessageDlg || !WOXMessageDlg->isVisible())
                return;
            QString text;
            // All labels are joined into one string, so Texts gets one entry per box however many
            // labels the box has, and a test can count boxes by its size.
            for (const QLabel *label : WOXMessageDlg->findChildren<QLabel *>())
                text += label->text();
            Texts.push_back(FromQString(text));
            // Ending the box also hides it, so the visibility test above keeps the next tick from
            // recording the same box twice.
            WOXMessageDlg->done(answer);
        });
        // The timer repeats, so several boxes in a row are all given the same answer.
        timer_.start(5);
    }
    std::vector<std::string> Texts;

private:
    QTimer timer_;
};

// Looks for a message by its text number in the texts collected. Only the first 20 bytes of the
// translation are compared, so names filled in further on do not disturb the match.
bool Contains(const std::vector<std::string> &texts, int32_t id)
{
    for (const std::string &text : texts)
        if (text.find(TranslateE(id).substr(0, 20)) != std::string::npos)
            return true;
    return false;
}

// Fixture with three output devices and three ports. "General Midi" is the main device, "Keys"
// sits on a port that is present, and "Away" names a port that is not in the list.
class DeviceListTest : public EnglishFormTest {
protected:
    void SetUp() override
    {
        EnglishFormTest::SetUp();
        // Saved before the library is made and a device selected, so TearDown can put back the
        // global name the test started with.
        savedCurrent_ = CurrentOutDeviceName;
        library_ = std::make_unique<TInstrLib>(dir_.path().toStdString() + "/test.lbr", 0);
        // AddOut gives only this device the General Midi families, and the drum set is added here
        // through the returned pointer.
        AddOut("General Midi", 0, "Synth")->AddGMDrumset();
        AddOut("Keys", 1, "Cable:Out 1");
        // Neither the number 2 nor the name "Unplugged" occurs in ports_, so this device matches
        // no port either way.
        AddOut("Away", 2, "Unplugged");
        library_->SelectOutDevice(library_->FindOutDevice("General Midi"));
    }
    void TearDown() override
    {
        // Both hooks are static and outlive the test, while the lambdas put into them refer to
        // locals of the test body. They are cleared so that no later test calls into variables
        // that are gone.
        TMIDIOutChangeDlg::RunWizard = nullptr;
        TDeviceWizDlg::ChooseDeviceFile = nullptr;
        CurrentOutDeviceName = savedCurrent_;
        EnglishFormTest::TearDown();
    }
    TOutDevice *AddOut(const std::string &name, int32_t port, const std::string &portName)
    {
        auto device = std::make_unique<TOutDevice>(name, 1, dtGeneralMidi, false);
        device->DevPort = port;
        device->DevSzPName = portName;
        // The others have the type dtGeneralMidi too but get no families, which is what makes
        // "Keys" unfit as the main device later on.
        if (name == "General Midi")
            device->AddGMFamilies();
        // The plain pointer is taken before ownership moves on, since the unique pointer is empty
        // afterwards.
        TOutDevice *kept = device.get();
        // AddDevice is called with a named pointer to the base class, so the device is first moved
        // into one.
        std::unique_ptr<TDevice> added = std::move(device);
        library_->AddDevice(added);
        return kept;
    }
    std::unique_ptr<TMIDIOutChangeDlg> Open()
    {
        auto dialog = std::make_unique<TMIDIOutChangeDlg>(*library_, ports_);
        // Counts the notifications, so a test can check that a change of port is reported exactly
        // once or not at all.
        dialog->PortsChanged = [this] { ++portsChanged_; };
        dialog->show();
        return dialog;
    }
    static std::vector<std::string> Rows(const QListWidget *list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(FromQString(list->item(i)->text()));
        return rows;
    }
    static void ClickRow(QListWidget *list, int row)
    {
        // An item view receives its mouse events on the viewport, and visualItemRect is in
        // viewport coordinates. The row must exist, as item() returns null for any other.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    std::unique_ptr<TInstrLib> library_;
    // The port numbers leave out 2 on purpose of the checks: list row 2 is port 3, so storing the
    // row in place of the port number would show up.
    std::vector<TPortRow> ports_{{0, "Synth", false}, {1, "Cable:Out 1", true}, {3, "Pads:Out", true}};
    int portsChanged_ = 0;
    TRecordingPlayer player_;

private:
    std::string savedCurrent_;
};

} // namespace

TEST_F(DeviceListTest, ListsTheOutputDevicesBesideThePortsAndFindsEachPortByName)
{
    // An input device added after the outputs, which must not turn up in the list.
    std::unique_ptr<TDevice> in = std::make_unique<TInDevice>("Second In");
    library_->AddDevice(in);
    auto dialog = Open();
    EXPECT_EQ(Rows(dialog->DeviceListBox), (std::vector<std::string>{"General Midi", "Keys", "Away"}));
    // DeviceRows leads from a list row to the index in the library. Index 0 is no output device,
    // so row 0 stands for index 1.
    EXPECT_EQ(dialog->DeviceRows, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Rows(dialog->PortBox), (std::vector<std::string>{"Synth", "Cable:Out 1", "Pads:Out"}));
    EXPECT_EQ(FromQString(dialog->windowTitle()), "MIDI output devices - test.lbr");   // the file, not its folder
    struct Case {
        int deviceRow, portRow;
    };
    // The last case has no port row: "Away" carries port number 2, and a row 2 exists, yet nothing
    // may be selected because its name is not found.
    for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{2, -1}}) {
        ClickRow(dialog->DeviceListBox, c.deviceRow);
        EXPECT_EQ(dialog->SelectedDevice, library_->Devices.OutDevice(dialog->DeviceRows[size_t(c.deviceRow)]));
        EXPECT_EQ(dialog->PortBox->currentRow(), c.portRow) << c.deviceRow;
    }
    EXPECT_EQ(library_->FindOutDevice("Away")->DevSzPName, "Unplugged");   // an absent port's name stays
    EXPECT_TRUE(dialog->EditDeviceBttn->isEnabled());
}

TEST_F(DeviceListTest, APortIsAssignedOnlyWhenTheQuestionIsAnsweredYes)
{
    // Of the three answers only 1 assigns the port; 7 and 3 must both leave everything as it was.
    for (const auto &[answer, assigned] : {std::pair{7, false}, std::pair{3, false}, std::pair{1, true}}) {
        // The rounds share one library, so the device is put back on port 1 before each of them.
        library_->FindOutDevice("Keys")->DevPort = 1;
        library_->FindOutDevice("Keys")->DevSzPName = "Cable:Out 1";
        portsChanged_ = 0;
        auto dialog = Open();
        ClickRow(dialog->DeviceListBox, 1);
        // Made after the device is selected and before the port is clicked, so the single text
        // expected below belongs to the port question.
        TAnswerBoxes boxes(answer);
        ClickRow(dialog->PortBox, 2);
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_NE(boxes.Texts[0].find("\"Keys\""), std::string::npos) << boxes.Texts[0];
        const TOutDevice &keys = *library_->FindOutDevice("Keys");
        // Row 2 of the port list is port 3, and the number and the name have to change together.
        EXPECT_EQ(keys.DevPort, assigned ? 3 : 1);
        EXPECT_EQ(keys.DevSzPName, assigned ? "Pads:Out" : "Cable:Out 1");
        // After a refusal the list must go back to row 1, the port the device still has, although
        // row 2 was clicked.
        EXPECT_EQ(dialog->PortBox->currentRow(), assigned ? 2 : 1);
        EXPECT_EQ(portsChanged_, assigned ? 1 : 0);   // opened at once
    }
}

TEST_F(DeviceListTest, TheMainDeviceNeedsTheGeneralMidiLayoutAndCannotBeDeleted)
{
    auto dialog = Open();
    {
        TAnswerBoxes boxes(1);
        // "Keys" has no General Midi families, so the attempt ends in message 12808 and the main
        // device stays.
        ClickRow(dialog->DeviceListBox, 1);
        QTest::mouseClick(dialog->SetMainBttn, Qt::LeftButton);
        EXPECT_TRUE(Contains(boxes.Texts, 12808));
        EXPECT_EQ(library_->CurrentOutDevice()->DevName, "General Midi");
        // Row 0 is the main device. Its deletion is refused with message 12810 even though every
        // box is answered with 1.
        ClickRow(dialog->DeviceListBox, 0);
        QTest::mouseClick(dialog->DeleteDeviceBttn, Qt::LeftButton);
        EXPECT_TRUE(Contains(boxes.Texts, 12810));
        EXPECT_EQ(library_->OutDeviceCount(), 3);
    }
    {
        // Another device deleted: the same row is selected again, else the last.
        TAnswerBoxes boxes(1);
        // Row 2 is the last one. Once it is gone there is no row 2 to select, so the selection
        // falls back to row 1, "Keys".
        ClickRow(dialog->DeviceListBox, 2);
        QTest::mouseClick(dialog->DeleteDeviceBttn, Qt::LeftButton);
        EXPECT_EQ(Rows(dialog->DeviceListBox), (std::vector<std::string>{"General Midi", "Keys"}));
        EXPECT_EQ(dialog->DeviceListBox->currentRow(), 1);
        EXPECT_EQ(dialog->SelectedDevice, library_->FindOutDevice("Keys"));
        EXPECT_TRUE(library_->Modified);
    }
    {
        TAnswerBoxes boxes(7);   // No keeps the device
        // Acts on "Keys", which is still selected from the block above, so the blocks depend on
        // their order.
        QTest::mouseClick(dialog->DeleteDeviceBttn, Qt::LeftButton);
        EXPECT_EQ(library_->OutDeviceCount(), 2);
    }
}

TEST_F(DeviceListTest, AFullLibraryRefusesANewDeviceBeforeTheWizard)
{
    // DeviceCount includes the one device that is not an output, and it grows with each round,
    // which also keeps the names different.
    while (library_->DeviceCount() < MaxLibraryDevices)
        AddOut("Device " + std::to_string(library_->DeviceCount()), 0, "Synth");
    int wizards = 0;
    // Stands in for running the wizard and only counts the calls. The count must stay 0, as the
    // limit is checked first.
    TMIDIOutChangeDlg::RunWizard = [&wizards](TDeviceWizDlg &) {
        ++wizards;
        return int(QDialog::Rejected);
    };
    auto dialog = Open();
    // One less than the limit, because the device that is not an output takes a place but has no
    // row.
    EXPECT_EQ(dialog->DeviceListBox->count(), MaxLibraryDevices - 1);
    TAnswerBoxes boxes(1);
    QTest::mouseClick(dialog->NewDeviceBttn, Qt::LeftButton);
    EXPECT_TRUE(Contains(boxes.Texts, 12812));
    EXPECT_EQ(wizards, 0);
    EXPECT_EQ(library_->DeviceCount(), MaxLibraryDevices);
}

TEST_F(DeviceListTest, EachWizardChoiceMakesItsDevice)
{
    const std::string deviceFile = dir_.path().toStdString() + "/strings.dev";
    {
        // The stored device has the same name as one in the library, so loading it has to yield
        // "Keys-1". Its symbol 3 must survive the way through the file.
        TOutDevice stored("Keys", 3, dtMidiOut, false);
        stored.AddNumberedFamily(1);
        SaveOutDeviceFile(deviceFile, 5, stored);
    }
    struct Case {
        // The object name of the radio button, by which findChild gets it from the wizard.
        const char *radio;
        bool instruments, drums, controllers;
        std::string name;
        int32_t symbol;
        uint8_t type;
        bool gmLayout;
    };
    const Case cases[] = {
        {"GMRadioButton", false, false, false, "Studio", 2, dtGeneralMidi, true},
        {"FreeRadioButton", true, false, true, "Free", 4, dtMidiOut, false},
        {"FreeRadioButton", false, false, false, "Bare", 0, dtMidiOut, false},
        {"LoadRadioButton", false, false, false, "Keys-1", 3, dtMidiOut, false},   // the file's name and symbol
    };
    for (const Case &c : cases) {
        TDeviceWizDlg::ChooseDeviceFile = [&deviceFile](std::string &name) {
            name = deviceFile;
            return true;
        };
        // Takes the place of the modal run: it shows the wizard, clicks through it and returns its
        // result to the list dialog. It is set anew in each round because it refers to that
        // round's case.
        TMIDIOutChangeDlg::RunWizard = [&c](TDeviceWizDlg &wizard) {
            wizard.show();
            // Three output devices exist when the wizard opens, and the proposed name ends in 4.
            // Each round deletes its device again, so this holds for every case.
            EXPECT_EQ(wizard.NameEdit->text(), "MIDI-Out4");
            QTest::mouseClick(wizard.findChild<TC2_RadioBttn *>(c.radio), Qt::LeftButton);
            QTest::mouseClick(wizard.NextButton, Qt::LeftButton);
            // The choices do not all lead through the same pages, so pages 2 and 3 are filled in
            // only when reached. Page 4 with the port is common to all.
            if (wizard.Page() == 2) {
                for (auto [box, on] : {std::pair{wizard.GMInstrCheck, c.instruments}, std::pair{wizard.GMDrumCheck, c.drums},
                                       std::pair{wizard.GMCtrlCheck, c.controllers}})
                    box->SetChecked(on);
                QTest::mouseClick(wizard.NextButton, Qt::LeftButton);
            }
            if (wizard.Page() == 3) {
                wizard.NameEdit->setText(ToQString(c.name));
                wizard.ImageListBox->setCurrentRow(c.symbol);
                QTest::mouseClick(wizard.NextButton, Qt::LeftButton);
            }
            EXPECT_EQ(wizard.Page(), 4);
            // Entry 2 is port 3, "Pads:Out", which every new device must then carry.
            wizard.MidiOutPortCombo->setCurrentIndex(2);
            QTest::mouseClick(wizard.ResEndButton, Qt::LeftButton);
            return wizard.result();
        };
        const int before = library_->OutDeviceCount();
        portsChanged_ = 0;
        auto dialog = Open();
        QTest::mouseClick(dialog->NewDeviceBttn, Qt::LeftButton);
        ASSERT_EQ(library_->OutDeviceCount(), before + 1) << c.radio;
        const TOutDevice *device = library_->FindOutDevice(c.name);
        ASSERT_NE(device, nullptr) << c.name;
        EXPECT_EQ(device->OutDev_SyId, c.symbol) << c.name;
        EXPECT_EQ(device->DevType, c.type) << c.name;
        EXPECT_EQ(device->HasGMLayout(), c.gmLayout) << c.name;
        EXPECT_EQ(device->DevPort, 3);
        EXPECT_EQ(device->DevSzPName, "Pads:Out");
        EXPECT_EQ(dialog->SelectedDevice, device);
        EXPECT_EQ(portsChanged_, 1);
        // Only the free choice has the instruments box as a variable: "Free" must have a "Piano"
        // family and "Bare" must not.
        if (std::string(c.radio) == "FreeRadioButton")
            EXPECT_EQ(device->FindFamily("Piano", ftMelodic) != nullptr, c.instruments) << c.name;
        // The device goes, and the next case's number is the same again.
        library_->Devices.DeleteItem(library_->DeviceCount() - 1);
    }
}

TEST_F(DeviceListTest, AFileThatIsNoDeviceFileAddsNothingAndSaysWhy)
{
    // Both files end in .dev, so they can only be told apart from real device files by their
    // content.
    const std::string foreign = dir_.path().toStdString() + "/notes.dev";
    QFile file(QString::fromStdString(foreign));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Just some text\n");
    file.close();
    const std::string damaged = dir_.path().toStdString() + "/damaged.dev";
    QFile binary(QString::fromStdString(damaged));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\x90\x01\x02", 3));
    binary.close();
    auto dialog = Open();
    // Plain text and damaged binary data are refused with different messages, 14602 and 14603.
    for (const auto &[path, text] : {std::pair{foreign, 14602}, std::pair{damaged, 14603}}) {
        // Made anew for each file, so the count of one text applies to this file alone.
        TAnswerBoxes boxes(1);
        EXPECT_EQ(dialog->LoadDeviceFile(path), nullptr);
        ASSERT_EQ(boxes.Texts.size(), 1u) << path;
        EXPECT_NE(boxes.Texts[0].find(FromQString(QFileInfo(QString::fromStdString(path)).fileName())),
                  std::string::npos)
            << boxes.Texts[0];
        // The file name must have replaced the placeholder, not merely stand beside it.
        EXPECT_EQ(boxes.Texts[0].find("%1"), std::string::npos);
    }
    EXPECT_EQ(library_->OutDeviceCount(), 3);
}

TEST_F(DeviceListTest, TheWizardStaysOnItsFirstPageWithoutAFileAndCancelChoosesNothing)
{
    TDeviceWizDlg wizard(ports_);
    wizard.show();
    // Returning false means that no file was chosen. The hook is static, so setting it after the
    // wizard is built still works.
    TDeviceWizDlg::ChooseDeviceFile = [](std::string &) { return false; };
    QTest::mouseClick(wizard.LoadRadioButton, Qt::LeftButton);
    QTest::mouseClick(wizard.NextButton, Qt::LeftButton);
    EXPECT_EQ(wizard.Page(), 1);
    // The choice is already recorded although the page did not change; Cancel must then replace it
    // with wcCancelled.
    EXPECT_EQ(wizard.WizardChoice, TDeviceWizDlg::wcFromFile);
    EXPECT_FALSE(wizard.ResEndButton->isVisible());
    QTest::mouseClick(wizard.ButtonAbbrechen, Qt::LeftButton);
    EXPECT_EQ(wizard.WizardChoice, TDeviceWizDlg::wcCancelled);
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

TEST_F(DeviceListTest, TheTestKeyboardsPlayNotePairsOnTheChosenPort)
{
    // Declared before the dialog and the wizard, so it is destroyed after them and covers all they
    // play.
    TNotePlayerScope scope(player_);
    // Presses one key, slides to the next with the button held and releases. Each note must end
    // before the following one starts, and all must go to the given port.
    auto check = [this](TTestPiano *piano, int32_t port) {
        player_.Sounded.clear();
        const int y = piano->height() - 3;
        int x2 = 10;
        // Steps right by 2 pixels until another key is hit, so the test does not depend on the key
        // width.
        while (piano->KeyAtX(x2) == piano->KeyAtX(10))
            x2 += 2;
        const auto first = uint8_t(piano->KeyAtX(10)), second = uint8_t(piano->KeyAtX(x2));
        QTest::mousePress(piano, Qt::LeftButton, {}, QPoint(10, y));
        // Built by hand to state the buttons exactly: a move is caused by no button, hence
        // NoButton, while the left one is still held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(x2, y), piano->mapToGlobal(QPointF(x2, y)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(piano, &move);
        QTest::mouseRelease(piano, Qt::LeftButton, {}, QPoint(x2, y));
        std::vector<std::tuple<int32_t, int, int, int>> sent;
        for (const TRecordingPlayer::TSounded &s : player_.Sounded)
            if (s.Kind == TKind::Short)
                sent.emplace_back(s.Port, s.Status, s.Key, s.Velocity);
        // Status 0x90 with velocity 0 is the MIDI way to end a note, so every key gives a pair:
        // velocity 100, then 0.
        const std::vector<std::tuple<int32_t, int, int, int>> pairs{
            {port, 0x90, first, 100}, {port, 0x90, first, 0}, {port, 0x90, second, 100}, {port, 0x90, second, 0}};
        EXPECT_EQ(sent, pairs) << port;
    };
    auto dialog = Open();
    ClickRow(dialog->DeviceListBox, 1);
    check(dialog->TestPiano, 1);
    TDeviceWizDlg wizard(ports_);
    wizard.show();
    // Entry 2 of the box is port 3, so the test port must be the port number and not the index.
    wizard.MidiOutPortCombo->setCurrentIndex(2);
    EXPECT_EQ(wizard.TestPort, 3);
    check(wizard.TestPiano, 3);
}
