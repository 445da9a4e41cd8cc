#include "notemap.h"

#include "foundation/errors.h"

#include <algorithm>
#include <cctype>

TMapValue::TMapValue(int32_t key, int32_t mapKey, int32_t value, std::string name, int32_t color, int32_t nColor,
                     uint8_t voice)
    : Key(key), MapKey(mapKey), Value(value), Color(color), NColor(nColor), Name(std::move(name)), Voice(voice)
{
}

void TMapValue::Reset()
{
    *this = TMapValue(60, 60, 0, {}, 0, 0, 0);
}

TNotenMap::TNotenMap(std::string name, const std::string &typeText, int32_t lines, int sign, int steam, int text,
                     int poly, int drumSound, int shortNeck)
    : MapName(std::move(name)), Kind(KindOfTypeText(typeText)), nLines(lines), NoSign(sign == 1),
      SteamHoriz(steam == 1), NoteText(text == 1), PolyOn(poly == 1), DrumSound(drumSound != 1),
      ShortNeck(shortNeck == 1)
{
}

uint8_t TNotenMap::KindOfTypeText(const std::string &typeText)
{
    std::string upper = typeText;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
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
    copy->MapName = MapName;
    copy->Kind = Kind;
    for (int i = 0; i < Values->Count(); ++i)
        copy->Values->Add(Values->Row(i)->CreateCopy());
    copy->KeyTable = KeyTable;
    copy->nLines = nLines;
    copy->NoSign = NoSign;
    copy->SteamHoriz = SteamHoriz;
    copy->NoteText = NoteText;
    copy->PolyOn = PolyOn;
    copy->DrumSound = DrumSound;
    copy->ShortNeck = ShortNeck;
    return copy;
}

void TNotenMap::BuildKeyTable()
{
    std::array<uint8_t, 256> table;
    for (int k = 0; k < 128; ++k) {
        table[2 * k] = Unmapped;
        table[2 * k + 1] = KeyTable[2 * k + 1];
    }
    for (int i = 0; i < Values->Count(); ++i) {
        const TMapValue &row = *Values->Row(i);
        if (row.Key < 0 || row.Key > 127 || row.MapKey < 0 || row.MapKey > 255 || row.Value < 0 || row.Value > 255)
            throw ERangeError("Note map \"" + MapName + "\": row " + std::to_string(row.Key) + " out of range");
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
    return index < 0 || index >= Count() ? nullptr : ItemAs<TNotenMap>(index);
}

TNotenMap *TNotenMapList::GetMapFiltered(int index, bool flag) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    for (int i = 0; i < Count(); ++i) {
        TNotenMap *map = GetMap(i);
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
