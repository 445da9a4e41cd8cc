/*
 * Builds wave entries from their binary form, where each field has to be read in stored order,
 * even if its value is dropped.
 */
#include "song/instruments/waves.h"

TWave::TWave(std::string name, uint8_t key) : TInstrObj(std::move(name), key) {}

std::unique_ptr<TWave> TWave::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag
    auto wave = std::make_unique<TWave>(std::string(), 0);
    wave->BufferSize = 0;
    wave->Name = ReadItemString(reader);
    wave->FileName = ReadItemString(reader);
    if (reader.Format().Versions[19] >= 1) {
        reader.Read(wave->Format.data(), wave->Format.size());
    } else {
        // The older layout has 16 bytes here, not 18; a wrong size would shift every later field.
        uint8_t skipped[16];   // an older 14-byte and 2-byte block; the format stays zero
        reader.Read(skipped, sizeof skipped);
    }
    wave->DataSize = reader.ReadInt32Raw();
    wave->KeyNr = reader.ReadByte();
    for (int32_t &position : wave->Positions)
        position = reader.ReadInt32Raw();
    reader.ReadInt32Raw();   // reserved
    return wave;
}
