/*
 * Converts one music symbol between its value record, its text lines and its form in memory, and
 * works out where its glyph is drawn. A bar settings mark can hold its settings twice: as
 * attributes, reached through the cached BarInfo pointer, and as bits in Data, LengthT and Val2.
 * Reading a record turns the bits into attributes, WriteToScore packs them again, and writing text
 * leaves the bits out. Queries such as HasBarChange look at BarInfo, so CacheBarInfo has to run
 * after a change of Attributes. Glyph boxes and shifts come from tables searched by Char.
 */
#include "song/events/graficcounter.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "song/events/attributekinds.h"
#include "song/filewidth.h"
#include "song/events/inlinecodes.h"
#include "song/keylines.h"

#include <cmath>
#include <limits>

namespace {

// Data is a bit set in bar-settings marks: written with the file width as
// its low bits, without a range check.
void WriteFileWidthRaw(ValueWriter &writer, int32_t value)
{
    // The bits PackBarInfo sets in Data end at bit 9, so they survive the cut to 16 bits.
    if (writer.Format().IntWidth == 2)
        writer.WriteWord(uint16_t(uint32_t(value) & 0xFFFF));
    else
        writer.WriteInt32Raw(value);
}

// One box for the codes first to last, both included. GetGlyphRect takes the first row that
// matches, so the ranges must not overlap.
struct GlyphBox {
    uint8_t first, last;
    int16_t left, top, right, bottom;
    // Fixed uses the scaled box as it is, StretchRight replaces the right edge by the entry's
    // Width, and VerticalVal2 takes the height from a negative Val2 and the right edge from Width.
    enum Rule : uint8_t { Fixed, StretchRight, VerticalVal2 } rule;
};

// Boxes in font units around the glyph's reference point, y downwards.
constexpr GlyphBox GlyphBoxes[] = {
    {32, 32, -1, -62, 58, 58, GlyphBox::Fixed},
    {38, 41, 0, -46, 24, 44, GlyphBox::Fixed},
    {61, 74, 0, -20, 30, 20, GlyphBox::Fixed},
    {76, 82, 0, -20, 30, 20, GlyphBox::Fixed},
    {99, 101, 0, -20, 20, 20, GlyphBox::Fixed},
    {110, 114, 0, -20, 40, 20, GlyphBox::Fixed},
    {119, 120, 0, -20, 20, 20, GlyphBox::Fixed},
    {126, 127, -2, -40, 6, 40, GlyphBox::Fixed},
    {130, 131, -2, -40, 6, 40, GlyphBox::Fixed},
    {132, 134, -5, -25, 15, 45, GlyphBox::StretchRight},
    {135, 135, -5, -25, 15, 45, GlyphBox::Fixed},
    {136, 136, -5, -25, 15, 45, GlyphBox::StretchRight},
    {139, 147, 0, -20, 40, 10, GlyphBox::Fixed},
    {153, 153, 0, -40, 10, 40, GlyphBox::Fixed},
    {155, 158, 0, -20, 30, 20, GlyphBox::Fixed},
    {161, 172, 0, -20, 20, 20, GlyphBox::Fixed},
    {180, 196, 0, -20, 30, 20, GlyphBox::Fixed},
    {198, 198, 0, -20, 30, 20, GlyphBox::Fixed},
    {200, 209, 0, -20, 30, 20, GlyphBox::Fixed},
    {210, 219, 0, -25, 17, 24, GlyphBox::Fixed},
    {222, 223, 0, -25, 17, 24, GlyphBox::VerticalVal2},
    {225, 234, 0, -25, 17, 24, GlyphBox::Fixed},
};

// Ranges work as in GlyphBox: both ends included, first match taken.
struct GlyphShift {
    uint8_t first, last;
    int8_t dx, dy;
};

// Offsets from a symbol's position to its glyph's reference point, in font
// units. Codes drawn at their position need no entry.
constexpr GlyphShift GlyphShifts[] = {
    {32, 32, 2, 4},
    {38, 39, -2, 3},
};

// Cuts towards zero, so -2.5 becomes -2. The test is written so that NaN fails it too; converting
// such a value to int32_t would be undefined.
int32_t Trunc(double value)
{
    if (!(value > double(std::numeric_limits<int32_t>::min()) && value < double(std::numeric_limits<int32_t>::max())))
        throw ERangeError("Glyph box out of range");
    return int32_t(value);
}

// Halves go to the even neighbour in the default rounding mode: 1.5 gives 2 and 0.5 gives 0.
int32_t RoundHalfEven(double value)
{
    double r = std::nearbyint(value);
    if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
        throw ERangeError("Glyph origin out of range");
    return int32_t(r);
}

// The second operand is 64 bits wide so that callers can pass wider values; the sum is checked
// before it is narrowed.
int32_t CheckedAddWide(int32_t a, int64_t b)
{
    int64_t sum = int64_t(a) + b;
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
        throw ERangeError("Value out of range: " + std::to_string(sum));
    return int32_t(sum);
}

// A setting that must travel in a signed 16-bit half of Val2.
uint32_t Half16(int64_t value, const char *what)
{
    if (value < -32768 || value > 32767)
        throw ERangeError(std::string(what) + " out of range: " + std::to_string(value));
    // Negative values keep their two's complement form, -240 becoming 0xFF10, and the unsigned
    // result can be combined with the other half without sign bits spilling into it.
    return uint32_t(uint16_t(int16_t(value)));
}

}  // namespace

// Maps a code of a level 1 record to the present numbering; codes not listed pass unchanged. It
// must run only once per code, as results can fall into source ranges again: 88 gives 128, which a
// second pass would turn into 230.
uint8_t ConvertGlyphCodeLevel1(uint8_t c)
{
    if (c == 33) return 160;
    if (c >= 37 && c <= 45) return uint8_t(c + 63);
    if (c >= 88 && c <= 90) return uint8_t(c + 40);
    if (c == 91) return 126;
    if (c == 92) return 131;
    if (c == 93) return 127;
    if (c >= 94 && c <= 98) return uint8_t(c + 38);
    if (c >= 108 && c <= 116) return uint8_t(c + 31);
    if (c == 117 || c == 118) return uint8_t(c + 44);
    if (c == 119) return 137;
    if (c >= 123 && c <= 132) return uint8_t(c + 102);
    if (c >= 133 && c <= 143) return uint8_t(c - 70);
    if (c >= 144 && c <= 148) return uint8_t(c - 34);
    if (c == 149) return 75;
    if (c == 192 || c == 193) return uint8_t(c - 73);
    if (c >= 199 && c <= 202) return uint8_t(c - 161);
    return c;
}

// The same for level 2 records, which need fewer changes: 33 becomes 210 and 48 becomes 225.
uint8_t ConvertGlyphCodeLevel2(uint8_t c)
{
    if (c >= 33 && c <= 37) return uint8_t(c + 177);
    if (c >= 48 && c <= 57) return uint8_t(c + 177);
    if (c >= 86 && c <= 94) return uint8_t(c + 53);
    if (c >= 121 && c <= 125) return uint8_t(c + 94);
    return c;
}

TGraficCharCounter::TGraficCharCounter(int32_t tick, int32_t yPos, int32_t data, uint8_t chr, int32_t lengthT,
                                       int32_t xDelta, int32_t val2)
    : TCounter(tick), yPos(yPos), Data(data), Char(chr), LengthT(lengthT), xDelta(xDelta), Val2(val2)
{
}

TGraficCharCounter::~TGraficCharCounter() = default;

std::unique_ptr<TGraficCharCounter> TGraficCharCounter::CreateCopy(const TGraficCharCounter &source)
{
    auto copy = std::make_unique<TGraficCharCounter>(source.Tick, source.yPos, source.Data, source.Char,
                                                     source.LengthT, source.xDelta, source.Val2);
    if (source.Attributes)
        copy->Attributes = TAttributeList::CreateCopy(*source.Attributes);
    // The constructor takes no Width, so it is carried over separately.
    copy->Width = source.Width;
    // Points BarInfo at the copy's own attributes; the source's pointer would dangle once the
    // source is gone.
    copy->CacheBarInfo();
    return copy;
}

// Reads one record in the field order of WriteRecord. Older levels are shorter: level 0 ends after
// Data, level 1 adds LengthT, xDelta and Val2, and level 2 adds the word that announces
// attributes.
std::unique_ptr<TGraficCharCounter> TGraficCharCounter::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag
    int32_t tick = reader.ReadInt32Raw();
    int32_t y = ReadVersionedInt(reader, reader.Format().HeaderType);
    uint8_t chr = reader.ReadByte();
    // Read raw because Data can be a bit set, for which a range check makes no sense.
    int32_t data = ReadFileWidthRaw(reader, false);
    auto entry = std::make_unique<TGraficCharCounter>(tick, y, data, chr, 0, 0, 0);
    const uint8_t level = reader.Format().Versions[16];
    if (level >= 1) {
        entry->LengthT = reader.ReadInt32Raw();
        entry->xDelta = ReadVersionedInt(reader, reader.Format().HeaderType);
        entry->Val2 = ReadVersionedInt(reader, reader.Format().HeaderType);
        entry->Char = level < 2 ? ConvertGlyphCodeLevel1(entry->Char) : level == 2 ? ConvertGlyphCodeLevel2(entry->Char)
                                                                                   : entry->Char;
        // Tests the converted code, so it has to follow the conversion above.
        if (level < 3 && entry->Char == BarMarkChar)
            entry->Data = 0;
    }
    // The level is tested first, since a level 1 record has no such word and reading one would eat
    // into the next record.
    if (level >= 2 && reader.ReadWord() == 1)
        entry->Attributes = TAttributeList::CreateFromReader(reader);
    // Records from WriteToScore hold the settings only as bits, so the attributes are rebuilt from
    // the same three values PackBarInfo fills, in a new list if none was read.
    if (entry->Char == BarSettingsChar) {
        if (!entry->Attributes)
            entry->Attributes = std::make_unique<TAttributeList>();
        entry->Attributes->SetBarInfoFromBits(0, uint32_t(entry->Data), uint32_t(entry->LengthT),
                                              uint32_t(entry->Val2));
    }
    entry->CacheBarInfo();
    return entry;
}

// Takes over nothing from this entry but its type; the result starts with code 32 and zero values.
std::unique_ptr<TCounter> TGraficCharCounter::CreateAt(int32_t tick) const
{
    return std::make_unique<TGraficCharCounter>(tick, 0, 0, 32, 0, 0, 0);
}

void TGraficCharCounter::WriteTo(ValueWriter &writer) const
{
    // A bar settings mark goes out as a plain symbol of code 101 one tick later, with only LengthT
    // kept: a mark at 960 is written at 961. The entry itself is not changed, and the checked
    // addition refuses the largest tick.
    if (Char == BarSettingsChar) {
        TGraficCharCounter stand(CheckedAddWide(Tick, 1), 0, 0, 101, LengthT, 0, 0);
        stand.WriteTo(writer);
        return;
    }
    WriteRecord(writer, Attributes != nullptr);
}

// withAttributes may be true only if Attributes is set, as the list is used without a further
// test.
void TGraficCharCounter::WriteRecord(ValueWriter &writer, bool withAttributes) const
{
    writer.WriteWord(RecordTag);
    writer.WriteInt32Raw(Tick);
    WriteVersionedInt(writer, yPos);
    writer.WriteByte(Char);
    WriteFileWidthRaw(writer, Data);
    writer.WriteInt32Raw(LengthT);
    WriteVersionedInt(writer, xDelta);
    WriteVersionedInt(writer, Val2);
    writer.WriteWord(withAttributes ? 1 : 0);
    if (withAttributes)
        Attributes->WriteTo(writer);
}

void TGraficCharCounter::WriteToScore(ValueWriter &writer) const
{
    const bool barSettings = Char == BarSettingsChar;
    if (barSettings && BarInfo) {
        // Packing into a temporary keeps this const entry as it is. The temporary has no attribute
        // list, hence the false below.
        TGraficCharCounter packed(Tick, yPos, Data, Char, LengthT, xDelta, Val2);
        PackBarInfo(packed);
        packed.WriteRecord(writer, false);
        return;
    }
    // Bar settings marks never write attributes here, even without BarInfo; their plain values go
    // out as they stand.
    WriteRecord(writer, Attributes && !barSettings);
}

void TGraficCharCounter::PackBarInfo()
{
    if (BarInfo)
        PackBarInfo(*this);
}

// Needs BarInfo. The target may be this entry itself, because Val2 is read before anything is
// written, and packing again gives the same values.
void TGraficCharCounter::PackBarInfo(TGraficCharCounter &into) const
{
    const TBarInfoAttribut &b = *BarInfo;
    uint32_t presence = 0, values = 0;
    const uint8_t states[4] = {b.KeyChange, b.BarChange, b.TuneChange, b.ShowBarNr};
    for (int i = 0; i < 4; ++i) {
        // State 0 sets neither bit, 1 only the presence bit, 2 both. KeyChange 2 with BarChange 1
        // gives presence 3 and values 1.
        if (states[i] != 0)
            presence |= 1u << i;
        if (states[i] == 2)
            values |= 1u << i;
    }
    uint32_t val2 = uint32_t(Val2);
    if (b.TakeNewStartBarNr != 0) {
        values |= 0x10;
        // The number sits in the low half with 10000 added: 1 is stored as 10001, or 0x2711.
        // Numbers from -42768 to 22767 fit, others raise the range error. The high half stays.
        val2 = (val2 & 0xFFFF0000u) | Half16(int64_t(b.NewStartBarNr) + 10000, "New start bar number");
    }
    if (b.TakeDeltaToNextBar != 0) {
        values |= 0x20;
        // The space takes the high half and leaves the low one: 240 together with start bar 1
        // gives 0x00F02711.
        val2 = (val2 & 0x0000FFFFu) | (Half16(b.TakeDeltaToNextBar, "Space to the next bar") << 16);
    }
    // This setting and the next have no presence bit, so states 0 and 1 are written alike.
    if (b.BarChangeEnd == 2)
        values |= 0x40;
    if (b.BarEndOpen == 2)
        values |= 0x80;
    // Alla breve: presence bit 4, on in value bit 8, the second sign in bit 9.
    if (b.AllaBreve != 0) {
        presence |= 0x10;
        // The sign is stored only while alla breve is on; state 1 sets just the presence bit.
        if (b.AllaBreve == 2)
            values |= b.AllaBreveSign != 0 ? 0x300 : 0x100;
    }
    into.LengthT = int32_t(presence);
    into.Data = int32_t(values);
    into.Val2 = int32_t(val2);
}

// Reads from the line after index to the end tag and leaves index on it, or on the last line if
// the tag is missing. Keys that do not occur keep the entry's present values.
bool TGraficCharCounter::ReadText(const std::vector<std::string> &lines, int &index, bool dropEmpty,
                                  std::string_view endTag)
{
    const int n = int(lines.size());
    if (index >= 0 && index < n) {
        int i = index + 1;
        for (; i < n; ++i) {
            const std::string &line = lines[size_t(i)];
            if (line.find(endTag) != std::string::npos)
                break;
            if (LineHas(line, " <Attr>")) {
                // Made once, so a second block would be read into the same list.
                if (!Attributes)
                    Attributes = std::make_unique<TAttributeList>();
                Attributes->ReadText(lines, i, " </Attr>");
                continue;
            }
            if (LineHas(line, " Char=")) {
                std::string code = DecodeHashBytes(KeyQuotedText(line, " Char="));
                // Only the first decoded byte counts; an empty text leaves Char as it was.
                if (!code.empty())
                    Char = uint8_t(code[0]);
                continue;
            }
            // Each remaining line is tried against all six keys, so their order in the text does
            // not matter.
            GetIntKey(line, " Tck=", Tick);
            GetIntKey(line, " yPos=", yPos);
            GetIntKey(line, " Data=", Data);
            GetIntKey(line, " LengthT=", LengthT);
            GetIntKey(line, " Val2=", Val2);
            GetIntKey(line, " xDelta=", xDelta);
        }
        index = std::min(i, n - 1);
    }
    // Has to come after the loop, which may just have created the attributes.
    CacheBarInfo();
    // Only a bar settings mark without attributes can be refused, and only if all its values but
    // the tick are 0.
    if (dropEmpty && Char == BarSettingsChar && !Attributes)
        return yPos != 0 || Data != 0 || LengthT != 0 || xDelta != 0 || Val2 != 0;
    return true;
}

void TGraficCharCounter::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + " Tck=" + std::to_string(Tick));
    PutIntKey(lines, indent, " yPos=", yPos);
    if (Char != 0)
        lines.push_back(indent + " Char=" + QuotedText(EncodeHashBytes(std::string(1, char(Char)))));
    // The settings of such a mark reach the text through its attributes, so the packed bits are
    // left out.
    if (Char != BarSettingsChar) {
        PutIntKey(lines, indent, " Data=", Data);
        PutIntKey(lines, indent, " LengthT=", LengthT);
        PutIntKey(lines, indent, " Val2=", Val2);
    }
    PutIntKey(lines, indent, " xDelta=", xDelta);
    if (Attributes)
        Attributes->WriteText(lines, indent, " <Attr>", " </Attr>");
}

// BarInfo does not own what it points to: it refers into Attributes and goes stale when that list
// is replaced, until this runs again.
void TGraficCharCounter::CacheBarInfo()
{
    BarInfo = Attributes ? Attributes->GetBarInfo() : nullptr;
}

bool TGraficCharCounter::HasBarInfo() const
{
    // Asks the attributes themselves, so the answer does not depend on the cache.
    return Attributes && Attributes->GetBarInfo();
}

namespace {

// The member pointer picks the setting. State 1 gives 0 and state 2 gives 1; any other state, or
// no settings at all, gives def.
int Placement(const TBarInfoAttribut *info, uint8_t TBarInfoAttribut::*field, int def)
{
    if (!info)
        return def;
    uint8_t v = info->*field;
    return v == 1 ? 0 : v == 2 ? 1 : def;
}

bool SettingIs(const TBarInfoAttribut *info, uint8_t TBarInfoAttribut::*field, uint8_t value)
{
    // Without settings the answer is false, whichever value is asked for.
    return info && info->*field == value;
}

}  // namespace

int TGraficCharCounter::BarInfoPlacement(int def) const
{
    // Reads KeyChange, although the method's name speaks of the bar info.
    return Placement(BarInfo, &TBarInfoAttribut::KeyChange, def);
}

int TGraficCharCounter::BarChangePlacement(int def) const
{
    return Placement(BarInfo, &TBarInfoAttribut::BarChange, def);
}

int TGraficCharCounter::TuneChangePlacement(int def) const
{
    return Placement(BarInfo, &TBarInfoAttribut::TuneChange, def);
}

bool TGraficCharCounter::HasBarChange() const
{
    // True for state 1 as well, unlike BarChangeIsTwo.
    return BarInfo && BarInfo->BarChange != 0;
}

bool TGraficCharCounter::HasTuneChange() const
{
    return BarInfo && BarInfo->TuneChange != 0;
}

bool TGraficCharCounter::BarChangeIsTwo() const
{
    return SettingIs(BarInfo, &TBarInfoAttribut::BarChange, 2);
}

bool TGraficCharCounter::TuneChangeIsTwo() const
{
    return SettingIs(BarInfo, &TBarInfoAttribut::TuneChange, 2);
}

bool TGraficCharCounter::ShowBarNrIsTwo() const
{
    return SettingIs(BarInfo, &TBarInfoAttribut::ShowBarNr, 2);
}

bool TGraficCharCounter::BarChangeEndIsTwo() const
{
    return SettingIs(BarInfo, &TBarInfoAttribut::BarChangeEnd, 2);
}

bool TGraficCharCounter::BarEndOpenIsTwo() const
{
    return SettingIs(BarInfo, &TBarInfoAttribut::BarEndOpen, 2);
}

bool TGraficCharCounter::TakesNewStartBarNr() const
{
    return BarInfo && BarInfo->TakeNewStartBarNr != 0;
}

int32_t TGraficCharCounter::NewStartBarNr() const
{
    // 0 can be a real number or mean there are no settings; TakesNewStartBarNr tells them apart.
    return BarInfo ? BarInfo->NewStartBarNr : 0;
}

bool TGraficCharCounter::HasDeltaToNextBar() const
{
    return BarInfo && BarInfo->TakeDeltaToNextBar != 0;
}

int32_t TGraficCharCounter::DeltaToNextBar() const
{
    // Here 0 means no space is set, as HasDeltaToNextBar tests the same field.
    return BarInfo ? BarInfo->TakeDeltaToNextBar : 0;
}

// The rectangle is relative to the glyph's reference point. Table values are scaled and cut
// towards zero, while Width goes in unscaled and so must already be in the target's units.
void TGraficCharCounter::GetGlyphRect(TGlyphRect &rect, double scale) const
{
    for (const GlyphBox &box : GlyphBoxes) {
        if (Char < box.first || Char > box.last)
            continue;
        rect.Left = Trunc(box.left * scale);
        rect.Top = Trunc(box.top * scale);
        rect.Right = Trunc(box.right * scale);
        rect.Bottom = Trunc(box.bottom * scale);
        // A negative Width keeps the table's edge. Code 132 at scale 0.5 with Width 80 gives left
        // -2, top -12, right 80, bottom 22.
        if (box.rule == GlyphBox::StretchRight && Width >= 0) {
            rect.Right = Width;
        } else if (box.rule == GlyphBox::VerticalVal2 && Val2 < 0 && Width >= 0) {
            // The box reaches Val2 up and down from the reference point. Val2 -30, Width 50 and
            // scale 0.5 give left -1, top -15, right 51, bottom 15.
            rect.Left = Trunc(-3 * scale);
            rect.Top = Trunc(Val2 * scale);
            rect.Right = CheckedAddWide(Width, Trunc(3 * scale));
            // Negated as a double, since the smallest int32_t has no positive counterpart.
            rect.Bottom = Trunc(-double(Val2) * scale);
        }
        return;
    }
    // Codes without a row get a small box that ignores the scale, so the caller always has a
    // rectangle with some area.
    rect = TGlyphRect{0, 0, 10, 10};
}

void TGraficCharCounter::AdjustGlyphOrigin(int32_t &x, int32_t &y, double scale) const
{
    for (const GlyphShift &shift : GlyphShifts) {
        if (Char < shift.first || Char > shift.last)
            continue;
        // Shifts are rounded, not cut like the box edges. Code 38 at scale 0.5 moves x by -1 and y
        // by 2, from 1.5. Codes without a row leave x and y alone.
        x = CheckedAddWide(x, RoundHalfEven(shift.dx * scale));
        y = CheckedAddWide(y, RoundHalfEven(shift.dy * scale));
        return;
    }
}
