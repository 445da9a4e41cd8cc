/*
 * Lets the user choose a device, one of its instrument or drum families and an entry, and plays
 * the entry as it is clicked. Device, Family and Entry hold the choice, and a change runs
 * downward: a new device refills the families, a new family refills the instruments. FillRows and
 * SelectRow block the lists' signals, so these refills do not set off the click handlers. Call
 * InitSelection or InitFromProgram first, then Execute, then Taken and GetSelectedNames. While the
 * user browses devices the thru instrument moves along, and done puts it back unless a complete
 * choice was accepted.
 */
#include "dialogs/pickers/prgchgwahldlg.h"

#include "controls/buttons/speedbttn.h"
#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/libraryrows.h"
#include "controls/displays/sharedpainters.h"
#include "document/song.h"
#include "editing/noteplayer.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrument.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

namespace {

QListWidget *PickerList(QWidget *parent, const char *name, int x, int y, int width, int height)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(x, y, width, height);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    return list;
}

QLabel *PickerLabel(QWidget *parent, const char *name, int x, int y, int width)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, width, 16);
    return label;
}

// A list's rows as given, none selected.
void FillRows(QListWidget &list, const std::vector<std::string> &texts)
{
    // Clearing would otherwise emit row -1 and run the click handlers halfway through a refill.
    // The view still updates, since the model inside the list is not blocked.
    QSignalBlocker blocker(list);
    list.clear();
    for (const std::string &text : texts)
        list.addItem(ToQString(text));
}

void SelectRow(QListWidget &list, int row)
{
    // SelectFamilyRow and SelectInstrumentRow are also called from the click handlers; without the
    // blocker they would set off further handlers and notes.
    QSignalBlocker blocker(list);
    list.setCurrentRow(row >= 0 && row < list.count() ? row : -1);
}

} // namespace

std::function<int(TPrgChgWahlDlg &)> TPrgChgWahlDlg::RunModal;

TPrgChgWahlDlg::TPrgChgWahlDlg(QWidget *owner, const TInstrLib *library) : QDialog(owner), library_(library)
{
    BuildControls();
    FormCreate();
    ScaleForm(this, FontScale(font()));
}

TPrgChgWahlDlg::~TPrgChgWahlDlg() = default;

void TPrgChgWahlDlg::BuildControls()
{
    setObjectName(QStringLiteral("PrgChgWahlDlg"));
    setFixedSize(600, 400);
    NameLabel = PickerLabel(this, "NameLabel", 10, 8, 300);
    TrackNumberLabel = PickerLabel(this, "TrackNumberLabel", 320, 8, 160);
    Label1 = PickerLabel(this, "Label1", 10, 32, 190);
    Label3 = PickerLabel(this, "Label3", 210, 32, 180);
    InstrTitel = PickerLabel(this, "InstrTitel", 400, 32, 190);

    DeviceListBox = PickerList(this, "DeviceListBox", 10, 50, 190, 300);
    // A view does not own its delegate, so the list is made its parent and deletes it.
    DeviceListBox->setItemDelegate(new TLibraryRowDelegate(
        DeviceListBox, DeviceRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // A list row is not a library index, as FormCreate leaves some devices out;
            // deviceRows_ translates.
            const int index = row >= 0 && size_t(row) < deviceRows_.size() ? deviceRows_[size_t(row)] : -1;
            const TOutDevice *device = library_ && index >= 0 ? library_->GetOutDevice(index) : nullptr;
            DrawDeviceRow(canvas, rect, selected, device, device && HardwarePort(*device), portText_);
        }));
    FamilyListBox = PickerList(this, "FamilyListBox", 210, 76, 180, 274);
    FamilyListBox->setItemDelegate(new TLibraryRowDelegate(
        FamilyListBox, 20, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // Device and FamilyKind are read when the row is painted, not when the list is filled,
            // so a change to either needs FillFamilyList right after.
            DrawFamilyOfKindItem(canvas, rect, selected, row, Device, FamilyKind);
        }));
    InstrumentListBox = PickerList(this, "InstrumentListBox", 400, 50, 190, 300);
    InstrumentListBox->setItemDelegate(new TLibraryRowDelegate(
        InstrumentListBox, 16, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            const TLibraryRowLook &look = CurrentLibraryRowLook();
            canvas.SetBrush(bsSolid, look.Ground);
            const TInstrItem *entry = Family ? Family->GetItem(row) : nullptr;
            canvas.SetFont("Arial", look.Points, selected ? look.SelectedText : look.Text, 0);
            canvas.SetBkMode(bkTransparent);
            DrawListItemText(canvas, selected ? 1u : 0u, rect, entry ? entry->ItemName() : std::string(),
                             look.Dark ? look.Selected : ListSelection);
        }));

    InstrumentButton = new TC2_SpeedBttn(this);
    InstrumentButton->setObjectName(QStringLiteral("InstrumentButton"));
    InstrumentButton->setGeometry(210, 50, 88, 22);
    InstrumentButton->SetGroupIndex(1);
    DrumButton = new TC2_SpeedBttn(this);
    DrumButton->setObjectName(QStringLiteral("DrumButton"));
    DrumButton->setGeometry(302, 50, 88, 22);
    DrumButton->SetGroupIndex(1);
    // The Instruments / Drum kits switch is reached by Tab like the lists.
    InstrumentButton->SetTabStop(true);
    DrumButton->SetTabStop(true);
    setTabOrder(DeviceListBox, InstrumentButton);
    setTabOrder(InstrumentButton, DrumButton);
    setTabOrder(DrumButton, FamilyListBox);

    TestPiano = new TTestPiano(this);
    TestPiano->setObjectName(QStringLiteral("TestPiano"));
    TestPiano->setGeometry(10, 360, 240, 29);

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(318, 362, 86, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(410, 362, 86, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(502, 362, 86, 25);

    // currentRowChanged also fires for the arrow keys, so the handlers named Click serve mouse and
    // keyboard alike.
    connect(DeviceListBox, &QListWidget::currentRowChanged, this, &TPrgChgWahlDlg::DeviceListBoxClick);
    connect(FamilyListBox, &QListWidget::currentRowChanged, this, &TPrgChgWahlDlg::FamilyListBoxClick);
    connect(InstrumentListBox, &QListWidget::currentRowChanged, this, &TPrgChgWahlDlg::InstrumentListBoxClick);
    connect(InstrumentButton, &TC2_SpeedBttn::OnClick, this, &TPrgChgWahlDlg::InstrumentButtonClick);
    connect(DrumButton, &TC2_SpeedBttn::OnClick, this, &TPrgChgWahlDlg::DrumButtonClick);
    connect(TestPiano, &TTestPiano::OnMouseDown, this, &TPrgChgWahlDlg::TestPianoMouseDown);
    connect(TestPiano, &TTestPiano::OnMouseMove, this, &TPrgChgWahlDlg::TestPianoMouseMove);
    connect(TestPiano, &TTestPiano::OnMouseUp, this, &TPrgChgWahlDlg::TestPianoMouseUp);
    // accept and reject both end in done, which releases a held key and settles the thru
    // instrument.
    connect(OKBtn, &TC2_TextBttn::OnClick, this, &QDialog::accept);
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, &QDialog::reject);
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, &TPrgChgWahlDlg::HelpBtnClick);
}

void TPrgChgWahlDlg::FormCreate()
{
    nameText_ = TranslateE(8144);
    trackText_ = TranslateE(8145);
    metronomeText_ = TranslateE(8146);
    portText_ = TranslateE(8141);
    setWindowTitle(ToQString(TranslateE(8140)));
    Label1->setText(ToQString(TranslateE(8141) + ":"));
    Label3->setText(ToQString(TranslateE(8142) + ":"));
    InstrTitel->setText(ToQString(TranslateE(8143) + ":"));
    InstrumentButton->SetCaption(TranslateE(8147));
    DrumButton->SetCaption(TranslateE(8148));
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    // Its own light colour on a light desktop; a dark desktop's colours otherwise.
    ApplyDialogColours(*this);

    std::vector<std::string> names;
    if (library_) {
        for (int i = 0; i < library_->DeviceCount(); ++i) {
            const auto *device = dynamic_cast<const TOutDevice *>(library_->Devices.Item(i));
            // Keeps output devices whose type sorts below dtWave, so the order of the DevType
            // values matters here.
            if (!device || device->DevType >= dtWave)
                continue;
            // Both vectors grow together, which ties list row to library index: if device 1 of 0,
            // 1 and 2 is skipped, deviceRows_ holds 0 and 2, and row 1 means device 2.
            deviceRows_.push_back(i);
            names.push_back(device->DevName);
        }
    }
    FillRows(*DeviceListBox, names);
    InstrumentButton->SetDown(true);
}

bool TPrgChgWahlDlg::HardwarePort(const TOutDevice &device) const
{
    // The sign is tested before the cast, since -1 as size_t would be huge. With no Ports or an
    // unknown port the device is not shown as hardware.
    return Ports && device.DevPort >= 0 && size_t(device.DevPort) < Ports->Out.size() &&
           !Ports->Out[size_t(device.DevPort)].Synthesizer;
}

int TPrgChgWahlDlg::DeviceRowOf(const TOutDevice *device) const
{
    if (!library_ || !device)
        return -1;
    for (size_t row = 0; row < deviceRows_.size(); ++row)
        if (library_->GetOutDevice(deviceRows_[row]) == device)
            return int(row);
    return -1;
}

// ---- Set-up ----

void TPrgChgWahlDlg::InitSelection(const std::string &name, const TInstrDef *reference, uint8_t channel, int trackNr)
{
    NameLabel->setText(ToQString(nameText_ + ": " + name));
    TrackNumberLabel->setText(ToQString(trackText_ + ": " + std::to_string(trackNr)));
    SelectInstrDef(reference, channel, false);
}

void TPrgChgWahlDlg::SelectInstrDef(const TInstrDef *reference, uint8_t channel, bool metronome)
{
    if (metronome) {
        NameLabel->clear();
        TrackNumberLabel->setText(ToQString(metronomeText_ + ": "));
    }
    // Masking keeps the channel in 0 to 15, as KeyOn adds it to a status byte. StartChannel
    // remembers it for InstrumentButtonClick, after DrumButtonClick has switched to 9.
    Channel = uint8_t(channel & 15);
    StartChannel = Channel;
    TInstrResolution resolution;
    if (!library_ || !reference || library_->ResolveInstrDef(*reference, resolution) > irWaves ||
        !resolution.Device || !resolution.Family) {
        // With no Device the preview and thru functions return at once, and Taken stays false
        // until a device is clicked.
        Device = nullptr;
        return;
    }
    Device = resolution.Device;
    Family = resolution.Family;
    Entry = resolution.Instrument;
    FamilyKind = Family->FamType == ftDrums ? 2 : 1;
    // Saved because SelectFamilyRow refills the instrument list and thereby sets Entry to its
    // first instrument.
    const TInstrument *wanted = Entry;
    SelectRow(*DeviceListBox, DeviceRowOf(Device));
    FillFamilyList();
    int familyRow = -1;
    // Looks the family up by name to get its row among the families of this kind; the row arrives
    // through the last argument.
    Device->FindFamily(resolution.Family->FamName, FamilyKind, &familyRow);
    SelectFamilyRow(familyRow);
    PressKindButton(FamilyKind);
    if (wanted && Family) {
        const int row = Family->FindByName(wanted->Name);
        // For a drum kit a name that is not found, row -1, becomes row 0, the kit's first entry.
        SelectInstrumentRow(FamilyKind == 2 ? std::max(row, 0) : row);
    }
}

void TPrgChgWahlDlg::InitFromProgram(const TTapeSong &song, int trackNr, uint8_t program, uint16_t bank)
{
    const TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return;
    Channel = uint8_t(track->MidiChannel & 15);
    StartChannel = Channel;
    NameLabel->setText(ToQString(nameText_ + ": " + track->TrackName));
    TrackNumberLabel->setText(ToQString(trackText_ + ": " + std::to_string(trackNr)));
    TInstrResolution resolution;
    if (!library_ || !track->InstrDef || library_->ResolveInstrDef(*track->InstrDef, resolution) > irWaves ||
        !resolution.Device) {
        Device = nullptr;
        return;
    }
    Device = resolution.Device;
    // Unlike SelectInstrDef this needs no resolved family: only the device and the kind count, as
    // the instrument is searched by program.
    FamilyKind = resolution.Family && resolution.Family->FamType == ftDrums ? 2 : 1;
    PressKindButton(FamilyKind);
    // The 14-bit bank is passed as two 7-bit halves, upper one first: bank 1027 is 8 * 128 + 3 and
    // gives 8 and 3.
    std::unique_ptr<TInstrDef> found =
        Device->FindInstrumentByProgram(program, FamilyKind, uint8_t((bank >> 7) & 0x7F), uint8_t(bank & 0x7F));
    // No match falls back to a piano definition, so that SelectInstrDef below has something to
    // resolve.
    if (!found)
        found = TInstrDef::CreatePiano();
    SelectInstrDef(found.get(), Channel, false);
}

void TPrgChgWahlDlg::GetSelection(TInstrResolution &record) const
{
    record.Device = Device;
    record.Family = Family;
    record.Instrument = Entry;
    // Stays null because FormCreate lists no devices of type dtWave or above.
    record.Wave = nullptr;
}

int TPrgChgWahlDlg::Execute()
{
    // RunModal, when set, takes the place of exec. It has to close the dialog through done or
    // accept, as Taken reads result() and not this return value.
    return RunModal ? RunModal(*this) : exec();
}

bool TPrgChgWahlDlg::Taken() const
{
    // A drum family is complete without an Entry, because the whole kit is selected; any other
    // family needs one.
    return result() == QDialog::Accepted && Device && Family && (Family->FamType == ftDrums || Entry);
}

bool TPrgChgWahlDlg::GetSelectedNames(TInstrDef &names) const
{
    // On failure names is left untouched, which matters to PickInstrumentNames, where it also
    // carries the old choice.
    if (!Device || !Family || (Family->FamType != ftDrums && !Entry))
        return false;
    names.DeviceName = Device->DevName;
    names.FamilyName = Family->FamName;
    names.InstrName = Entry ? Entry->Name : std::string();
    return true;
}

// ---- Lists ----

void TPrgChgWahlDlg::FillFamilyList()
{
    std::vector<std::string> names;
    // Stops at the first null, so n equals the list row that SelectFamilyRow later passes to
    // GetFamilyOfType.
    if (Device)
        for (int n = 0; TInstrFamily *family = Device->GetFamilyOfType(n, FamilyKind); ++n)
            names.push_back(family->FamName);
    FillRows(*FamilyListBox, names);
}

void TPrgChgWahlDlg::FillInstrumentList()
{
    std::vector<std::string> names;
    if (Family)
        for (int i = 0; i < Family->Count(); ++i)
            names.push_back(Family->GetItem(i)->ItemName());
    FillRows(*InstrumentListBox, names);
    if (names.empty()) {
        // A family without entries counts as no family, which makes Taken false and keeps the
        // preview silent.
        Family = nullptr;
        Entry = nullptr;
        return;
    }
    SelectRow(*InstrumentListBox, 0);
    // SelectRow emits nothing, so Entry has to be set here.
    Entry = Family->GetInstrument(0);
}

// The family of the row among the device's families of the kind; the instrument list follows.
void TPrgChgWahlDlg::SelectFamilyRow(int row)
{
    SelectRow(*FamilyListBox, row);
    // Uses currentRow and not row, because SelectRow has turned a row out of range into -1.
    Family = Device ? Device->GetFamilyOfType(FamilyListBox->currentRow(), FamilyKind) : nullptr;
    if (!Family) {
        Entry = nullptr;
        FillRows(*InstrumentListBox, {});
        return;
    }
    FillInstrumentList();
}

void TPrgChgWahlDlg::SelectInstrumentRow(int row)
{
    SelectRow(*InstrumentListBox, row);
    if (Family && InstrumentListBox->currentRow() >= 0)
        Entry = Family->GetInstrument(InstrumentListBox->currentRow());
}

void TPrgChgWahlDlg::PressKindButton(uint8_t kind)
{
    (kind == 2 ? DrumButton : InstrumentButton)->SetDown(true);
}

// ---- Handlers ----

void TPrgChgWahlDlg::DeviceListBoxClick()
{
    const int row = DeviceListBox->currentRow();
    const int index = row >= 0 && size_t(row) < deviceRows_.size() ? deviceRows_[size_t(row)] : -1;
    TOutDevice *clicked = library_ && index >= 0 ? library_->GetOutDevice(index) : nullptr;
    if (!clicked)
        return;
    TOutDevice *previousDevice = Device;
    // Taken by name before the switch: the pointers belong to the old device, and the refills
    // below overwrite them.
    const std::string previousFamily = Family ? Family->FamName : std::string();
    const std::string previousEntry = Entry ? Entry->Name : std::string();
    const bool hadEntry = Entry != nullptr;
    Device = clicked;
    FillFamilyList();
    if (FamilyListBox->count() > 0) {
        int familyRow = -1;
        Device->FindFamily(previousFamily, FamilyKind, &familyRow);
        // Stays on a family of the same name if the new device has one; otherwise -1 becomes row
        // 0.
        SelectFamilyRow(std::max(familyRow, 0));
    } else {
        SelectFamilyRow(-1);
    }
    if (InstrumentListBox->count() > 0 && hadEntry && Family)
        SelectInstrumentRow(std::max(Family->FindByName(previousEntry), 0));
    // The selections above were silent, so the handler is called by hand to sound the new
    // instrument.
    InstrumentListBoxClick();
    if (Device != previousDevice)
        MoveThruInstrument();
}

void TPrgChgWahlDlg::FamilyListBoxClick()
{
    if (!Device)
        return;
    SelectFamilyRow(FamilyListBox->currentRow());
}

void TPrgChgWahlDlg::InstrumentListBoxClick()
{
    const int row = InstrumentListBox->currentRow();
    if (!Family || !Device || row < 0 || row >= Family->Count())
        return;
    Entry = Family->GetInstrument(row);
    if (!Entry)
        return;
    TNotePlayer *player = NotePlayer();
    if (!player)
        return;
    const bool drums = Family->FamType == ftDrums;
    // A drum kit is selected as a whole and the entry picks the key to strike; a melodic
    // instrument is selected itself and struck on key 64.
    player->SelectInstrument(*Device, Family, drums ? nullptr : Entry, Channel);
    player->PlayOnChannel(Device->DevPort, Channel, drums ? Entry->KeyNr : 64, 64, 64, 1000);
}

void TPrgChgWahlDlg::InstrumentButtonClick()
{
    FamilyKind = 1;
    InstrumentButton->SetDown(true);
    FillFamilyList();
    // Channel 9, counted from 0, is the General MIDI drum channel. A melodic choice moves off it
    // to 1; a StartChannel of 3 stays 3.
    Channel = StartChannel == 9 ? 1 : uint8_t(StartChannel);
    if (Device)
        SelectFamilyRow(0);
}

void TPrgChgWahlDlg::DrumButtonClick()
{
    FamilyKind = 2;
    DrumButton->SetDown(true);
    FillFamilyList();
    Channel = 9;
    if (Device)
        SelectFamilyRow(0);
}

void TPrgChgWahlDlg::HelpBtnClick()
{
    ShowHelpPage("?7.5.2,a4,a4.5");
}

// ---- Thru instrument ----

// The thru input plays the device just chosen: its family and the entry now selected.
void TPrgChgWahlDlg::MoveThruInstrument()
{
    if (!ThruInstrument || !library_ || !Device)
        return;
    // Copied only before the first move, so that after several devices the original setting is
    // still the one restored.
    if (!thruFound_)
        thruFound_ = std::make_unique<TThruInstr>(*ThruInstrument);
    ThruInstrument->Instr.DeviceName = Device->DevName;
    if (Family)
        ThruInstrument->Instr.FamilyName = Family->FamName;
    ThruInstrument->Instr.InstrName = Entry ? Entry->Name : std::string();
    ThruMoved = true;
    if (TNotePlayer *player = NotePlayer())
        player->ApplyThru(*library_, *ThruInstrument);
}

void TPrgChgWahlDlg::RestoreThruInstrument()
{
    if (!thruFound_ || !ThruInstrument || !library_)
        return;
    *ThruInstrument = *thruFound_;
    // Makes a second call do nothing and lets a later move save a fresh copy.
    thruFound_.reset();
    ThruMoved = false;
    if (TNotePlayer *player = NotePlayer())
        player->ApplyThru(*library_, *ThruInstrument);
}

// ---- Test keyboard ----

void TPrgChgWahlDlg::SendPatch()
{
    TNotePlayer *player = NotePlayer();
    if (!player || !Device || !Family)
        return;
    if (Family->FamType == ftDrums)
        player->SelectInstrument(*Device, Family, nullptr, Channel);
    else if (Entry)
        player->SelectInstrument(*Device, Family, Entry, Channel);
}

void TPrgChgWahlDlg::KeyOn(uint8_t key)
{
    TNotePlayer *player = NotePlayer();
    if (!player || !Device)
        return;
    // Note-on status with the channel in the low four bits: channel 9 gives 0x99.
    const uint8_t status = uint8_t(0x90 + Channel);
    // Note-on with velocity 0 releases the previous key, so one test key sounds at a time.
    player->SendShort(Device->DevPort, status, LastKey, 0);
    player->SendShort(Device->DevPort, status, key, 100);
    LastKey = key;
    keyHeld_ = true;
}

void TPrgChgWahlDlg::KeyOff()
{
    TNotePlayer *player = NotePlayer();
    if (player && Device)
        player->SendShort(Device->DevPort, uint8_t(0x90 + Channel), LastKey, 0);
    // Cleared even without a player or device, so that done and the mouse handlers see the key as
    // released.
    keyHeld_ = false;
}

void TPrgChgWahlDlg::TestPianoMouseDown(Qt::MouseButton, int32_t x, int32_t)
{
    if (!Device || !Family)
        return;
    // Sent before each press, as the channel may still carry another instrument.
    SendPatch();
    KeyOn(uint8_t(TestPiano->KeyAtX(x)));
}

void TPrgChgWahlDlg::TestPianoMouseMove(Qt::MouseButtons buttons, int32_t x, int32_t)
{
    if (!Device || !Family || !(buttons & Qt::LeftButton) || !keyHeld_)
        return;
    const auto key = uint8_t(TestPiano->KeyAtX(x));
    if (key != LastKey)
        KeyOn(key);
}

void TPrgChgWahlDlg::TestPianoMouseUp(Qt::MouseButton, int32_t, int32_t)
{
    if (Device && keyHeld_)
        KeyOff();
}

// ---- Closing ----

void TPrgChgWahlDlg::done(int result)
{
    // Comes first, while Device and Channel still name the place where the key was struck.
    if (keyHeld_)
        KeyOff();
    // Tests the argument and not Taken, because result() is set only by QDialog::done below.
    // Accepting an incomplete choice counts as cancelling here.
    if (result != QDialog::Accepted || !Device || !Family || (Family->FamType != ftDrums && !Entry))
        RestoreThruInstrument();
    QDialog::done(result);
}

void TPrgChgWahlDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool PickInstrumentNames(QWidget *owner, const TInstrLib *library, TInstrDef &names, int &kind,
                         const std::string &trackName, int trackNr, uint8_t channel)
{
    TPrgChgWahlDlg picker(owner, library);
    // names is the preselection here and receives the answer below; it and kind change only when a
    // choice is taken.
    picker.InitSelection(trackName, &names, channel, trackNr);
    picker.Execute();
    if (!picker.Taken() || !picker.GetSelectedNames(names))
        return false;
    kind = picker.Family->FamType == ftDrums ? 2 : 1;
    return true;
}
