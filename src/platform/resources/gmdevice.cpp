// The raw resource "DEV_GENERAL_MIDI": a file header of a device file
// followed by one output device with its record tag, in the current binary
// layout (header type 5, tagged strings, 4-byte integers, library level 4).
#include "foundation/recordtags.h"
#include "foundation/woxlist.h"
#include "platform/resources/gmtables.h"
#include "platform/resources/symbolres.h"

namespace {

constexpr uint8_t DeviceFileKind = 8;
constexpr uint16_t CurrentHeaderType = 5;

// These values go into the record as the family's type byte, so they are part of the layout.
enum FamilyType : uint8_t { ftMelodic = 1, ftDrums = 2, ftControllers = 3, ftSysex = 4, ftCombiControllers = 8 };

constexpr const char *DeviceName = "General Midi";
constexpr uint8_t GMDeviceType = 1;
constexpr uint16_t SendProgramChanges = 1;   // option bit 0
// Bit n stands for channel index n: 65535 - 512 = 65023, so this mask and DrumChannels share no
// channel and together cover all 16.
constexpr uint16_t MelodicChannels = 65023;  // all but channel index 9
constexpr uint16_t DrumChannels = 512;       // channel index 9

void WriteHeader(ValueWriter &w)
{
    TFileHeader header(DeviceFileKind, CurrentHeaderType);
    header.Name = DeviceName;
    header.WriteTo(w);
}

// The count comes before the entries, so the caller must know it in advance and then write exactly
// that many. It is narrowed to 16 bits.
void WriteListHeader(ValueWriter &w, size_t count)
{
    TWoxList::WriteHeaderCount(w, uint16_t(count));
}

// Melodic entries pass their program and key 0, drum entries program 0 and their key. The nine
// bytes after the name have a fixed order.
void WriteInstrument(ValueWriter &w, const char *name, uint8_t program, uint8_t key)
{
    w.WriteWord(rtInstrument);
    w.WriteString(name);
    const uint8_t fields[] = {program, 0 /* bank MSB */, key, 0 /* volume */, 0 /* flag */, 0 /* bank LSB */, 0, 0, 0};
    w.Write(fields, sizeof fields);
}

// Opens a family record. The caller then writes as many entries as it announced here and closes
// with WriteFamilyEnd.
void WriteFamilyStart(ValueWriter &w, const std::string &name, FamilyType type, int32_t symbol, size_t entries)
{
    w.WriteWord(rtInstrFamily);
    w.WriteString(name);
    w.WriteByte(type);
    w.WriteInt32Raw(symbol);
    WriteListHeader(w, entries);
}

void WriteFamilyEnd(ValueWriter &w)
{
    w.WriteWord(0);   // family flags
    const uint8_t reserved[6] = {};
    w.Write(reserved, sizeof reserved);
}

void WriteMelodicFamilies(ValueWriter &w)
{
    // Runs on across the families, so each takes up where the one before stopped: Piano gets
    // programs 0 to 7, Chromatic Percussion starts at 8.
    uint8_t program = 0;
    for (size_t i = 0; i < GMFamilies().size(); ++i) {
        const GMFamily &family = GMFamilies()[i];
        // Symbols count from 1 (Piano 1, Sound Effects 16), because family picture 0 is the plain
        // note.
        WriteFamilyStart(w, family.name, ftMelodic, int32_t(i + 1), size_t(family.count));
        for (int k = 0; k < family.count; ++k, ++program)
            WriteInstrument(w, GMPrograms()[program], program, 0);
        WriteFamilyEnd(w);
    }
}

void WriteDrumFamily(ValueWriter &w)
{
    WriteFamilyStart(w, "GM Drumset", ftDrums, 1, GMDrumSounds().size());
    for (const GMDrumSound &sound : GMDrumSounds())
        WriteInstrument(w, sound.name, 0, sound.key);
    WriteFamilyEnd(w);
}

void WriteControllerFamily(ValueWriter &w)
{
    WriteFamilyStart(w, "FamName_Controllers", ftControllers, -1, GMControllers().size());
    for (const GMController &c : GMControllers()) {
        const bool pair = c.range == GMControllerRange::MsbLsb;
        w.WriteWord(rtController);
        w.WriteString(c.name);
        w.WriteString("");   // second text
        const uint8_t type = pair ? 2 : 1;   // MSB/LSB message or MSB message
        const uint8_t fields[] = {c.number, uint8_t(c.range), 0 /* flag */, type};
        w.Write(fields, sizeof fields);
        // Packs both controller numbers into one word, MSB number in the high byte and LSB number,
        // 32 higher, in the low byte. Bank Select (0) gives 0 * 256 + 0 + 32 = 32.
        w.WriteWord(pair ? uint16_t(c.number * 256 + c.number + 32) : 0);
    }
    WriteFamilyEnd(w);
}

std::vector<uint8_t> HexBytes(std::string_view data)
{
    std::vector<uint8_t> bytes;
    // Each byte takes three characters, two digits and a blank; the last has no blank. The 17
    // characters of the reset message give starts 0, 3, .. 15, so six bytes.
    for (size_t i = 0; i + 1 < data.size(); i += 3)
        bytes.push_back(uint8_t(std::stoi(std::string(data.substr(i, 2)), nullptr, 16)));
    return bytes;
}

void WriteSysexFamily(ValueWriter &w)
{
    const GMSysexDefinition &def = GMResetSysex();
    WriteFamilyStart(w, "FamName_Sysex", ftSysex, -1, 1);
    w.WriteWord(rtSysex);
    w.WriteString(def.name);
    w.WriteString(def.data);
    w.WriteWord(0);   // sent at no program event
    // The message is stored twice: as its text above, and here as one record per byte, F0 and F7
    // included.
    const std::vector<uint8_t> bytes = HexBytes(def.data);
    WriteListHeader(w, bytes.size());
    for (uint8_t b : bytes) {
        w.WriteWord(rtExtendetInfo);
        w.WriteString("Info");
        const uint8_t fields[] = {b, 1 /* range */, 1 /* constant byte */};
        w.Write(fields, sizeof fields);
    }
    WriteFamilyEnd(w);
}

void WriteCombiControllerFamily(ValueWriter &w)
{
    // The family has no entries but must still be written, since WriteDevice counts it.
    WriteFamilyStart(w, "FamName_CombiControllers", ftCombiControllers, -1, 0);
    WriteFamilyEnd(w);
}

void WriteDevice(ValueWriter &w)
{
    w.WriteWord(rtOutDevice);
    w.WriteString(DeviceName);
    w.WriteWord(SendProgramChanges);
    w.WriteInt32Raw(0);   // port
    w.WriteWord(MelodicChannels);
    w.WriteWord(DrumChannels);
    w.WriteInt32Raw(0);   // picture number
    // The 4 are the drum, controller, sysex and combi controller families written below, 20 in all
    // with the 16 melodic ones. Adding a family means raising this number.
    WriteListHeader(w, GMFamilies().size() + 4);
    WriteMelodicFamilies(w);
    WriteDrumFamily(w);
    WriteControllerFamily(w);
    WriteSysexFamily(w);
    WriteCombiControllerFamily(w);
    w.WriteByte(GMDeviceType);
    w.WriteString("");   // port name
}

std::vector<uint8_t> BuildGeneralMidiDevice()
{
    TMemoryStream stream;
    {
        // The writer is flushed and gone before the stream's bytes are read, so the result holds
        // everything written.
        ValueWriter writer(stream);
        WriteHeader(writer);
        WriteDevice(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

} // namespace

// Matches the name exactly; any other gives an empty vector. The device is built on the first
// request, and callers get their own copy of it.
std::vector<uint8_t> LoadRawResource(std::string_view name)
{
    if (name != "DEV_GENERAL_MIDI")
        return {};
    static const std::vector<uint8_t> device = BuildGeneralMidiDevice();
    return device;
}
