#pragma once
// The song's time-signature map: fields of constant signature, each covering
// a range of ticks and of bar numbers, and every conversion between ticks and
// bars, beats and ticks.
#include "foundation/woxlist.h"
#include "song/events/ticklist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Numerator + 256 x denominator: 1028 is 4/4, 1027 is 3/4.
inline constexpr uint16_t MakeFieldStyle(uint8_t numerator, uint8_t denominator)
{
    return uint16_t(numerator | (denominator << 8));
}
inline constexpr uint8_t StyleNumerator(uint16_t style) { return uint8_t(style & 0xFF); }
inline constexpr uint8_t StyleDenominator(uint16_t style) { return uint8_t(style >> 8); }

// One field of constant time signature.
class TTaktArtFeld : public TWoxObject {
public:
    TTaktArtFeld(int32_t beginTick, int32_t endTick, uint16_t fieldStyle, int32_t firstBar, int32_t lastBar,
                 int32_t aufteilung);
    // One field of the binary form; a zero numerator or denominator reads as 4.
    static std::unique_ptr<TTaktArtFeld> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // The keys of one block from the line at index (its opening tag) up to the
    // line holding "</TaktArtField>" or the last line; index ends on that line.
    void ReadText(const std::vector<std::string> &lines, int &index);
    void WriteText(std::vector<std::string> &lines, const std::string &prefix) const;

    uint16_t FieldStyle() const { return MakeFieldStyle(Numerator, Denominator); }
    // Takes the signature and recomputes TicksPerBar at the program's
    // resolution; a map recomputes its fields at its own.
    void SetFieldStyle(uint16_t style);
    // (whole-note ticks div denominator) x numerator; 0 for a zero
    // denominator. Without an argument at the program's resolution.
    void ComputeTicksPerBar();
    void ComputeTicksPerBar(int32_t wholeTicks);
    bool SameSignature(const TTaktArtFeld &other) const
    {
        return Numerator == other.Numerator && Denominator == other.Denominator;
    }

    int32_t beginC;
    int32_t endC;
    uint8_t Numerator;
    uint8_t Denominator;
    int32_t Aufteilung;   // beat-grouping choice of the score
    int32_t Pausen = 0;   // rest-display choice of the score
    int32_t FirstNum;
    int32_t LastNum;
    int32_t TicksPerBar = 0;
};

class TTaktArtListe : public TWoxList {
public:
    static constexpr int32_t LastBarBuilt = 1999;        // construction and Renumber
    static constexpr int32_t LastImportBar = LastBarBuilt;   // the last bar a MIDI or MusicXML import fills
    static constexpr int32_t LastBarNormalized = 9999;   // Normalize
    static constexpr int32_t BarLimit = 10000;           // first bar outside BarToTick
    static constexpr int32_t ProvisionalBars = 96000;    // SetSignatureAt

    // One field from bar 1 on with the given signature (the song passes
    // 1028), at the given ticks per quarter (0: the program's resolution).
    // The map keeps its resolution: bar lengths and beats count from it.
    explicit TTaktArtListe(uint16_t fieldStyle = 1028, int32_t ticksPerQuarter = 0);
    // The fields and the resolution of another map, exactly, in place of this one's.
    void CopyFrom(const TTaktArtListe &source);
    // The binary form, then Normalize.
    static std::unique_ptr<TTaktArtListe> CreateFromReader(ValueReader &reader);
    // Clears the map and reads the binary form into it, then Normalize; the
    // fields read before a read error stay.
    void ReadFrom(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Reads "<TaktArtField>" blocks after the line at index until a line that
    // holds the closing tag; index ends on that line (or the last line).
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &prefix) const;

    const TTaktArtFeld *Field(int index) const { return ItemAs<TTaktArtFeld>(index); }
    TTaktArtFeld *Field(int index) { return ItemAs<TTaktArtFeld>(index); }
    // Fields join with their bar length at the map's resolution.
    void Add(std::unique_ptr<TTaktArtFeld> field);
    void Insert(int index, std::unique_ptr<TTaktArtFeld> field);
    int32_t TicksPerQuarter() const { return quarter_; }

    // ---- Bars and ticks. Outputs stay unwritten on an empty map. ----
    // Signature and start tick of the bar; primes the bar cursor.
    void BarInfo(int32_t bar, uint16_t &fieldStyle, int32_t &startTick);
    // The same without the cursor: what a reader of a const map asks.
    void BarSignature(int32_t bar, uint16_t &fieldStyle, int32_t &startTick) const;
    void BarInfoEx(int32_t bar, uint16_t &fieldStyle, int32_t &startTick, int32_t &aufteilung);
    // Moves the cursor on by one bar; on reaching the next field the bar
    // starts at that field's first tick.
    void NextBar(int32_t &bar, uint16_t &fieldStyle, int32_t &startTick);
    // 0 on an empty map and for bars of BarLimit and above.
    int32_t BarToTick(int32_t bar) const;
    void TickToBar(int32_t tick, int32_t &bar, int32_t &barStart) const;
    // 1 on an empty map.
    int32_t BarAtTick(int32_t tick) const;
    // The tick on the nearest beat (beat mode) or bar line; halves go to the
    // even count from the field's start.
    void SnapTick(int32_t tick, bool beatMode, int32_t &bar, int32_t &snapped) const;
    // Bar, beat from 1 and the tick within the beat; zeros on an empty map.
    void TickToBarBeatTick(int32_t tick, int32_t &bar, int32_t &beat, int32_t &rest) const;
    // A beat beyond the bar (and beyond 4, or 8 for eighth beats) counts as
    // beat 1; an offset above a quarter note (above the beat for half-note
    // beats) counts as 0. 0 on an empty map.
    int32_t BarBeatTickToTick(int32_t bar, int32_t beat, int32_t offset) const;
    // "bb:BB:ttt", e.g. "01:01:000".
    std::string PositionText(int32_t tick) const;
    // Numerator x the beat unit (half, eighth or quarter note); primes the cursor.
    int32_t BarLengthTicks(int32_t bar);

    // ---- Fields ----
    // The last field beginning at or before the tick; nullptr when none.
    const TTaktArtFeld *FieldAtTick(int32_t tick) const;
    TTaktArtFeld *FieldAtTick(int32_t tick);
    // The first field beginning after the tick; nullptr when none.
    const TTaktArtFeld *NextFieldAfter(int32_t tick) const;
    TTaktArtFeld *NextFieldAfter(int32_t tick);
    int CountFieldsInRange(int32_t fromTick, int32_t toTick) const;
    bool SameSignatureInBars(int32_t fromBar, int32_t toBar) const;
    // After the fields with the same start tick.
    void InsertSorted(std::unique_ptr<TTaktArtFeld> field);
    // Changes the field beginning at the bar or adds one; returns that field.
    TTaktArtFeld *AddField(int32_t startTick, int32_t firstBar, int32_t barCount, uint16_t fieldStyle,
                           int32_t aufteilung);
    // A zero numerator or denominator keeps the current one.
    void SetSignatureAt(int32_t tick, uint16_t fieldStyle);
    // Deletes the fields from the tick on; at tick 0 starts over with one field.
    void ResetFrom(int32_t tick, int32_t numerator, int32_t denominator);
    // Bars inserted / deleted at the bar: later fields move by the delta.
    void ShiftFieldsFrom(int32_t bar, int32_t delta, uint16_t fieldStyle);
    void PullFieldsBack(int32_t bar, int32_t delta);
    // Bar numbers and end ticks from the start ticks.
    void Renumber();
    // Start and end ticks from the bar numbers; equal neighbours merged.
    void Normalize();
    // Bar lengths and tick ranges for a new resolution, which the map keeps;
    // an open end (NoTick) stays open.
    void RecalcTicks(int32_t ticksPerQuarter);

private:
    int32_t Whole() const { return 4 * quarter_; }
    // The beat by which bars are counted: half note for x/2, eighth note for
    // x/8, quarter note otherwise.
    int32_t CountingBeat(uint8_t denominator) const;

    // The field lookups by tick forward, by tick or bar range, and by bar.
    const TTaktArtFeld *FieldForTick(int32_t tick) const;
    const TTaktArtFeld *FieldContaining(int64_t value, bool byBar) const;
    const TTaktArtFeld *FieldForBar(int32_t bar) const;
    // The index of FieldAtTick's and NextFieldAfter's field; -1 when none.
    int FieldIndexAtTick(int32_t tick) const;
    int FieldIndexAfter(int32_t tick) const;

    // The bar cursor of BarInfo and NextBar.
    int32_t cursorBar_ = 0;
    int32_t cursorStart_ = 0;
    int32_t cursorTicksPerBar_ = 0;
    uint16_t cursorStyle_ = 0;
    int cursorNext_ = -1;   // index of the field the cursor has yet to reach
    int32_t quarter_ = 96;
};

// A bar cursor of its own over a map, so that a reader of a const map walks
// its bars as BarInfo and NextBar do. Outputs stay unwritten on an empty map.
class TBarWalk {
public:
    explicit TBarWalk(const TTaktArtListe &map) : map_(map) {}
    // As BarInfo: the signature and start tick of the bar; the walk starts there.
    void Start(int32_t bar, uint16_t &fieldStyle, int32_t &startTick);
    // As NextBar: the next bar.
    void Next(int32_t &bar, uint16_t &fieldStyle, int32_t &startTick);

private:
    const TTaktArtListe &map_;
    int32_t bar_ = 0;
    int32_t start_ = 0;
    int32_t ticksPerBar_ = 0;
    uint16_t style_ = 0;
    int next_ = -1;
};
