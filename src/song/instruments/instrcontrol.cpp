/*
 * Reads, writes and copies controller definitions. TController goes through one field table for
 * both its binary and its text form, and the binary reader afterwards fills in a type or number
 * pair stored as 0. TCombiControl is read byte by byte without a table, so there the order of the
 * statements is the format.
 */
#include "song/instruments/instrcontrol.h"

#include "foundation/fieldtable.h"
#include "foundation/textfuncs.h"
#include "platform/resources/symbolres.h"

namespace {

// In the order of the binary form; the text form writes Name, CtrlNr and
// CtrlFlag, then CtrlRPN, CtrlType and CtrlRange.
using Ctl = TController;
// The reader and writer of each form share these rows, so a new or moved row changes both sides at
// once, and with them the layout of binary data already stored.
constexpr TField<Ctl> ControllerFields[] = {
    {"Name=", &Ctl::Name, {.Binary = fbVersioned}},
    {"", &Ctl::CtrlText, {.Binary = fbVersioned}},
    {"CtrlNr=", &Ctl::CtrlNr, {.Range = frThrow}},
    {"CtrlRange=", &Ctl::CtrlRange, {.Range = frKeep, .Min = 0, .Max = 11, .Default = Ctl::cr128, .TextGroup = 3}},
    {"CtrlFlag=", &Ctl::CtrlFlag, {.Range = frThrow}},
    {"CtrlType=", &Ctl::CtrlType, {.Range = frKeep, .Min = 0, .Max = 6, .Default = Ctl::ctMsb, .TextGroup = 2}},
    {"CtrlRPN=", &Ctl::CtrlRPN, {.Range = frThrow, .TextGroup = 1}},
};

} // namespace

// ---- TController ----

TController::TController(std::string name, uint8_t number) : Name(std::move(name)), CtrlNr(number) {}

std::unique_ptr<TController> TController::CreateCopy(const TController &source)
{
    return std::make_unique<TController>(source);
}

// Type 0 is replaced by one that suits the range: MSB only for 128 values or on/off, MSB and LSB
// otherwise. A stored MSB/LSB type without numbers gets the usual MIDI pair, in which the LSB
// controller lies 32 above the MSB one: CtrlNr 7 gives 7 * 256 + 39 = 1831, so MSB 7 and LSB 39.
std::unique_ptr<TController> TController::CreateFromReader(ValueReader &reader)
{
    ReadRecordTag(reader, RecordTag);
    auto ctrl = std::make_unique<TController>(std::string(), 0);
    ReadFields(reader, *ctrl, ControllerFields);
    if (ctrl->CtrlType == 0)
        ctrl->CtrlType = ctrl->CtrlRange == cr128 || ctrl->CtrlRange == crOnOff ? ctMsb : ctMsbLsb;
    else if (ctrl->CtrlType == ctMsbLsb && ctrl->CtrlRPN == 0)
        ctrl->CtrlRPN = uint16_t(ctrl->CtrlNr * 256 + ctrl->CtrlNr + 32);
    return ctrl;
}

// The tag goes first because CreateFromReader consumes it before the fields.
void TController::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteFields(writer, *this, ControllerFields);
}

// Keys are read before the closing tag is tested, so keys on the closing line count too. Without a
// closing tag index ends at lines.size(). The name stays "Ctrl" if no line gives one.
std::unique_ptr<TController> TController::CreateFromText(const std::vector<std::string> &lines, int &index,
                                                         std::string_view closingTag)
{
    auto ctrl = std::make_unique<TController>("Ctrl", 0);
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        ReadFieldKeys(line, *ctrl, ControllerFields);
        if (HasKey(line, closingTag))
            break;
    }
    return ctrl;
}

void TController::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<Ctrl>");
    WriteFieldKeys(lines, indent + " ", *this, ControllerFields);
    lines.push_back(indent + "</Ctrl>");
}

// Touches bit 0 only: a CtrlFlag of 5 becomes 4 when shown, and the other bits survive.
void TController::SetGraphHidden(bool hidden)
{
    CtrlFlag = hidden ? uint8_t(CtrlFlag | 1) : uint8_t(CtrlFlag & ~1);
}

QImage TController::CreateSymbolBitmap() const
{
    const std::string name = CtrlSymbName(CtrlRange);
    return HasSymbolBitmap(name) ? LoadSymbolBitmap(name) : QImage();
}

// ---- TCombiControl ----

TCombiControl::TCombiControl(std::string name) : Name(std::move(name)) {}

std::unique_ptr<TCombiControl> TCombiControl::CreateCopy(const TCombiControl &source)
{
    return std::make_unique<TCombiControl>(source);
}

// After the tag and the name come 14 bytes: two for the types, then three for each of the four
// slots.
std::unique_ptr<TCombiControl> TCombiControl::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag
    auto combi = std::make_unique<TCombiControl>(ReadItemString(reader));
    combi->CombiType = reader.ReadByte();
    combi->DataEntryType = reader.ReadByte();
    for (TSlot &slot : combi->Slots) {
        slot.Source = reader.ReadByte();
        slot.Value = reader.ReadByte();
        slot.ValueType = reader.ReadByte();
    }
    return combi;
}

int TCombiControl::SourceSymbol(uint8_t source)
{
    switch (source) {
    case 0: return 4;
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}
