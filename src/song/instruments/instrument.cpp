#include "song/instruments/instrument.h"

#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"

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
    instr->Vol = int8_t(fields[3]);
    instr->Flag = fields[4];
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
    auto instr = std::make_unique<TInstrument>("Instr", 0, 0, 0, 0);
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, "Name="))
            instr->Name = KeyQuotedText(line, "Name=");
        if (HasKey(line, "KeyNr="))
            instr->KeyNr = KeyByte(line, "KeyNr=");
        if (HasKey(line, "Flag="))
            instr->Flag = KeyByte(line, "Flag=");
        if (HasKey(line, "PatchNr="))
            instr->PatchNr = KeyByte(line, "PatchNr=");
        if (HasKey(line, "BankNr="))
            instr->BankNr = KeyWord(line, "BankNr=");
        if (HasKey(line, "Vol="))
            instr->Vol = KeyShortInt(line, "Vol=");
        if (HasKey(line, closingTag))
            break;
    }
    return instr;
}

void TInstrument::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    const std::string key = indent + " ";
    lines.push_back(indent + "<Instr>");
    if (!Name.empty())
        lines.push_back(key + "Name=" + QuotedText(Name));
    if (KeyNr != 0)
        lines.push_back(key + "KeyNr=" + std::to_string(KeyNr));
    if (Flag != 0)
        lines.push_back(key + "Flag=" + std::to_string(Flag));
    if (PatchNr != 0)
        lines.push_back(key + "PatchNr=" + std::to_string(PatchNr));
    if (BankNr != 0)
        lines.push_back(key + "BankNr=" + std::to_string(BankNr));
    if (Vol != 0)
        lines.push_back(key + "Vol=" + std::to_string(Vol));
    lines.push_back(indent + "</Instr>");
}
