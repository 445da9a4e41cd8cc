#include "song/instruments/instrdef.h"

#include "foundation/textfuncs.h"
#include "song/instruments/instritem.h"
#include "song/instruments/instrlib.h"

std::unique_ptr<TInstrDef> TInstrDef::Create(std::string device, std::string family, std::string instrument)
{
    return std::make_unique<TInstrDef>(std::move(device), std::move(family), std::move(instrument));
}

std::unique_ptr<TInstrDef> TInstrDef::CreatePiano()
{
    return Create(CurrentOutDeviceName, "Piano", "acoustic Grand Piano");
}

std::unique_ptr<TInstrDef> TInstrDef::CreateDrums()
{
    return Create(CurrentOutDeviceName, "GM Drumset", "acoustic Grand Piano");
}

std::unique_ptr<TInstrDef> TInstrDef::CreateCopy(const TInstrDef &source)
{
    return std::make_unique<TInstrDef>(source);
}

std::unique_ptr<TInstrDef> TInstrDef::CreateFromReader(ValueReader &reader)
{
    auto def = std::make_unique<TInstrDef>();
    def->DeviceName = ReadFormatString(reader, StringLayoutRead(reader), 31);
    def->FamilyName = ReadFormatString(reader, StringLayoutRead(reader), 31);
    def->InstrName = ReadFormatString(reader, StringLayoutRead(reader), 31);
    return def;
}

void TInstrDef::WriteTo(ValueWriter &writer) const
{
    WriteFormatString(writer, DeviceName, 31);
    WriteFormatString(writer, FamilyName, 31);
    WriteFormatString(writer, InstrName, 31);
}

void TInstrDef::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    for (++index; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, closingTag))
            return;
        if (HasKey(line, " DeviceName="))
            DeviceName = KeyQuotedText(line, " DeviceName=");
        if (HasKey(line, " FamilyName="))
            FamilyName = KeyQuotedText(line, " FamilyName=");
        if (HasKey(line, " InstrName="))
            InstrName = KeyQuotedText(line, " InstrName=");
    }
}

void TInstrDef::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + " DeviceName=" + QuotedText(DeviceName));
    lines.push_back(indent + " FamilyName=" + QuotedText(FamilyName));
    lines.push_back(indent + " InstrName=" + QuotedText(InstrName));
}
