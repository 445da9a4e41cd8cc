/*
 * Copies, stores, loads and compares the attribute kinds that carry data beyond the base fields.
 * Most of them are driven by a constexpr table of text key, member and rule, and that one table
 * serves each form the kind supports, so the forms stay in step when a field is added. In the
 * binary form WriteTo puts out the tag, the base and then the kind's own data, while ReadKindData
 * takes only that last part, so tag and base must already be consumed when it runs. The text form
 * is written as keys behind a prefix and read back line by line through ReadKindLine. Text
 * attributes go through the font block functions instead of a table, and beam and bar settings
 * have no binary fields.
 */
#include "song/events/attributekinds.h"

#include "foundation/fieldtable.h"
#include "song/events/fieldtextcompare.h"
#include "song/keylines.h"

namespace {

// ---- The fields of each kind, in the order of the binary form ----

using N = TNotenAttribut;
// The order is a file format: moving an entry or inserting one in the middle shifts every later
// value of the record. The space in front of a key belongs to it, since "Sign=" alone would also
// be found inside " ShowSign=".
constexpr TField<N> NoteFields[] = {
    {" Header=", &N::Header, {.Range = frZero, .Min = 0, .Max = 14}},
    {" Sign=", &N::Sign, {.Range = frZero, .Min = 0, .Max = 1}},
    {" ShowSign=", &N::ShowSign, {.Range = frZero, .Min = 0, .Max = 1}},
    {" Vor=", &N::Vor, {.Range = frZero, .Min = 0, .Max = 23}},
    {" ChgDir=", &N::ChgDir},
    {" ChgBogen=", &N::ChgBogen},
    {" Tab=", &N::Tab, {.Range = frThrow, .TextGroup = 1}},
    {" xDelta=", &N::xDelta, {.TextGroup = 1}},
    {" Voice=", &N::Voice, {.TextGroup = 1}},
    {" ChgPress=", &N::ChgPress},
    // Files whose version entry 22 is 0 end the record here.
    {" ChgTriDir=", &N::ChgTriDir},
    {" ChgArtDir=", &N::ChgArtDir},
    {" Single=", &N::Single},
    {" Color=", &N::Color, {.TextGroup = 1}},
    {" HalsLength=", &N::HalsLength, {.TextGroup = 1}},
    {" PosDelta=", &N::PosDelta, {.TextGroup = 1}},
    {" ShowLength=", &N::ShowLength, {.TextGroup = 1}},
    {" InClamp=", &N::InClamp},
};

using A = TNotenArtikulationAttribut;
constexpr TField<A> ArtikFields[] = {
    {" Artik=", &A::Artik, {.Range = frZero, .Min = 0, .Max = 22}},
    {" Sign=", &A::Sign, {.Range = frZero, .Min = 0, .Max = 1}},
};

using C = TChordAttribut;
constexpr TField<C> ChordFields[] = {
    {" Enharm=", &C::Enharm, {.Range = frZero, .Min = 0, .Max = 1}},
    {" Text=", &C::Text},
};

using S = TGraficSymbolAttribut;
constexpr TField<S> SymbolFields[] = {
    {" PreSpace=", &S::PreSpace},
    {" PostSpace=", &S::PostSpace},
};

// Beam settings have no binary record.
using B = TNotenBalkenAttribut;
constexpr TField<B> BeamFields[] = {
    {" Single=", &B::Single, {.Binary = fbNone}},
    {" End=", &B::End, {.Binary = fbNone}},
    {" ToNext=", &B::ToNext, {.Binary = fbNone}},
};

// The settings of a bar travel in the text form only; the binary record keeps the base.
using I = TBarInfoAttribut;
// TriState marks the bytes that hold 0 for not set, 1 for false and 2 for true.
constexpr TFieldRule BarState = {.Binary = fbNone, .TriState = true};
constexpr TFieldRule BarNumber = {.Binary = fbNone};
// CopySettingsFrom uses this table too, so a setting missing here is lost not only in the text
// form but also in copies and in the undo swap.
constexpr TField<I> BarInfoFields[] = {
    {" KeyChange=", &I::KeyChange, BarState},
    {" BarChange=", &I::BarChange, BarState},
    {" TuneChange=", &I::TuneChange, BarState},
    {" ShowBarNr=", &I::ShowBarNr, BarState},
    {" TakeNewStartBarNr=", &I::TakeNewStartBarNr, BarState},
    {" NewStartBarNr=", &I::NewStartBarNr, BarNumber},
    {" TakeDeltaToNextBar=", &I::TakeDeltaToNextBar, BarNumber},
    {" BarChangeEnd=", &I::BarChangeEnd, BarState},
    {" BarEndOpen=", &I::BarEndOpen, BarState},
    {" Taktaufteilung=", &I::Taktaufteilung, BarNumber},
    {" Pausendarstellung=", &I::Pausendarstellung, BarNumber},
    {" AllaBreve=", &I::AllaBreve, BarState},
    {" AllaBreveSign=", &I::AllaBreveSign, BarNumber},
};

}  // namespace

// ---- TNotenAttribut ------------------------------------------------------------

std::unique_ptr<TMainAttribut> TNotenAttribut::CreateCopy(int32_t partNr) const
{
    // The copy constructor takes over every member, so a new field needs no line here; only the
    // part number and the score engine's value must then be set again.
    auto copy = std::make_unique<TNotenAttribut>(*this);
    copy->PartNr = partNr;
    copy->LayoutValue = 0;
    return copy;
}

// Sorts the tab value into three bands. For n = 6, 0 to 5 give 1, 6 to 10 give 2, and 11 upwards
// gives 3; the second band is one value shorter than the first. For n = 1 it is empty, so 0 gives
// 1 and everything above gives 3.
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
    WriteFields(writer, *this, NoteFields);
}

void TNotenAttribut::ReadKindData(ValueReader &reader)
{
    // An older record stops before " ChgTriDir=", and reading on would eat into the data behind
    // it. The last eight fields then keep the values the object already has. The key given here
    // must match the one in NoteFields, so rename both together.
    const bool older = reader.Format().Versions[22] == 0;
    ReadFields(reader, *this, older ? FieldsBefore(NoteFields, " ChgTriDir=") : TFields<N>(NoteFields));
}

void TNotenAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, NoteFields);
}

TTextVerdict TNotenAttribut::CompareKindText(const TMainAttribut &other) const
{
    // The cast is unchecked: the caller must pass an attribute of the same kind. This holds for
    // each CompareKindText here.
    return CompareFieldKeys(*this, static_cast<const TNotenAttribut &>(other), NoteFields);
}

void TNotenAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    // Looks at the current line only and leaves index where it is.
    ReadFieldKeys(lines[size_t(index)], *this, NoteFields);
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
    WriteFields(writer, *this, ArtikFields);
}

void TNotenArtikulationAttribut::ReadKindData(ValueReader &reader)
{
    // Read with the full table whatever the format version, as are the chord and symbol records.
    // Another field in one of these tables would need a version test like the one in
    // TNotenAttribut, or existing files would be misread.
    ReadFields(reader, *this, ArtikFields);
}

void TNotenArtikulationAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, ArtikFields);
}

TTextVerdict TNotenArtikulationAttribut::CompareKindText(const TMainAttribut &other) const
{
    return CompareFieldKeys(*this, static_cast<const TNotenArtikulationAttribut &>(other), ArtikFields);
}

void TNotenArtikulationAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    ReadFieldKeys(lines[size_t(index)], *this, ArtikFields);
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
    WriteFields(writer, *this, ChordFields);
}

void TChordAttribut::ReadKindData(ValueReader &reader)
{
    ReadFields(reader, *this, ChordFields);
}

void TChordAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, ChordFields);
}

TTextVerdict TChordAttribut::CompareKindText(const TMainAttribut &other) const
{
    return CompareFieldKeys(*this, static_cast<const TChordAttribut &>(other), ChordFields);
}

void TChordAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    ReadFieldKeys(lines[size_t(index)], *this, ChordFields);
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
    // The record holds no text, so text from before the read must not survive beside the new font.
    Text.clear();
}

void TTextAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFontBlock(lines, prefix, Font);
    // An empty text writes no key. As ReadKindLine then leaves Text alone, it comes back empty
    // only in an object whose Text was empty before.
    if (!Text.empty())
        lines.push_back(prefix + " Text=" + QuotedText(Text));
}

void TTextAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    // A line opening the font block is used up by it; the Text key is sought only on other lines.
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
    WriteFields(writer, *this, SymbolFields);
}

void TGraficSymbolAttribut::ReadKindData(ValueReader &reader)
{
    ReadFields(reader, *this, SymbolFields);
}

void TGraficSymbolAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, SymbolFields);
}

TTextVerdict TGraficSymbolAttribut::CompareKindText(const TMainAttribut &other) const
{
    return CompareFieldKeys(*this, static_cast<const TGraficSymbolAttribut &>(other), SymbolFields);
}

void TGraficSymbolAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    ReadFieldKeys(lines[size_t(index)], *this, SymbolFields);
}

// ---- TNotenBalkenAttribut ------------------------------------------------------------

std::unique_ptr<TMainAttribut> TNotenBalkenAttribut::CreateCopy(int32_t partNr) const
{
    return CopyForPart(*this, partNr);
}

void TNotenBalkenAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, BeamFields);
}

TTextVerdict TNotenBalkenAttribut::CompareKindText(const TMainAttribut &other) const
{
    return CompareFieldKeys(*this, static_cast<const TNotenBalkenAttribut &>(other), BeamFields);
}

void TNotenBalkenAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    ReadFieldKeys(lines[size_t(index)], *this, BeamFields);
}

// ---- TBarInfoAttribut --------------------------------------------------------------

TBarInfoAttribut::TBarInfoAttribut(int32_t partNr) : TMainAttribut(akBarInfo, partNr) {}

// Unpacks the settings into a new attribute; whatever the bits don't mention stays at its default
// of 0.
std::unique_ptr<TBarInfoAttribut> TBarInfoAttribut::CreateFromBits(int32_t partNr, uint32_t valueBits,
                                                                   uint32_t presenceBits, uint32_t numbers)
{
    auto a = std::make_unique<TBarInfoAttribut>(partNr);
    // The array order is the bit order, bit 0 for KeyChange up to bit 3 for ShowBarNr. With
    // presence 0101 and value 0001 in binary, KeyChange becomes 2, TuneChange 1, and the other two
    // stay 0.
    uint8_t *states[4] = {&a->KeyChange, &a->BarChange, &a->TuneChange, &a->ShowBarNr};
    for (int i = 0; i < 4; ++i) {
        if (presenceBits & (1u << i))
            *states[i] = (valueBits & (1u << i)) ? 2 : 1;
    }
    // Here the value bit itself says that a number is there. The low half of numbers is a signed
    // 16-bit value stored with 10000 added, so 10001 gives bar 1 and 9999 gives -1.
    if (valueBits & 0x10) {
        a->NewStartBarNr = int32_t(int16_t(uint16_t(numbers & 0xFFFF))) - 10000;
        a->TakeNewStartBarNr = 2;
    }
    // The high half is signed as well but has no offset: 0xFFFF gives -1.
    if (valueBits & 0x20)
        a->TakeDeltaToNextBar = int32_t(int16_t(uint16_t(numbers >> 16)));
    // This setting and the next have no presence bit, so a clear bit gives 0, not set, and never
    // 1.
    if (valueBits & 0x40)
        a->BarChangeEnd = 2;
    if (valueBits & 0x80)
        a->BarEndOpen = 2;
    // Bit 0x10 means different things in the two words: in presenceBits it belongs to AllaBreve,
    // in valueBits to the start bar number. The values for AllaBreve sit at 0x100 and 0x200, and
    // the sign counts only while AllaBreve is 2, so 0x200 without 0x100 gives sign 0.
    if (presenceBits & 0x10) {
        a->AllaBreve = (valueBits & 0x100) ? 2 : 1;
        a->AllaBreveSign = a->AllaBreve == 2 && (valueBits & 0x200) ? 1 : 0;
    }
    return a;
}

std::unique_ptr<TMainAttribut> TBarInfoAttribut::CreateCopy(int32_t partNr) const
{
    auto copy = std::make_unique<TBarInfoAttribut>(partNr);
    copy->CopyBaseFrom(*this, partNr);
    copy->CopySettingsFrom(*this);
    copy->Layout = LayoutValues{};
    // A default LayoutValues is not all zero: Bytes start at 12 and Last at 4. These lines clear
    // them, so a copy starts with an entirely zero layout, unlike a newly constructed attribute.
    copy->Layout.Bytes[0] = copy->Layout.Bytes[1] = 0;
    copy->Layout.Last = 0;
    return copy;
}

// Covers the fields in BarInfoFields only; part number and Layout of the target stay as they are.
void TBarInfoAttribut::CopySettingsFrom(const TBarInfoAttribut &source)
{
    CopyFields(*this, source, BarInfoFields);
}

void TBarInfoAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, BarInfoFields);
}

TTextVerdict TBarInfoAttribut::CompareKindText(const TMainAttribut &other) const
{
    return CompareFieldKeys(*this, static_cast<const TBarInfoAttribut &>(other), BarInfoFields);
}

void TBarInfoAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    ReadFieldKeys(lines[size_t(index)], *this, BarInfoFields);
}

// Goes through CopySettingsFrom rather than swapping whole objects, so each attribute keeps its
// own part number and Layout. The temporary carries only settings, and its part number never
// reaches a or b.
void SwapBarInfoAttribut(TBarInfoAttribut &a, TBarInfoAttribut &b)
{
    TBarInfoAttribut saved(a.PartNr);
    saved.CopySettingsFrom(a);
    a.CopySettingsFrom(b);
    b.CopySettingsFrom(saved);
}
