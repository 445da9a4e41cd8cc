/*
 * Stores a reference to an instrument as three names and moves it between memory, binary data and
 * text. One field table serves both forms, so reading and writing stay in step. Comparing or
 * resolving the names is left to the users of the class.
 */
#include "song/instruments/instrdef.h"

#include "foundation/fieldtable.h"
#include "foundation/textfuncs.h"
#include "song/instruments/instritem.h"
#include "song/instruments/instrlib.h"

namespace {

using Def = TInstrDef;
constexpr TFieldRule Name31 = {.Binary = fbVersioned, .Always = true, .Chars = 31};
// These keys bring their own leading blank, whereas the controller writer adds one to its indent.
constexpr TField<Def> DefFields[] = {
    {" DeviceName=", &Def::DeviceName, Name31},
    {" FamilyName=", &Def::FamilyName, Name31},
    {" InstrName=", &Def::InstrName, Name31},
};

} // namespace

std::unique_ptr<TInstrDef> TInstrDef::Create(std::string device, std::string family, std::string instrument)
{
    return std::make_unique<TInstrDef>(std::move(device), std::move(family), std::move(instrument));
}

// Takes the device name current at the call; the stored copy does not follow a later change.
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
    ReadFields(reader, *def, DefFields);
    return def;
}

void TInstrDef::WriteTo(ValueWriter &writer) const
{
    WriteFields(writer, *this, DefFields);
}

// Steps past the opening line first. A missing closing tag leaves index at lines.size().
void TInstrDef::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    for (++index; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, closingTag))
            return;
        ReadFieldKeys(line, *this, DefFields);
    }
}

void TInstrDef::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    WriteFieldKeys(lines, indent, *this, DefFields);
}
