#pragma once
// The tables of horizontal bar spacing: the width of each note-value class
// (W), the length of each class in ticks (L), six spacing values and the two
// scales of proportional spacing. The program-wide tables are the settings'
// (written from the user-interface thread only); a score is laid out with
// the TLayoutMetrics of its render context, built from them once.
//
// Note-value classes 0..24: 0 dotted whole, 1 whole, 2 double-dotted half,
// 3 dotted half, 4 half, 5 double-dotted quarter, 6 dotted quarter, 7 half
// triplet, 8 quarter, 9 quarter quintuplet, 10 dotted eighth, 11 quarter
// triplet, 12 septuplet value, 13 eighth, 14 nonuplet value, 15 decuplet
// value, 16 dotted sixteenth, 17 undecuplet value, 18 eighth triplet,
// 19 sixteenth, 20 dotted 32nd, 21 sixteenth triplet, 22 32nd, 23 64th, 24 128th.
#include "foundation/tickresolution.h"

#include <array>
#include <cstdint>

class TConfigFile;

// W[0..24] by note-value class; W[25] 160, W[26] sign width, W[27] sign width
// of a first entry, W[28] accidental width, W[29] gap between texts, W[30]
// the dot unit.
using TSpacingWidthTable = std::array<uint8_t, 31>;
// L[0..24] by note-value class, L[25] the whole, L[26..29] the half triplet.
using TNoteLengthTable = std::array<int32_t, 30>;

struct TSpacingValues {
    int32_t BarStartSpace = 0;
    int32_t ClefSpace = 0;
    int32_t TimeSignatureSpace = 0;
    int32_t BarEndSpace = 0;
    int32_t LongFooterSpace = 0;   // stored with the others, read by no layout step
    int32_t TuneChangeSpace = 0;   // likewise
    bool operator==(const TSpacingValues &) const = default;
};

enum : int32_t { ssNarrow = 0, ssStandard = 1, ssWide = 2, ssUser = 3 };

extern TSpacingWidthTable SpacingWidthTable;
extern TNoteLengthTable NoteLengthTable;
extern TSpacingValues SpacingValues;
extern double ScaleA;   // ticks per layout unit of a bar's full width
extern double ScaleB;   // ticks per layout unit of a bar's note area

void SetSpacingScale(double scaleA, double scaleB);

// Fills W and the spacing values for a style (0 narrow, 1 standard, 2 wide,
// 3 user-defined; others count as narrow). The user-defined style starts
// from the standard one and loads the stored values from settings, when given.
void SetSpacingStyle(int32_t style, TConfigFile *settings);

// Read and write W and the spacing values (ids 2501..2532 and 2600..2605);
// loading stores the current value for a missing id. A stored width outside
// 0..255 throws ERangeError; the values before it are kept.
void LoadSpacingTable(TConfigFile &settings);
void SaveSpacingTable(TConfigFile &settings);

// The 37 values a spacing page edits: W[0..30], then the six spacing values
// in the order of their ids 2600..2605.
using TSpacingRows = std::array<int32_t, 37>;
inline constexpr int SpacingWidthRows = 31;
TSpacingRows SpacingRowsOf(const TSpacingWidthTable &widths, const TSpacingValues &values);
// The settings id of a row.
int32_t SpacingRowId(int row);
// The preset rows of a style (0 narrow, 1 standard, 2 wide); 3 the standard.
TSpacingRows PresetSpacingRows(int32_t style);
// The user table of the store: a missing id is added with the standard
// value, a stored width outside 0..255 reads as the standard one. The
// program-wide tables are not touched.
TSpacingRows ReadSpacingRows(TConfigFile &settings);
void WriteSpacingRows(TConfigFile &settings, const TSpacingRows &rows);

// Rebuilds L from the program's tick resolution.
void UpdateNoteLengthTable();

// The table of a resolution of q ticks per quarter.
TNoteLengthTable NoteLengthsFor(int32_t q);

// What laying a score out reads of the tick resolution and the spacing
// style: the song's own resolution with its note lengths, the style's widths
// and values, and the scales of proportional spacing.
struct TLayoutMetrics {
    TTickerResolution Ticks{96};
    TSpacingWidthTable Widths{};
    TNoteLengthTable Lengths{};
    TSpacingValues Values;
    double ScaleA = 0.8;
    double ScaleB = 0.8;
};

// The metrics of q ticks per quarter with the spacing style (the user style
// from the settings, when given) and the scales.
TLayoutMetrics LayoutMetricsFor(int32_t q, int32_t style = ssStandard, TConfigFile *settings = nullptr,
                                double scaleA = 0.8, double scaleB = 0.8);
// The metrics of q ticks per quarter with the program-wide tables as they
// stand (the style the settings chose).
TLayoutMetrics CurrentLayoutMetrics(int32_t q);
// 96 ticks per quarter, the standard style: for bars laid out without a score.
const TLayoutMetrics &StandardLayoutMetrics();
