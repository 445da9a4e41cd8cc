#pragma once
// The families of a device's catalogue: melodic instruments, drum kits,
// controllers, system exclusive definitions, wave entries and combined
// controllers, each a named list of entries of the class its type names.
#include "foundation/recordtags.h"
#include "song/instruments/instritem.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TController;
class TInstrDef;
class TInstrument;

enum TFamType : uint8_t {
    ftMelodic = 1,
    ftDrums = 2,
    ftControllers = 3,
    ftSysex = 4,
    ftWaves = 6,
    ftCombiControllers = 8,
};
constexpr uint8_t FamTypeLimit = 9;   // text values at or above are ignored

// Whether an entry is of the class a family type holds.
bool EntryFitsType(const TInstrItem &entry, uint8_t famType);

// The entries of one family. Writers write only the entries of the class the
// family type holds, and their list headers count exactly those; wave
// entries and combined controllers have no written form, so their families
// are written as empty lists.
class TInstrList : public TWoxList {
public:
    TInstrList() = default;
    // Copies of the entries; wave entries are not copied.
    void CopyFrom(const TInstrList &source);
    void ReadEntries(ValueReader &reader, uint8_t famType);
    void WriteTo(ValueWriter &writer, uint8_t famType) const;
    void WriteText(std::vector<std::string> &lines, const std::string &indent, uint8_t famType) const;

    TInstrItem *Entry(int index) const { return SharedItemAs<TInstrItem>(index); }
};

class TInstrFamily : public TWoxObject {
public:
    static constexpr uint16_t RecordTag = rtInstrFamily;

    TInstrFamily(std::string name, int32_t symbolId, uint8_t famType);   // Create
    static std::unique_ptr<TInstrFamily> CreateCopy(const TInstrFamily &source);

    // Index of the first entry of exactly that name, -1 when none.
    int FindByName(std::string_view name, TInstrItem **entry = nullptr) const;
    // Index of the first keyed entry on the key, -1 when none.
    int FindByKey(uint8_t key, TInstrObj **entry = nullptr) const;
    // The first controller of the number in a controller family.
    TController *FindController(uint8_t number) const;
    TInstrItem *GetItem(int index) const;   // nullptr outside the list
    TInstrument *GetInstrument(int index) const;
    TInstrument *FindInstrument(std::string_view name) const;
    // A reference (empty device, this family, the entry) to the first entry
    // with the program and that bank; nullptr when none.
    std::unique_ptr<TInstrDef> FindByProgram(uint8_t program, uint8_t bankMsb, uint8_t bankLsb) const;
    uint8_t NextKeyNr() const;
    // Melodic and drum families: a new instrument with the name and the
    // template's program, key, bank and volume; -1 without a template.
    int AddInstrumentCopy(std::string name, const TInstrument *templ, TInstrument **added = nullptr);
    // -1 when an entry of the name exists or the type takes no new entries.
    int AddNew(std::string name, TInstrItem **added = nullptr);
    // Removes and frees the entry; the index to select next, -1 when absent.
    int RemoveItem(const TInstrItem *entry);
    // Bank and program of the first entry (the whole kit's); 255 when empty.
    int32_t GetDrumBank() const;
    int32_t GetDrumProgram() const;
    void SetDrumBank(uint16_t bank);
    void SetDrumProgram(uint8_t program);
    // The family picture for melodic, drum and wave families; null otherwise.
    QImage CreateSymbolBitmap() const;

    static std::unique_ptr<TInstrFamily> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after "<Family>" up to the closing tag (index left on it).
    static std::unique_ptr<TInstrFamily> CreateFromText(const std::vector<std::string> &lines, int &index,
                                                        std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    int Count() const { return Items.Count(); }

    std::string FamName;
    int32_t FamSymId = 0;
    TInstrList Items;
    uint8_t FamType = ftMelodic;
    uint16_t FamFlags = 0;
};

class TInstrFamilyList : public TWoxList {
public:
    TInstrFamilyList() = default;
    void CopyFrom(const TInstrFamilyList &source);
    void ReadFamilies(ValueReader &reader);
    // Library level 2 or less leaves out the combined-controller families.
    void WriteTo(ValueWriter &writer) const;
    // From the "<FamList>" line at index up to the closing tag (index left on it).
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    TInstrFamily *Family(int index) const { return SharedItemAs<TInstrFamily>(index); }
};
