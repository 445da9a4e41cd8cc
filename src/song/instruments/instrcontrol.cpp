#include "song/instruments/instrcontrol.h"

#include "foundation/textfuncs.h"
#include "platform/resources/symbolres.h"

// ---- TController ----

TController::TController(std::string name, uint8_t number) : Name(std::move(name)), CtrlNr(number) {}

std::unique_ptr<TController> TController::CreateCopy(const TController &source)
{
    return std::make_unique<TController>(source);
}

std::unique_ptr<TController> TController::CreateFromReader(ValueReader &reader)
{
    ReadRecordTag(reader, RecordTag);
    auto ctrl = std::make_unique<TController>(std::string(), 0);
    ctrl->Name = ReadItemString(reader);
    ctrl->CtrlText = ReadItemString(reader);
    ctrl->CtrlNr = reader.ReadByte();
    ctrl->CtrlRange = reader.ReadByte();
    ctrl->CtrlFlag = reader.ReadByte();
    ctrl->CtrlType = reader.ReadByte();
    ctrl->CtrlRPN = reader.ReadWord();
    if (ctrl->CtrlType == 0)
        ctrl->CtrlType = ctrl->CtrlRange == cr128 || ctrl->CtrlRange == crOnOff ? ctMsb : ctMsbLsb;
    else if (ctrl->CtrlType == ctMsbLsb && ctrl->CtrlRPN == 0)
        ctrl->CtrlRPN = uint16_t(ctrl->CtrlNr * 256 + ctrl->CtrlNr + 32);
    return ctrl;
}

void TController::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteItemString(writer, Name);
    WriteItemString(writer, CtrlText);
    writer.WriteByte(CtrlNr);
    writer.WriteByte(CtrlRange);
    writer.WriteByte(CtrlFlag);
    writer.WriteByte(CtrlType);
    writer.WriteWord(CtrlRPN);
}

std::unique_ptr<TController> TController::CreateFromText(const std::vector<std::string> &lines, int &index,
                                                         std::string_view closingTag)
{
    auto ctrl = std::make_unique<TController>("Ctrl", 0);
    for (; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (HasKey(line, "Name="))
            ctrl->Name = KeyQuotedText(line, "Name=");
        if (HasKey(line, "CtrlNr="))
            ctrl->CtrlNr = KeyByte(line, "CtrlNr=");
        if (HasKey(line, "CtrlFlag="))
            ctrl->CtrlFlag = KeyByte(line, "CtrlFlag=");
        if (HasKey(line, "CtrlRPN="))
            ctrl->CtrlRPN = KeyWord(line, "CtrlRPN=");
        if (HasKey(line, "CtrlType=")) {
            const int32_t type = KeyInt(line, "CtrlType=");
            if (type >= 0 && type < 7)
                ctrl->CtrlType = uint8_t(type);
        }
        if (HasKey(line, "CtrlRange=")) {
            const int32_t range = KeyInt(line, "CtrlRange=");
            if (range >= 0 && range < 12)
                ctrl->CtrlRange = uint8_t(range);
        }
        if (HasKey(line, closingTag))
            break;
    }
    return ctrl;
}

void TController::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    const std::string key = indent + " ";
    lines.push_back(indent + "<Ctrl>");
    if (!Name.empty())
        lines.push_back(key + "Name=" + QuotedText(Name));
    if (CtrlNr != 0)
        lines.push_back(key + "CtrlNr=" + std::to_string(CtrlNr));
    if (CtrlFlag != 0)
        lines.push_back(key + "CtrlFlag=" + std::to_string(CtrlFlag));
    if (CtrlRPN != 0)
        lines.push_back(key + "CtrlRPN=" + std::to_string(CtrlRPN));
    if (CtrlType != ctMsb)
        lines.push_back(key + "CtrlType=" + std::to_string(CtrlType));
    if (CtrlRange != cr128)
        lines.push_back(key + "CtrlRange=" + std::to_string(CtrlRange));
    lines.push_back(indent + "</Ctrl>");
}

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
