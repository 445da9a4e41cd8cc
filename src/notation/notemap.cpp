/*
 * Keeps a note map in two forms: the rows, and a 256-byte key table derived from them that answers
 * the key lookups. Code that changes rows must call BuildKeyTable afterwards, or the lookups go on
 * using the old table. Shared field tables drive both the binary record and the text form. Reading
 * the binary record restores the stored key table as it is, while reading text rebuilds it from
 * the rows.
 */
#include "notemap.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/recordtags.h"
#include "foundation/textfuncs.h"
#include "notation/deffile.h"

#include <algorithm>

namespace {

using V = TMapValue;
// The defaults have to equal the values of Reset: WriteText leaves out keys at their default, and
// a row read from text starts from Reset. The leading space keeps " Key=" from being a part of "
// MapKey=".
constexpr TField<V> MapValueFields[] = {
    {" Key=", &V::Key, {.Binary = fbFileInt, .Default = 60}},
    {" MapKey=", &V::MapKey, {.Binary = fbFileInt, .Default = 60}},
    {" Value=", &V::Value, {.Binary = fbFileInt}},
    {" Color=", &V::Color, {.Binary = fbFileInt}},
    {" NColor=", &V::NColor, {.Binary = fbFileInt}},
    {" Name=", &V::Name},
    {" Voice=", &V::Voice, {.Range = frKeep}},
};

// The binary form holds the rows and the key table after the name and the
// kind; the text form writes the kind last.
using M = TNotenMap;
// The default kind is the one Reset sets, not the nmkPlain a new map starts with. CreateCopy uses
// this table too, so members not listed here, such as Values and KeyTable, have to be copied by
// hand.
constexpr TField<M> NotenMapFields[] = {
    {" MapName=", &M::MapName},
    {" Type=", &M::Kind, {.Default = nmkColorDrum, .TextGroup = 1}},
    {" nLines=", &M::nLines, {.Binary = fbFileInt, .Default = 5}},
    {" NoSign=", &M::NoSign, {.Binary = fbTagged}},
    {" SteamHoriz=", &M::SteamHoriz, {.Binary = fbTagged}},
    {" NoteText=", &M::NoteText, {.Binary = fbTagged}},
    {" PolyOn=", &M::PolyOn, {.Binary = fbTagged}},
    {" DrumSound=", &M::DrumSound, {.Binary = fbTagged}},
    {" ShortNeck=", &M::ShortNeck, {.Binary = fbTagged}},
};
// Name and kind go before the rows in the binary record, the other seven fields after the key
// table. A field inserted above " nLines=" would land in the head and change the record.
constexpr auto MapHeadFields = FieldsBefore(NotenMapFields, " nLines=");
constexpr auto MapTailFields = std::span(NotenMapFields).subspan(MapHeadFields.size());

}  // namespace

TMapValue::TMapValue(int32_t key, int32_t mapKey, int32_t value, std::string name, int32_t color, int32_t nColor,
                     uint8_t voice)
    : Key(key), MapKey(mapKey), Value(value), Color(color), NColor(nColor), Name(std::move(name)), Voice(voice)
{
}

void TMapValue::Reset()
{
    *this = TMapValue(60, 60, 0, {}, 0, 0, 0);
}

// A digit other than 1 counts as off, except for drumSound, where it means true: "DrumSound=0" in
// a section gives DrumSound == true.
TNotenMap::TNotenMap(std::string name, const std::string &typeText, int32_t lines, int sign, int steam, int text,
                     int poly, int drumSound, int shortNeck)
    : MapName(std::move(name)), Kind(KindOfTypeText(typeText)), nLines(lines), NoSign(sign == 1),
      SteamHoriz(steam == 1), NoteText(text == 1), PolyOn(poly == 1), DrumSound(drumSound != 1),
      ShortNeck(shortNeck == 1)
{
}

// Does not return nmkDrum: both drum texts give nmkColorDrum, and an unknown text, "Plain" and
// "noType" included, gives nmkPlain.
uint8_t TNotenMap::KindOfTypeText(const std::string &typeText)
{
    const std::string upper = UpperText(typeText);
    if (upper == "DRUM" || upper == "COLORDRUM")
        return nmkColorDrum;
    if (upper == "COLORNOTE")
        return nmkColorNote;
    return nmkPlain;
}

std::unique_ptr<TNotenMap> TNotenMap::CreateFromKeyTable(const std::array<uint8_t, 256> &table, int32_t lines,
                                                         bool noSign)
{
    auto map = std::make_unique<TNotenMap>();
    map->MapName = "DrumMap";
    map->Kind = nmkColorDrum;
    map->KeyTable = table;
    map->nLines = lines;
    map->NoSign = noSign;
    map->DrumSound = true;
    for (int k = 0; k < 128; ++k) {
        // Even bytes hold notation keys, odd bytes values. With table[72] = 62 and table[73] = 0,
        // MIDI key 36 gets a row with MapKey 62, Value 0 and the name "62"; an Unmapped key gets
        // no row.
        uint8_t notationKey = table[2 * k];
        if (notationKey != Unmapped)
            map->Values->Add(std::make_unique<TMapValue>(k, notationKey, table[2 * k + 1],
                                                         std::to_string(notationKey), 0, 0, 0));
    }
    return map;
}

std::unique_ptr<TNotenMap> TNotenMap::CreateCopy() const
{
    auto copy = std::make_unique<TNotenMap>();
    CopyFields(*copy, *this, NotenMapFields);
    for (int i = 0; i < Values->Count(); ++i)
        copy->Values->Add(Values->Row(i)->CreateCopy());
    // Copied, not rebuilt, since a table read from a song record can differ from its rows.
    copy->KeyTable = KeyTable;
    return copy;
}

void TNotenMap::BuildKeyTable()
{
    // Filled aside and assigned at the end, so a row out of range throws with the old KeyTable
    // intact.
    std::array<uint8_t, 256> table;
    for (int k = 0; k < 128; ++k) {
        table[2 * k] = Unmapped;
        // A key without a row becomes Unmapped but keeps its old value byte, which KeyFlagOf still
        // returns.
        table[2 * k + 1] = KeyTable[2 * k + 1];
    }
    for (int i = 0; i < Values->Count(); ++i) {
        const TMapValue &row = *Values->Row(i);
        if (row.Key < 0 || row.Key > 127 || row.MapKey < 0 || row.MapKey > 255 || row.Value < 0 || row.Value > 255)
            throw ERangeError(ErrorText(17798, "Notenmap \"%1\": Zeile %2 außerhalb des Bereichs", CodePageToUtf8(MapName), std::to_string(row.Key)));
        // With two rows for one key the table follows the last, while FindMapValue returns the
        // first.
        table[2 * row.Key] = uint8_t(row.MapKey);
        table[2 * row.Key + 1] = uint8_t(row.Value);
    }
    KeyTable = table;
}

TMapValue *TNotenMap::FindMapValue(int32_t midiKey) const
{
    if (midiKey < 0 || midiKey > 127)
        return nullptr;
    for (int i = 0; i < Values->Count(); ++i)
        if (Values->Row(i)->Key == midiKey)
            return Values->Row(i);
    return nullptr;
}

uint8_t TNotenMap::NotationKeyOf(int32_t midiKey) const
{
    // A table that was never built holds zeros, so a plain library map, which BuildKeyTables
    // passes over, answers 0 here and not Unmapped.
    return midiKey < 0 || midiKey > 127 ? Unmapped : KeyTable[2 * midiKey];
}

uint8_t TNotenMap::KeyFlagOf(int32_t midiKey) const
{
    return midiKey < 0 || midiKey > 127 ? 0 : KeyTable[2 * midiKey + 1];
}

uint8_t TNotenMap::MidiKeyOf(uint8_t notationKey) const
{
    for (int k = 0; k < 128; ++k)
        if (KeyTable[2 * k] == notationKey)
            return uint8_t(k);
    return Unmapped;
}

void TNotenMap::Reset()
{
    MapName.clear();
    Kind = nmkColorDrum;
    nLines = 5;
    NoSign = SteamHoriz = NoteText = PolyOn = DrumSound = ShortNeck = false;
    KeyTable.fill(0);
}

std::unique_ptr<TNotenMapList> TNotenMapList::CreateCopy() const
{
    auto copy = std::make_unique<TNotenMapList>();
    for (int i = 0; i < Count(); ++i)
        copy->Add(GetMap(i)->CreateCopy());
    return copy;
}

TNotenMap *TNotenMapList::GetMap(int index) const
{
    return index < 0 || index >= Count() ? nullptr : SharedItemAs<TNotenMap>(index);
}

TNotenMap *TNotenMapList::GetMapFiltered(int index, bool flag) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    for (int i = 0; i < Count(); ++i) {
        TNotenMap *map = GetMap(i);
        // Only a map with the wanted flag counts index down. With the flags true, false, true, a
        // call for index 1 and true passes the first map, skips the second and returns the third.
        if (map->DrumSound == flag && index-- == 0)
            return map;
    }
    return nullptr;
}

TNotenMap *TNotenMapList::FindBrindoMap() const
{
    for (int i = 0; i < Count(); ++i)
        if (GetMap(i)->MapName.find("Brindo") != std::string::npos)
            return GetMap(i);
    return nullptr;
}

uint8_t TNotenMapList::MapKind(int index) const
{
    const TNotenMap *map = GetMap(index);
    return map ? map->Kind : uint8_t(nmkDrum);
}

void TNotenMapList::BuildKeyTables()
{
    for (int i = 0; i < Count(); ++i) {
        TNotenMap *map = GetMap(i);
        if (map->Kind == nmkDrum || map->Kind == nmkColorNote || map->Kind == nmkColorDrum)
            map->BuildKeyTable();
    }
}

// ---- Song forms ----------------------------------------------------------------

namespace {

bool Holds(const std::string &line, std::string_view key)
{
    return line.find(key) != std::string::npos;
}

}  // namespace

void TMapValue::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<Item>");
    WriteFieldKeys(lines, indent, *this, MapValueFields);
    lines.push_back(indent + "</Item>");
}

void TMapList::ReadText(const std::vector<std::string> &lines, int &index)
{
    TMapValue *row = nullptr;
    while (index + 1 < int(lines.size())) {
        // index names the last line consumed, so returning on "</MapList>" lets the caller go on
        // with the line after it. Without a closing tag, reading stops at the last line and
        // reports no error.
        const std::string &line = lines[size_t(++index)];
        if (Holds(line, "</MapList>"))
            return;
        if (Holds(line, "<Item>")) {
            auto fresh = std::make_unique<TMapValue>();
            row = fresh.get();
            Add(std::move(fresh));
        } else if (row && !Holds(line, "</Item>")) {
            ReadFieldKeys(line, *row, MapValueFields);
        }
    }
}

// CreateFromReader has to read in this very order: tag, head fields, list header, tagged rows, key
// table, tail fields.
void TNotenMap::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtNotenMap);
    WriteFields(writer, *this, MapHeadFields);
    Values->WriteHeader(writer);
    for (int i = 0; i < Values->Count(); ++i) {
        writer.WriteWord(rtMapValue);
        WriteFields(writer, *Values->Row(i), MapValueFields);
    }
    writer.Write(KeyTable.data(), KeyTable.size());
    WriteFields(writer, *this, MapTailFields);
}

std::unique_ptr<TNotenMap> TNotenMap::CreateFromReader(ValueReader &reader)
{
    auto map = std::make_unique<TNotenMap>();
    // Tag words, here and before each row, are read past without being compared.
    reader.ReadWord();
    ReadFields(reader, *map, MapHeadFields);
    TWoxList header(reader);
    for (int32_t i = 0; i < header.StoredCount; ++i) {
        auto row = std::make_unique<TMapValue>();
        reader.ReadWord();
        ReadFields(reader, *row, MapValueFields);
        map->Values->Add(std::move(row));
    }
    reader.Read(map->KeyTable.data(), map->KeyTable.size());
    ReadFields(reader, *map, MapTailFields);
    return map;
}

void TNotenMap::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    WriteFieldKeys(lines, indent, *this, NotenMapFields);
    if (Values->Count() == 0)
        return;
    lines.push_back(indent + "<MapList>");
    for (int i = 0; i < Values->Count(); ++i)
        Values->Row(i)->WriteText(lines, indent + " ");
    lines.push_back(indent + "</MapList>");
}

void TNotenMap::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    // Existing rows stay and the rows read are added after them, so a map meant to hold just this
    // block has to start without rows.
    Reset();
    while (index + 1 < int(lines.size())) {
        const std::string &line = lines[size_t(++index)];
        if (Holds(line, closingTag))
            break;
        if (Holds(line, "<MapList>"))
            Values->ReadText(lines, index);
        else
            ReadFieldKeys(line, *this, NotenMapFields);
    }
    // The text form carries no key table, so it is derived here; a row out of range makes the
    // whole read throw.
    BuildKeyTable();
}
