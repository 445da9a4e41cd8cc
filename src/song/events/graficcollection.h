#pragma once
// The owning, tick-ordered list of music-font symbol entries of a part, a
// print track, a score arrangement or a clip.
#include "song/events/graficcounter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TGraficCollection : public TWoxList {
public:
    TGraficCollection() = default;
    // List header, then as many entries as it counts, in stream order.
    explicit TGraficCollection(ValueReader &reader);
    // A full copy of every entry (values, attributes, Width), in order.
    static std::unique_ptr<TGraficCollection> CreateCopy(const TGraficCollection &source);
    static std::unique_ptr<TGraficCollection> CreateFromReader(ValueReader &reader);

    // Lookups through a const collection hand out const entries.
    const TGraficCharCounter *Entry(int index) const { return ItemAs<TGraficCharCounter>(index); }
    TGraficCharCounter *Entry(int index) { return ItemAs<TGraficCharCounter>(index); }

    void WriteTo(ValueWriter &writer) const;
    // Packs the bar settings of bar entries into their values first.
    void WriteToArrangement(ValueWriter &writer) const;
    // From the line after index up to the closing text, index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, bool dropEmpty, std::string_view closingText);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    // Inserted after the entries of the same tick; the attribute list is copied.
    TGraficCharCounter *AddSymbol(int32_t tick, int32_t yPos, int32_t data, uint8_t chr, int32_t lengthT,
                                  int32_t width, int32_t xDelta, int32_t val2, const TAttributeList *attributes);
    TGraficCharCounter *InsertCopy(const TGraficCharCounter &entry);

    // round(factor x tick), halves to even; a tick outside 32 bits is a range error.
    void ScaleTicks(double factor);
    void ShiftFrom(int32_t tick, int32_t delta);       // tick >= the given tick
    void ShiftBackAfter(int32_t tick, int32_t delta);  // tick > the given tick
    void RemoveEmptyBarEntries();

    const TGraficCharCounter *FindBarMarkAt(int32_t tick, int &index) const;
    const TGraficCharCounter *FindBarEntryAt(int32_t tick) const;
    int FindSymbolAt(int32_t tick, std::string_view text, int32_t yPos, int &index) const;
    bool HasCodeAt(int32_t tick, uint8_t code) const;
    bool HasCode132to134At(int32_t tick) const;
    bool HasCode242At(int32_t tick) const;
    const TGraficCharCounter *BarEntryInRange(int32_t start, int32_t length, int32_t &startBarNr) const;
    void CopyRangeTo(int32_t fromTick, int32_t toTick, TGraficCollection &destination) const;
    void PasteRepeated(int32_t startTick, int32_t period, const TGraficCollection &source, int32_t count);

    // Whether the two lists write the same text: the same entries in the
    // same order, each with the values and attributes its text holds.
    // False says nothing; their text forms are compared then.
    static bool SameText(const TGraficCollection &a, const TGraficCollection &b);

private:
    int InsertPosition(int32_t tick) const;
};

// The symbol lists a comparison of two text forms leaves out of the text it
// writes, as the other form holds them alike (TGraficCollection::SameText):
// the bulk of a score is compared without writing it.
class TGraficTextOmit {
public:
    void Add(const TGraficCollection &list);
    bool Leaves(const TGraficCollection *list) const;

private:
    std::vector<const TGraficCollection *> lists_;   // in address order
};
