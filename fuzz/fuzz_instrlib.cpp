// Drives the instrument library and device file readers (binary and text)
// over arbitrary bytes, then writes whatever was read back out.
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/woxlist.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Starts with one empty line, so the result is never empty: no bytes give one empty string, and
// "a\r\nb\n" gives "a", "b" and "". A '\r' is dropped wherever it stands, not only before '\n'.
std::vector<std::string> SplitLines(const uint8_t *data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != '\r')
            lines.back() += char(data[i]);
    }
    return lines;
}

// The layout written back.
TFileFormat WriteLayout;

// The text lines are built only to run that writer; the result is dropped.
void WriteBack(const TInstrLib &library)
{
    library.TextLines();
    TMemoryStream stream;
    ValueWriter writer(stream, WriteLayout);
    library.WriteTo(writer);
}

void WriteBack(const TOutDevice &device)
{
    std::vector<std::string> lines;
    device.WriteText(lines, "");
    TMemoryStream stream;
    ValueWriter writer(stream, WriteLayout);
    device.WriteTo(writer);
}

void ReadBinary(const uint8_t *data, size_t size, bool wholeLibrary)
{
    TMemoryStream stream(data, size);
    ValueReader reader(stream);
    // The header stands first in the stream, so it is read before the library or device behind it.
    const TFileHeader header(reader);
    if (wholeLibrary) {
        auto library = TInstrLib::CreateFromReader(reader);
        library->ResolvePorts(TPortList{});
        WriteBack(*library);
    } else {
        WriteBack(*TOutDevice::CreateFromReader(reader, true));
    }
}

void ReadText(const uint8_t *data, size_t size, bool wholeLibrary)
{
    const std::vector<std::string> lines = SplitLines(data, size);
    if (wholeLibrary) {
        WriteBack(*TInstrLib::CreateFromLines("fuzz.lbr", lines));
    } else {
        // Reading starts at the second line. Input without a '\n' gives one line, so the index
        // then equals the line count.
        int index = 1;
        WriteBack(*TOutDevice::CreateFromText(lines, index, "</OutDevice>"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Bit 0 picks a whole library, bit 1 text, bit 2 layout 2 instead of 4: a first byte of 5
    // reads a binary library and writes it in layout 2.
    WriteLayout = TFileFormat::Of(data[0] & 4 ? 2 : 4);
    // Set anew for each input, so that names left by an earlier one cannot change this run.
    CurrentOutDeviceName = DefaultOutDeviceName;
    CurrentInDeviceName = DefaultInDeviceName;
    const bool wholeLibrary = data[0] & 1;
    try {
        if (data[0] & 2)
            ReadText(data + 1, size - 1, wholeLibrary);
        else
            ReadBinary(data + 1, size - 1, wholeLibrary);
    } catch (const SonaviaError &) {
    }
    return 0;
}
