// The text block and the binary form of a print section.
#include "layout/printsection.h"

#include "foundation/errors.h"
#include "foundation/pageunits.h"
#include "foundation/fieldtable.h"
#include "foundation/textfuncs.h"
#include "layout/layoutkeys.h"
#include "layout/layoutsettings.h"
#include "layout/sectionfonts.h"
#include "song/filewidth.h"
#include "song/fontblock.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

using S = TPrintSectionData;

constexpr TFieldRule NoText = {};   // a row whose text form is written out beside the table
constexpr uint8_t G(int textPosition) { return uint8_t(textPosition); }

// The fields of the binary form in its order. TextGroup gives the position
// in the text block: 1..44 its first part, 50..60 its second. Rows without a
// key have a text form of their own below (a default that is not empty, a
// style or note-value name).
constexpr TField<S> SectionFields[] = {
    {"", &S::Name, NoText},
    {"PartNr=", &S::PartNr, {.Binary = fbFileInt, .TextGroup = G(1)}},
    // binary: the print-track list
    {"Ti1=", &S::Ti1, {.TextGroup = G(50)}},
    {"TeL1=", &S::TeL1, {.TextGroup = G(56)}},
    {"", &S::TeL2, NoText},
    {"", &S::TeR1, NoText},
    {"TeR2=", &S::TeR2, {.TextGroup = G(57)}},
    {"Ti2=", &S::Ti2, {.TextGroup = G(51)}},
    {"Ti3=", &S::Ti3, {.TextGroup = G(52)}},
    {"TiNext=", &S::TiNext, {.TextGroup = G(53)}},
    {"TitelAllign=", &S::TitelAllign, {.Range = frThrow, .Min = 0, .Max = 255, .Default = 1, .TextGroup = G(59)}},
    {"xFirstS=", &S::xFirstS, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = G(8)}},
    {"xNextPageS=", &S::xNextPageS, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = G(9)}},
    {"FirstHH=", &S::FirstHH, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 591, .TextGroup = G(2)}},
    {"NextHH=", &S::NextHH, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 236, .TextGroup = G(3)}},
    {"FoodHigh=", &S::FoodHigh, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 236, .TextGroup = G(4)}},
    {"", &S::Fooder, NoText},
    {"", &S::PageString, NoText},
    {"SpaceTop=", &S::SpaceTop, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 212, .TextGroup = G(5)}},
    {"SpaceBottom=", &S::SpaceBottom, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 188, .TextGroup = G(6)}},
    // binary: NotSize
    {"NotSpace=", &S::NotSpace, {.Default = 1, .TextGroup = G(19)}},
    // binary: yToNextSys, converted
    {"FreeLDiv=", &S::FreeLDiv, {.Binary = fbTagged, .TextGroup = G(22)}},
    {"BarsPLine=", &S::BarsPLine,
     {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = LastSongBarNumber, .Default = 4, .TextGroup = G(23)}},
    {"NumTyp=", &S::NumTyp, {.Default = 1, .TextGroup = G(17)}},
    {"NumFrame=", &S::NumFrame, {.Binary = fbTagged, .TextGroup = G(18)}},
    {"", &S::MFonts, NoText},
    {"", &S::MFontStyle, NoText},
    // binary: the font triples and lyric line 1
    {"TeL1WOXF=", &S::TeL1WOXF, {.Binary = fbTagged, .TextGroup = G(54)}},
    {"TeL2WOXF=", &S::TeL2WOXF, {.Binary = fbTagged, .TextGroup = G(55)}},
    {"PageNumOn=", &S::PageNumOn, {.Binary = fbTagged, .TextGroup = G(58)}},
    {"SwingOn=", &S::SwingOn, {.Binary = fbTagged, .TextGroup = G(20)}},
    {"", &S::NoteMin, NoText},
    {"", &S::NoteBest, NoText},
    {"Auft=", &S::Auft, {.Binary = fbTagged, .TextGroup = G(10)}},
    {"Aufte=", &S::Aufte, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = 255, .Default = 2, .TextGroup = G(11)}},
    {"Auftn=", &S::Auftn, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = 255, .TextGroup = G(12)}},
    {"Schluss=", &S::Schluss, {.Binary = fbTagged, .TextGroup = G(13)}},
    {"Schlusse=", &S::Schlusse,
     {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = 255, .Default = 2, .TextGroup = G(14)}},
    {"Schlussn=", &S::Schlussn, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = 255, .TextGroup = G(15)}},
    {"Schlussl=", &S::Schlussl, {.Binary = fbTagged, .TextGroup = G(16)}},
    {"TFirstPage=", &S::TFirstPage, {.Binary = fbTagged, .TextGroup = G(24)}},
    {"TNextPage=", &S::TNextPage, {.Binary = fbTagged, .TextGroup = G(25)}},
    {"TAllways=", &S::TAllways, {.Binary = fbTagged, .TextGroup = G(26)}},
    {"FirstEmpty=", &S::FirstEmpty, {.Binary = fbTagged, .TextGroup = G(27)}},
    {"EndRound=", &S::EndRound, {.Binary = fbTagged, .TextGroup = G(28)}},
    {"EndAllays=", &S::EndAllays, {.Binary = fbTagged, .TextGroup = G(29)}},
    {"StartOpen=", &S::StartOpen, {.Binary = fbTagged, .TextGroup = G(30)}},
    // Written even when off: the reader keeps the value the section had.
    {"GroupAllways=", &S::GroupAllways, {.Binary = fbTagged, .Always = true, .TextGroup = G(31)}},
    {"NEasy=", &S::NEasy, {.Binary = fbTagged, .TextGroup = G(32)}},
    {"NEasy_Half=", &S::NEasy_Half, {.Binary = fbTagged, .TextGroup = G(33)}},
    {"NEasy_P4B=", &S::NEasy_P4B, {.Binary = fbTagged, .TextGroup = G(34)}},
    {"NEasy_P4O=", &S::NEasy_P4O, {.Binary = fbTagged, .TextGroup = G(35)}},
    {"NEasy_4M=", &S::NEasy_4M, {.Binary = fbTagged, .TextGroup = G(36)}},
    {"NEasy_8M=", &S::NEasy_8M, {.Binary = fbTagged, .TextGroup = G(37)}},
    {"NGroup=", &S::NGroup, {.Binary = fbTagged, .TextGroup = G(38)}},
    {"NGroup_2B=", &S::NGroup_2B, {.Binary = fbTagged, .TextGroup = G(39)}},
    {"NBInBeam=", &S::NBInBeam, {.Binary = fbTagged, .TextGroup = G(40)}},
    {"NBInMid=", &S::NBInMid, {.Binary = fbTagged, .TextGroup = G(41)}},
    {"NBInStart=", &S::NBInStart, {.Binary = fbTagged, .TextGroup = G(42)}},
    {"NSplit3=", &S::NSplit3, {.Binary = fbTagged, .TextGroup = G(43)}},
    {"NDouble=", &S::NDouble, {.Binary = fbTagged, .TextGroup = G(44)}},
    // binary: the alla-breve code, the line widths, SwingTyp. Below: rows
    // outside the binary form or stored there in a form of their own.
    {"yToNextSys=", &S::yToNextSys, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 100, .TextGroup = G(7)}},
    {"SwingTyp=", &S::SwingTyp, {.Binary = fbNone, .TextGroup = G(21)}},
    {"HarmCBDistance=", &S::HarmCBDistance, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .TextGroup = G(60)}},
    {"", &S::AllaBreveOn, {.Binary = fbNone}},
    {"", &S::AllaBreve, {.Binary = fbNone}},
};
// The binary form puts values between these slices that the table does not hold, such as the track
// list, NotSize and the fonts. The slices are cut at named rows, so moving a row across one of
// those keys, or reordering rows within a slice, changes the stored format for both WriteTo and
// CreateFromReader.
constexpr auto BinaryNames = FieldsBefore(SectionFields, "Ti1=");
constexpr auto BinaryTexts = FieldsBetween(SectionFields, "Ti1=", "NotSpace=");
constexpr auto BinaryNoteSpace = FieldsBetween(SectionFields, "NotSpace=", "FreeLDiv=");
constexpr auto BinaryDivision = FieldsBetween(SectionFields, "FreeLDiv=", "TeL1WOXF=");
constexpr auto BinaryFlags = FieldsBetween(SectionFields, "TeL1WOXF=", "yToNextSys=");

// Texts whose default is not empty: written when they differ from it.
struct TextDefault {
    const char *Key;
    std::string S::*Field;
    const char *Default;
};
// The rows are used by position. Row 0 belongs to the first part of the text block and rows 1 to 4
// to the part after [TextSectionStart], so a new row must not shift the existing ones.
constexpr TextDefault TextDefaults[] = {
    {"Name=", &S::Name, "Main"},
    {"TeL2=", &S::TeL2, "Tempo:"},
    {"TeR1=", &S::TeR1, "Words and Music by"},
    {"Fooder=", &S::Fooder, "Printed by Sonavia"},
    {"PageString=", &S::PageString, "Seite"},
};

// The real-valued fields stand outside SectionFields, so writing, reading, copying and range
// checking each handle these rows explicitly.
struct RealRow {
    const char *Key;
    double S::*Field;
    double Default;
    double Min, Max;   // the range the readers accept
};
// Kept apart from the line widths because it is stored elsewhere: in the text between groups 16
// and 17, in the binary form before NotSpace, where it must be known before the system distance
// can be converted.
constexpr RealRow NoteSizeRow = {"NotSize=", &S::NotSize, 2.0, 0.05, 20.0};
// The order here is the order of both the text and the binary form. CheckRanges names these rows
// by index, so an added row has to be added there as well.
constexpr RealRow LineWidthRows[] = {
    {"LineW=", &S::LineW, 1.5, 0, 100}, {"NeckLW=", &S::NeckLW, 2.0, 0, 100}, {"BarLW=", &S::BarLW, 3.0, 0, 100},
    {"BeamH=", &S::BeamH, 10.0, 0, 100}, {"PressH=", &S::PressH, 7.0, 0, 100},
};

constexpr std::span<const TSectionFontRow> FontsFirst(SectionFontsFirst);
constexpr std::span<const TSectionFontRow> FontsLast(SectionFontsLast);

// Numbers in files never follow the locale: always a point, whatever the
// desktop's language (to_chars, unlike printf, ignores the C locale).
std::string RealText(double value)
{
    char buffer[64];
    // Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 is written as 0.3.
    // The buffer is far larger than the longest result, so the end pointer is used without an
    // error check.
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr);
    if (text.find('e') != std::string::npos && std::fabs(value) < 1) {
        // The readers take no exponent: a small value is written with its
        // decimals (at most fifteen), one too small for them as 0.
        text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 15).ptr);
        // Example: 0.00005 comes out as 5e-05, is rewritten as 0.000050000000000 and trimmed to
        // 0.00005. A value like 1e-20 trims to "0." and then loses its point; a negative one would
        // leave "-0", which the last test turns into 0.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        if (text == "-0")
            text = "0";
    }
    return text;
}

std::string Lyric(const char *key, int line)
{
    return std::string(key) + std::to_string(line) + "=";
}

void WriteTextDefault(std::vector<std::string> &lines, const std::string &indent, const S &s, const TextDefault &row)
{
    if (s.*row.Field != row.Default)
        lines.push_back(indent + row.Key + QuotedText(s.*row.Field));
}

void WriteReal(std::vector<std::string> &lines, const std::string &indent, const S &s, const RealRow &row)
{
    if (s.*row.Field != row.Default)
        lines.push_back(indent + row.Key + RealText(s.*row.Field));
}

void WriteStyle(std::vector<std::string> &lines, const std::string &indent, const std::string &key, uint8_t style)
{
    if ((style & 0x0F) != 0)   // bits without a name are not written: they read back as unset
        lines.push_back(indent + key + FontStyleText(style));
}

// The name is written even when it is the default face, so the stored block fixes the font by
// itself. Style and height appear only when they differ from the default and otherwise rely on the
// values the section had before reading.
void WriteFont(std::vector<std::string> &lines, const std::string &indent, const S &s, const TSectionFontRow &row)
{
    lines.push_back(indent + row.NameKey + QuotedText(s.*row.Name));
    WriteStyle(lines, indent, row.StyleKey, s.*row.Style);
    if (s.*row.High != row.DefaultHigh)
        lines.push_back(indent + row.HighKey + std::to_string(s.*row.High));
}

// Applies the first key of the font row the line holds; false when none.
bool ReadFontKey(std::string_view line, S &s, const TSectionFontRow &row)
{
    if (HasKey(line, row.NameKey))
        s.*row.Name = KeyQuotedText(FromKey(line, row.NameKey), row.NameKey);
    else if (HasKey(line, row.StyleKey))
        s.*row.Style = FontStyleFromText(FromKey(line, row.StyleKey));
    else if (HasKey(line, row.HighKey))
        s.*row.High = KeyInt(FromKey(line, row.HighKey), row.HighKey);
    else
        return false;
    return true;
}

// False means the line held another key and the section is unchanged, which lets callers try one
// reader after another until one takes the line. The value is stored unchecked here; CheckRanges
// tests it at the end of the block.
bool ReadRealKey(std::string_view line, S &s, const RealRow &row)
{
    if (!HasKey(line, row.Key))
        return false;
    s.*row.Field = KeyReal(FromKey(line, row.Key), row.Key);
    return true;
}

bool ReadTextDefaultKey(std::string_view line, S &s, const TextDefault &row)
{
    if (!HasKey(line, row.Key))
        return false;
    s.*row.Field = KeyQuotedText(FromKey(line, row.Key), row.Key);
    return true;
}

// A page word of either language, or none stored, is the program's own word:
// the page foot follows the language the song is read in.
void AdoptLanguagePageWord(S &s)
{
    if (IsLanguagePageWord(s.PageString))
        s.PageString = PageWord();
}

// The stored system distance s stands for s + round(s x NotSize).
int32_t SystemDistanceRead(int32_t stored, double noteSize)
{
    // With NotSize 2.0 a stored 33 gives 33 + 66 = 99. The product is rounded before the sum, and
    // SystemDistanceStored has to imitate exactly this order.
    return RoundToInt(double(stored) + std::nearbyint(stored * noteSize));
}

// Inverse of SystemDistanceRead, as near as whole numbers allow. For 100 at NotSize 2.0 the guess
// is 100 / 3, rounded to 33, which reads back as 99; 32 would give 96 and 34 would give 102, so 33
// is stored.
int32_t SystemDistanceStored(int32_t value, double noteSize)
{
    const double factor = 1.0 + noteSize;
    // A note size near -1 makes the factor almost zero, and an infinite or NaN one makes it
    // useless. The distance is then returned unconverted instead of being divided.
    if (!std::isfinite(factor) || std::fabs(factor) < 1e-9)
        return value;
    const double guess = std::nearbyint(value / factor);
    // Both limits are excluded, so best - 1 and best + 1 below cannot overflow. The negated form
    // also catches NaN.
    if (!(guess > double(INT32_MIN) && guess < double(INT32_MAX)))
        return value;
    int32_t best = int32_t(guess);
    double bestError = std::fabs(double(best) + std::nearbyint(best * noteSize) - value);
    // The guess and its two neighbours are compared by what they would read back as, with the
    // reader's own rounding. On a tie the guess stays, because only a smaller error replaces it.
    for (int32_t candidate : {best - 1, best + 1}) {
        const double error = std::fabs(double(candidate) + std::nearbyint(candidate * noteSize) - value);
        if (error < bestError)
            best = candidate, bestError = error;
    }
    return best;
}

// Name, style, height: ReadFontBinary takes them in the same order, and a change to one needs the
// same change in the other.
void WriteFontBinary(ValueWriter &writer, const std::string &name, uint8_t style, int32_t high)
{
    writer.WriteString(name);
    writer.WriteByte(style);
    WriteVersionedInt(writer, high);
}

void ReadFontBinary(ValueReader &reader, std::string &name, uint8_t &style, int32_t &high)
{
    name = reader.ReadString();
    style = reader.ReadByte();
    high = ReadFileWidthInt(reader);
}

// The file's header type selects the form of the stored number. NotSize and the line widths are
// both read through here, so they follow the same choice.
double ReadReal(ValueReader &reader)
{
    return ReadVersionedReal(reader, reader.Format().HeaderType > 2 ? 3 : 0);
}

} // namespace

// The table copies the fields it lists; the fonts, lyric arrays, NotSize and line widths are
// outside it and follow one by one. A new member must get a table row or a line here, or copies
// lose it. The track list is duplicated, so the copy has its own; a source without one gives a
// copy without one.
std::unique_ptr<TPrintSectionData> TPrintSectionData::CreateCopy(const TPrintSectionData &source)
{
    auto copy = std::make_unique<TPrintSectionData>(source.Name);
    S &c = *copy;
    CopyFields(c, source, TFields<S>(SectionFields));
    for (const auto rows : {FontsFirst, FontsLast})
        for (const TSectionFontRow &r : rows) {
            c.*r.Name = source.*r.Name;
            c.*r.Style = source.*r.Style;
            c.*r.High = source.*r.High;
        }
    c.SLFontNameArray = source.SLFontNameArray;
    c.SLStyleArray = source.SLStyleArray;
    c.SLHighArray = source.SLHighArray;
    c.SLFactorArray = source.SLFactorArray;
    c.SLIsSetArray = source.SLIsSetArray;
    c.NotSize = source.NotSize;
    for (const RealRow &r : LineWidthRows)
        c.*r.Field = source.*r.Field;
    if (source.PrintTrackList)
        c.PrintTrackList = TPrintTrackList::CreateCopy(*source.PrintTrackList);
    return copy;
}

// ---- text ----

void TPrintSectionData::WriteText(std::vector<std::string> &lines, const std::string &indent,
                                  const TGraficTextOmit *omit) const
{
    // The text order comes from the TextGroup numbers, not from the row order of the table. The
    // calls below walk through the groups in ranges and break off wherever a value with its own
    // text form has its place.
    const TFields<S> fields(SectionFields);
    WriteTextDefault(lines, indent, *this, TextDefaults[0]);
    WriteFieldKeyGroups(lines, indent, *this, fields, 1, 16);
    WriteReal(lines, indent, *this, NoteSizeRow);
    WriteFieldKeyGroups(lines, indent, *this, fields, 17, 21);
    // 2 here and 1 for NoteBest are the values SetDefaults gives. If a default changes there, the
    // test here must change with it, or an omitted key reads back wrongly.
    if (NoteMin != 2)
        lines.push_back(indent + "NoteMin=" + BeatStyleText(NoteMin));
    if (NoteBest != 1)
        lines.push_back(indent + "NoteBest=" + BeatStyleText(NoteBest));
    WriteFieldKeyGroups(lines, indent, *this, fields, 22, 44);
    // Reading switches the marking on only for a sign below 2; every sign
    // but 1 draws as sign 0 (as the binary form keeps it).
    if (AllaBreveOn)
        lines.push_back(indent + "AllaBreve=" + (AllaBreve == 1 ? "1" : "0"));
    for (const RealRow &r : LineWidthRows)
        WriteReal(lines, indent, *this, r);
    // Written even if no text follows, because ReadText hands the lines after this mark to
    // ReadTextSectionLine and those before it to ReadSettingLine.
    lines.push_back(indent + "[TextSectionStart]");

    WriteFieldKeyGroups(lines, indent, *this, fields, 50, 56);
    // TeL2 and TeR1 have defaults that are not empty, so they come from TextDefaults and are
    // placed by hand between groups 56 and 57.
    WriteTextDefault(lines, indent, *this, TextDefaults[1]);
    WriteTextDefault(lines, indent, *this, TextDefaults[2]);
    WriteFieldKeyGroups(lines, indent, *this, fields, 57, 57);
    WriteTextDefault(lines, indent, *this, TextDefaults[3]);
    // The language's own word is not written: it reads back as the word of
    // the language the song is opened in.
    if (!IsLanguagePageWord(PageString))
        WriteTextDefault(lines, indent, *this, TextDefaults[4]);
    WriteFieldKeyGroups(lines, indent, *this, fields, 58, 59);
    lines.push_back(indent + "MFonts=" + QuotedText(MFonts));
    WriteStyle(lines, indent, "MFontStyle=", MFontStyle);
    for (const TSectionFontRow &r : FontsFirst)
        WriteFont(lines, indent, *this, r);
    // Each line writes its own stored font even when it is not set and EffectiveLyricLine passes
    // over it, so the font is still there if the line is set later.
    for (int i = 1; i <= LyricLineCount; ++i) {
        const size_t k = size_t(i - 1);
        lines.push_back(indent + Lyric("SLFontNameArray", i) + QuotedText(SLFontNameArray[k]));
        WriteStyle(lines, indent, Lyric("SLStyleArray", i), SLStyleArray[k]);
        if (SLHighArray[k] != LyricDefaultHigh)
            lines.push_back(indent + Lyric("SLHighArray", i) + std::to_string(SLHighArray[k]));
        if (SLFactorArray[k] != LyricDefaultFactor)
            lines.push_back(indent + Lyric("SLFactorArray", i) + std::to_string(SLFactorArray[k]));
        // Only a set line gets this key. For the lines after the first, a missing key leaves the
        // flag as it was before reading, which after SetDefaults is false.
        if (SLIsSetArray[k])
            lines.push_back(indent + Lyric("SLIsSetArray", i) + BoolText(true));
    }
    for (size_t i = 0; i < FontsLast.size(); ++i) {
        // Group 60, HarmCBDistance, has its place directly before this font. The row is recognised
        // by its member pointer, so the place holds even if the font table is reordered.
        if (FontsLast[i].Name == &S::MHEFontName)
            WriteFieldKeyGroups(lines, indent, *this, fields, 60, 60);
        WriteFont(lines, indent, *this, FontsLast[i]);
    }
    // A missing list and an empty one look the same in the text: neither writes a block. The
    // nested lines are indented by one more blank.
    if (PrintTrackList && PrintTrackList->Count() > 0) {
        lines.push_back(indent + "<PrintTrackList>");
        PrintTrackList->WriteText(lines, indent + " ", omit);
        lines.push_back(indent + "</PrintTrackList>");
    }
}

void TPrintSectionData::CheckRanges()
{
    CheckFields(*this, TFields<S>(SectionFields));
    // The test asks whether the value is inside and negates the answer, so NaN, which fails both
    // comparisons, throws too. A NotSize of 0.04 is refused because its row starts at 0.05.
    for (const RealRow &r : {NoteSizeRow, LineWidthRows[0], LineWidthRows[1], LineWidthRows[2], LineWidthRows[3],
                             LineWidthRows[4]})
        if (!(this->*r.Field >= r.Min && this->*r.Field <= r.Max))
            throw ERangeError(ErrorText(14198, "Wert %1 von %2 liegt außerhalb von %3", RealText(this->*r.Field), r.Key,
                                        RealText(r.Min) + ".." + RealText(r.Max)));
    for (const auto rows : {FontsFirst, FontsLast})
        for (const TSectionFontRow &r : rows)
            CheckedValue(this->*r.High, 0, MaxPageUnits, r.HighKey);
    // All lyric lines are checked, set or not. A factor of 0 to 10000 means that LyricLineFactor
    // returns 0.5 to 100.5.
    for (int i = 0; i < LyricLineCount; ++i) {
        CheckedValue(SLHighArray[size_t(i)], 0, MaxPageUnits, "SLHighArray");
        CheckedValue(SLFactorArray[size_t(i)], 0, 10000, "SLFactorArray");
    }
}

// Reads over the values the section already has: a key that does not occur leaves its field alone,
// so the defaults must be in place before the call. The values are checked together at the end
// tag, not line by line, which means a range error can leave the section partly changed.
void TPrintSectionData::ReadText(const std::vector<std::string> &lines, int &index, const std::string &endTag)
{
    ++index;
    // The flag is a member and would still be set from an earlier read of the same section,
    // sending the first settings to the wrong reader.
    textPartStarted_ = false;
    const int n = int(lines.size());
    while (index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find(endTag) != std::string::npos) {
            CheckRanges();
            AdoptLanguagePageWord(*this);
            return;
        }
        // The text part gets all lines and the index because it can meet the nested track block,
        // which spans several lines. The settings before it take one line each.
        if (textPartStarted_)
            ReadTextSectionLine(lines, index);
        else
            ReadSettingLine(line);
        ++index;
    }
    index = n - 1;   // no end tag: the block ran to the last line
}

// The readers are tried in turn and the first that knows the key ends the search. Keys with a form
// of their own come first, and what is left goes to table groups 1 to 44.
void TPrintSectionData::ReadSettingLine(const std::string &line)
{
    if (ReadTextDefaultKey(line, *this, TextDefaults[0]) || ReadRealKey(line, *this, NoteSizeRow))
        return;
    // These two keys are accepted but set nothing; returning here keeps them from the readers
    // below.
    if (HasKey(line, "NumDown=") || HasKey(line, "NumY="))
        return;
    if (HasKey(line, "NoteMin=")) {
        NoteMin = ReadBeatStyle(FromKey(line, "NoteMin="), "NoteMin=");
        return;
    }
    if (HasKey(line, "NoteBest=")) {
        NoteBest = ReadBeatStyle(FromKey(line, "NoteBest="), "NoteBest=");
        return;
    }
    // The range is tested before the value is narrowed to a byte, since 256 would otherwise become
    // 0 and switch the marking on. Values 0 and 1 switch it on; 2 to 255 are stored but leave
    // AllaBreveOn as it was.
    if (HasKey(line, "AllaBreve=")) {
        const int32_t v = KeyInt(FromKey(line, "AllaBreve="), "AllaBreve=");
        if (v < 0 || v > 255)
            throw ERangeError(ErrorText(14198, "Wert %1 von %2 liegt außerhalb von %3", std::to_string(v), "AllaBreve",
                                        "0..255"));
        AllaBreve = uint8_t(v);
        if (v < 2)
            AllaBreveOn = true;
        return;
    }
    for (const RealRow &r : LineWidthRows)
        if (ReadRealKey(line, *this, r))
            return;
    // The mark itself carries no value. From the next line on, ReadText passes the lines to
    // ReadTextSectionLine.
    if (line.find("[TextSectionStart]") != std::string::npos) {
        textPartStarted_ = true;
        return;
    }
    ReadLayoutKeyGroups(line, *this, TFields<S>(SectionFields), 1, 44);
}

void TPrintSectionData::ReadTextSectionLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    // Starts at 1 because row 0, the section name, is read among the settings.
    for (size_t i = 1; i < std::size(TextDefaults); ++i)
        if (ReadTextDefaultKey(line, *this, TextDefaults[i]))
            return;
    if (HasKey(line, "MFonts=")) {
        MFonts = KeyQuotedText(FromKey(line, "MFonts="), "MFonts=");
        return;
    }
    if (HasKey(line, "MFontStyle=")) {
        MFontStyle = FontStyleFromText(FromKey(line, "MFontStyle="));
        return;
    }
    for (const auto rows : {FontsFirst, FontsLast})
        for (const TSectionFontRow &r : rows)
            if (ReadFontKey(line, *this, r))
                return;
    // The keys carry the line number from 1, the arrays count from 0: "SLHighArray3=" fills index
    // 2.
    for (int i = 1; i <= LyricLineCount; ++i) {
        const size_t k = size_t(i - 1);
        const std::string name = Lyric("SLFontNameArray", i), style = Lyric("SLStyleArray", i),
                          high = Lyric("SLHighArray", i), factor = Lyric("SLFactorArray", i),
                          set = Lyric("SLIsSetArray", i);
        if (HasKey(line, name)) {
            SLFontNameArray[k] = KeyQuotedText(FromKey(line, name), name);
            return;
        }
        if (HasKey(line, style)) {
            SLStyleArray[k] = FontStyleFromText(FromKey(line, style));
            return;
        }
        if (HasKey(line, high)) {
            SLHighArray[k] = KeyInt(FromKey(line, high), high);
            return;
        }
        if (HasKey(line, factor)) {
            SLFactorArray[k] = KeyInt(FromKey(line, factor), factor);
            return;
        }
        if (HasKey(line, set)) {
            // The first line is always set, as the text form leaves it out.
            SLIsSetArray[k] = KeyBool(FromKey(line, set), set) || k == 0;
            return;
        }
    }
    // A list the section already has is read into, not replaced. The index is passed by reference,
    // so the list's reader can move it through the nested lines and ReadText goes on from where it
    // stops.
    if (line.find("<PrintTrackList>") != std::string::npos) {
        if (!PrintTrackList)
            PrintTrackList = std::make_unique<TPrintTrackList>();
        PrintTrackList->ReadText(lines, index, "</PrintTrackList>");
        return;
    }
    ReadLayoutKeyGroups(line, *this, TFields<S>(SectionFields), 50, 60);
}

// ---- binary ----

void TPrintSectionData::WriteTo(ValueWriter &writer) const
{
    // CreateFromReader repeats this sequence step by step. The values carry no keys, so one that
    // is added, dropped or moved here must be changed there too, or everything after it is
    // misread.
    WriteFields(writer, *this, BinaryNames);
    if (PrintTrackList) {
        PrintTrackList->WriteTo(writer);
    } else {
        // The reader expects a track list at this place in every section, so a section without one
        // writes an empty list to keep the following values in position.
        const TPrintTrackList empty;
        empty.WriteTo(writer);
    }
    WriteFields(writer, *this, BinaryTexts);
    WriteVersionedReal(writer, NotSize);
    WriteFields(writer, *this, BinaryNoteSpace);
    // The distance is stored in relation to NotSize, which is why NotSize is written first: the
    // reader needs it to convert the distance back. The default of 100 at NotSize 2.0 is stored as
    // 33 and comes back as 99, while the text form keeps 100.
    WriteVersionedInt(writer, SystemDistanceStored(yToNextSys, NotSize));
    WriteFields(writer, *this, BinaryDivision);
    for (const TSectionFontRow &r : FontsFirst)
        WriteFontBinary(writer, this->*r.Name, this->*r.Style, this->*r.High);
    WriteFontBinary(writer, SLFontNameArray[0], SLStyleArray[0], SLHighArray[0]);
    for (const TSectionFontRow &r : FontsLast)
        WriteFontBinary(writer, this->*r.Name, this->*r.Style, this->*r.High);
    WriteFields(writer, *this, BinaryFlags);
    // One byte holds both fields: 8 for off, 2 for on with AllaBreve 1, 1 for on with any other
    // value. A sign of 5 is therefore stored as 1 and reads back as 0, as in the text form.
    writer.WriteByte(!AllaBreveOn ? 8 : AllaBreve == 1 ? 2 : 1);
    for (const RealRow &r : LineWidthRows)
        WriteVersionedReal(writer, this->*r.Field);
    // Older formats end without SwingTyp. CreateFromReader makes the same version test and takes 0
    // when the value is absent.
    if (writer.Format().Versions[25] > 0)
        WriteVersionedInt(writer, SwingTyp);
}

std::unique_ptr<TPrintSectionData> TPrintSectionData::CreateFromReader(ValueReader &reader)
{
    auto section = std::make_unique<TPrintSectionData>("");
    S &s = *section;
    const TVersionTable &versions = reader.Format().Versions;
    ReadFields(reader, s, BinaryNames);
    s.PrintTrackList = TPrintTrackList::CreateFromReader(reader);
    ReadFields(reader, s, BinaryTexts);
    // The two distances have just been read with the other fields, which keeps the reader in
    // position, but below this version they are replaced by the values SetDefaults uses.
    if (versions[25] < 2) {
        s.SpaceTop = 212;
        s.SpaceBottom = 188;
    }
    s.NotSize = ReadReal(reader);
    ReadFields(reader, s, BinaryNoteSpace);
    // Needs the NotSize read just above. The converted distance, not the stored one, is what
    // CheckRanges tests later.
    s.yToNextSys = SystemDistanceRead(ReadFileWidthInt(reader), s.NotSize);
    ReadFields(reader, s, BinaryDivision);
    for (const TSectionFontRow &r : FontsFirst)
        ReadFontBinary(reader, s.*r.Name, s.*r.Style, s.*r.High);
    ReadFontBinary(reader, s.SLFontNameArray[0], s.SLStyleArray[0], s.SLHighArray[0]);
    for (int i = 0; i < LyricLineCount; ++i) {
        s.SLFontNameArray[size_t(i)] = s.SLFontNameArray[0];
        s.SLStyleArray[size_t(i)] = s.SLStyleArray[0];
        s.SLHighArray[size_t(i)] = s.SLHighArray[0];
        s.SLFactorArray[size_t(i)] = LyricDefaultFactor;
        s.SLIsSetArray[size_t(i)] = i == 0;
    }
    for (const TSectionFontRow &r : FontsLast)
        ReadFontBinary(reader, s.*r.Name, s.*r.Style, s.*r.High);
    ReadFields(reader, s, BinaryFlags);
    // Undoes the byte of WriteTo: 8 gives off with sign 0, 1 gives on with sign 0, and anything
    // else gives on with sign 1.
    const uint8_t allaBreve = reader.ReadByte();
    s.AllaBreveOn = allaBreve != 8;
    s.AllaBreve = allaBreve == 1 || allaBreve == 8 ? 0 : 1;
    for (const RealRow &r : LineWidthRows)
        s.*r.Field = ReadReal(reader);
    s.SwingTyp = versions[25] > 0 ? ReadFileWidthInt(reader) : 0;
    // Not part of the binary form, so it gets its default here.
    s.HarmCBDistance = 0;
    // Runs after the last value is read, since it covers the whole section. If it throws, the
    // unique_ptr frees the half-built section and the caller gets none.
    s.CheckRanges();
    AdoptLanguagePageWord(s);
    return section;
}
