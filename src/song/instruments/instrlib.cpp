/*
 * Holds one library of input and output devices and answers questions about it: which device,
 * family and entry a reference made of names means, which channel or controller number suits it,
 * and which ports are in use. The current devices are kept as two global names, not pointers, so a
 * lookup searches the list again and can come back empty. A library is loaded from a binary record
 * or from text lines; only the binary form carries device indexes, which SelectStoredDevices later
 * turns into the global names.
 */
#include "song/instruments/instrlib.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "foundation/textfile.h"
#include "song/instruments/instrument.h"
#include "song/instruments/midisetup.h"
#include "song/instruments/waves.h"

std::unique_ptr<TInstrLib> InstrLib;
std::string CurrentOutDeviceName = DefaultOutDeviceName;
std::string CurrentInDeviceName = DefaultInDeviceName;

TInstrLib::TInstrLib(std::string fileName, int32_t dataVersion) : LibName(std::move(fileName)), DataVersion(dataVersion)
{
    // A new library starts with one input device under the current input name. Both loaders clear
    // the list again before they fill it.
    Devices.Add(std::make_unique<TInDevice>(CurrentInDeviceName));
}

// ---- resolving ----

TInstrResolveCode TInstrLib::ResolveInstrDef(const TInstrDef &def, TInstrResolution &record) const
{
    record.Device = FindOutDevice(def.DeviceName);
    record.Family = nullptr;
    record.Instrument = nullptr;
    record.Wave = nullptr;
    if (!record.Device)
        return irNoDevice;
    TInstrResolveCode code = irNoFamily;
    if (TInstrFamily *melodic = record.Device->FindFamily(def.FamilyName, ftMelodic)) {
        if (TInstrument *instr = melodic->FindInstrument(def.InstrName)) {
            record.Family = melodic;
            record.Instrument = instr;
            return irMelodic;
        }
        // The search goes on, because a drum or wave family of the same name may still match. Only
        // when neither exists is irNoInstrument returned, and record.Family is null then.
        code = irNoInstrument;
    }
    if (TInstrFamily *drums = record.Device->FindFamily(def.FamilyName, ftDrums)) {
        record.Family = drums;
        // The family alone decides the code: irDrums comes back even when Instrument is null, and
        // irWaves below even when Wave is null, so callers must test the pointer.
        record.Instrument = drums->FindInstrument(def.InstrName);
        return irDrums;
    }
    if (TInstrFamily *waves = record.Device->FindFamily(def.FamilyName, ftWaves)) {
        TInstrItem *entry = nullptr;
        waves->FindByName(def.InstrName, &entry);
        record.Family = waves;
        record.Wave = dynamic_cast<TWave *>(entry);
        return irWaves;
    }
    return code;
}

TInstrResolveCode TInstrLib::FindInstrument(const TInstrDef &def, TInstrument **instrument) const
{
    TInstrResolution record;
    const TInstrResolveCode code = ResolveInstrDef(def, record);
    if (instrument)
        *instrument = record.Instrument;
    return code;
}

// ---- devices ----

TOutDevice *TInstrLib::FindOutDevice(std::string_view name, int *index) const
{
    for (int i = 0; i < Devices.Count(); ++i)
        if (TOutDevice *device = Devices.OutDevice(i); device && device->DevName == name) {
            if (index)
                *index = i;
            return device;
        }
    if (index)
        *index = -1;
    return nullptr;
}

TInDevice *TInstrLib::FindInDevice(std::string_view name, int *index) const
{
    for (int i = 0; i < Devices.Count(); ++i)
        if (TInDevice *device = Devices.InDevice(i); device && device->DevName == name) {
            if (index)
                *index = i;
            return device;
        }
    if (index)
        *index = -1;
    return nullptr;
}

TDevice *TInstrLib::FindDeviceByPort(int32_t port) const
{
    // Covers input and output devices alike but passes over those bearing the current input
    // device's name. The first match on the port wins.
    for (int i = 0; i < Devices.Count(); ++i)
        if (TDevice *device = Devices.Device(i); device->DevName != CurrentInDeviceName && device->DevPort == port)
            return device;
    return nullptr;
}

TOutDevice *TInstrLib::GetOutDevice(int index) const
{
    TOutDevice *device = Devices.OutDevice(index);
    // Other device types count as no device, so SelectStoredDevices falls back to the default
    // output name for such an index.
    return device && (device->DevType == dtGeneralMidi || device->DevType == dtGS) ? device : nullptr;
}

TInDevice *TInstrLib::GetInDevice(int index) const
{
    return Devices.InDevice(index);
}

TOutDevice *TInstrLib::CurrentOutDevice() const
{
    return FindOutDevice(CurrentOutDeviceName);
}

TInDevice *TInstrLib::CurrentInDevice() const
{
    return FindInDevice(CurrentInDeviceName);
}

bool TInstrLib::IsCurrentOutDevice(const TDevice *device) const
{
    return device && device->DevName == CurrentOutDeviceName;
}

TOutDevice *TInstrLib::FindStyleSetupDevice() const
{
    return FindOutDevice("Setup-Limex-Style");
}

void TInstrLib::SelectOutDevice(const TOutDevice *device)
{
    if (!device) {
        CurrentOutDeviceName = DefaultOutDeviceName;
        return;
    }
    CurrentOutDeviceName = device->DevName;
    if (ThruInstrument)
        ThruInstrument->Instr.DeviceName = CurrentOutDeviceName;
}

void TInstrLib::SelectInDevice(const TInDevice *device)
{
    CurrentInDeviceName = device ? device->DevName : DefaultInDeviceName;
}

const TOutDevice *TInstrLib::SelectStoredDevices()
{
    // The stored indexes are positions in the whole device list, inputs and outputs together, so
    // they hold only while the loaded order is unchanged. Without a stored output index the output
    // selection stays as it is and the result is nullptr.
    const TOutDevice *out = nullptr;
    if (StoredOutIndex) {
        out = GetOutDevice(*StoredOutIndex);
        SelectOutDevice(out);
    }
    if (StoredInIndex)
        SelectInDevice(GetInDevice(*StoredInIndex));
    return out;
}

std::string TInstrLib::MakeUniqueDeviceName(const std::string &name) const
{
    // Looks at input and output devices and ignores case: with "Synth" in the list, "synth"
    // becomes "synth-1".
    return FirstFreeName(name, [this](const std::string &candidate) {
        for (int i = 0; i < Devices.Count(); ++i)
            if (SameTextNoCase(Devices.Device(i)->DevName, candidate))
                return true;
        return false;
    });
}

int TInstrLib::AddDevice(std::unique_ptr<TDevice> &device)
{
    // The device is taken only on success; on -1 the caller still owns it. The duplicate test is
    // exact in case and looks at output devices only.
    if (!device || Devices.Count() >= MaxLibraryDevices || FindOutDevice(device->DevName))
        return -1;
    Devices.Add(std::move(device));
    return Devices.Count() - 1;
}

int TInstrLib::OutDeviceCount() const
{
    int count = 0;
    for (int i = 0; i < Devices.Count(); ++i)
        count += Devices.Device(i)->IsOutputType() && !Devices.Device(i)->IsInDevice();
    return count;
}

uint16_t TInstrLib::ChannelMask(const TInstrDef &def) const
{
    const TOutDevice *device = FindOutDevice(def.DeviceName);
    if (!device)
        return 0;
    // Bit n of a mask stands for channel n, counted from 0. The melodic family goes first when
    // both types share the name; a wave family gives 0.
    if (device->FindFamily(def.FamilyName, ftMelodic))
        return device->OutDev_InstrChn;
    if (device->FindFamily(def.FamilyName, ftDrums))
        return device->OutDev_DrumCh;
    return 0;
}

uint8_t TInstrLib::AdjustChannel(const TInstrDef &def, uint8_t channel) const
{
    const uint16_t mask = ChannelMask(def);
    uint8_t result = channel;
    // Testing for channels above 15 first keeps the shift within the 16-bit mask. The search only
    // goes upwards: with mask 0x0200, channel 3 becomes 9, but channel 12 finds nothing above it
    // and stays 12. Channel 20 ends as 0.
    if (channel > 15 || !((mask >> channel) & 1)) {
        for (int c = channel + 1; c <= 15; ++c)
            if ((mask >> c) & 1) {
                result = uint8_t(c);
                break;
            }
    }
    return result > 15 ? 0 : result;
}

std::optional<std::string> TInstrLib::GetControllerName(std::string_view deviceName, uint8_t number) const
{
    const TOutDevice *device = FindOutDevice(deviceName);
    const TController *ctrl = device ? device->FindControllerByNumber(number) : nullptr;
    return ctrl ? std::optional<std::string>(ctrl->Name) : std::nullopt;
}

std::optional<uint8_t> TInstrLib::GetControllerRange(std::string_view deviceName, uint8_t number) const
{
    const TOutDevice *device = FindOutDevice(deviceName);
    const TController *ctrl = device ? device->FindControllerByNumber(number) : nullptr;
    return ctrl ? std::optional<uint8_t>(ctrl->CtrlRange) : std::nullopt;
}

std::array<uint8_t, 4> TInstrLib::GetMixerControllerNumbers(std::string_view deviceName) const
{
    // Standard MIDI numbers serve as the fallback, each replaced on its own: a device that names
    // only "Reverb Depth", with number 80, gives 7, 10, 80, 93. The names must stay in the same
    // order as the numbers.
    std::array<uint8_t, 4> numbers{7, 10, 91, 93};
    const char *names[4] = {"Volume", "PanPot", "Reverb Depth", "Chorus Depth"};
    if (const TOutDevice *device = FindOutDevice(deviceName))
        for (size_t i = 0; i < numbers.size(); ++i)
            if (const TController *ctrl = device->FindControllerByName(names[i]))
                numbers[i] = ctrl->CtrlNr;
    return numbers;
}

void TInstrLib::BuildPortSets(TPortSet &outPorts, TPortSet &secondPorts) const
{
    outPorts.fill(0);
    secondPorts.fill(0);
    for (int i = 1; i < Devices.Count(); ++i) {
        const TDevice *device = Devices.Device(i);
        if (device->IsOutputType() && !device->IsInDevice()) {
            const uint8_t port = uint8_t(device->DevPort);   // mod 256
            // One bit per port, eight to a byte: port 10 sets bit 2 of byte 1. A port of -1 wraps
            // to 255 and sets bit 7 of byte 31.
            outPorts[port / 8] |= uint8_t(1u << (port % 8));
        }
    }
}

void TInstrLib::RefreshPortNames(const TPortList &ports)
{
    if (ports.Out.empty())
        return;
    for (int i = 0; i < Devices.Count(); ++i) {
        if (TOutDevice *out = Devices.OutDevice(i))
            out->RefreshPortName(ports);
        else
            Devices.InDevice(i)->RefreshPortName(ports);
    }
}

void TInstrLib::ResolvePorts(const TPortList &ports)
{
    // An empty output list leaves every device as it was, input devices included. Below, an entry
    // that is no output device is taken to be an input device without a null test.
    if (ports.Out.empty())
        return;
    for (int i = 0; i < Devices.Count(); ++i) {
        if (TOutDevice *out = Devices.OutDevice(i))
            out->ResolvePort(ports);
        else
            Devices.InDevice(i)->ResolvePort(ports);
    }
}

std::vector<const TOutDevice *> TInstrLib::SysexDevices() const
{
    std::vector<const TOutDevice *> devices;
    for (int i = 0; i < Devices.Count(); ++i)
        if (const TOutDevice *device = Devices.OutDevice(i); device && device->IsOutputType())
            devices.push_back(device);
    return devices;
}

bool TInstrLib::HasFlaggedSysex(int bit) const
{
    for (const TOutDevice *device : SysexDevices())
        if (device->HasFlaggedSysex(bit))
            return true;
    return false;
}

// ---- binary form ----

std::unique_ptr<TInstrLib> TInstrLib::CreateFromReader(ValueReader &reader)
{
    ReadRecordTag(reader, rtInstrLib);
    auto library = std::make_unique<TInstrLib>(std::string(), 0);
    // Removes the input device the constructor added; otherwise the loaded devices would sit one
    // place higher than the stored indexes say.
    library->Devices.ClearItems();
    library->Devices.ReadDevices(reader);
    library->StoredOutIndex = ReadVersionedInt(reader, reader.Format().HeaderType);
    library->StoredInIndex = reader.ReadInt32Raw();
    uint8_t reserved[10];
    reader.Read(reserved, sizeof reserved);
    return library;
}

void TInstrLib::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtInstrLib);
    Devices.WriteTo(writer);
    int outIndex = -1, inIndex = -1;
    FindOutDevice(CurrentOutDeviceName, &outIndex);
    FindInDevice(CurrentInDeviceName, &inIndex);
    // A name that is not found leaves -1 and is stored as 0, so a stored 0 can mean the first
    // device or none.
    WriteVersionedInt(writer, std::max(outIndex, 0));
    writer.WriteInt32Raw(std::max(inIndex, 0));
    const uint8_t reserved[10] = {};
    writer.Write(reserved, sizeof reserved);
}

// ---- text form ----

std::vector<std::string> TInstrLib::TextLines() const
{
    std::vector<std::string> lines{"<WOX Library>", " DataVersion=" + std::to_string(DataVersion)};
    if (!LibInfo.empty())
        lines.push_back(" LibInfo=" + QuotedText(LibInfo));
    lines.push_back(" LibName=" + QuotedText(LibName));
    Devices.WriteText(lines, " ");
    lines.push_back("</WOX Library>");
    return lines;
}

void TInstrLib::SaveText(const std::string &fileName) const
{
    WriteTextLines(fileName, TextLines());
}

std::unique_ptr<TInstrLib> TInstrLib::CreateFromText(const std::string &fileName)
{
    // Only a missing file gives the empty library; a folder is refused by name.
    if (PathKind(fileName) == TPathKind::Missing)
        return CreateFromLines(fileName, {});
    return CreateFromLines(fileName, ReadTextLines(fileName));
}

std::unique_ptr<TInstrLib> TInstrLib::CreateFromLines(const std::string &fileName,
                                                      const std::vector<std::string> &lines)
{
    // A text without "DataVersion=" keeps TextLibraryVersion. Empty lines give a library that has
    // its file name but no devices, as the constructor's input device is cleared next.
    auto library = std::make_unique<TInstrLib>(fileName, TextLibraryVersion);
    library->Devices.ClearItems();
    // Declared outside the try so that the handler can report it. The device readers move it
    // along, so i + 1 is the one-based line they had reached, which may lie well below the opening
    // tag.
    int i = 0;
    try {
        for (; i < int(lines.size()); ++i) {
            const std::string &line = lines[size_t(i)];
            if (HasKey(line, "<InDevice>")) {
                library->Devices.ReadInDevice(lines, i, "</InDevice>");
            } else if (HasKey(line, "<OutDevice>")) {
                library->Devices.ReadOutDevice(lines, i, "</OutDevice>");
            } else {
                if (HasKey(line, "DataVersion="))
                    library->DataVersion = KeyInt(line, "DataVersion=");
                if (HasKey(line, "LibInfo="))
                    library->LibInfo = KeyQuotedText(line, "LibInfo=");
                // "LibName=" holds where the file was saved; the file is saved
                // again where it was read from.
            }
        }
    } catch (const SonaviaError &) {
        RethrowAtLine(fileName, i + 1);
    }
    return library;
}
