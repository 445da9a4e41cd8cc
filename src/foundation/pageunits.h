#pragma once
// Page units (1/600 inch), their conversions to and from millimetres, the
// standard paper sizes and the program's page-setup record with the metrics
// of a printer (the current printer's: controls/printermetrics.h).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TConfigFile;

// Units per millimetre (600 / 25.4 cut to eight decimals), both directions.
constexpr double UnitsPerMm = 23.62204724;

// The nearest whole number, halves to even; beyond 32 bits ERangeError.
int32_t RoundToInt(double value);
// units / UnitsPerMm with one decimal and the locale decimal separator.
std::string UnitsToMmText(int32_t units);
// CleanNumberText, comma or point read as the separator, times UnitsPerMm,
// rounded half to even. A value beyond 32 bits throws ERangeError.
int32_t MmTextToUnits(std::string_view text);
int32_t MmToUnits(int32_t mm);

struct TPaperSize {
    int32_t Width;
    int32_t Height;
};

// In the order the page dialogs offer them after their first entry, free size.
enum TPaperIndex { paperA5, paperA4, paperA3, paperLetter, paperLegal };
extern const std::array<TPaperSize, 5> PaperSizeTable;

// Page setup in page units. The initial values are the settings catalogue's
// defaults and, for the printer fields, the values without a printer.
struct TPageSetup {
    int32_t LeftBorder = 354;
    int32_t RightBorder = 236;
    int32_t TopBorder = 236;
    int32_t BottomBorder = 236;
    int32_t PageHeight = 7016;
    int32_t PageWidth = 4960;
    bool Orientation = true;   // portrait
    int32_t Header = 590;      // header height of the first page
    int32_t NextHeader = 236;  // header height of later pages
    int32_t Fooder = 236;      // footer height
    bool PageNumber = true;    // print page numbers
    int32_t SystemDist = 100;
    int32_t PrinterOffsetX = 124;
    int32_t PrinterOffsetY = 100;
    int32_t UsableWidth = 4836;
    int32_t UsableHeight = 6916;
    double Scale = 1.0;        // printer dots per inch / 600
    int32_t PrinterDpi = 600;
};

// The one program-wide record; callers receive copies.
extern TPageSetup PageSetup;

// What ReadPrinterMetrics takes from the current printer, in device pixels.
struct TPrinterMetricsSource {
    bool hasPrinter = false;
    int dpi = 0;                // horizontal resolution
    double pageWidthPx = 0;     // full physical page
    double pageHeightPx = 0;
    double offsetXPx = 0;       // printable area's offset from the page corner
    double offsetYPx = 0;
};

// Fills the printer fields of the record; without a printer the fallback
// values (600 dpi, scale 1, offsets 124/100, usable 4836 x 6916), page size kept.
void ReadPrinterMetrics(TPageSetup &record, const TPrinterMetricsSource &source);

// Fills PageSetup from the settings (ids 1600-1609; missing ids are stored
// with their defaults), then its printer fields, and copies it to out.
void LoadPageSetup(TConfigFile &settings, TPageSetup &out, const TPrinterMetricsSource &source);

// The printer's physical page size divided by PageSetup.Scale, rounded; the
// page size of PageSetup without a printer.
int32_t PrinterPageWidth(const TPrinterMetricsSource &source);
int32_t PrinterPageHeight(const TPrinterMetricsSource &source);
