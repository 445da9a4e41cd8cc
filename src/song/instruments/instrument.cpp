/*
 * Moves an instrument between memory, a binary record and a text block. The text form is driven by
 * one key table shared by reading and writing, so a key added there takes effect in both
 * directions. The binary form is a tag, the name and nine bytes, whose order CreateFromReader and
 * WriteTo must keep alike.
 */
#include "song/instruments/instrument.h"

#include "foundation/fieldtable.h"
#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"

namespace {

// The text form; the binary form packs the bank into two of nine bytes.
using In = TInstrument;
constexpr TFieldRule InText = {.Binary = fbNone, .Range = frThrow};
constexpr TField<In> InstrumentKeys[] = {
    {"Name=", &In::Name, InText},
    {"KeyNr=", &In::KeyNr, InText},
    {"Flag=", &In::Flag, InText},
    {"PatchNr=", &In::PatchNr, InText},
    {"BankNr=", &In::BankNr, InText},
    {"Vol=", &In::Vol, InText},
};

} // namespace

TInstrument::TInstrument(std::string name, uint8_t program, uint8_t key, uint16_t bank, int8_t volume)
    : TInstrObj(std::move(name), key), PatchNr(program), BankNr(bank), Vol(volume)
{
}

std::unique_ptr<TInstrument> TInstrument::CreateCopy(const TInstrument &source)
{
    return std::make_unique<TInstrument>(source);
}

uint8_t TInstrument::BankMsb() const
{
    return HighSeven(BankNr);
}

uint8_t TInstrument::BankLsb() const
{
    return LowSeven(BankNr);
}

std::unique_ptr<TInstrument> TInstrument::CreateFromReader(ValueReader &reader)
{
    ReadRecordTag(reader, RecordTag);
    auto instr = std::make_unique<TInstrument>();
    instr->Name = ReadItemString(reader);
    uint8_t fields[9];
    reader.Read(fields, sizeof fields);
    instr->PatchNr = fields[0];
    instr->KeyNr = fields[2];
    // The cast restores the sign: a volume of -10 is stored as 246.
    instr->Vol = int8_t(fields[3]);
    instr->Flag = fields[4];
    // Bytes 1 and 5 hold the upper and lower seven bits of the bank: 7 and 104 give 7 * 128 + 104
    // = 1000. Bytes 6 to 8 are read but not used, and WriteTo fills them with 0.
    instr->BankNr = uint16_t(Combine14(fields[1], fields[5]));
    return instr;
}

void TInstrument::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteItemString(writer, Name);
    const uint8_t fields[9] = {PatchNr, BankMsb(), KeyNr, uint8_t(Vol), Flag, BankLsb(), 0, 0, 0};
    writer.Write(fields, sizeof fields);
}

std::unique_ptr<TInstrument> TInstrument::CreateFromText(const std::vector<std::string> &lines, int &index,
                                                         std::string_view closingTag)
{
    // Keys absent from the block leave the values given here. Without a closing tag the loop runs
    // out and index ends at the line count.
    auto instr = std::make_unique<TInstrument>("Instr", 0, 0, 0, 0);
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        ReadFieldKeys(line, *instr, InstrumentKeys);
        if (HasKey(line, closingTag))
            break;
    }
    return instr;
}

void TInstrument::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<Instr>");
    WriteFieldKeys(lines, indent + " ", *this, InstrumentKeys);
    lines.push_back(indent + "</Instr>");
}
