/*
 * Converts between millimetres and page units and keeps the global PageSetup record. Results that
 * could leave 32 bits go through RoundToInt, which throws. LoadPageSetup fills the record from the
 * settings and then lets ReadPrinterMetrics set the printer fields. PrinterPageWidth and
 * PrinterPageHeight divide by the Scale stored there, so they depend on the last load.
 */
#include "foundation/pageunits.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"


#include <charconv>
#include <cmath>
#include <limits>

int32_t RoundToInt(double value)
{
    const double rounded = std::nearbyint(value);
    // The condition is negated so that NaN, which fails both comparisons, also throws.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        throw ERangeError(OutOfRangeText(std::to_string(value)));
    return static_cast<int32_t>(rounded);
}

// Indexed by TPaperIndex, so the rows must keep the order of that enum. US letter, 8.5 x 11
// inches, gives 5100 x 6600.
const std::array<TPaperSize, 5> PaperSizeTable = {{
    {3496, 4961},   // A5
    {4960, 7016},   // A4
    {7016, 9921},   // A3
    {5100, 6600},   // US letter
    {5100, 8400},   // US legal
}};

TPageSetup PageSetup;

std::string UnitsToMmText(int32_t units)
{
    // to_chars: independent of the C library's locale.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, units / UnitsPerMm,
                                      std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    // A small negative value rounds to minus zero: -1 unit is -0.04 mm and prints as "-0.0".
    if (text == "-0.0")
        text = "0.0";
    for (char &c : text)
        if (c == '.')
            c = LocaleDecimalSeparator();
    return text;
}

int32_t MmTextToUnits(std::string_view text)
{
    // "10,5" becomes 10.5 mm, then 248.03 units, stored as 248.
    const double mm = StrToReal(NormalizeDecimalSeparator(CleanNumberText(text)));
    return RoundToInt(mm * UnitsPerMm);
}

int32_t MmToUnits(int32_t mm)
{
    return RoundToInt(mm * UnitsPerMm);
}

void ReadPrinterMetrics(TPageSetup &record, const TPrinterMetricsSource &source)
{
    // A dpi of 0 would make Scale 0 and the divisions below meaningless, so it counts as no
    // printer.
    if (source.hasPrinter && source.dpi > 0) {
        record.PrinterDpi = source.dpi;
        // Scale must be set before the sizes. At 300 dpi it is 0.5, and a page 2480 pixels wide
        // becomes 4960 units.
        record.Scale = source.dpi / 600.0;
        record.PageWidth = RoundToInt(source.pageWidthPx / record.Scale);
        record.PageHeight = RoundToInt(source.pageHeightPx / record.Scale);
        record.PrinterOffsetX = RoundToInt(source.offsetXPx / record.Scale);
        record.PrinterOffsetY = RoundToInt(source.offsetYPx / record.Scale);
        record.UsableWidth = record.PageWidth - record.PrinterOffsetX;
        record.UsableHeight = record.PageHeight - record.PrinterOffsetY;
        return;
    }
    const TPageSetup fallback;
    record.PrinterDpi = fallback.PrinterDpi;
    record.Scale = fallback.Scale;
    record.PrinterOffsetX = fallback.PrinterOffsetX;
    record.PrinterOffsetY = fallback.PrinterOffsetY;
    record.UsableWidth = fallback.UsableWidth;
    record.UsableHeight = fallback.UsableHeight;
}

void LoadPageSetup(TConfigFile &settings, TPageSetup &out, const TPrinterMetricsSource &source)
{
    TPageSetup &ps = PageSetup;
    ps.LeftBorder = GetIntegerSetting(settings, sidLeftBorder);
    ps.RightBorder = GetIntegerSetting(settings, sidRightBorder);
    ps.TopBorder = GetIntegerSetting(settings, sidTopBorder);
    ps.BottomBorder = GetIntegerSetting(settings, sidBottomBorder);
    // A4 is set before the printer is read: a usable printer overwrites it, otherwise it stays.
    ps.PageHeight = PaperSizeTable[paperA4].Height;
    ps.PageWidth = PaperSizeTable[paperA4].Width;
    ps.Orientation = GetBooleanSetting(settings, sidPortrait);
    ps.Header = GetIntegerSetting(settings, sidHeader);
    ps.NextHeader = GetIntegerSetting(settings, sidNextHeader);
    ps.Fooder = GetIntegerSetting(settings, sidFooter);
    ps.SystemDist = GetIntegerSetting(settings, sidSystemDist);
    ps.PageNumber = GetBooleanSetting(settings, sidPageNumber);
    ReadPrinterMetrics(ps, source);
    out = ps;
}

int32_t PrinterPageWidth(const TPrinterMetricsSource &source)
{
    if (!source.hasPrinter || PageSetup.Scale <= 0)
        return PageSetup.PageWidth;
    return RoundToInt(source.pageWidthPx / PageSetup.Scale);
}

int32_t PrinterPageHeight(const TPrinterMetricsSource &source)
{
    if (!source.hasPrinter || PageSetup.Scale <= 0)
        return PageSetup.PageHeight;
    return RoundToInt(source.pageHeightPx / PageSetup.Scale);
}

