/*
 * Derives horizontal note spacing from seven base widths, which a style scales and two helpers
 * expand into 31 widths and six spacing values. The results go two ways: SetSpacingStyle writes
 * them into the program-wide tables, while LayoutMetricsFor puts them into a separate
 * TLayoutMetrics. The user style starts from the standard one and lays stored settings over it, so
 * the preset must be in place before the store is read. The row functions present both groups as
 * one run of 37 numbers, widths first.
 */
#include "layout/spacingtables.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"

#include <cmath>
#include <string>

namespace {

// The seven base widths A..G of a style.
using TBaseWidths = std::array<int32_t, 7>;

// Scaled widths are rounded to whole units, halves to the even number in the default rounding
// mode. Standard gives 144, 106, 64, 51, 43, 38, 19; in the narrow style 27 * 1.5 = 40.5 becomes
// 40.
TBaseWidths BaseWidthsOf(int32_t style)
{
    static constexpr std::array<double, 7> Base = {90, 66, 40, 32, 27, 24, 12};
    std::array<double, 7> factors;
    switch (style) {
    case ssStandard:
    case ssUser: factors.fill(1.6); break;
    case ssWide: factors.fill(2.2); break;
    default: factors = {1.3, 1.3, 1.3, 1.5, 1.5, 1.5, 1.4}; break;
    }
    TBaseWidths widths;
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = int32_t(std::nearbyint(Base[i] * factors[i]));
    return widths;
}

// G is added once for a dotted value and twice for a double-dotted one: the standard double-dotted
// half is 106 + 2 * 19 = 144. The cast to a byte loses nothing, since the largest entry, A + G of
// the wide style, is 198 + 26 = 224.
TSpacingWidthTable WidthsFrom(const TBaseWidths &w)
{
    const int32_t A = w[0], B = w[1], C = w[2], D = w[3], E = w[4], F = w[5], G = w[6];
    const std::array<int32_t, 31> table = {
        A + G, A,     B + 2 * G, B + G, B,     C + 2 * G, C + G, C + G, C, C, D + G,
        D + G, D + G, D,         D,     D,     E + G,     E + G, E + G, E, F + G, E - 1,
        F,     F,     F,         160,   70,    114,       24,    2,     G,
    };
    TSpacingWidthTable result;
    for (size_t i = 0; i < table.size(); ++i)
        result[i] = uint8_t(table[i]);
    return result;
}

// Filled in the member order of TSpacingValues. The standard F = 38 and G = 19 give 38, 80, 50,
// -9, 2, 2; the shift comes before the sign, hence -9 and not -10.
TSpacingValues ValuesFrom(const TBaseWidths &w)
{
    const int32_t F = w[5], G = w[6];
    return {F, 80, 50, -(G >> 1), G >> 3, G >> 3};
}

// Settings ids of W[0..30] and of the spacing values (defaults: the current style's).
constexpr std::array<SettingId, 31> WidthIds = {
    sidSpacingW0,  sidSpacingW1,  sidSpacingW2,  sidSpacingW3,  sidSpacingW4,  sidSpacingW5,  sidSpacingW6,
    sidSpacingW7,  sidSpacingW8,  sidSpacingW9,  sidSpacingW10, sidSpacingW11, sidSpacingW12, sidSpacingW13,
    sidSpacingW14, sidSpacingW15, sidSpacingW16, sidSpacingW17, sidSpacingW18, sidSpacingW19, sidSpacingW20,
    sidSpacingW21, sidSpacingW22, sidSpacingW23, sidSpacingW24, sidSpacingW25, sidSpacingW26, sidSpacingW27,
    sidSpacingW28, sidSpacingW29, sidSpacingW30,
};
constexpr std::array<SettingId, 6> ValueIds = {sidSpacingBarStart, sidSpacingClef,       sidSpacingTimeSignature,
                                               sidSpacingBarEnd,   sidSpacingLongFooter, sidSpacingTuneChange};

// The order must match ValueIds, because loading, saving and the rows pair the two by index. The
// pointers lead into the caller's object and are valid only while it lives.
std::array<int32_t *, 6> ValueFields(TSpacingValues &values)
{
    return {&values.BarStartSpace,      &values.ClefSpace,       &values.TimeSignatureSpace,
            &values.BarEndSpace,        &values.LongFooterSpace, &values.TuneChangeSpace};
}

}  // namespace

TSpacingWidthTable SpacingWidthTable = WidthsFrom(BaseWidthsOf(ssStandard));
TNoteLengthTable NoteLengthTable = NoteLengthsFor(96);
TSpacingValues SpacingValues = ValuesFrom(BaseWidthsOf(ssStandard));
double ScaleA = 0.8;
double ScaleB = 0.8;

void SetSpacingScale(double scaleA, double scaleB)
{
    ScaleA = scaleA;
    ScaleB = scaleB;
}

// Both tables are overwritten first, so a user width missing from the store falls back to the
// standard style and not to the style set before.
void SetSpacingStyle(int32_t style, TConfigFile *settings)
{
    const TBaseWidths widths = BaseWidthsOf(style);
    SpacingWidthTable = WidthsFrom(widths);
    SpacingValues = ValuesFrom(widths);
    if (style == ssUser && settings)
        LoadSpacingTable(*settings);
}

void LoadSpacingTable(TConfigFile &settings)
{
    for (size_t i = 0; i < WidthIds.size(); ++i) {
        const int32_t value = settings.GetInteger(WidthIds[i], SpacingWidthTable[i]);
        // Checked before the narrowing to a byte, which would turn 300 into 44 unnoticed. The six
        // spacing values further down have no range check.
        if (value < 0 || value > 255)
            throw ERangeError(ErrorText(14271, "Notenabstand %1 (Einstellung %2) liegt außerhalb von 0..255",
                                        std::to_string(value), std::to_string(WidthIds[i])));
        SpacingWidthTable[i] = uint8_t(value);
    }
    const auto fields = ValueFields(SpacingValues);
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = settings.GetInteger(ValueIds[i], *fields[i]);
}

void SaveSpacingTable(TConfigFile &settings)
{
    for (size_t i = 0; i < WidthIds.size(); ++i)
        settings.SetInteger(WidthIds[i], SpacingWidthTable[i]);
    const auto fields = ValueFields(SpacingValues);
    for (size_t i = 0; i < fields.size(); ++i)
        settings.SetInteger(ValueIds[i], *fields[i]);
}

TSpacingRows SpacingRowsOf(const TSpacingWidthTable &widths, const TSpacingValues &values)
{
    TSpacingRows rows{};
    for (size_t i = 0; i < widths.size(); ++i)
        rows[i] = widths[i];
    TSpacingValues copy = values;
    const auto fields = ValueFields(copy);
    for (size_t i = 0; i < fields.size(); ++i)
        rows[widths.size() + i] = *fields[i];
    return rows;
}

// Row 30 is the last width and row 31 the first spacing value; a row outside 0..36 gives 0.
int32_t SpacingRowId(int row)
{
    if (row < 0 || row >= int(WidthIds.size() + ValueIds.size()))
        return 0;
    return row < int(WidthIds.size()) ? WidthIds[size_t(row)] : ValueIds[size_t(row) - WidthIds.size()];
}

TSpacingRows PresetSpacingRows(int32_t style)
{
    const TBaseWidths widths = BaseWidthsOf(style);
    return SpacingRowsOf(WidthsFrom(widths), ValuesFrom(widths));
}

TSpacingRows ReadSpacingRows(TConfigFile &settings)
{
    const TLayoutMetrics m = LayoutMetricsFor(96, ssUser, &settings);
    return SpacingRowsOf(m.Widths, m.Values);
}

void WriteSpacingRows(TConfigFile &settings, const TSpacingRows &rows)
{
    for (int row = 0; row < int(rows.size()); ++row)
        settings.SetInteger(SpacingRowId(row), rows[size_t(row)]);
}

// Entries 12, 14, 15 and 17 are divided out of q and cut to whole ticks: at 96 they are 13, 10, 9
// and 8.
TNoteLengthTable NoteLengthsFor(int32_t q)
{
    const TTickerResolution r(q);
    TNoteLengthTable L{};
    L[0] = r.DottedWhole;
    L[1] = r.Whole;
    L[2] = r.DottedHalf + r.Eighth;
    L[3] = r.DottedHalf;
    L[4] = r.Half;
    L[5] = r.DottedQuarter + r.Sixteenth;
    L[6] = r.DottedQuarter;
    L[7] = r.HalfTriplet;
    L[8] = r.Quarter;
    L[9] = r.FiveInWhole;
    L[10] = r.DottedEighth;
    L[11] = r.QuarterTriplet;
    L[12] = q / 7;
    L[13] = r.Eighth;
    L[14] = q / 9;
    L[15] = q / 10;
    L[16] = r.DottedSixteenth;
    L[17] = q / 11;
    L[18] = r.EighthTriplet;
    L[19] = r.Sixteenth;
    L[20] = r.DottedThirtySecond;
    L[21] = r.SixteenthTriplet;
    L[22] = r.ThirtySecond;
    L[23] = r.SixtyFourth;
    L[24] = r.Note128th;
    L[25] = r.Whole;
    for (size_t i = 26; i < L.size(); ++i)
        L[i] = r.HalfTriplet;
    return L;
}

void UpdateNoteLengthTable()
{
    NoteLengthTable = NoteLengthsFor(TickerResolution.PPQ);
}

// Leaves the program-wide tables alone. In contrast to LoadSpacingTable, a stored width outside
// 0..255 is skipped without an exception and the preset width stays.
TLayoutMetrics LayoutMetricsFor(int32_t q, int32_t style, TConfigFile *settings, double scaleA, double scaleB)
{
    TLayoutMetrics m;
    m.Ticks.SetPPQ(q);
    m.Lengths = NoteLengthsFor(q);
    const TBaseWidths widths = BaseWidthsOf(style);
    m.Widths = WidthsFrom(widths);
    m.Values = ValuesFrom(widths);
    if (style == ssUser && settings) {
        for (size_t i = 0; i < WidthIds.size(); ++i) {
            const int32_t value = settings->GetInteger(WidthIds[i], m.Widths[i]);
            if (value >= 0 && value <= 255)
                m.Widths[i] = uint8_t(value);
        }
        const auto fields = ValueFields(m.Values);
        for (size_t i = 0; i < fields.size(); ++i)
            *fields[i] = settings->GetInteger(ValueIds[i], *fields[i]);
    }
    m.ScaleA = scaleA;
    m.ScaleB = scaleB;
    return m;
}

// The lengths are computed from q and not taken from NoteLengthTable, because a song may have
// another resolution than the program.
TLayoutMetrics CurrentLayoutMetrics(int32_t q)
{
    TLayoutMetrics m;
    m.Ticks.SetPPQ(q);
    m.Lengths = NoteLengthsFor(q);
    m.Widths = SpacingWidthTable;
    m.Values = SpacingValues;
    m.ScaleA = ScaleA;
    m.ScaleB = ScaleB;
    return m;
}

const TLayoutMetrics &StandardLayoutMetrics()
{
    static const TLayoutMetrics metrics = LayoutMetricsFor(96);
    return metrics;
}
