#pragma once
// Band data: the chord sheet of a band song (bars of up to four chords with
// intro, part, repeat, ending, coda and fine marks), the band-bar clipboard,
// and the band structure that maps song ticks to band-bar numbers after the
// accompaniment generator has unrolled the repeats. GUI thread only.
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TChordData {
    static constexpr uint16_t DefaultFlags = 31;
    // The slot layout by entry 13 of the reader's version table.
    static TChordData FromReader(ValueReader &reader);
    // The current layout (flags and eight reserved bytes); texts are cut to
    // their fields.
    void WriteTo(ValueWriter &writer) const;

    uint8_t Kind = 0;
    std::string ChordText;   // up to 20 characters
    std::string ShortText;   // up to 5 characters
    uint16_t Flags = DefaultFlags;
};

class TBandBar : public TWoxObject {
public:
    // Start marks.
    enum : uint8_t { bmIntro = 1, bmRepeatBegin = 2, bmPartStart = 4, bmFirstEnding = 8, bmCoda = 16 };
    // End marks.
    enum : uint8_t { bmFine = 1, bmRepeatEnd = 2, bmAlCoda = 4 };

    TBandBar(uint16_t barNr, uint8_t meter);
    // Number, marks and chords; the reserved byte stays 0.
    static std::unique_ptr<TBandBar> CreateCopy(const TBandBar &source);
    static std::unique_ptr<TBandBar> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    bool HasDefaultFlags(int slot) const;   // slot 1..4

    uint8_t Reserved = 0;
    uint16_t BarNr = 0;
    uint8_t StartMarks = 0;
    uint8_t EndMarks = 0;
    std::array<TChordData, 4> Chords{};
};

class TBandClip;

class TBandSong {
public:
    static constexpr int NewBarCount = 48;
    explicit TBandSong(uint8_t meter);   // 48 new bars
    static std::unique_ptr<TBandSong> CreateFromReader(ValueReader &reader);
    // The form CreateFromReader reads with a current version table.
    void WriteTo(ValueWriter &writer) const;

    int BarCount() const { return Bars.Count(); }
    const TBandBar *Bar(int index) const { return Bars.ItemAs<TBandBar>(index); }
    TBandBar *Bar(int index) { return Bars.ItemAs<TBandBar>(index); }
    // 1..BarCount; nullptr otherwise.
    const TBandBar *BarByNumber(int number) const;
    TBandBar *BarByNumber(int number);
    void RenumberBars();
    void CopyBarsToClip(int firstBarNr, int count, TBandClip &clip) const;

    uint8_t Meter = 0;   // 0 4/4, 1 3/4
    TWoxList Bars;
};

class TBandClip {
public:
    TBandClip();
    void Clear();
    void AddBarCopy(const TBandBar &bar);
    const TBandBar *Bar(int index) const { return Bars.ItemAs<TBandBar>(index); }

    int32_t BarCount = 0;
    int32_t TicksPerQuarter = 0;
    TWoxList Bars;
};

struct TBandStructItem {
    int32_t Tick = 0;
    int32_t BandBarNr = 0;
};

class TBandStructCollection {
public:
    // After every item at or before the tick.
    void AddItem(int32_t tick, int32_t bandBarNr);
    // Copies of the items fromIndex .. toIndex - 1 moved so that the first
    // lands on targetTick; false when the range is empty or beyond the list.
    bool CopyItems(int fromIndex, int toIndex, int32_t targetTick);
    int32_t BandBarAt(int32_t tick);
    void ScalePositions(double factor);

    int Count() const { return int(items_.size()); }
    const TBandStructItem &Item(int index) const { return items_.at(size_t(index)); }

private:
    std::vector<TBandStructItem> items_;
    size_t cursor_ = 0;
};
