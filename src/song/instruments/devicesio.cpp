// Binary and text forms of the devices and the device list.
#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/generalfuncs.h"
#include "foundation/textfuncs.h"
#include "song/instruments/devices.h"

namespace {

// Skip and WriteZeros work on 16-byte buffers, so a padding length must not exceed 16.
constexpr int OldOutDevicePadding = 15;   // in place of the port name below level 3
constexpr int OldInDevicePadding = 16;

void Skip(ValueReader &reader, int n)
{
    uint8_t bytes[16];
    reader.Read(bytes, size_t(n));
}

void WriteZeros(ValueWriter &writer, int n)
{
    const uint8_t zeros[16] = {};
    writer.Write(zeros, size_t(n));
}

// The text keys every device has, then those of output devices; the binary
// forms hold the port name and the families beside them.
constexpr TFieldRule DeviceKey = {.Binary = fbNone, .Always = true};
constexpr TField<TDevice> DeviceKeys[] = {
    {"DevName=", &TDevice::DevName, DeviceKey},
    {"DevPort=", &TDevice::DevPort, DeviceKey},
    {"DevType=", &TDevice::DevType,
     {.Binary = fbNone, .Range = frKeep, .Min = 0, .Max = DevTypeLimit - 1, .Always = true}},
    {"DevSzPName=", &TDevice::DevSzPName, DeviceKey},
};

constexpr TFieldRule WordKey = {.Binary = fbNone, .Range = frThrow, .Always = true};
constexpr TField<TOutDevice> OutDeviceKeys[] = {
    {"OutDev_SyId=", &TOutDevice::OutDev_SyId, DeviceKey},
    {"OutDev_Flag=", &TOutDevice::OutDev_Flag, WordKey},
    {"OutDev_InstrChn=", &TOutDevice::OutDev_InstrChn, WordKey},
    {"OutDev_DrumCh=", &TOutDevice::OutDev_DrumCh, WordKey},
};

// The port name from level 3 on, padding in its place before; true at level 3
// and above.
bool ReadPortName(ValueReader &reader, std::string &name, int oldPadding)
{
    // Either branch consumes its part of the stream, which keeps the following record aligned. The
    // result tells the output device reader whether it has older data before it.
    if (DeviceLevelRead(reader) < 3) {
        Skip(reader, oldPadding);
        return false;
    }
    name = ReadItemString(reader);
    return true;
}

// Mirrors ReadPortName: below level 3 the name is lost and zeros fill exactly the bytes that the
// reader skips.
void WritePortName(ValueWriter &writer, const std::string &name, int oldPadding)
{
    if (LibraryLevelWrite(writer) >= 3)
        WriteItemString(writer, name);
    else
        WriteZeros(writer, oldPadding);
}

} // namespace

// ---- TOutDevice ----

std::unique_ptr<TOutDevice> TOutDevice::CreateFromReader(ValueReader &reader, bool readTag)
{
    if (readTag)
        ReadRecordTag(reader, RecordTag);
    // Created without defaults because the families come from the stream. The type given here only
    // holds the place until the stored one is read after the families.
    auto device = std::make_unique<TOutDevice>(ReadItemString(reader), 0, dtMidiOut, true);
    device->OutDev_Flag = reader.ReadWord();
    device->DevPort = ReadFileWidthInt(reader);
    device->OutDev_InstrChn = reader.ReadWord();
    device->OutDev_DrumCh = reader.ReadWord();
    device->OutDev_SyId = ReadFileWidthInt(reader);
    device->Families.ReadFamilies(reader);
    device->DevType = reader.ReadByte();
    const bool current = ReadPortName(reader, device->DevSzPName, OldOutDevicePadding);

    // Larger symbol numbers are cut to 12, so a stored 20 becomes 12.
    if (device->OutDev_SyId > 12)
        device->OutDev_SyId = 12;
    // Data below level 3 gets the combined-controller family that newly built devices have.
    // AddFamily does nothing if one of that name was read.
    if (!current)
        device->AddFamily("FamName_CombiControllers", -1, ftCombiControllers);
    // The old flag is turned into device type 1 with symbol 0. This must follow the reading of the
    // type, which would overwrite it, and the bit is cleared so that from now on the type alone
    // carries the meaning.
    if (device->OptionIs(ofOldGeneralMidi)) {
        SetWordBit(device->OutDev_Flag, ofOldGeneralMidi, false);
        device->DevType = dtGeneralMidi;
        device->OutDev_SyId = 0;
    }
    return device;
}

// The order and widths here must match CreateFromReader step by step, as the fields carry no
// names. The tag is always written, even though the device list reads it separately.
void TOutDevice::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteItemString(writer, DevName);
    writer.WriteWord(OutDev_Flag);
    WriteVersionedInt(writer, DevPort);
    writer.WriteWord(OutDev_InstrChn);
    writer.WriteWord(OutDev_DrumCh);
    WriteVersionedInt(writer, OutDev_SyId);
    Families.WriteTo(writer);
    writer.WriteByte(DevType);
    WritePortName(writer, DevSzPName, OldOutDevicePadding);
}

std::unique_ptr<TOutDevice> TOutDevice::CreateFromText(const std::vector<std::string> &lines, int &index,
                                                       std::string_view closingTag)
{
    // These values remain for keys that the text does not contain, so a device without a type line
    // is a General MIDI one.
    auto device = std::make_unique<TOutDevice>("MidiOut", 0, dtGeneralMidi, true);
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        // Breaking here leaves index on the closing tag. If the tag never comes, the loop ends at
        // the last line and the device is returned with what was read.
        if (HasKey(line, closingTag))
            break;
        if (HasKey(line, "<FamList>")) {
            device->Families.ReadText(lines, index, "</FamList>");
            // A family list that runs to the end of the text has already moved index past the last
            // line; leaving now keeps the loop from raising it once more.
            if (index >= int(lines.size()))
                break;
            continue;
        }
        // The base class fields have their own table, shared with TInDevice, so each remaining
        // line is offered to both tables.
        ReadFieldKeys<TDevice>(line, *device, DeviceKeys);
        ReadFieldKeys(line, *device, OutDeviceKeys);
    }
    return device;
}

void TOutDevice::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    const std::string key = indent + " ";
    lines.push_back(indent + "<OutDevice>");
    WriteFieldKeys<TDevice>(lines, key, *this, DeviceKeys);
    WriteFieldKeys(lines, key, *this, OutDeviceKeys);
    Families.WriteText(lines, key);
    lines.push_back(indent + "</OutDevice>");
}

// ---- TInDevice ----

std::unique_ptr<TInDevice> TInDevice::CreateFromReader(ValueReader &reader)
{
    // The constructor's filter sets are only a start; both are overwritten below with 16 stored
    // bytes each.
    auto device = std::make_unique<TInDevice>(ReadItemString(reader));
    device->DevPort = ReadFileWidthInt(reader);
    reader.Read(device->InSet.data(), device->InSet.size());
    reader.Read(device->ThruSet.data(), device->ThruSet.size());
    device->InDevCh = reader.ReadWord();
    // The result is not needed, as a MIDI-in device has no family to add for older data.
    ReadPortName(reader, device->DevSzPName, OldInDevicePadding);
    // The binary form stores no type for a MIDI-in device, since its record tag already tells the
    // kind.
    device->DevType = dtMidiIn;
    return device;
}

void TInDevice::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteItemString(writer, DevName);
    WriteVersionedInt(writer, DevPort);
    writer.Write(InSet.data(), InSet.size());
    writer.Write(ThruSet.data(), ThruSet.size());
    writer.WriteWord(InDevCh);
    WritePortName(writer, DevSzPName, OldInDevicePadding);
}

namespace {

// Every bit of every message kind: where the text reader starts.
TStatusSet EveryKind()
{
    // Unlike AllChannelMessages this also sets bits 112 and 119 for sysex, giving 114 bits in all.
    TStatusSet set{};
    for (const TInSetKind &kind : InSetKinds())
        for (int bit : kind.bits)
            SetStatusSetBit(set, bit, true);
    return set;
}

} // namespace

std::unique_ptr<TInDevice> TInDevice::CreateFromText(const std::vector<std::string> &lines, int &index,
                                                     std::string_view closingTag)
{
    auto device = std::make_unique<TInDevice>("MidiIn");
    // WriteText mentions only kinds that are switched off, so a missing key means on and reading
    // has to start with everything on.
    device->InSet = device->ThruSet = EveryKind();
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        ReadFieldKeys<TDevice>(line, *device, DeviceKeys);
        if (HasKey(line, "InDevCh="))
            device->InDevCh = KeyWord(line, "InDevCh=");
        for (const TInSetKind &kind : InSetKinds()) {
            // The key alone clears the kind and the text after "=" is not examined; WriteText
            // writes the key only together with FALSE.
            if (HasKey(line, std::string("InSet") + kind.inSuffix + "="))
                StatusSetClear(device->InSet, kind.bits);
            if (HasKey(line, std::string("ThruSet") + kind.thruSuffix + "="))
                StatusSetClear(device->ThruSet, kind.bits);
        }
        // Tested last, so the closing line also passes through the key checks. Index stays on it
        // for the caller.
        if (HasKey(line, closingTag))
            break;
    }
    return device;
}

void TInDevice::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    const std::string key = indent + " ";
    lines.push_back(indent + "<InDevice>");
    WriteFieldKeys<TDevice>(lines, key, *this, DeviceKeys);
    // The text form knows a kind only as a whole. If notes are on for a single channel, no line is
    // written and reading gives all 32 note bits.
    for (const TInSetKind &kind : InSetKinds())
        if (!StatusSetHasAny(InSet, kind.bits))
            lines.push_back(key + "InSet" + kind.inSuffix + "=FALSE");
    for (const TInSetKind &kind : InSetKinds())
        if (!StatusSetHasAny(ThruSet, kind.bits))
            lines.push_back(key + "ThruSet" + kind.thruSuffix + "=FALSE");
    // Zero is left out because a new device starts with 0.
    if (InDevCh != 0)
        lines.push_back(key + "InDevCh=" + std::to_string(InDevCh));
    lines.push_back(indent + "</InDevice>");
}

// ---- TDeviceList ----

void TDeviceList::ReadDevices(ValueReader &reader)
{
    const TWoxList header(reader);
    // Two bytes, the tag, are the least a device can take, which gives the check a lower bound for
    // the space the stored count needs.
    CheckItemCount(reader, header.StoredCount, sizeof(uint16_t));
    for (int i = 0; i < header.StoredCount; ++i) {
        const uint16_t tag = reader.ReadWord();
        // The tag has been consumed by now, so the output reader is told not to read it again.
        if (tag == TOutDevice::RecordTag)
            Add(TOutDevice::CreateFromReader(reader, false));
        else if (tag == TInDevice::RecordTag)
            Add(TInDevice::CreateFromReader(reader));
        else
            throw EInvalidValue();
    }
}

// The devices are collected first because their count goes ahead of the records and depends on the
// level. For a list of one output and two MIDI-in devices, level 3 writes 3 records and level 2
// writes only the first MIDI-in device.
void TDeviceList::WriteTo(ValueWriter &writer) const
{
    std::vector<const TDevice *> written;
    for (int i = 0; i < Count(); ++i) {
        if (LibraryLevelWrite(writer) >= 3) {
            written.push_back(Device(i));
        } else if (Device(i)->IsInDevice()) {
            written.push_back(Device(i));   // older files hold only the MIDI-in device
            break;
        }
    }
    WriteHeaderCount(writer, uint16_t(std::min<size_t>(written.size(), 0xFFFF)));
    for (const TDevice *device : written) {
        // The static cast rests on the list holding just these two device classes; a third would
        // need a branch of its own here and in WriteText.
        if (auto *out = dynamic_cast<const TOutDevice *>(device))
            out->WriteTo(writer);
        else
            static_cast<const TInDevice *>(device)->WriteTo(writer);
    }
}

void TDeviceList::ReadInDevice(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    Add(TInDevice::CreateFromText(lines, index, closingTag));
}

void TDeviceList::ReadOutDevice(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    Add(TOutDevice::CreateFromText(lines, index, closingTag));
}

void TDeviceList::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (int i = 0; i < Count(); ++i) {
        // OutDevice returns nullptr for a MIDI-in device, which sends it to the other branch.
        if (auto *out = OutDevice(i))
            out->WriteText(lines, indent + " ");
        else
            InDevice(i)->WriteText(lines, indent + " ");
    }
}
