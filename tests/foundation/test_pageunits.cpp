/*
 * Checks the conversion between millimetres and page units, of which 600 make an inch, and the
 * page setup built from stored settings and printer measurements. LoadPageSetup takes the settings
 * first, storing defaults for missing ones, and works out page size, scale and usable area from
 * the printer, or from A4 when there is none. The result goes to the caller's record and also to
 * the global PageSetup. The decimal separator is shared by the whole process, which is why a
 * fixture sets and resets it.
 */
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/pageunits.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs each TEST_P once per separator.
class PageUnitsTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override { SetLocaleDecimalSeparator(GetParam()); }
    // The separator outlives the test, so it is not left at the last parameter for the plain tests
    // below.
    void TearDown() override { SetLocaleDecimalSeparator(0); }
};

// gtest allows only letters, digits and underscores in a test name, so the separators are spelled
// out.
INSTANTIATE_TEST_SUITE_P(BothSeparators, PageUnitsTest, ::testing::Values(',', '.'),
                         [](const auto &info) { return info.param == ',' ? "Comma" : "Point"; });

TEST_P(PageUnitsTest, UnitsToMmTextUsesOneDecimalAndLocaleSeparator)
{
    const std::string sep(1, GetParam());
    // 236 units are 236 * 25.4 / 600 = 9.99 mm, which one decimal shows as 10.0.
    EXPECT_EQ(UnitsToMmText(236), "10" + sep + "0");
    EXPECT_EQ(UnitsToMmText(590), "25" + sep + "0");
    EXPECT_EQ(UnitsToMmText(4960), "210" + sep + "0");
    EXPECT_EQ(UnitsToMmText(0), "0" + sep + "0");
    // -1 unit is about -0.04 mm and rounds to zero. The text must not keep the minus sign.
    EXPECT_EQ(UnitsToMmText(-1), "0" + sep + "0");
}

TEST_P(PageUnitsTest, MmTextToUnitsAcceptsCommaAndPoint)
{
    struct Case {
        const char *text;
        int32_t units;
    };
    // Both separators are read whichever one is set, and text after the number is ignored. 12.5 mm
    // are 295.28 units and give 295, while 25 mm are 590.55 and give 591.
    const std::vector<Case> cases = {
        {"12,5", 295}, {"12.5", 295}, {"10", 236}, {"", 0}, {"25 mm", 591},
        {"-10", -236}, {"0,1", 2},    {"210.0", 4961},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MmTextToUnits(c.text), c.units) << "text '" << c.text << "'";
    // Every text written reads back to the same units.
    for (int32_t units : {0, 236, 354, 590, 4960, 7016})
        EXPECT_NEAR(MmTextToUnits(UnitsToMmText(units)), units, 2);
}

TEST(PageUnits, MmTextToUnitsRefusesBadNumbers)
{
    // A lone minus has no digits to read. The second text is a proper number, but its units do not
    // fit into 32 bits.
    EXPECT_THROW(MmTextToUnits("-"), EConvertError);
    EXPECT_THROW(MmTextToUnits("999999999999"), ERangeError);
}

TEST(PageUnits, MmToUnits)
{
    // Rounds to the nearest unit, with negative values mirroring positive ones: 10 mm are 236.2
    // units and -10 mm give -236.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, 0}, {10, 236}, {15, 354}, {25, 591}, {210, 4961}, {297, 7016}, {-10, -236},
    };
    for (auto [mm, units] : cases)
        EXPECT_EQ(MmToUnits(mm), units) << mm << " mm";
}

TEST(PageUnits, PaperSizes)
{
    // The table is not computed with MmToUnits: 210 mm would give 4961 there, one more than this
    // width.
    EXPECT_EQ(PaperSizeTable[paperA4].Width, 4960);
    EXPECT_EQ(PaperSizeTable[paperA4].Height, 7016);
    EXPECT_EQ(PaperSizeTable[paperA5].Width, 3496);
    EXPECT_EQ(PaperSizeTable[paperA3].Height, 9921);
    EXPECT_EQ(PaperSizeTable[paperLetter].Height, 6600);
    EXPECT_EQ(PaperSizeTable[paperLegal].Height, 8400);
}

TEST(PageSetup, InitialValuesAreTheCatalogueDefaults)
{
    TConfigFile store("", 1);
    const TPageSetup initial;
    // The initial values of TPageSetup and the defaults in the settings catalogue are kept in two
    // places. A change to one must be made in the other. Nothing has been stored, so each getter
    // returns its default.
    EXPECT_EQ(initial.LeftBorder, GetIntegerSetting(store, sidLeftBorder));
    EXPECT_EQ(initial.RightBorder, GetIntegerSetting(store, sidRightBorder));
    EXPECT_EQ(initial.TopBorder, GetIntegerSetting(store, sidTopBorder));
    EXPECT_EQ(initial.BottomBorder, GetIntegerSetting(store, sidBottomBorder));
    EXPECT_EQ(initial.Orientation, GetBooleanSetting(store, sidPortrait));
    EXPECT_EQ(initial.Header, GetIntegerSetting(store, sidHeader));
    EXPECT_EQ(initial.NextHeader, GetIntegerSetting(store, sidNextHeader));
    EXPECT_EQ(initial.Fooder, GetIntegerSetting(store, sidFooter));
    EXPECT_EQ(initial.SystemDist, GetIntegerSetting(store, sidSystemDist));
    EXPECT_EQ(initial.PageNumber, GetBooleanSetting(store, sidPageNumber));
}

TEST(PageSetup, LoadWithoutPrinterOnEmptyStoreStoresTheTenSettings)
{
    TConfigFile store("", 1);
    TPageSetup out;
    out.PageWidth = 1;   // must be replaced by A4
    LoadPageSetup(store, out, TPrinterMetricsSource{});

    const TPageSetup defaults;
    EXPECT_EQ(out.LeftBorder, defaults.LeftBorder);
    EXPECT_EQ(out.TopBorder, defaults.TopBorder);
    EXPECT_EQ(out.SystemDist, defaults.SystemDist);
    EXPECT_EQ(out.PageWidth, 4960);
    EXPECT_EQ(out.PageHeight, 7016);
    EXPECT_EQ(out.PrinterDpi, 600);
    EXPECT_DOUBLE_EQ(out.Scale, 1.0);
    EXPECT_EQ(out.PrinterOffsetX, 124);
    EXPECT_EQ(out.PrinterOffsetY, 100);
    // The usable size is the page less the printer offset: 4960 - 124 = 4836 and 7016 - 100 =
    // 6916.
    EXPECT_EQ(out.UsableWidth, 4836);
    EXPECT_EQ(out.UsableHeight, 6916);
    EXPECT_EQ(PageSetup.UsableHeight, 6916);

    // Loading writes the defaults back. The eight integer settings are found under 3 and the two
    // booleans under 4, ten in all.
    for (int32_t id : {1600, 1601, 1602, 1603, 1605, 1606, 1607, 1608})
        EXPECT_NE(store.FindItem(id, 3), nullptr) << id;
    for (int32_t id : {1604, 1609})
        EXPECT_NE(store.FindItem(id, 4), nullptr) << id;
}

TEST(PageSetup, LoadReadsStoredSettings)
{
    TConfigFile store("", 1);
    store.SetInteger(sidLeftBorder, 500);
    store.SetInteger(sidSystemDist, 77);
    store.SetBoolean(sidPortrait, false);
    store.SetBoolean(sidPageNumber, false);
    TPageSetup out;
    LoadPageSetup(store, out, TPrinterMetricsSource{});
    EXPECT_EQ(out.LeftBorder, 500);
    EXPECT_EQ(out.SystemDist, 77);
    EXPECT_FALSE(out.Orientation);
    EXPECT_FALSE(out.PageNumber);
}

TEST(PageSetup, PrinterOf300DpiHalvesTheScale)
{
    TPrinterMetricsSource printer;
    printer.hasPrinter = true;
    printer.dpi = 300;
    printer.pageWidthPx = 2480;
    printer.pageHeightPx = 3508;
    printer.offsetXPx = 50;
    printer.offsetYPx = 75.25;

    TConfigFile store("", 1);
    TPageSetup out;
    LoadPageSetup(store, out, printer);
    // The scale is 300 / 600 = 0.5, and pixels are divided by it to get units: 2480 becomes 4960
    // and the offset of 50 becomes 100. The usable width is then 4960 - 100 = 4860.
    EXPECT_EQ(out.PrinterDpi, 300);
    EXPECT_DOUBLE_EQ(out.Scale, 0.5);
    EXPECT_EQ(out.PageWidth, 4960);
    EXPECT_EQ(out.PageHeight, 7016);
    EXPECT_EQ(out.PrinterOffsetX, 100);
    EXPECT_EQ(out.PrinterOffsetY, 150);   // 150.5 rounds half to even
    EXPECT_EQ(out.UsableWidth, 4860);
    EXPECT_EQ(out.UsableHeight, 6866);
    EXPECT_EQ(PrinterPageWidth(printer), 4960);
    EXPECT_EQ(PrinterPageHeight(printer), 7016);
}

TEST(PageSetup, NoPrinterKeepsThePageSize)
{
    TPageSetup record;
    record.PageWidth = 5100;
    record.PageHeight = 6600;
    // A scale left over from an earlier printer must go back to 1.0 when there is none, while the
    // page size set above is kept.
    record.Scale = 0.5;
    ReadPrinterMetrics(record, TPrinterMetricsSource{});
    EXPECT_EQ(record.PageWidth, 5100);
    EXPECT_EQ(record.PageHeight, 6600);
    EXPECT_DOUBLE_EQ(record.Scale, 1.0);
    EXPECT_EQ(record.UsableWidth, 4836);
}

}   // namespace
