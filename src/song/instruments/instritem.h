#pragma once
// The common ground of the instrument catalogue's entries: the name every
// entry is looked up by, the named-and-keyed base of instruments and wave
// entries, and the library levels and range-checked key readers of the
// catalogue's binary and text forms.
#include "foundation/woxlist.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An entry of a family: instrument, drum sound, controller, system exclusive
// definition, wave entry or combined controller.
class TInstrItem : public TWoxObject {
public:
    virtual const std::string &ItemName() const = 0;
    virtual void SetItemName(std::string name) = 0;
};

// A named entry on a key: the base of instruments and wave entries.
class TInstrObj : public TInstrItem {
public:
    TInstrObj() = default;
    TInstrObj(std::string name, uint8_t key) : Name(std::move(name)), KeyNr(key) {}
    const std::string &ItemName() const override { return Name; }
    void SetItemName(std::string name) override { Name = std::move(name); }

    std::string Name;
    uint8_t KeyNr = 0;
};

// Names compared without regard to case (code-page letters included).
bool SameTextNoCase(std::string_view a, std::string_view b);
// name, or name + "-1", "-2" ... : the first that taken() refuses.
template <class Taken> std::string FirstFreeName(const std::string &name, Taken taken)
{
    if (!taken(name))
        return name;
    for (int n = 1;; ++n) {
        std::string candidate = name + "-" + std::to_string(n);
        if (!taken(candidate))
            return candidate;
    }
}

// Library levels: entry 10 of the version tables for the catalogue, entry 11
// for devices; entry 18 chooses the string layout and 19 the wave layout.
inline int CatalogueLevelRead(const ValueReader &reader) { return reader.Format().Versions[10]; }
inline int DeviceLevelRead(const ValueReader &reader) { return reader.Format().Versions[11]; }
inline int LibraryLevelWrite(const ValueWriter &writer) { return writer.Format().Versions[10]; }
inline int StringLayoutRead(const ValueReader &reader) { return reader.Format().Versions[18]; }
std::string ReadItemString(ValueReader &reader);              // versioned string
void WriteItemString(ValueWriter &writer, const std::string &text);

// Text keys whose value must fit its field; a value outside throws ERangeError.
uint16_t KeyWord(std::string_view line, std::string_view key);
bool HasKey(std::string_view line, std::string_view key);
