/*
 * Keeps the key changes of a song in a list ordered by bar and converts key numbers to pitches,
 * accidentals and an older numbering. The binary and the text reader both put entries in through
 * SetKeyAtBar, which merges neighbours of the same key. SetKeyAtBar needs a first entry, so the
 * constructor and ReadFrom add C at bar 1 before anything else. The bar lookups search from the
 * end of the list and rely on its order. Shifting, scaling and transposing change entries in place
 * and do not merge them again.
 */
#include "song/maps/keysigmap.h"

#include "foundation/errors.h"
#include "foundation/recordtags.h"
#include "song/filewidth.h"
#include "song/keylines.h"
#include "song/listheader.h"
#include "song/events/ticklist.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Entry 20 of the reader's version table: 1 or more once keys use the current numbering.
constexpr size_t KeyLevelEntry = 20;

// The sum is formed in 64 bits, so a result outside int32 is seen and refused instead of wrapping.
int32_t Moved(int32_t value, int64_t delta)
{
    const int64_t r = int64_t(value) + delta;
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        throw ERangeError(ErrorText(14218, "Überlauf beim Verschieben der Tonarten: %1", std::to_string(r)));
    return int32_t(r);
}

void CheckKeyByte(int64_t key)
{
    if (key < 0 || key > 255)
        throw ERangeError(ErrorText(14219, "Tonart außerhalb des Bereichs: %1", std::to_string(key)));
}

// Pitch class of each key number; numbers above 15 are C.
constexpr std::array<uint8_t, 16> KeyPitchClass = {0, 1, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 11, 11};
// Key number of each pitch class, in the usual and in the alternative spelling.
constexpr std::array<uint8_t, 12> KeyOfPitch = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13};
constexpr std::array<uint8_t, 12> KeyOfPitchAlternative = {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 14};
// Accidentals of each key number.
constexpr std::array<int8_t, 16> KeyAccidentals = {0, 7, -5, 2, -3, 4, -1, 6, -6, 1, -4, 3, -2, 5, 5, -7};
// Keys of 1..7 sharps and of 1..7 flats.
constexpr std::array<uint8_t, 7> SharpKeys = {9, 3, 11, 5, 13, 7, 1};
constexpr std::array<uint8_t, 7> FlatKeys = {6, 12, 4, 10, 2, 8, 15};

}  // namespace

// ---- Key numbers ----

uint8_t TransposeKey(int32_t key, int32_t semitones, bool alternative)
{
    CheckKeyByte(key);
    // Zero semitones must return before the tables are used, because they would respell the key:
    // 15 has pitch 11, which KeyOfPitch turns into 13.
    if (semitones == 0)
        return uint8_t(key);
    if (semitones < -24)
        throw ERangeError(ErrorText(14220, "Transposition außerhalb des Bereichs: %1", std::to_string(semitones)));
    // Adding 24 keeps the left side of % from going negative, which is why fewer than -24
    // semitones are refused above. Key 9 moved by -3 gives offset 21 % 12 = 9 and pitch 7, then 16
    // % 12 = 4, and KeyOfPitch[4] is 5: G goes down to E.
    const int64_t offset = (int64_t(semitones) + 24) % 12;
    const int64_t pitch = key <= 15 ? KeyPitchClass[size_t(key)] : 0;
    const size_t p = size_t((offset + pitch) % 12);
    return alternative ? KeyOfPitchAlternative[p] : KeyOfPitch[p];
}

bool KeyUsesSharps(int32_t key)
{
    // The default also takes C and numbers outside 0..15, so they report sharps.
    switch (key) {
    case 2: case 4: case 6: case 8: case 10: case 12: case 15:
        return false;
    default:
        return true;
    }
}

int32_t KeyToAccidentals(int32_t key)
{
    return key >= 0 && key <= 15 ? KeyAccidentals[size_t(key)] : 0;
}

// Reverses KeyToAccidentals for keys 0..15 except 14: its 5 sharps are also those of 13 and come
// back as 13.
uint8_t AccidentalsToKey(int32_t accidentals)
{
    if (accidentals >= 1 && accidentals <= 7)
        return SharpKeys[size_t(accidentals - 1)];
    // One flat gives index 0 and so key 6 (F); seven flats give index 6 and key 15.
    if (accidentals <= -1 && accidentals >= -7)
        return FlatKeys[size_t(-accidentals - 1)];
    return 0;
}

uint8_t UpgradeKeyIndex(int32_t oldKey)
{
    return oldKey >= 1 && oldKey <= 12 ? uint8_t(oldKey + 1) : 0;
}

// ---- TTonartObj ----

std::unique_ptr<TTonartObj> TTonartObj::CreateCopy(const TTonartObj &source)
{
    return std::make_unique<TTonartObj>(source.BarNr, source.Tick, source.Tonart);
}

std::unique_ptr<TTonartObj> TTonartObj::CreateFromReader(ValueReader &reader)
{
    // The reads follow the order in which WriteTo writes a record: tag, bar, key, tick. The two
    // must change together.
    reader.ReadWord();   // record tag, not tested
    const int32_t bar = ReadFileWidthRaw(reader, true);
    uint8_t key = reader.ReadByte();
    const int32_t tick = reader.ReadInt32Raw();
    // Version entry 0 marks the older numbering, where a stored 8 becomes 9 (G) and 0 stays 0.
    if (reader.Format().Versions[KeyLevelEntry] == 0)
        key = UpgradeKeyIndex(key);
    CheckKeyByte(key);
    CheckedValue(bar, 1, LastSongBarNumber, "BarNr");
    CheckedValue(tick, 0, LastSongTick, "Tick");
    return std::make_unique<TTonartObj>(bar, tick, key);
}

void TTonartObj::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtTonartObj);
    WriteVersionedInt(writer, BarNr);
    // StringFormat 2 takes keys from 2 up one lower, which UpgradeKeyIndex reverses for 2..13: 9
    // goes out as 8. Keys 0 and 1 go out unchanged.
    writer.WriteByte(writer.Format().StringFormat == 2 && Tonart >= 2 ? uint8_t(Tonart - 1) : Tonart);
    writer.WriteInt32Raw(Tick);
}

void TTonartObj::ReadText(const std::vector<std::string> &lines, int &index)
{
    const int n = int(lines.size());
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (LineHas(line, "</TonartObj>"))
            break;
        GetIntKey(line, " Tick=", Tick);
        GetIntKey(line, " BarNr=", BarNr);
        // The key is parsed as 32 bits and checked before it is narrowed; otherwise 256 would
        // silently become 0.
        if (LineHas(line, " Tonart=")) {
            const int32_t key = KeyInt(line, " Tonart=");
            CheckKeyByte(key);
            Tonart = uint8_t(key);
        }
    }
    // Ends on the closing tag, or on the last line when the tag is missing, and never moves back.
    // The caller steps past this line itself.
    index = std::max(index, std::min(i, n - 1));
    // Checked after the whole block, so values kept from before the call are tested as well.
    CheckedValue(BarNr, 1, LastSongBarNumber, "BarNr");
    CheckedValue(Tick, 0, LastSongTick, "Tick");
}

void TTonartObj::WriteText(std::vector<std::string> &lines, const std::string &prefix) const
{
    lines.push_back(prefix + "<TonartObj>");
    lines.push_back(prefix + " Tick=" + std::to_string(Tick));
    lines.push_back(prefix + " BarNr=" + std::to_string(BarNr));
    lines.push_back(prefix + " Tonart=" + std::to_string(Tonart));
    lines.push_back(prefix + "</TonartObj>");
}

// ---- TTonartListe ----

TTonartListe::TTonartListe()
{
    Add(std::make_unique<TTonartObj>(1, 0, 0));
}

std::unique_ptr<TTonartListe> TTonartListe::CreateFromReader(ValueReader &reader)
{
    auto map = std::make_unique<TTonartListe>();
    map->ReadFrom(reader);
    return map;
}

void TTonartListe::ReadFrom(ValueReader &reader)
{
    ClearItems();
    StoredCount = reader.ReadWord();
    reader.ReadWord();   // capacity
    reader.ReadWord();
    // A song's map always holds its initial key at tick 0 (C when the form
    // holds none); the entries are put in as the text form's are, so that
    // both forms read one map alike.
    Add(std::make_unique<TTonartObj>(1, 0, 0));
    // The loop runs over the count stored in the file, not Count(), which can be smaller once
    // SetKeyAtBar has merged entries.
    const int32_t stored = StoredCount;
    for (int32_t i = 0; i < stored; ++i) {
        const std::unique_ptr<TTonartObj> entry = TTonartObj::CreateFromReader(reader);
        SetKeyAtBar(entry->BarNr, entry->Tick, entry->Tonart);
    }
}

void TTonartListe::WriteTo(ValueWriter &writer) const
{
    WriteListHeader(writer, Count());
    for (int i = 0; i < Count(); ++i)
        Entry(i)->WriteTo(writer);
}

void TTonartListe::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    TTonartObj block(1, 0, 0);   // reused: a key missing from a block keeps the previous block's value
    ++index;
    while (index >= 0 && index < int(lines.size())) {
        const std::string &line = lines[size_t(index)];
        if (LineHas(line, closingTag))
            break;
        if (LineHas(line, "<TonartObj>")) {
            block.ReadText(lines, index);
            SetKeyAtBar(block.BarNr, block.Tick, block.Tonart);
        }
        // After a block the index stands on its closing tag, so this step leads to the line behind
        // it.
        ++index;
    }
}

void TTonartListe::WriteText(std::vector<std::string> &lines, const std::string &prefix) const
{
    for (int i = 0; i < Count(); ++i)
        Entry(i)->WriteText(lines, prefix);
}

const TTonartObj &TTonartListe::FirstEntry() const
{
    if (Count() == 0)
        throw ERangeError(ListIndexText(0));
    return *Entry(0);
}

uint8_t TTonartListe::KeyAtBar(int32_t bar) const
{
    if (Count() == 0)
        return 0;
    // Searching backwards finds the latest entry at or before the bar first. A bar before the
    // first entry takes the first entry's key.
    for (int i = Count() - 1; i >= 0; --i)
        if (Entry(i)->BarNr <= bar)
            return Entry(i)->Tonart;
    return Entry(0)->Tonart;
}

int TTonartListe::KeyChangeIndexAtBar(int32_t bar) const
{
    // Stops at index 1, because entry 0 is the initial key and not a change. An empty map skips
    // the loop and gives -1.
    for (int i = Count() - 1; i >= 1; --i)
        if (Entry(i)->BarNr <= bar)
            return i;
    return -1;
}

const TTonartObj *TTonartListe::KeyChangeAtBar(int32_t bar) const
{
    const int i = KeyChangeIndexAtBar(bar);
    return i >= 0 ? Entry(i) : nullptr;
}

TTonartObj *TTonartListe::KeyChangeAtBar(int32_t bar)
{
    const int i = KeyChangeIndexAtBar(bar);
    return i >= 0 ? Entry(i) : nullptr;
}

bool TTonartListe::IsKeyChangeTick(int32_t tick) const
{
    for (int i = 1; i < Count(); ++i)
        if (Entry(i)->Tick == tick)
            return true;
    return false;
}

int TTonartListe::IndexOfTick(const TTonartObj &entry) const
{
    // Compares ticks only, so a copy of an entry finds its counterpart too.
    for (int i = 0; i < Count(); ++i)
        if (Entry(i)->Tick == entry.Tick)
            return i;
    return -1;
}

// An entry already at the bar keeps its tick and takes the new key; otherwise a new entry goes in
// behind the earlier bars.
void TTonartListe::SetKeyAtBar(int32_t bar, int32_t tick, uint8_t key)
{
    FirstEntry();   // the map needs its first entry
    int d = 0;
    while (d < Count() && Entry(d)->BarNr != bar)
        ++d;
    if (d < Count()) {
        Entry(d)->Tonart = key;
    } else {
        d = 0;
        while (d < Count() && Entry(d)->BarNr <= bar)
            ++d;
        Insert(d, std::make_unique<TTonartObj>(bar, tick, key));
    }
    // The follower is removed first, while index d still points at the entry just set. With C at
    // bar 1, G at bar 5 and C at bar 9, setting C at bar 5 removes bar 9 and then bar 5, leaving
    // bar 1 alone.
    if (d + 1 < Count() && Entry(d + 1)->Tonart == Entry(d)->Tonart)
        DeleteItem(d + 1);
    if (d >= 1 && Entry(d - 1)->Tonart == Entry(d)->Tonart)
        DeleteItem(d);
}

void TTonartListe::MakeAsRead()
{
    // The vector owns the old entries while the list is rebuilt from them, so they must stay alive
    // until the loop below is done.
    std::vector<std::unique_ptr<TWoxObject>> entries;
    while (Count() > 0)
        entries.push_back(Extract(0));
    Add(std::make_unique<TTonartObj>(1, 0, 0));
    for (const auto &entry : entries) {
        const auto &key = static_cast<const TTonartObj &>(*entry);
        SetKeyAtBar(key.BarNr, key.Tick, key.Tonart);
    }
}

// A change exactly at the tick moves along, whereas PullKeysBack leaves one there in place. Entry
// 0 stays in both.
void TTonartListe::ShiftKeysFrom(int32_t tick, int32_t tickDelta, int32_t barDelta)
{
    for (int i = 1; i < Count(); ++i) {
        TTonartObj *e = Entry(i);
        if (e->Tick >= tick) {
            e->Tick = Moved(e->Tick, tickDelta);
            e->BarNr = Moved(e->BarNr, barDelta);
        }
    }
}

void TTonartListe::PullKeysBack(int32_t tick, int32_t tickDelta, int32_t barDelta)
{
    for (int i = 1; i < Count(); ++i) {
        TTonartObj *e = Entry(i);
        if (e->Tick > tick) {
            // The delta is widened before it is negated, since the lowest int32 has no positive
            // counterpart in 32 bits.
            e->Tick = Moved(e->Tick, -int64_t(tickDelta));
            e->BarNr = Moved(e->BarNr, -int64_t(barDelta));
        }
    }
}

// Copies are appended with Add behind whatever the destination holds, without sorting or merging.
// Ticks become relative, so 1920 copied from 960 on gives 960, but bar numbers stay as they were.
void TTonartListe::CopyKeysInRange(int32_t fromTick, int32_t toTick, TTonartListe &destination) const
{
    for (int i = 0; i < Count(); ++i) {
        const TTonartObj *e = Entry(i);
        if (e->Tick >= fromTick && e->Tick < toTick)
            destination.Add(std::make_unique<TTonartObj>(e->BarNr, Moved(e->Tick, -int64_t(fromTick)), e->Tonart));
    }
}

// Includes the initial key when its tick lies in the range, and uses the usual spelling.
// Neighbours that end up with the same key both stay.
void TTonartListe::TransposeRange(int32_t semitones, int32_t fromTick, int32_t toTick)
{
    for (int i = 0; i < Count(); ++i) {
        TTonartObj *e = Entry(i);
        if (e->Tick >= fromTick && e->Tick < toTick)
            e->Tonart = TransposeKey(e->Tonart, semitones, false);
    }
}

// Bar numbers do not depend on the resolution, so only the ticks are scaled.
void TTonartListe::ScaleTicks(double factor)
{
    for (int i = 0; i < Count(); ++i)
        Entry(i)->Tick = ScaleTick(Entry(i)->Tick, factor);
}

// The source must be another map, because this one is emptied before the copying starts.
void TTonartListe::CopyFrom(const TTonartListe &source)
{
    ClearItems();
    for (int i = 0; i < source.Count(); ++i)
        TWoxList::Add(TTonartObj::CreateCopy(*source.Entry(i)));
}
