/*
 * Shows the output devices of an instrument library beside the system's MIDI ports and changes the
 * library directly as the user works. DeviceRows maps list rows to library indexes and
 * SelectedDevice points at a device the library owns, so FillDevices has to run after devices are
 * added, replaced or deleted to renew both. Picking a device also picks its port; clicking a port
 * assigns it to that device after a question. Editing is the exception to direct change: it works
 * on a copy, which takes the original's place on OK. Changes set the library's Modified flag, and
 * those that can affect open ports also call PortsChanged when the caller has set it.
 */
#include "dialogs/devices/devicelistdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "dialogs/devices/deviceeditordlg.h"
#include "dialogs/devices/devicewizdlg.h"
#include "editing/noteplayer.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/midisetup.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>

#include <exception>

namespace {

constexpr int DeviceListRowHeight = 70;
constexpr int PortRowHeight = 36;
// Compared with the first two bytes of a device file read low byte first: 400 is 0x0190, so such a
// file begins with the bytes 0x90 0x01.
constexpr uint16_t BinaryDeviceMark = 400;
constexpr int32_t PortQuestionText = 14601;
constexpr int32_t NoDeviceFileText = 14602;
constexpr int32_t UnreadableDeviceText = 14603;

// Puts the arguments in place of the first %1 and the first %2; a text without a placeholder keeps
// its wording. With second left out, a %2 in the text is replaced by nothing. For example "%1: %2"
// with "a" and "b" gives "a: b".
std::string WithArguments(std::string text, const std::string &first, const std::string &second = {})
{
    if (const size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, first);
    if (const size_t at = text.find("%2"); at != std::string::npos)
        text.replace(at, 2, second);
    return text;
}

} // namespace

// While these are empty the real dialogs run through exec(). A function set here gets the finished
// dialog instead and returns its result code, so it can fill in the controls without a modal loop.
std::function<int(TDeviceWizDlg &)> TMIDIOutChangeDlg::RunWizard;
std::function<int(T_MIDIOutDlg &)> TMIDIOutChangeDlg::RunEditor;

// Builds the controls at their unscaled places, connects them, scales the form and fills the lists
// last. That order matters: filling the device list selects a device, which in turn reaches into
// PortBox and ports_.
TMIDIOutChangeDlg::TMIDIOutChangeDlg(TInstrLib &library, std::vector<midisetup::TPortRow> outPorts, QWidget *owner,
                                     bool noSequencer)
    : QDialog(owner), Library(library), ports_(std::move(outPorts)), noSequencer_(noSequencer)
{
    midisetup::SetUpForm(*this, 616, 497);
    BaseCaption = TranslateE(12800);
    MIDIOutBox = midisetup::GroupBox(this, 12801, {8, 8, 290, 410});
    DeviceListBox = new QListWidget(MIDIOutBox);
    DeviceListBox->setObjectName(QStringLiteral("DeviceListBox"));
    NameForReaders(*DeviceListBox, 12801);
    DeviceListBox->setGeometry(10, 20, 270, 270);
    // The delegate looks the device up in the library while painting instead of using the item's
    // text. That is why a viewport update is enough to show a new port or a new main device. The
    // row is checked against DeviceRows because the list and that vector are rebuilt one after the
    // other.
    DeviceListBox->setItemDelegate(new TLibraryRowDelegate(
        DeviceListBox, DeviceListRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            if (row < 0 || size_t(row) >= DeviceRows.size())
                return;
            const TOutDevice *device = Library.GetOutDevice(DeviceRows[size_t(row)]);
            DrawDeviceRow(canvas, rect, selected, device, device && HardwarePort(*device), TranslateE(12802));
            // The main device's mark.
            if (device && Library.IsCurrentOutDevice(device)) {
                canvas.SetPen(1, psSolid, 0);
                canvas.SetBrush(bsSolid, 0x00C0FF);
                canvas.Ellipse(rect.Right - 20, rect.Top + 6, rect.Right - 8, rect.Top + 18);
            }
        }));
    SetMainBttn = new TC2_TextBttn(MIDIOutBox);
    SetMainBttn->setObjectName(QStringLiteral("SetMainBttn"));
    SetMainBttn->setGeometry(10, 298, 130, 25);
    SetMainBttn->SetCaption(" " + TranslateE(12807));
    NewDeviceBttn = new TC2_TextBttn(MIDIOutBox);
    NewDeviceBttn->setObjectName(QStringLiteral("NewDeviceBttn"));
    NewDeviceBttn->setGeometry(150, 298, 130, 25);
    NewDeviceBttn->SetCaption("  " + TranslateE(12806) + "..");
    EditDeviceBttn = new TC2_TextBttn(MIDIOutBox);
    EditDeviceBttn->setObjectName(QStringLiteral("EditDeviceBttn"));
    EditDeviceBttn->setGeometry(10, 330, 130, 25);
    EditDeviceBttn->SetCaption("  " + TranslateE(12804) + "..");
    DeleteDeviceBttn = new TC2_TextBttn(MIDIOutBox);
    DeleteDeviceBttn->setObjectName(QStringLiteral("DeleteDeviceBttn"));
    DeleteDeviceBttn->setGeometry(150, 330, 130, 25);
    DeleteDeviceBttn->SetCaption("  " + TranslateE(12805) + "..");
    TestPianoLabel = new QLabel(MIDIOutBox);
    TestPianoLabel->setGeometry(10, 362, 270, 17);
    TestPianoLabel->setText(ToQString(TranslateE(12803)));
    TestPiano = new TTestPiano(MIDIOutBox);
    TestPiano->setObjectName(QStringLiteral("TestPiano"));
    TestPiano->setGeometry(10, 380, 270, 24);

    MIDIPortBox = midisetup::GroupBox(this, 12802, {306, 8, 210, 410});
    PortBox = new QListWidget(MIDIPortBox);
    PortBox->setObjectName(QStringLiteral("PortBox"));
    NameForReaders(*PortBox, 12802);
    PortBox->setGeometry(10, 20, 190, 380);
    PortBox->setIconSize(QSize(20, 18));

    SaveLibraryBttn = new TC2_TextBttn(this);
    SaveLibraryBttn->setObjectName(QStringLiteral("SaveLibraryBttn"));
    SaveLibraryBttn->setGeometry(8, 430, 180, 25);
    SaveLibraryBttn->SetCaption(" " + TranslateE(12813));
    SaveLibraryAsBttn = new TC2_TextBttn(this);
    SaveLibraryAsBttn->setObjectName(QStringLiteral("SaveLibraryAsBttn"));
    SaveLibraryAsBttn->setGeometry(8, 462, 180, 25);
    SaveLibraryAsBttn->SetCaption(" " + TranslateE(12814) + "...");
    // The line's height depends on its width, so the width is set first: 616 - 196 - 8 = 412 on
    // the unscaled form. The height then grows with the wrapped text and stays at 17 or more.
    NoSequencerLine = midisetup::NoSequencerLine(*this, noSequencer, 434);
    // Beside the library buttons, to the form's right edge, in as many lines as its text takes.
    NoSequencerLine->setGeometry(196, 434, width() - 196 - 8, 17);
    NoSequencerLine->resize(NoSequencerLine->width(),
                            std::max(17, NoSequencerLine->heightForWidth(NoSequencerLine->width())));
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(528, 12, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(528, 44, 75, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(528, 76, 75, 25);
    midisetup::PlaceButtons(OKBtn, CancelBtn, HelpBtn);

    // Clearing a list reports row -1, which is no choice of a device and is passed over.
    connect(DeviceListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            DeviceListBoxClick();
    });
    // A click and an activation can both arrive for one gesture. Once the port has been assigned,
    // the second call finds nothing to change and returns.
    connect(PortBox, &QListWidget::itemClicked, this, [this] { PortBoxClick(); });
    connect(PortBox, &QListWidget::itemActivated, this, [this] { PortBoxClick(); });
    connect(SetMainBttn, &TC2_TextBttn::OnClick, this, [this] { SetMainBttnClick(); });
    connect(NewDeviceBttn, &TC2_TextBttn::OnClick, this, [this] { NewDeviceBttnClick(); });
    connect(EditDeviceBttn, &TC2_TextBttn::OnClick, this, [this] { EditDeviceBttnClick(); });
    connect(DeviceListBox, &QListWidget::itemDoubleClicked, this, [this] { EditDeviceBttnClick(); });
    connect(DeleteDeviceBttn, &TC2_TextBttn::OnClick, this, [this] { DeleteDeviceBttnClick(); });
    connect(TestPiano, &TTestPiano::OnMouseDown, this, [this](Qt::MouseButton, int32_t x, int32_t) {
        if (SelectedDevice)
            keys_.Press(SelectedDevice->DevPort, uint8_t(TestPiano->KeyAtX(x)));
    });
    // Sliding with the left button held plays a key when the pointer reaches it; comparing with
    // LastKey keeps small moves within the same key from striking it again.
    connect(TestPiano, &TTestPiano::OnMouseMove, this, [this](Qt::MouseButtons buttons, int32_t x, int32_t) {
        const auto key = uint8_t(TestPiano->KeyAtX(x));
        if (SelectedDevice && (buttons & Qt::LeftButton) && key != keys_.LastKey)
            keys_.Press(SelectedDevice->DevPort, key);
    });
    connect(TestPiano, &TTestPiano::OnMouseUp, this, [this](Qt::MouseButton, int32_t, int32_t) { keys_.Release(); });
    // Without a SaveLibrary function from the caller, both save buttons do nothing.
    connect(SaveLibraryBttn, &TC2_TextBttn::OnClick, this, [this] {
        if (SaveLibrary)
            midisetup::SaveLibraryReporting(this, SaveLibrary);
    });
    // The title is renewed after a successful save, as the library may have a new name by then.
    connect(SaveLibraryAsBttn, &TC2_TextBttn::OnClick, this, [this] {
        if (SaveLibrary && midisetup::SaveLibraryAs(this, Library, SaveLibrary))
            midisetup::ShowLibraryTitle(*this, BaseCaption, Library.LibName);
    });
    // OK and Cancel differ here in the result code alone. Changes made in the dialog are already
    // in the library, and nothing in this class takes them back.
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?11.2,a11,a11.2"); });
    QWidget *order[] = {DeviceListBox, SetMainBttn, NewDeviceBttn, EditDeviceBttn, DeleteDeviceBttn, PortBox, SaveLibraryBttn,
                        SaveLibraryAsBttn, OKBtn, CancelBtn, HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Has to follow the placing of the controls, whose coordinates are written for the 616 by 497
    // form.
    ScaleForm(this, FontScaleOnScreen(*this, width(), height()));
    ShowLibrary();
}

// Lets go of a test key still held when the window closes, so that its note does not sound on.
TMIDIOutChangeDlg::~TMIDIOutChangeDlg()
{
    keys_.Release();
}

// Turns the port rows into a list indexed by port number, as the binary device loader takes it.
// Rows that are not present or have a negative number are left out, and gaps stay as default
// entries: ports 0 and 2 give three entries, with entry 1 unnamed.
TPortList TMIDIOutChangeDlg::Ports() const
{
    TPortList ports;
    for (const midisetup::TPortRow &row : ports_) {
        if (!row.Present || row.Port < 0)
            continue;
        if (ports.Out.size() <= size_t(row.Port))
            ports.Out.resize(size_t(row.Port) + 1);
        ports.Out[size_t(row.Port)] = {row.Name, false};
    }
    return ports;
}

// Matches by the stored port name, not the number. The first row of that name decides, even if its
// port is not present now; an unknown name counts as not hardware.
bool TMIDIOutChangeDlg::HardwarePort(const TOutDevice &device) const
{
    for (const midisetup::TPortRow &row : ports_)
        if (row.Name == device.DevSzPName)
            return row.Hardware;
    return false;
}

// Adds one item per entry of ports_ in the same order. PortBoxClick and SelectPortOfDevice use the
// row number as an index into ports_, so the list must not be sorted or filtered. Ports not
// present are greyed but can still be chosen. The devices come last because selecting one also
// selects its port row.
void TMIDIOutChangeDlg::ShowLibrary()
{
    midisetup::ShowLibraryTitle(*this, BaseCaption, Library.LibName);
    PortBox->clear();
    for (const midisetup::TPortRow &port : ports_) {
        auto *item = new QListWidgetItem(midisetup::PortIcon(port.Hardware), ToQString(port.Name), PortBox);
        item->setSizeHint(QSize(180, PortRowHeight));
        if (!port.Present)
            item->setForeground(QColor(128, 128, 128));
    }
    FillDevices(0);
}

// Rebuilds the rows and selects the wanted one, moved into range when needed. After the last of
// four rows (row 3) is deleted, three remain and row 2 is selected; a row of -1 becomes 0. With no
// output devices, nothing is selected and the test piano and the device buttons have no device to
// work on.
void TMIDIOutChangeDlg::FillDevices(int row)
{
    // Clearing and selecting would otherwise report row changes while DeviceRows is half built.
    // With the signals blocked, DeviceListBoxClick has to be called by hand at the end.
    const QSignalBlocker quiet(DeviceListBox);
    DeviceListBox->clear();
    DeviceRows.clear();
    for (int i = 0; i < Library.DeviceCount(); ++i) {
        // Devices that are not outputs keep their place in the library but get no row, so a row is
        // not a library index. With an input device at index 1 of three, DeviceRows is {0, 2} and
        // row 1 means index 2.
        const TOutDevice *device = Library.Devices.OutDevice(i);
        if (!device || !device->IsOutputType())
            continue;
        DeviceRows.push_back(i);
        auto *item = new QListWidgetItem(ToQString(device->DevName), DeviceListBox);
        item->setSizeHint(QSize(260, DeviceListRowHeight));
    }
    // The old pointer may belong to a device that has just been deleted or replaced, so it is
    // dropped before a new one is looked up.
    SelectedDevice = nullptr;
    if (DeviceRows.empty()) {
        PortBox->setCurrentRow(-1);
        return;
    }
    DeviceListBox->setCurrentRow(std::clamp(row, 0, int(DeviceRows.size()) - 1));
    DeviceListBoxClick();
}

void TMIDIOutChangeDlg::DeviceListBoxClick()
{
    const int row = DeviceListBox->currentRow();
    if (row < 0 || size_t(row) >= DeviceRows.size())
        return;
    // A held test note ends before the selection moves on, since the next device may be on another
    // port.
    keys_.Release();
    SelectedDevice = Library.Devices.OutDevice(DeviceRows[size_t(row)]);
    SelectPortOfDevice();
}

// Also called after a refused port change, to move the list back from the clicked row to the port
// the device still has.
void TMIDIOutChangeDlg::SelectPortOfDevice()
{
    // Ports are kept by name: a port not on the system now selects no row.
    const int row = SelectedDevice ? midisetup::RowOfName(ports_, SelectedDevice->DevSzPName) : -1;
    const QSignalBlocker quiet(PortBox);
    PortBox->setCurrentRow(row);
    if (row < 0)
        PortBox->clearSelection();
}

// Assigns the clicked port to the selected device, after a question.
void TMIDIOutChangeDlg::PortBoxClick()
{
    const int row = PortBox->currentRow();
    if (!SelectedDevice || row < 0 || size_t(row) >= ports_.size())
        return;
    const midisetup::TPortRow &port = ports_[size_t(row)];
    // Name and number must both match to count as no change. If the device holds the name "Synth"
    // with port 1 and the row now has "Synth" as port 3, the click goes on and can store the new
    // number.
    if (port.Name == SelectedDevice->DevSzPName && port.Port == SelectedDevice->DevPort)
        return;
    const std::string question = WithArguments(TranslateE(PortQuestionText), SelectedDevice->DevName);
    // Answer 1 is consent; with another answer the device keeps its port.
    if (ShowMessageBox(this, TranslateE(12152), question, 3) != 1) {
        SelectPortOfDevice();
        return;
    }
    // The two are stored together: the name finds the port's row and hardware state, while the
    // number is what the test piano plays on.
    SelectedDevice->DevPort = port.Port;
    SelectedDevice->DevSzPName = port.Name;
    MarkLibraryChanged();
    DeviceListBox->viewport()->update();
    if (PortsChanged)
        PortsChanged();
}

// Makes the selected device the library's main one. A device without a GM layout is refused with
// the same message as a missing selection.
void TMIDIOutChangeDlg::SetMainBttnClick()
{
    if (!SelectedDevice || !SelectedDevice->HasGMLayout()) {
        ShowMessageBoxById(this, 12150, 12808, 0);
        return;
    }
    Library.SelectOutDevice(SelectedDevice);
    MarkLibraryChanged();
    DeviceListBox->viewport()->update();
    if (PortsChanged)
        PortsChanged();
}

// Builds a device, hands it to the library and returns a plain pointer to it, or null if the
// library did not take it. With allGM the other three flags are not looked at. Otherwise a part
// that is not wanted as GM is replaced by a single numbered family or drum set, so the device
// still has one of each to edit.
TOutDevice *TMIDIOutChangeDlg::NewDevice(bool allGM, bool gmFamilies, bool gmDrums, bool gmControllers)
{
    auto device = std::make_unique<TOutDevice>(Library.MakeUniqueDeviceName("MIDI-Out"), 0, dtGeneralMidi, false);
    device->OutDev_Flag |= 1;
    if (allGM) {
        device->AddGMFamilies();
        device->AddGMDrumset();
        device->AddDefaultControllers();
    } else {
        gmFamilies ? device->AddGMFamilies() : device->AddNumberedFamily(1);
        gmDrums ? device->AddGMDrumset() : device->AddNumberedDrumset(1);
        gmControllers ? device->AddDefaultControllers() : device->EnsureDefaultControllers();
    }
    device->AddDefaultSysexFamily();
    // The pointer is taken before the move empties device. AddDevice works on a unique_ptr to the
    // base class, hence the second owner.
    TOutDevice *added = device.get();
    std::unique_ptr<TDevice> owned = std::move(device);
    if (Library.AddDevice(owned) < 0)
        return nullptr;
    return added;
}

// Tells the two device file formats apart by their first bytes and calls the matching loader. An
// unknown file, one that cannot be opened and a loader's exception each end in a message and a
// null result.
std::unique_ptr<TOutDevice> TMIDIOutChangeDlg::LoadDeviceFile(const std::string &fileName)
{
    QFile file(ToQString(fileName));
    QByteArray start;
    // Eleven bytes are exactly the length of "<OutDevice>", so the tag is found only at the very
    // start of the file. If opening fails, start stays empty and neither format matches.
    if (file.open(QIODevice::ReadOnly))
        start = file.read(11);
    file.close();
    try {
        // The casts to uint8_t matter: a plain char of 0x90 may be negative and would spoil the
        // combined value. Here 0x90 | 0x01 << 8 gives 400.
        if (start.size() >= 2 && uint16_t(uint8_t(start[0]) | uint8_t(start[1]) << 8) == BinaryDeviceMark)
            return LoadBinaryOutDeviceFile(fileName, Ports());
        if (start.contains("<OutDevice>"))
            return LoadOutDeviceFile(fileName);
        ShowMessageBox(this, TranslateE(12150), WithArguments(TranslateE(NoDeviceFileText), fileName), 0);
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(12150), WithArguments(TranslateE(UnreadableDeviceText), fileName, error.what()),
                       0);
    }
    return nullptr;
}

void TMIDIOutChangeDlg::NewDeviceBttnClick()
{
    // The MIDI-in device takes a place of the library's too.
    if (Library.OutDeviceCount() > 31 || Library.DeviceCount() >= MaxLibraryDevices) {
        ShowMessageBoxById(this, 12150, 12812, 0);
        return;
    }
    TDeviceWizDlg wizard(ports_, this, noSequencer_);
    wizard.PictureSet = 9;
    // The suggested number follows the count of output devices, so with two of them it is
    // "MIDI-Out3". Whether that name is free is settled later by MakeUniqueDeviceName.
    wizard.NameEdit->setText(ToQString("MIDI-Out" + std::to_string(Library.OutDeviceCount() + 1)));
    if ((RunWizard ? RunWizard(wizard) : wizard.exec()) != QDialog::Accepted)
        return;
    TOutDevice *device = nullptr;
    switch (wizard.WizardChoice) {
    case TDeviceWizDlg::wcGeneralMidi:
    case TDeviceWizDlg::wcFree: {
        const bool gm = wizard.WizardChoice == TDeviceWizDlg::wcGeneralMidi;
        // For these two choices DeviceFileName holds the device's name, and for wcFromFile the
        // path. The free name is found before NewDevice adds its device under a provisional
        // "MIDI-Out" name, which would otherwise count as taken.
        const std::string name = Library.MakeUniqueDeviceName(wizard.DeviceFileName);
        device = gm ? NewDevice(true, true, true, true)
                    : NewDevice(false, wizard.GMInstrCheck->Checked(), wizard.GMDrumCheck->Checked(),
                                wizard.GMCtrlCheck->Checked());
        if (device) {
            device->DevName = name;
            device->OutDev_SyId = wizard.DevicePicture;
            // NewDevice creates its device as dtGeneralMidi, so a free device gets its own type
            // here.
            device->DevType = gm ? dtGeneralMidi : dtMidiOut;
        }
        break;
    }
    case TDeviceWizDlg::wcFromFile: {
        std::unique_ptr<TOutDevice> loaded = LoadDeviceFile(wizard.DeviceFileName);
        // LoadDeviceFile shows its own messages, so no further one is given here.
        if (!loaded)
            return;
        loaded->DevName = Library.MakeUniqueDeviceName(loaded->DevName);
        TOutDevice *kept = loaded.get();
        std::unique_ptr<TDevice> owned = std::move(loaded);
        if (Library.AddDevice(owned) >= 0)
            device = kept;
        break;
    }
    default: return;
    }
    if (!device)
        return;
    // The port chosen in the wizard also replaces the one a loaded file brought along. A negative
    // TestPort, meaning none, becomes port 0.
    device->DevPort = wizard.TestPort >= 0 ? wizard.TestPort : 0;
    const int row = wizard.MidiOutPortCombo->currentIndex();
    if (row >= 0 && size_t(row) < ports_.size())
        device->DevSzPName = ports_[size_t(row)].Name;
    MarkLibraryChanged();
    // The count is taken before the refill and so names the row after the old last one. With three
    // devices shown it is 3, the last row once there are four.
    FillDevices(int(DeviceRows.size()));
    if (PortsChanged)
        PortsChanged();
}

// Opens the editor on a copy, so the library's device stays untouched until OK. On Cancel the copy
// is simply dropped.
void TMIDIOutChangeDlg::EditDeviceBttnClick()
{
    if (!SelectedDevice)
        return;
    keys_.Release();
    std::unique_ptr<TOutDevice> copy = TOutDevice::CreateCopy(*SelectedDevice);
    int result = QDialog::Rejected;
    bool nameTyped = false, changed = false;
    {
        T_MIDIOutDlg editor(*copy, Library, ports_, this);
        editor.OpenPort = [this](int32_t port) {
            if (OpenExtraPort)
                OpenExtraPort(port);
        };
        result = RunEditor ? RunEditor(editor) : editor.exec();
        nameTyped = editor.NameModified();
        changed = editor.State.Changed;
    }
    const int row = DeviceListBox->currentRow();
    if (result == QDialog::Accepted) {
        PutEditedDevice(std::move(copy), nameTyped);
        // Only OK marks the library: a cancelled edit leaves its flag as it was.
        if (changed)
            MarkLibraryChanged();
    }
    // After Cancel the ports open as the library has them: the editor may have opened another.
    if (PortsChanged)
        PortsChanged();
    // Runs after Cancel too. The row was read before the refill, so the same device stays
    // selected, with SelectedDevice pointing at the object now in the library.
    FillDevices(row);
}

// Puts the edited copy at the old device's index, so the order of the list is kept, and carries
// over what referred to the old device: the main device choice, the thru instrument and the
// metronome. If the old device is no longer in the library, the copy is dropped.
void TMIDIOutChangeDlg::PutEditedDevice(std::unique_ptr<TOutDevice> edited, bool nameTyped)
{
    TOutDevice *old = SelectedDevice;
    int index = -1;
    for (int i = 0; i < Library.DeviceCount(); ++i)
        if (Library.Devices.Device(i) == old)
            index = i;
    if (index < 0) {
        SelectedDevice = nullptr;
        return;
    }
    // A typed name is made unique without regard to case, so "synth" is taken if another device is
    // "Synth". The device being replaced is left out of the search; otherwise its own unchanged
    // name would count as taken.
    if (nameTyped)
        edited->DevName = FirstFreeName(edited->DevName, [this, old](const std::string &candidate) {
            for (int i = 0; i < Library.DeviceCount(); ++i) {
                const TDevice *device = Library.Devices.Device(i);
                if (device != old && SameTextNoCase(device->DevName, candidate))
                    return true;
            }
            return false;
        });
    // What depends on the old device is noted down before ListPut, because old must not be used
    // once its place has been given to the copy.
    const std::string oldName = old->DevName;
    const bool wasCurrent = Library.IsCurrentOutDevice(old);
    const bool thruOnIt = ThruInstrument && ThruInstrument->Instr.DeviceName == oldName;
    const bool metronomeOnIt = MetronomeSetup && MetronomeSetup->Instr.DeviceName == oldName;
    TOutDevice *kept = edited.get();
    Library.Devices.ListPut(index, std::move(edited));
    SelectedDevice = kept;
    if (wasCurrent)
        Library.SelectOutDevice(kept);
    // Thru and metronome know their device by name, so a rename has to be passed on to them. Thru
    // is applied again even under the same name, since the device's contents may have changed;
    // without a note player that step is skipped.
    if (thruOnIt) {
        ThruInstrument->Instr.DeviceName = kept->DevName;
        if (TNotePlayer *player = NotePlayer())
            player->ApplyThru(Library, *ThruInstrument);
    }
    if (metronomeOnIt)
        MetronomeSetup->Instr.DeviceName = kept->DevName;
    // The final name can differ from the typed one after the search for a free name, so a rename
    // marks the library by itself, apart from the editor's Changed flag.
    if (kept->DevName != oldName)
        MarkLibraryChanged();
}

// Deletes the selected device after a question, unless it is the library's main device; another
// one has to be made main first.
void TMIDIOutChangeDlg::DeleteDeviceBttnClick()
{
    if (!SelectedDevice || ShowMessageBoxById(this, 12152, 12809, 4) != 1)
        return;
    if (Library.IsCurrentOutDevice(SelectedDevice)) {
        ShowMessageBoxById(this, 12150, 12810, 0);
        return;
    }
    const int row = DeviceListBox->currentRow();
    // Stays -1 if the name is not found, and then nothing is deleted.
    int index = -1;
    Library.FindOutDevice(SelectedDevice->DevName, &index);
    if (index < 0)
        return;
    // The test note is let go while its device still exists.
    keys_.Release();
    Library.Devices.DeleteItem(index);
    SelectedDevice = nullptr;
    MarkLibraryChanged();
    // The following device moves up into the same row and becomes selected; after the last row is
    // deleted, the one before it is.
    FillDevices(row);
}

void TMIDIOutChangeDlg::MarkLibraryChanged()
{
    // The library's own flag (asked at the program's end), not a song's.
    TInstrLib &shownLib = Library;
    shownLib.Modified = true;
}

// Enter accepts the dialog when the focused control lets the key through. Other keys go to
// QDialog, where Escape rejects.
void TMIDIOutChangeDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(QDialog::Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}
