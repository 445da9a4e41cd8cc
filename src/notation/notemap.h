#pragma once
// Note maps: for every MIDI key of a drum or colour-note track, the staff
// position its note is drawn at, a value for the note painter, colours, a
// voice and a name. The program keeps a library of them (MidiMap.ini); a
// drum staff's print track holds its own copy.
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One row of a note map.
class TMapValue : public TWoxObject {
public:
    TMapValue() { Reset(); }
    TMapValue(int32_t key, int32_t mapKey, int32_t value, std::string name, int32_t color, int32_t nColor,
              uint8_t voice);
    std::unique_ptr<TMapValue> CreateCopy() const { return std::make_unique<TMapValue>(*this); }
    void Reset();   // key and notation key 60, everything else 0 or empty
    // The "<Item>" block; keys equal to the Reset values are left out.
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    int32_t Key = 60;      // MIDI key 0..127
    int32_t MapKey = 60;   // notation key: the pitch of the staff position (0..255)
    int32_t Value = 0;     // handed to the note painter (head code of drum rows)
    int32_t Color = 0;
    int32_t NColor = 0;
    std::string Name;
    uint8_t Voice = 0;
};

// The rows of a map, in file order.
class TMapList : public TWoxList {
public:
    TMapValue *Row(int index) const { return SharedItemAs<TMapValue>(index); }
    // From the line after index up to the line holding "</MapList>" (index
    // left there); a row starts at each "<Item>".
    void ReadText(const std::vector<std::string> &lines, int &index);
};

// Map kinds.
enum : uint8_t { nmkPlain = 0, nmkDrum = 1, nmkColorNote = 3, nmkColorDrum = 4 };

class TNotenMap : public TWoxObject {
public:
    static constexpr uint8_t Unmapped = 254;

    TNotenMap() = default;
    // A library map as its MidiMap.ini section declares it; the flags are the
    // section's digits (DrumSound is stored inverted there).
    TNotenMap(std::string name, const std::string &typeText, int32_t nLines, int sign, int steam, int text, int poly,
              int drumSound, int shortNeck);
    // Map of the old song files, rebuilt from its key table.
    static std::unique_ptr<TNotenMap> CreateFromKeyTable(const std::array<uint8_t, 256> &table, int32_t nLines,
                                                         bool noSign);
    std::unique_ptr<TNotenMap> CreateCopy() const;

    static uint8_t KindOfTypeText(const std::string &typeText);

    // Fills the key table from the rows; a later row of the same key wins.
    void BuildKeyTable();
    // The first row of the key; nullptr outside 0..127 or when none matches.
    TMapValue *FindMapValue(int32_t midiKey) const;
    uint8_t NotationKeyOf(int32_t midiKey) const;   // Unmapped outside 0..127
    uint8_t KeyFlagOf(int32_t midiKey) const;       // 0 outside 0..127
    uint8_t MidiKeyOf(uint8_t notationKey) const;   // the lowest key drawn there, else Unmapped
    void Reset();   // the values a song's map block starts from; the rows stay

    // The song forms: the binary record (tag 480, rows with tag 481) and the
    // lines inside the caller's "<NoteMap>" block.
    void WriteTo(ValueWriter &writer) const;
    static std::unique_ptr<TNotenMap> CreateFromReader(ValueReader &reader);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;
    // From the line after index up to the line holding closingTag (index left
    // there); the key table is rebuilt afterwards.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);

    std::string MapName;
    uint8_t Kind = nmkPlain;
    // Without rows a copy has none either; a map always owns its list object.
    std::unique_ptr<TMapList> Values = std::make_unique<TMapList>();
    std::array<uint8_t, 256> KeyTable{};   // 2k notation key, 2k+1 the row's value
    int32_t nLines = 5;
    bool NoSign = false;
    bool SteamHoriz = false;
    bool NoteText = false;
    bool PolyOn = false;
    bool DrumSound = false;
    bool ShortNeck = false;
};

// The note-map library and the options dialog's copy of it.
class TNotenMapList : public TWoxList {
public:
    std::unique_ptr<TNotenMapList> CreateCopy() const;
    TNotenMap *GetMap(int index) const;   // nullptr outside 0..Count-1
    // The index-th map among those whose DrumSound equals flag.
    TNotenMap *GetMapFiltered(int index, bool flag) const;
    TNotenMap *FindBrindoMap() const;
    uint8_t MapKind(int index) const;   // 1 outside 0..Count-1
    void BuildKeyTables();              // maps of kind 1, 3 and 4
};
