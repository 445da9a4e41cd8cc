/*
 * Reads, builds and saves instrument libraries and single device files, in a binary and a text
 * form. Loading looks at the first bytes to pick the form. Binary errors are reported with the
 * reader's byte position, text errors with a line number. When the library file is missing or too
 * new, a library is built around the General MIDI device from the program's resources, and the
 * other builders start from the same resource. Saving picks the form from the version number, 5
 * being text.
 */
#include "song/instruments/instrlibfiles.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "foundation/stream.h"
#include "foundation/translate.h"
#include "platform/resources/symbolres.h"
#include "foundation/textfile.h"
#include "song/instruments/midisetup.h"

#include <algorithm>
#include <cstring>

namespace {

// The newest library level this program reads: that of a type-5 header.
constexpr uint8_t NewestLibraryLevel = 4;
constexpr const char *TextLibraryMark = "<WOX Library>";
constexpr const char *GeneralMidiResource = "DEV_GENERAL_MIDI";
constexpr const char *FirstLibraryName = "FirstLibrary.lbr";

std::string JoinPath(const std::string &folder, const std::string &fileName)
{
    // back() is undefined on an empty string, so the empty folder is dealt with first. The folders
    // "lib" and "lib/" both give "lib/a.lbr" for a.lbr.
    if (folder.empty())
        return fileName;
    return folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

// The device of the symbol library's General MIDI resource; nullptr without one.
std::unique_ptr<TOutDevice> ReadGeneralMidiDevice()
{
    const std::vector<uint8_t> data = LoadRawResource(GeneralMidiResource);
    if (data.empty())
        return nullptr;
    TMemoryStream stream(data);
    ValueReader reader(stream);
    // The header values go unused here, but building the header moves the reader on to the device
    // record and refuses another file kind.
    const TFileHeader header(reader, LibraryFileKind);
    return TOutDevice::CreateFromReader(reader, true);
}

// Compares the next 13 bytes with the mark, without its terminating zero, and puts the position
// back, so that a file of neither form is reported at the place where the check began. If fewer
// bytes remain, nothing is read.
bool StartsWithTextMark(ValueReader &reader)
{
    const int64_t start = reader.Position();
    char mark[13] = {};
    if (reader.Remaining() < int64_t(sizeof mark))
        return false;
    reader.Read(mark, sizeof mark);
    reader.SetPosition(start);
    return std::memcmp(mark, TextLibraryMark, sizeof mark) == 0;
}

// The text library of an existing file; a file cut before its closing tag is
// refused rather than read in part.
std::unique_ptr<TInstrLib> ReadTextLibrary(const std::string &fileName)
{
    const std::vector<std::string> lines = ReadTextLines(fileName);
    auto library = TInstrLib::CreateFromLines(fileName, lines);
    const bool closed = std::any_of(lines.begin(), lines.end(),
                                    [](const std::string &line) { return HasKey(line, "</WOX Library>"); });
    if (!closed)
        ThrowAtLine<EReadError>(fileName, int(lines.size()) + 1);
    return library;
}

// The binary library, or nullptr (and the notice) when the file is newer
// than the program.
std::unique_ptr<TInstrLib> ReadBinaryLibrary(ValueReader &reader, const std::string &folder,
                                             const std::string &fileName, const TPortList &ports,
                                             TLibraryLoadNotice *notice)
{
    const TFileHeader header(reader, LibraryFileKind);
    // Level 4 is read, 5 is refused before its body is touched. The null result makes LoadInstrLib
    // build a default library; a caller that passes no notice gets that library without an
    // explanation.
    if (header.VersionBlock[10] > NewestLibraryLevel) {
        if (notice)
            *notice = {Translate(1200, ".e."), Translate(1202, ".e.")};
        return nullptr;
    }
    auto library = TInstrLib::CreateFromReader(reader);
    library->LibName = fileName;
    library->Folder = folder;
    // The order matters: port numbers are brought into the range of the list first, port names are
    // refreshed next where the file needs it, and ResolvePorts comes last, so it works on the
    // adjusted values. Entries that are not output devices give null and are skipped.
    for (int i = 0; i < library->DeviceCount(); ++i)
        if (TOutDevice *device = library->Devices.OutDevice(i))
            device->KeepPortInRange(ports);
    if (header.VersionBlock[11] < 3)
        library->RefreshPortNames(ports);
    library->ResolvePorts(ports);
    library->DataVersion = header.VersionBlock[10];
    return library;
}

std::unique_ptr<TInstrLib> DefaultLibrary(const std::string &fileName)
{
    // The version starts as entry 10 of the version table and becomes the text version once the
    // General MIDI device is found. Without the resource the library has no output device.
    auto library = std::make_unique<TInstrLib>(fileName, CurrentVersionTable[10]);
    if (auto device = ReadGeneralMidiDevice()) {
        std::unique_ptr<TDevice> added = std::move(device);
        library->AddDevice(added);
        library->DataVersion = TextLibraryVersion;
    }
    return library;
}

// A binary file of the given layout: the header of that type, then the body.
void WriteBinaryFile(const std::string &fileName, int16_t format, const std::function<void(ValueWriter &)> &body)
{
    // The writer is flushed and destroyed before Commit, so no buffered bytes are missing from the
    // committed file. An exception from the body skips Commit.
    TFileStream stream(fileName, TFileStream::Create);
    {
        ValueWriter writer(stream, TFileFormat::Of(format));
        TFileHeader header(LibraryFileKind, uint16_t(format));
        header.WriteTo(writer);
        body(writer);
        writer.Flush();
    }
    stream.Commit();
}

} // namespace

std::unique_ptr<TInstrLib> LoadInstrLib(const std::string &folder, const std::string &fileName,
                                        const TPortList &ports, TLibraryLoadNotice *notice)
{
    // Only a missing file gives the default library; anything else at that
    // path is read or refused, never replaced.
    if (PathKind(fileName) == TPathKind::Missing)
        return DefaultLibrary(fileName);
    TFileStream stream(fileName, TFileStream::OpenRead);
    // Declared outside the try because the handler needs the reader's position.
    ValueReader reader(stream);
    bool text = false;
    std::unique_ptr<TInstrLib> library;
    try {
        if (reader.Remaining() < int64_t(sizeof(uint16_t)))
            throw EReadError();
        if (PeekFileHeader(reader))
            library = ReadBinaryLibrary(reader, folder, fileName, ports, notice);
        else if (StartsWithTextMark(reader))
            text = true;
        else
            throw EInvalidValue();
    } catch (const SonaviaError &) {
        RethrowAtByte(fileName, reader.Position());
    }
    // Text is parsed outside the try: its errors carry a line number and would otherwise be
    // rethrown with a byte position.
    if (text)
        return ReadTextLibrary(fileName);
    // A newer file, refused with the notice, is not saved over either.
    if (!library)
        library = DefaultLibrary(JoinPath(folder, FirstLibraryName));
    return library;
}

std::unique_ptr<TInstrLib> CreateDefaultInstrLib(const std::string &folder, const std::string &fileName,
                                                 int32_t portCount, const TPortList &ports)
{
    // A negative port count gives no output devices, and 40 ports are treated as 32.
    const int32_t count = std::clamp<int32_t>(portCount, 0, 32);
    auto library = std::make_unique<TInstrLib>(JoinPath(folder, fileName), CurrentVersionTable[10]);
    auto templ = ReadGeneralMidiDevice();
    if (!templ)
        return library;
    for (int32_t i = 0; i < count; ++i) {
        auto copy = TOutDevice::CreateCopy(*templ);
        // The first copy keeps the template's name, the second gets "2", the third "3". The suffix
        // is needed because AddDevice refuses a second output device of the same name.
        if (i >= 1)
            copy->DevName += std::to_string(i + 1);
        // The port is set before its name is refreshed, so that the name belongs to this copy's
        // port and not to the template's.
        copy->DevPort = i;
        copy->RefreshPortName(ports);
        std::unique_ptr<TDevice> device = std::move(copy);
        library->AddDevice(device);   // a refused device is dropped
    }
    // A synthesizer port for which no device is found is passed over and the search goes on to the
    // next one.
    const TDevice *current = nullptr;
    for (size_t port = 0; port < ports.Out.size() && !current; ++port)
        if (ports.Out[port].Synthesizer)
            current = library->FindDeviceByPort(int32_t(port));
    if (!current && count > 0)
        current = library->FindDeviceByPort(0);
    // FindOutDevice turns the unique name into the list index that SelectStoredDevices applies
    // later. If no output device was found, StoredOutIndex stays empty and the current names are
    // kept.
    if (auto *out = dynamic_cast<const TOutDevice *>(current)) {
        int index = -1;
        library->FindOutDevice(out->DevName, &index);
        library->StoredOutIndex = index;
    }
    library->DataVersion = TextLibraryVersion;
    return library;
}

// Unlike CreateDefaultInstrLib, this leaves DataVersion at the table's entry and stores no current
// device.
std::unique_ptr<TInstrLib> CreateGMInstrLib(const std::string &folder, const std::string &fileName)
{
    auto library = std::make_unique<TInstrLib>(JoinPath(folder, fileName), CurrentVersionTable[10]);
    if (auto device = ReadGeneralMidiDevice()) {
        std::unique_ptr<TDevice> added = std::move(device);
        library->AddDevice(added);
    }
    return library;
}

void SaveInstrLib(const std::string &fileName, int32_t version, TInstrLib &library)
{
    library.DataVersion = version;
    if (version == TextLibraryVersion)
        library.SaveText(fileName);
    else
        WriteBinaryFile(fileName, int16_t(version), [&](ValueWriter &writer) { library.WriteTo(writer); });
    // Reached only when writing did not throw, so a failed save leaves a modified library marked
    // as modified. DataVersion has already changed by then.
    library.Modified = false;
}

std::unique_ptr<TOutDevice> LoadOutDeviceFile(const std::string &fileName)
{
    if (PathKind(fileName) == TPathKind::Missing)
        return std::make_unique<TOutDevice>("new", 0, dtMidiOut, true);
    const std::vector<std::string> lines = ReadTextLines(fileName);
    int index = 0;
    try {
        // The block starts the file and ends with its closing tag.
        if (lines.empty())
            throw EReadError();
        if (!HasKey(lines[0], "<OutDevice>"))
            throw EInvalidValue();
        index = 1;
        auto device = TOutDevice::CreateFromText(lines, index, "</OutDevice>");
        if (index >= int(lines.size()))
            throw EReadError();
        return device;
    } catch (const SonaviaError &) {
        RethrowAtLine(fileName, index + 1);
    }
}

std::unique_ptr<TOutDevice> LoadBinaryOutDeviceFile(const std::string &fileName, const TPortList &ports)
{
    TFileStream stream(fileName, TFileStream::OpenRead);
    ValueReader reader(stream);
    try {
        const TFileHeader header(reader, LibraryFileKind);
        auto device = TOutDevice::CreateFromReader(reader, true);
        device->KeepPortInRange(ports);
        return device;
    } catch (const SonaviaError &) {
        RethrowAtByte(fileName, reader.Position());
    }
}

void SaveOutDeviceFile(const std::string &fileName, int32_t version, const TOutDevice &device)
{
    if (version == TextLibraryVersion) {
        std::vector<std::string> lines;
        device.WriteText(lines, "");
        WriteTextLines(fileName, lines);
        return;
    }
    // Version 3 selects layout 3; the other binary versions, 4 included, give layout 2.
    WriteBinaryFile(fileName, version == 3 ? 3 : 2, [&](ValueWriter &writer) { device.WriteTo(writer); });
}
