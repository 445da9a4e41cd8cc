// The single-event dialog's pages that consult the song's devices and
// libraries: program change, controller, system exclusive message and meta event.
#include "sequencer/eventlist/eventdlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "dialogs/pickers/devicewahl.h"
#include "dialogs/midisetup/hexform.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "song/document/track.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"
#include "song/instruments/metalib.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <cstdio>

namespace {

// Settings key under which MetaListBoxClick stores the clicked row and SetupMetaEvent finds it
// again.
constexpr int32_t sidMetaListRow = 1890;

// The device of a track's instrument, when it resolves (melodic, drum or wave family).
TOutDevice *TrackDevice(const TTapeSong &song, int32_t track)
{
    // Track numbers start at 1, so 0 and anything above TrackCount give null, as does a track
    // without an instrument definition.
    if (!InstrLib || track < 1 || track > TTapeSong::TrackCount)
        return nullptr;
    const TTrackHeader *header = song.Track(track);
    if (!header || !header->InstrDef)
        return nullptr;
    TInstrResolution resolution;
    // The comparison relies on the order of the resolve codes: the usable ones must come up to and
    // including irWaves, and a new code has to be placed with that in mind.
    return InstrLib->ResolveInstrDef(*header->InstrDef, resolution) <= irWaves ? resolution.Device : nullptr;
}

std::string SysexRowText(const TSysex &sysex)
{
    // The data follows the name in quotes, without a space: name Reset with data F0 F7 reads
    // Reset"F0 F7".
    return sysex.SysexName + "\"" + sysex.SysexData + "\"";
}

std::string HexByte(uint8_t byte)
{
    // Two digits and the terminator need three characters; the byte 0x0A gives "0A", with its
    // leading zero.
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

}  // namespace

// Track number -1 stands for the library's current output device, any other number for the device
// behind that track's instrument. The result can be null, and the setup methods then leave their
// lists or texts empty. Song and TrackNr must be set before the call.
TOutDevice *TEventDlg::PageDevice() const
{
    if (!Song || !InstrLib)
        return nullptr;
    return TrackNr == -1 ? InstrLib->CurrentOutDevice() : TrackDevice(*Song, TrackNr);
}

// The sysex and meta pages share one hex editor, made on first use and moved to whichever page
// asks for it. Its contents stay as they were, so each setup method has to load its own bytes
// afterwards. Scaling happens once, at creation; the position is worked out anew on each call.
THexForm &TEventDlg::HexEditorOn(QWidget *page, int x, int y)
{
    const double scale = FontScale(font());
    if (!HexEditor) {
        HexEditor = new THexForm(page);
        HexEditor->setObjectName(QStringLiteral("HexEditor"));
        HexEditor->ScaleWith(scale);
    }
    HexEditor->setParent(page);
    HexEditor->move(ScaledPixels(x, scale), ScaledPixels(y, scale));
    // Qt hides a widget when its parent is changed, so it must be shown again here.
    HexEditor->show();
    return *HexEditor;
}

// ---- Program change ----

void TEventDlg::SetupProgramChange(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                                   const TTapeSong *song, int32_t track, const std::string &deviceName, int32_t program,
                                   const TMidiMsg *bankMsb, const TMidiMsg *bankLsb)
{
    ShowPage(pgProgramChange, 7968, "?7.10.3_2,a7,a7.10");
    StorePosition(map, minTick, maxTick, tick);
    // PageDevice reads Song and TrackNr, so both are stored before it is asked. Program, Bank and
    // BankMode start from the plain event and are replaced only when the library knows the
    // instrument.
    Song = song;
    TrackNr = track;
    Program = program;
    Bank = 0;
    BankMode = 3;
    std::string text;
    TOutDevice *device = PageDevice();
    if (device) {
        // A device was found, which implies that song is not null, since PageDevice checks it. The
        // track number can still be -1 here, hence the test before the header is fetched.
        const TTrackHeader *header = track >= 1 ? song->Track(track) : nullptr;
        const uint8_t famType = header && header->TrackType == 1 ? ftDrums : ftMelodic;
        // Only the low seven bits of the program are searched for, and a missing bank message
        // counts as bank byte 0.
        const auto found = device->FindInstrumentByProgram(uint8_t(program & 0x7F), famType,
                                                           bankMsb ? bankMsb->Data2 : 0, bankLsb ? bankLsb->Data2 : 0);
        if (found) {
            TInstrResolution resolution;
            const TInstrResolveCode code = InstrLib->ResolveInstrDef(*found, resolution);
            if ((code == irMelodic || code == irDrums) && resolution.Instrument) {
                // The library entry's own bank and patch number replace the values of the event,
                // so GetProgramChange hands back the entry's numbers even if nothing is picked.
                Bank = resolution.Instrument->BankNr;
                BankMode = device->GetBankSelectMode();
                Program = resolution.Instrument->PatchNr;
                // A drum program is shown by the name of its family, a melodic one by the name of
                // the entry. TakePickedInstrument keeps to the same rule.
                text = code == irDrums && resolution.Family ? resolution.Family->FamName
                                                            : resolution.Instrument->ItemName();
            } else if (code == irWaves) {
                text = "Waveset";
            } else {
                text = "not found";
            }
        }
    }
    DeviceEdit->setText(ToQString(deviceName));
    InstrEdit->setText(ToQString(text));
}

void TEventDlg::PrgChnBttnClick()
{
    if (!Song)
        return;
    TPickedInstrument picked;
    // A PickInstrument callback takes the place of the built-in picker; when it returns false the
    // page keeps its values.
    if (PickInstrument) {
        if (!PickInstrument(*this, picked))
            return;
    } else {
        TPrgChgWahlDlg picker(this, InstrLib.get());
        picker.InitFromProgram(*Song, TrackNr, uint8_t(Program), uint16_t(Bank));
        picker.Execute();
        if (!picker.Taken())
            return;
        picked = {picker.Device, picker.Family, picker.Entry};
    }
    TakePickedInstrument(picked);
}

void TEventDlg::TakePickedInstrument(const TPickedInstrument &picked)
{
    // A picker answer without device, family or entry leaves the page as it was.
    if (!picked.Device || !picked.Family || !picked.Entry)
        return;
    DeviceEdit->setText(ToQString(picked.Device->DevName));
    Bank = picked.Entry->BankNr;
    InstrEdit->setText(
        ToQString(picked.Family->FamType == ftDrums ? picked.Family->FamName : picked.Entry->ItemName()));
    Program = picked.Entry->PatchNr;
    // The bank select of the device chosen, not of the one before.
    BankMode = picked.Device->GetBankSelectMode();
}

void TEventDlg::GetProgramChange(int32_t &tick, int32_t &program, int32_t &bank, uint8_t &bankMode)
{
    // The program, bank and mode come from the fields filled by SetupProgramChange or
    // TakePickedInstrument; the two text fields are display only and are not read back.
    tick = GetEventTick();
    program = Program;
    bank = Bank;
    bankMode = BankMode;
}

// ---- Controller ----

void TEventDlg::SetupController(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                                const TTapeSong *song, int32_t track, bool locked, int32_t number, int32_t value)
{
    ShowPage(pgController, 7971, "?7.10.3_1,a7,a7.10");
    StorePosition(map, minTick, maxTick, tick);
    Song = song;
    TrackNr = track;
    // The number is kept apart from CtrlDef, because the device may have no definition for it.
    // GetController then returns this number unchanged.
    ctrlNumber_ = number;
    singleController_ = false;
    CtrlDef = nullptr;
    // ctrlRows_ runs parallel to the list box: row n of the list is ctrlRows_[n], so both are
    // cleared and filled together. The pointers belong to the library's families.
    ctrlRows_.clear();
    CtrlListBox->setEnabled(false);
    CtrlListBox->clear();
    // Rows over every controller family of the device, each row its own controller.
    if (TOutDevice *device = PageDevice()) {
        for (int f = 0; f < device->CountFamiliesOfType(ftControllers); ++f) {
            const TInstrFamily *family = device->GetFamilyOfType(f, ftControllers);
            for (int i = 0; i < family->Count(); ++i)
                if (auto *controller = dynamic_cast<TController *>(family->Items.Entry(i))) {
                    ctrlRows_.push_back(controller);
                    CtrlListBox->addItem(ToQString(controller->Name));
                    // The first definition with the event's number is chosen; later ones with the
                    // same number are listed but not selected.
                    if (!CtrlDef && controller->CtrlNr == number) {
                        CtrlDef = controller;
                        CtrlListBox->setCurrentRow(int(ctrlRows_.size()) - 1);
                    }
                }
        }
    }
    if (CtrlDef)
        CtrlNameLabel->setText(ToQString(CtrlDef->Name + " Nr:" + std::to_string(CtrlDef->CtrlNr)));
    else
        CtrlNameLabel->setText(QStringLiteral("Controller Nr:%1").arg(number));
    ShowControllerType(CtrlDef, value);
    CtrlListBox->setEnabled(!locked);
}

void TEventDlg::CtrlListBoxClick(int row)
{
    if (row < 0 || row >= int(ctrlRows_.size()))
        return;
    // A row chosen from the list replaces the event's own number and ends the single-event state
    // set by AdjustControllerScrollers, so a two-part controller yields both its numbers again.
    // The value starts at 0.
    CtrlDef = ctrlRows_[size_t(row)];
    ctrlNumber_ = CtrlDef->CtrlNr;
    singleController_ = false;
    CtrlNameLabel->setText(ToQString(CtrlDef->Name + " Nr:" + std::to_string(CtrlDef->CtrlNr)));
    ShowControllerType(CtrlDef, 0);
}

void TEventDlg::ShowControllerType(const TController *def, int32_t value)
{
    // The range is put back first, because the controller shown before may have widened it to
    // 16383.
    MsbScroller->SetMaxValue(127);
    bool lsb = false;
    bool msb = true;
    std::string msbText = "MSB:", lsbText = "LSB:";
    // A missing definition is treated as type 0 and gets the default: one scroller labelled MSB,
    // with a range of 0..127.
    switch (def ? def->CtrlType : 0) {
    case TController::ctMsbLsb:
        if (def->CtrlRange == TController::crMsbLsb)
            lsb = true;
        else {
            // A two-part controller without separate ranges uses one scroller for the whole 14-bit
            // value, which GetController splits into two bytes.
            MsbScroller->SetMaxValue(16383);
            msbText = "MSB/LSB:";
        }
        break;
    case 3:
        lsb = true;
        msbText = "RPN MSB:";
        lsbText = "RPN LSB:";
        break;
    case 4:
        lsb = true;
        msbText = "NRPN MSB:";
        lsbText = "NRPN LSB:";
        break;
    case TController::ctNoValue:
        msb = false;
        break;
    default:
        break;
    }
    MsbLabel->setText(ToQString(msbText));
    LsbLabel->setText(ToQString(lsbText));
    MsbLabel->setVisible(msb);
    MsbScroller->setVisible(msb);
    LsbLabel->setVisible(lsb);
    LsbScroller->setVisible(lsb);
    MsbScroller->SetValue(value);
    if (lsb)
        LsbScroller->SetValue(value);
}

// Narrows the page to one scroller for editing a single event. It must follow SetupController,
// which clears singleController_ and lays out the scrollers for the full controller.
void TEventDlg::AdjustControllerScrollers()
{
    if (!CtrlDef || CtrlDef->CtrlType < TController::ctMsbLsb || CtrlDef->CtrlType > 4)
        return;
    // One existing controller event: its own number, one value of 0..127.
    singleController_ = true;
    LsbLabel->hide();
    LsbScroller->hide();
    MsbLabel->setText(QStringLiteral("MSB:"));
    MsbScroller->SetMaxValue(127);
}

void TEventDlg::GetController(int32_t &tick, int32_t &number, int32_t &value, int32_t &secondNumber,
                              int32_t &secondValue)
{
    tick = GetEventTick();
    value = MsbScroller->GetValue();
    secondValue = 0;
    // A second number of -1 tells the caller that there is no second controller event to write.
    secondNumber = -1;
    // Without a definition, or for one existing event, the number given stays.
    if (!CtrlDef || singleController_) {
        number = ctrlNumber_;
        return;
    }
    // isVisibleTo asks whether the scroller would show if the dialog did, so the answer holds even
    // while the dialog itself is hidden.
    const bool twoScrollers = LsbScroller->isVisibleTo(this);
    switch (CtrlDef->CtrlType) {
    case TController::ctMsbLsb:
        number = CtrlDef->MsbController();
        secondNumber = CtrlDef->LsbController();
        if (twoScrollers) {
            secondValue = LsbScroller->GetValue();
        } else {
            const int32_t whole = value;
            // The upper seven bits go to the first controller and the lower seven to the second:
            // 8197 gives 64 and 5, as 64 * 128 + 5 = 8197.
            value = whole >> 7;
            secondValue = whole & 127;
        }
        break;
    case 3:
    case 4:
        number = CtrlDef->MsbController();
        secondNumber = CtrlDef->LsbController();
        secondValue = LsbScroller->GetValue();
        break;
    default:
        number = CtrlDef->CtrlNr;
        break;
    }
}

// ---- System exclusive message ----

void TEventDlg::SetupSysex(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, const TTapeSong *song,
                           int32_t track, int32_t tick, const TSysexMsg *message)
{
    ShowPage(pgSysex, 7966, "?7.10.3_6,a7,a7.10");
    StorePosition(map, minTick, maxTick, tick);
    Song = song;
    TrackNr = track;
    THexForm &hex = HexEditorOn(Sheets[pgSysex], 12, 114);
    // A negative message length is taken as 0, since the conversion to size_t would turn it into a
    // huge span.
    if (message)
        hex.LoadBytes(std::span(message->Data.data(), size_t(std::max(0, message->MessageLength()))));
    else
        hex.NewSysex();
    // The bytes are copied from the editor after loading, as the baseline for CheckSysexBytes. An
    // untouched new message therefore passes that check too.
    loadedSysex_ = hex.Buffer().Bytes();
    // sysexRows_ runs parallel to the list box, as a double-click finds its message by row number.
    sysexRows_.clear();
    SysexListBox->clear();
    if (TOutDevice *device = PageDevice())
        for (int f = 0; f < device->CountFamiliesOfType(ftSysex); ++f) {
            const TInstrFamily *family = device->GetFamilyOfType(f, ftSysex);
            for (int i = 0; i < family->Count(); ++i)
                if (const auto *sysex = dynamic_cast<const TSysex *>(family->Items.Entry(i))) {
                    sysexRows_.push_back(sysex);
                    SysexListBox->addItem(ToQString(SysexRowText(*sysex)));
                }
        }
}

void TEventDlg::SysexListBoxDblClick(int row)
{
    if (!Song || !HexEditor || row < 0 || row >= int(sysexRows_.size()))
        return;
    // loadedSysex_ is left alone here, so bytes taken from the library are checked like typed ones
    // unless they equal the message first loaded. Bytes the editor rejects with a range error are
    // reported in a message box.
    const std::vector<uint8_t> bytes = sysexRows_[size_t(row)]->CopyValues();
    try {
        HexEditor->LoadBytes(bytes);
    } catch (const ERangeError &error) {
        ShowMessageBox(this, TranslateE(12150), error.what(), 0);
    }
}

bool TEventDlg::CheckSysexBytes()
{
    if (!HexEditor)
        return true;
    const std::vector<uint8_t> &bytes = HexEditor->Buffer().Bytes();
    // A message loaded unchanged passes as it came.
    if (bytes == loadedSysex_)
        return true;
    // bad is the index of the first wrong byte, and the size of the message means none was found.
    // A first byte other than F0 gives 0 and keeps the loop from running.
    size_t bad = bytes.empty() || bytes[0] != 0xF0 ? 0 : bytes.size();
    for (size_t i = 1; i < bytes.size() && bad == bytes.size(); ++i) {
        const bool last = i + 1 == bytes.size();
        // Data bytes go up to 7F, and F7 is allowed only at the end. In F0 43 90 F7 the byte at
        // index 2 is wrong, and the detail reads " 90 (3)", counted from 1. A missing F7 is
        // accepted, because GetSysex closes the message.
        if (bytes[i] > 0x7F && !(last && bytes[i] == 0xF7))
            bad = i;
    }
    if (bytes.empty() || bad < bytes.size()) {
        const std::string detail =
            bytes.empty() ? "" : " " + HexByte(bytes[bad]) + " (" + std::to_string(bad + 1) + ")";
        Refuse(7985, detail, HexEditor->HexMemo);
        if (!bytes.empty()) {
            // The caret is put on the wrong byte, and the rebuild follows so that the view is made
            // from the new caret position.
            HexEditor->Buffer().SetCaret(int32_t(bad), 0);
            HexEditor->Rebuild();
        }
        return false;
    }
    return true;
}

std::unique_ptr<TSysexCounter> TEventDlg::GetSysex()
{
    const int32_t tick = GetEventTick();
    // SetupSysex must have run, as the editor is used without a test. The message is closed before
    // its bytes are fetched, so that the event includes the final F7.
    HexEditor->CloseWithF7();
    const std::vector<uint8_t> &bytes = HexEditor->Buffer().Bytes();
    return std::make_unique<TSysexCounter>(tick, TSysexMsg::CreateFromBytes(bytes.data(), int32_t(bytes.size())));
}

void TEventDlg::SysexSaveBtnClick()
{
    if (!Song || !InstrLib || !HexEditor)
        return;
    // The page's device is only the chooser's starting choice; the user may save to another one.
    TOutDevice *device = PageDevice();
    if (!device)
        return;
    const TPortList ports = ChooserPorts ? ChooserPorts() : TPortList{};
    TDeviceWahl chooser(*InstrLib, ports, this);
    chooser.ChosenDevice = device;
    if (chooser.exec() != 1 || !chooser.ChosenDevice)
        return;
    HexEditor->CloseWithF7();
    // The chooser refused names the device already holds.
    const TSysex *added = chooser.ChosenDevice->AddSysex(chooser.SysexName(), HexEditor->GetHexText());
    if (!added)
        return;
    // The library is flagged as changed only once an entry was really added.
    InstrLib->Modified = true;
    // The list shows the page's own device, so the new entry appears only if it was saved there.
    // Row and pointer are added together to keep the two lists parallel.
    if (chooser.ChosenDevice->DevName == device->DevName) {
        sysexRows_.push_back(added);
        SysexListBox->addItem(ToQString(SysexRowText(*added)));
    }
}

// ---- Meta event ----

void TEventDlg::SetupMetaEvent(const TTaktArtListe &map, int32_t offset, int32_t maxTick, const TTapeSong *song,
                               const TMetaStrCounter &entry)
{
    ShowPage(pgMetaEvent, 7970, "?7.10.3_8,a7,a7.10");
    // The entry's tick counts from offset, which is also the earliest position allowed: offset
    // 1920 and tick 96 place the event at 2016.
    StorePosition(map, offset, maxTick, offset + entry.Tick);
    Song = song;
    MetaType = entry.MetaType;
    THexForm &hex = HexEditorOn(Sheets[pgMetaEvent], 12, 122);
    if (entry.Data.empty())
        hex.Clear();
    else
        hex.LoadBytes(entry.Data);
    // Filling the list and setting its row would otherwise send selection signals as if the user
    // had clicked.
    const QSignalBlocker quiet(MetaListBox);
    MetaListBox->clear();
    if (!Song || !MetaLibrary)
        return;
    for (int i = 0; i < MetaLibrary->Count(); ++i) {
        const TMetaEvent *event = MetaLibrary->Event(i);
        MetaListBox->addItem(ToQString(event->Name + "(" + event->HexText + ")"));
    }
    if (MetaListBox->count() == 0)
        return;
    // The row remembered from the last click may lie beyond a library that has since become
    // shorter; it then falls back to the first row.
    int row = SettingsFile ? SettingsFile->GetInteger(sidMetaListRow, 0) : 0;
    if (row < 0 || row >= MetaListBox->count())
        row = 0;
    MetaListBox->setCurrentRow(row);
    ChosenMetaType = MetaLibrary->Event(row)->MetaType;
}

// Moves the list from the remembered row to the first library entry of the event's type. It
// follows SetupMetaEvent, which fills the list; without a match the remembered row stays.
void TEventDlg::SelectMetaType(const TMetaStrCounter &entry)
{
    if (!Song || !MetaLibrary)
        return;
    // Both counts are tested, because the list can hold fewer rows than the library, for instance
    // when it was never filled.
    for (int i = 0; i < MetaLibrary->Count() && i < MetaListBox->count(); ++i)
        if (MetaLibrary->Event(i)->MetaType == entry.MetaType) {
            const QSignalBlocker quiet(MetaListBox);
            MetaListBox->setCurrentRow(i);
            ChosenMetaType = entry.MetaType;
            return;
        }
}

void TEventDlg::MetaListBoxClick(int row)
{
    if (row < 0 || !MetaLibrary || row >= MetaLibrary->Count())
        return;
    // The row is remembered even when no song is set; the chosen type changes only with one.
    if (SettingsFile)
        SettingsFile->SetInteger(sidMetaListRow, row);
    if (Song)
        ChosenMetaType = MetaLibrary->Event(row)->MetaType;
}

void TEventDlg::MetaListBoxDblClick(int row)
{
    MetaListBoxClick(row);
    if (!Song || !MetaLibrary || !HexEditor || row < 0 || row >= MetaLibrary->Count())
        return;
    // The elements after the status, type and length are the template's data bytes.
    const TMetaEvent *event = MetaLibrary->Event(row);
    std::vector<uint8_t> bytes;
    // A tempo template FF 51 03 07 A1 20 loads 07 A1 20. With three elements or fewer the editor
    // is given an empty message.
    for (int i = 3; i < event->Elements.Count(); ++i)
        bytes.push_back(event->Elements.ItemAs<TExtendetInfo>(i)->Value);
    HexEditor->LoadBytes(bytes);
}

std::unique_ptr<TMetaStrCounter> TEventDlg::GetMetaEvent()
{
    // SetupMetaEvent must come first: it creates the hex editor read here and sets MetaType from
    // the entry being edited.
    const int32_t tick = GetEventTick();
    const std::vector<uint8_t> &bytes = HexEditor->Buffer().Bytes();
    return std::make_unique<TMetaStrCounter>(tick, MetaType, bytes.data(), int32_t(bytes.size()));
}
