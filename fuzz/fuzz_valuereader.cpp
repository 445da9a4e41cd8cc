// Drives every read of the value reader, the file header, the versioned
// reads and a list header over arbitrary bytes.
#include "foundation/errors.h"
#include "foundation/woxlist.h"

#include <cstddef>
#include <cstdint>

namespace {

void ReadOne(ValueReader &reader, uint8_t op)
{
    switch (op % 20) {
    case 0: reader.ReadInteger(); break;
    case 1: reader.ReadString(); break;
    case 2: reader.ReadBoolean(); break;
    case 3: reader.ReadFloat(); break;
    case 4: reader.ReadDate(); break;
    case 5: reader.ReadByte(); break;
    case 6: reader.ReadWord(); break;
    case 7: reader.ReadInt32Raw(); break;
    case 8: reader.PeekByte(); break;
    case 9: ReadOldString(reader); break;
    case 10: ReadCharArray(reader, reader.ReadByte() + 1); break;
    case 11: ReadVersionedInt(reader, reader.ReadByte() % 6); break;
    case 12: ReadVersionedReal(reader, reader.ReadByte() % 6); break;
    case 13: ReadVersionedString(reader, reader.ReadByte() % 3); break;
    case 14: ReadFormatString(reader, reader.ReadByte() % 3, reader.ReadByte() + 1); break;
    case 15: {
        TFileHeader header(reader);
        break;
    }
    case 16: {
        TWoxList list(reader);
        (void)list.StoredCount;
        break;
    }
    case 17: PeekFileHeader(reader); break;
    case 18: reader.SetPosition(reader.ReadByte()); break;
    default: {
        uint8_t buffer[64];
        reader.Read(buffer, reader.ReadByte() % sizeof buffer);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    TMemoryStream stream(data + 1, size - 1);
    ValueReader reader(stream, TFileFormat::Of(data[0] % 2 ? 2 : 5));
    // The op sequence is taken from the data itself, so every read kind meets every byte pattern.
    for (int step = 0; step < 64; ++step) {
        try {
            if (reader.AtEnd())
                break;
            ReadOne(reader, reader.ReadByte());
        } catch (const SonaviaError &) {
        }
    }
    return 0;
}
