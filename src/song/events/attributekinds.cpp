#include "song/events/attributekinds.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "song/keylines.h"

namespace {

bool ReadFlag(ValueReader &reader)
{
    return reader.ReadByte() != 0;
}

}  // namespace

// ---- TNotenAttribut ------------------------------------------------------------

std::unique_ptr<TMainAttribut> TNotenAttribut::CreateCopy(int32_t partNr) const
{
    auto copy = std::make_unique<TNotenAttribut>(*this);
    copy->PartNr = partNr;
    copy->LayoutValue = 0;
    return copy;
}

int TNotenAttribut::TabRange(int n) const
{
    if (Tab < n)
        return 1;
    if (Tab < 2 * n - 1)
        return 2;
    return 3;
}

void TNotenAttribut::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteBase(writer);
    writer.WriteByte(Header);
    writer.WriteByte(Sign);
    writer.WriteByte(ShowSign);
    writer.WriteByte(Vor);
    writer.WriteByte(ChgDir);
    writer.WriteByte(ChgBogen);
    writer.WriteByte(Tab);
    writer.WriteInt32Raw(xDelta);
    writer.WriteInt32Raw(Voice);
    writer.WriteByte(ChgPress);
    writer.WriteByte(ChgTriDir);
    writer.WriteByte(ChgArtDir);
    writer.WriteByte(Single);
    writer.WriteInt32Raw(Color);
    writer.WriteInt32Raw(HalsLength);
    writer.WriteInt32Raw(PosDelta);
    writer.WriteInt32Raw(ShowLength);
    writer.WriteByte(InClamp);
}

void TNotenAttribut::ReadKindData(ValueReader &reader)
{
    Header = reader.ReadByte();
    Sign = reader.ReadByte();
    ShowSign = reader.ReadByte();
    Vor = reader.ReadByte();
    ChgDir = ReadFlag(reader);
    ChgBogen = ReadFlag(reader);
    Tab = reader.ReadByte();
    xDelta = reader.ReadInt32Raw();
    Voice = reader.ReadInt32Raw();
    ChgPress = ReadFlag(reader);
    if (reader.Format().Versions[22] == 0)
        return;
    ChgTriDir = ReadFlag(reader);
    ChgArtDir = ReadFlag(reader);
    Single = ReadFlag(reader);
    Color = reader.ReadInt32Raw();
    HalsLength = reader.ReadInt32Raw();
    PosDelta = reader.ReadInt32Raw();
    ShowLength = reader.ReadInt32Raw();
    InClamp = ReadFlag(reader);
}

void TNotenAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    PutIntKey(lines, prefix, " Header=", Header);
    PutIntKey(lines, prefix, " Sign=", Sign);
    PutIntKey(lines, prefix, " ShowSign=", ShowSign);
    PutIntKey(lines, prefix, " Vor=", Vor);
    PutBoolKey(lines, prefix, " ChgDir=", ChgDir);
    PutBoolKey(lines, prefix, " ChgBogen=", ChgBogen);
    PutBoolKey(lines, prefix, " ChgPress=", ChgPress);
    PutBoolKey(lines, prefix, " ChgTriDir=", ChgTriDir);
    PutBoolKey(lines, prefix, " ChgArtDir=", ChgArtDir);
    PutBoolKey(lines, prefix, " Single=", Single);
    PutBoolKey(lines, prefix, " InClamp=", InClamp);
    PutIntKey(lines, prefix, " Tab=", Tab);
    PutIntKey(lines, prefix, " xDelta=", xDelta);
    PutIntKey(lines, prefix, " Voice=", Voice);
    PutIntKey(lines, prefix, " Color=", Color);
    PutIntKey(lines, prefix, " HalsLength=", HalsLength);
    PutIntKey(lines, prefix, " PosDelta=", PosDelta);
    PutIntKey(lines, prefix, " ShowLength=", ShowLength);
}

void TNotenAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    GetRangeKey(line, " Header=", 0, 14, Header);
    GetRangeKey(line, " Sign=", 0, 1, Sign);
    GetRangeKey(line, " ShowSign=", 0, 1, ShowSign);
    GetRangeKey(line, " Vor=", 0, 23, Vor);
    GetBoolKey(line, " ChgDir=", ChgDir);
    GetBoolKey(line, " ChgBogen=", ChgBogen);
    GetBoolKey(line, " ChgPress=", ChgPress);
    GetBoolKey(line, " ChgTriDir=", ChgTriDir);
    GetBoolKey(line, " ChgArtDir=", ChgArtDir);
    GetBoolKey(line, " Single=", Single);
    GetBoolKey(line, " InClamp=", InClamp);
    if (LineHas(line, " Tab=")) {
        int32_t tab = KeyInt(line, " Tab=");
        if (tab < 0 || tab > 255)
            throw ERangeError("Tab value out of range: " + std::to_string(tab));
        Tab = uint8_t(tab);
    }
    GetIntKey(line, " xDelta=", xDelta);
    GetIntKey(line, " Voice=", Voice);
    GetIntKey(line, " Color=", Color);
    GetIntKey(line, " HalsLength=", HalsLength);
    GetIntKey(line, " PosDelta=", PosDelta);
    GetIntKey(line, " ShowLength=", ShowLength);
}

// ---- TNotenArtikulationAttribut ------------------------------------------------

std::unique_ptr<TMainAttribut> TNotenArtikulationAttribut::CreateCopy(int32_t partNr) const
{
    return CopyForPart(*this, partNr);
}

void TNotenArtikulationAttribut::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteBase(writer);
    writer.WriteByte(Artik);
    writer.WriteByte(Sign);
}

void TNotenArtikulationAttribut::ReadKindData(ValueReader &reader)
{
    Artik = reader.ReadByte();
    Sign = reader.ReadByte();
}

void TNotenArtikulationAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    PutIntKey(lines, prefix, " Artik=", Artik);
    PutIntKey(lines, prefix, " Sign=", Sign);
}

void TNotenArtikulationAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    GetRangeKey(line, " Artik=", 0, 22, Artik);
    GetRangeKey(line, " Sign=", 0, 1, Sign);
}

// ---- TChordAttribut --------------------------------------------------------------

std::unique_ptr<TMainAttribut> TChordAttribut::CreateCopy(int32_t partNr) const
{
    return CopyForPart(*this, partNr);
}

void TChordAttribut::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteBase(writer);
    writer.WriteByte(Enharm);
    writer.WriteString(Text);
}

void TChordAttribut::ReadKindData(ValueReader &reader)
{
    Enharm = reader.ReadByte();
    Text = reader.ReadString();
}

void TChordAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    PutIntKey(lines, prefix, " Enharm=", Enharm);
    if (!Text.empty())
        lines.push_back(prefix + " Text=" + QuotedText(Text));
}

void TChordAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    GetRangeKey(line, " Enharm=", 0, 1, Enharm);
    if (LineHas(line, " Text="))
        Text = KeyQuotedText(line, " Text=");
}

// ---- TTextAttribut ---------------------------------------------------------------

std::unique_ptr<TMainAttribut> TTextAttribut::CreateCopy(int32_t partNr) const
{
    return CopyForPart(*this, partNr);
}

void TTextAttribut::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteBase(writer);
    WriteFontSetting(writer, Font);
}

void TTextAttribut::ReadKindData(ValueReader &reader)
{
    ReadFontSetting(reader, Font);
    Text.clear();
}

void TTextAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFontBlock(lines, prefix, Font);
    if (!Text.empty())
        lines.push_back(prefix + " Text=" + QuotedText(Text));
}

void TTextAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    if (LineHas(line, "<Font>")) {
        ReadFontBlock(lines, index, "</Font>", Font);
        return;
    }
    if (LineHas(line, " Text="))
        Text = KeyQuotedText(line, " Text=");
}

// ---- TGraficSymbolAttribut ---------------------------------------------------------

std::unique_ptr<TMainAttribut> TGraficSymbolAttribut::CreateCopy(int32_t partNr) const
{
    return CopyForPart(*this, partNr);
}

void TGraficSymbolAttribut::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteBase(writer);
    writer.WriteInt32Raw(PreSpace);
    writer.WriteInt32Raw(PostSpace);
}

void TGraficSymbolAttribut::ReadKindData(ValueReader &reader)
{
    PreSpace = reader.ReadInt32Raw();
    PostSpace = reader.ReadInt32Raw();
}

void TGraficSymbolAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    PutIntKey(lines, prefix, " PreSpace=", PreSpace);
    PutIntKey(lines, prefix, " PostSpace=", PostSpace);
}

void TGraficSymbolAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    GetIntKey(line, " PreSpace=", PreSpace);
    GetIntKey(line, " PostSpace=", PostSpace);
}

// ---- TNotenBalkenAttribut ------------------------------------------------------------

std::unique_ptr<TMainAttribut> TNotenBalkenAttribut::CreateCopy(int32_t partNr) const
{
    return CopyForPart(*this, partNr);
}

void TNotenBalkenAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    // The keys its reader takes, so that the text form keeps the settings.
    PutBoolKey(lines, prefix, " Single=", Single);
    PutBoolKey(lines, prefix, " End=", End);
    PutBoolKey(lines, prefix, " ToNext=", ToNext);
}

void TNotenBalkenAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    GetBoolKey(line, " Single=", Single);
    GetBoolKey(line, " End=", End);
    GetBoolKey(line, " ToNext=", ToNext);
}

// ---- TBarInfoAttribut --------------------------------------------------------------

TBarInfoAttribut::TBarInfoAttribut(int32_t partNr) : TMainAttribut(akBarInfo, partNr) {}

std::unique_ptr<TBarInfoAttribut> TBarInfoAttribut::CreateFromBits(int32_t partNr, uint32_t valueBits,
                                                                   uint32_t presenceBits, uint32_t numbers)
{
    auto a = std::make_unique<TBarInfoAttribut>(partNr);
    uint8_t *states[4] = {&a->KeyChange, &a->BarChange, &a->TuneChange, &a->ShowBarNr};
    for (int i = 0; i < 4; ++i) {
        if (presenceBits & (1u << i))
            *states[i] = (valueBits & (1u << i)) ? 2 : 1;
    }
    if (valueBits & 0x10) {
        a->NewStartBarNr = int32_t(int16_t(uint16_t(numbers & 0xFFFF))) - 10000;
        a->TakeNewStartBarNr = 2;
    }
    if (valueBits & 0x20)
        a->TakeDeltaToNextBar = int32_t(int16_t(uint16_t(numbers >> 16)));
    if (valueBits & 0x40)
        a->BarChangeEnd = 2;
    if (valueBits & 0x80)
        a->BarEndOpen = 2;
    return a;
}

std::unique_ptr<TMainAttribut> TBarInfoAttribut::CreateCopy(int32_t partNr) const
{
    auto copy = std::make_unique<TBarInfoAttribut>(partNr);
    copy->CopyBaseFrom(*this, partNr);
    copy->CopySettingsFrom(*this);
    copy->Layout = LayoutValues{};
    copy->Layout.Bytes[0] = copy->Layout.Bytes[1] = 0;
    copy->Layout.Last = 0;
    return copy;
}

void TBarInfoAttribut::CopySettingsFrom(const TBarInfoAttribut &source)
{
    KeyChange = source.KeyChange;
    BarChange = source.BarChange;
    TuneChange = source.TuneChange;
    ShowBarNr = source.ShowBarNr;
    TakeNewStartBarNr = source.TakeNewStartBarNr;
    NewStartBarNr = source.NewStartBarNr;
    TakeDeltaToNextBar = source.TakeDeltaToNextBar;
    BarChangeEnd = source.BarChangeEnd;
    BarEndOpen = source.BarEndOpen;
    Taktaufteilung = source.Taktaufteilung;
    Pausendarstellung = source.Pausendarstellung;
}

void TBarInfoAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    PutTriStateKey(lines, prefix, " KeyChange=", KeyChange);
    PutTriStateKey(lines, prefix, " BarChange=", BarChange);
    PutTriStateKey(lines, prefix, " TuneChange=", TuneChange);
    PutTriStateKey(lines, prefix, " ShowBarNr=", ShowBarNr);
    PutTriStateKey(lines, prefix, " TakeNewStartBarNr=", TakeNewStartBarNr);
    PutIntKey(lines, prefix, " NewStartBarNr=", NewStartBarNr);
    PutIntKey(lines, prefix, " TakeDeltaToNextBar=", TakeDeltaToNextBar);
    PutTriStateKey(lines, prefix, " BarChangeEnd=", BarChangeEnd);
    PutTriStateKey(lines, prefix, " BarEndOpen=", BarEndOpen);
    PutIntKey(lines, prefix, " Taktaufteilung=", Taktaufteilung);
    PutIntKey(lines, prefix, " Pausendarstellung=", Pausendarstellung);
}

void TBarInfoAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    GetTriStateKey(line, " KeyChange=", KeyChange);
    GetTriStateKey(line, " BarChange=", BarChange);
    GetTriStateKey(line, " TuneChange=", TuneChange);
    GetTriStateKey(line, " ShowBarNr=", ShowBarNr);
    GetTriStateKey(line, " TakeNewStartBarNr=", TakeNewStartBarNr);
    GetIntKey(line, " NewStartBarNr=", NewStartBarNr);
    GetIntKey(line, " TakeDeltaToNextBar=", TakeDeltaToNextBar);
    GetTriStateKey(line, " BarChangeEnd=", BarChangeEnd);
    GetTriStateKey(line, " BarEndOpen=", BarEndOpen);
    GetIntKey(line, " Taktaufteilung=", Taktaufteilung);
    GetIntKey(line, " Pausendarstellung=", Pausendarstellung);
}

void SwapBarInfoAttribut(TBarInfoAttribut &a, TBarInfoAttribut &b)
{
    TBarInfoAttribut saved(a.PartNr);
    saved.CopySettingsFrom(a);
    a.CopySettingsFrom(b);
    b.CopySettingsFrom(saved);
}
