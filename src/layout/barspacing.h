#pragma once
// The horizontal layout of a system line: its bars (TBarInfoObject) in a
// TBarInfoColl, each bar with one space entry per tick at which something
// starts and one entry per text under the notes; the beat and note-group
// tables of a bar; the mapping between ticks and x positions; the bar widths,
// the fitting of texts and the justification of a line.
//
// Horizontal quantities are layout units; the page rectangle of a bar
// (Left, Top, Right, Bottom) is in pixels of the view and is set when the
// line is justified. User-interface thread only.
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>

class TBarInfoAttribut;
class TGraficCharCounter;
class TWOX_Canvas;
struct TLayoutMetrics;
struct TTickerResolution;

// One entry of a bar's entry list, or one text of its text list. For texts:
// Length 1, NoteClass the text kind ('2', '3' or '5'), OrnamentKind the left
// and MarkCount the right part of the width.
class TSpaceObject : public TWoxObject {
public:
    static constexpr uint8_t SpacerClass = 50;   // entry inserted for a text

    int32_t Tick = 0;
    int32_t Length = 0;
    int32_t X = 0;
    uint8_t NoteClass = 0;
    uint8_t Accidentals = 0;
    int32_t OrnamentKind = 0;
    int32_t MarkCount = 0;
    int32_t Width = 0;
    int32_t LeftExtent = 0;
    int32_t RightExtent = 0;
    int32_t ExtraSpace = 0;

    int32_t LeftPart() const { return OrnamentKind; }
    int32_t RightPart() const { return MarkCount; }
    char TextKind() const { return char(NoteClass); }
};

// Space entries in ascending tick order; owns them.
class TSpaceList : public TWoxList {
public:
    TSpaceObject *Entry(int index) const { return SharedItemAs<TSpaceObject>(index); }
    TSpaceObject *First() const { return Count() ? Entry(0) : nullptr; }
    TSpaceObject *Last() const { return Count() ? Entry(Count() - 1) : nullptr; }
    int IndexOf(const TSpaceObject *entry) const;
    TSpaceObject *FindAtOrBefore(int32_t tick) const;   // the last with Tick <= tick
    TSpaceObject *FindAtOrAfter(int32_t tick) const;    // the first with Tick >= tick
    int IndexAtOrAfter(int32_t tick) const;             // its index, -1 for none
    int64_t LengthSum() const;
    int64_t WidthSum() const;
};

// Time signature as a bar receives it: low byte numerator, high byte denominator.
struct TBeatTables {
    std::array<int32_t, 12> Beats{};
    std::array<int32_t, 12> Groups{};
    uint8_t BeatCount = 0;    // beats minus one
    uint8_t GroupCount = 0;   // groups minus one, as stored
};

// The beat and note-group tables of a signature and subdivision type at a
// tick resolution. Every signature gets at least one beat and one group, none
// of zero length, and never more than twelve beats or four groups.
TBeatTables BeatTablesFor(int32_t numerator, int32_t denominator, int32_t subdivision, const TTickerResolution &ticks);

class TBarInfoObject : public TWoxObject {
public:
    // The bar reads its resolution, widths and scales from metrics, which
    // outlive it (the bars of a line take their collection's).
    explicit TBarInfoObject(const TLayoutMetrics &metrics);
    TBarInfoObject();

    // Lead, trail, widths, tick range and the beat tables of a new bar.
    void SetupBar(int32_t nextBarNumber, int32_t previousBarNumber, bool showTimeSignature, uint16_t timeSignature,
                  bool showKeySignature, bool courtesy, int32_t startTick, int32_t lead, int32_t trail,
                  bool marginFlag, int32_t subdivision, int32_t courtesyWidth, uint8_t spacingMode);

    // ---- Tick and x ----
    int32_t TickToX(int32_t tick, bool proportional);   // from the line start; may raise Length
    int32_t XToTick(int32_t x, int32_t grid);            // grid: a tick step or NoGrid
    int32_t SnapXToTick(int32_t x, int32_t &tick);
    int32_t BeatIndexAt(int32_t offset) const;
    int32_t GroupIndexAt(int32_t offset) const;
    int32_t BeatOffset(int32_t n) const;
    int32_t GroupOffset(int32_t n) const;
    int32_t EndTick() const { return StartTick + Length; }
    static constexpr int32_t NoGrid = 999;

    // ---- Collecting space needs ----
    void AddSpaceNeed(int32_t tick, int32_t noteClass, int32_t lastTickOffset, int32_t accidentals, int32_t signKind,
                      int32_t extent, int32_t markFlag, int32_t trailingMark);
    void AddTextWidth(int32_t tick, int32_t width, char textKind);
    void SetMinRightExtent(int32_t tick);
    void AddLeadSpace() { Lead += 33; }
    void AddLargeTrailSpace() { Trail += 20; }
    void AddSmallTrailSpace() { Trail += 10; }
    // Room at the bar's end for a clef change where the next bar starts
    // (once, whatever the staves that change).
    void AddClefChangeAtEnd();
    void TakeBarShift(const TGraficCharCounter &symbol);
    void ApplyBarSettings(TGraficCharCounter &symbol, bool firstBar, bool engineSwitch);
    void AddSymbolSpace(const TGraficCharCounter &symbol);
    // The operation of a music-font symbol inside the bar, by its glyph code;
    // codes without a spacing meaning do nothing.
    void ApplySpacingSymbol(TGraficCharCounter &symbol, bool firstBar, bool engineSwitch);

    // ---- Measuring and placing ----
    void ComputeEntryWidths(int32_t staffType);
    void FitTexts();
    // x of a tick from the bar's left edge, Lead included, before placing.
    int32_t ProvisionalX(int32_t tick) const;
    int32_t PlaceBar(int32_t x, bool proportional);
    int32_t StretchBar(int32_t amount);
    int32_t WidenBar(int32_t x, int32_t target, double factor);
    int32_t NarrowBar(int32_t x, int32_t target, double factor);
    void UpdateTotalWidth();
    void SetPageRect(int32_t pageLeft, double zoom, int32_t bottom, int32_t top);

    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t BarShift = 0;
    int32_t ExtraWidth = 0;
    int32_t Ordinal = 0;
    int32_t BarNumber = 0;
    int32_t NextBarNumber = -1;
    int32_t PreviousBarNumber = -1;
    int32_t X = 0;
    int32_t ContentWidth = 0;
    int32_t Lead = 0;
    int32_t SavedLead = 0;
    int32_t LeadExtra = 0;
    int32_t Trail = 0;
    int32_t SavedTrail = 0;
    int32_t TotalWidth = 0;
    int32_t CourtesyWidth = 0;
    bool ClefChangeAtEnd = false;
    TSpaceList Entries;
    TSpaceList Texts;
    std::array<int32_t, 12> BeatTable{};
    std::array<int32_t, 12> GroupTable{};
    int32_t StartTick = 0;
    int32_t Length = 0;
    uint8_t BeatCount = 0;
    uint8_t GroupCount = 0;
    uint8_t MergeKind = 0;
    uint8_t ShowClef = 0;
    uint16_t Signature = 1028;   // numerator + 256 x denominator, as set up
    uint8_t ShowTimeSignature = 0;
    uint8_t ShowKeySignature = 0;
    uint8_t HasCourtesy = 0;
    int32_t CourtesyKey = 0;
    TBarInfoAttribut *BarSettings = nullptr;   // not owned
    uint8_t ShowBarNumber = 0;
    uint8_t NewStartNumber = 0;
    int32_t ShiftDelta = -1;
    uint8_t HasShiftDelta = 0;
    uint8_t BarEndOpen = 0;
    const TLayoutMetrics *Metrics;   // not owned

private:
    void SplitOff(TSpaceObject &source, std::unique_ptr<TSpaceObject> spacer, int32_t partX);
    void RecomputeEntryX();
};

// The bars of one line, in line order; owns them.
class TBarInfoColl : public TWoxList {
public:
    // Proportional: bars are laid out proportionally to time (SpacingMode 1).
    // The bars read metrics, which outlive them.
    explicit TBarInfoColl(bool proportional = false);
    TBarInfoColl(bool proportional, const TLayoutMetrics &metrics);

    TBarInfoObject *Bar(int index) const { return SharedItemAs<TBarInfoObject>(index); }
    TBarInfoObject *AddBar(int32_t ordinal, int32_t barNumber, int32_t nextBarNumber, int32_t previousBarNumber,
                           bool showTimeSignature, uint16_t timeSignature, bool showKeySignature, bool courtesy,
                           int32_t startTick, int32_t lead, int32_t trail, bool marginFlag, int32_t subdivision,
                           int32_t courtesyWidth);

    int32_t FirstBarNumber() const;
    int32_t LastBarNumber() const;
    TBarInfoObject *FindBarAtTick(int32_t tick) const;
    TBarInfoObject *FindBarAtX(int32_t x) const;
    int32_t TickToX(int32_t tick) const;
    // 0 first bar, 1 last bar (also the only one), 2 between, 3 not in the line.
    int32_t BarPositionInLine(const TBarInfoObject *bar) const;
    int IndexOf(const TBarInfoObject *bar) const;

    int32_t PlaceBars(int32_t x);
    // Places the first count bars only.
    int32_t PlaceBars(int32_t x, int count);
    void JustifyLine(int32_t width, int32_t pageLeft, double zoom, int32_t bottom, int32_t top);
    // index counts from 1; returns the count for an index outside the line,
    // else the index.
    int32_t PlaceBarAt(int32_t index, int32_t pageLeft, int32_t &delta, int32_t &end, double zoom, int32_t bottom,
                       int32_t top);
    void RefitBars();
    void ResetBars();
    void CopyMergedBarPositions();
    int32_t LineRight() const;
    void DrawBarMarks(TWOX_Canvas &canvas, int32_t h, double f, int32_t oa, int32_t ov) const;
    void DrawBarMarksShifted(TWOX_Canvas &canvas, int32_t h, double f, int32_t oa, int32_t ov) const;

    uint8_t SpacingMode = 0;
    const TLayoutMetrics *Metrics;   // not owned
};
