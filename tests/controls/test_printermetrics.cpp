/*
 * Checks that the default printer metrics are usable when there is a printer and report zero dpi
 * otherwise.
 */
#include "controls/printermetrics.h"

#include <gtest/gtest.h>

TEST(PageSetup, DefaultPrinterMetricsAreConsistent)
{
    const TPrinterMetricsSource source = DefaultPrinterMetrics();
    if (source.hasPrinter) {
        EXPECT_GT(source.dpi, 0);
        EXPECT_GT(source.pageWidthPx, 0);
        EXPECT_GE(source.offsetXPx, 0);
    } else {
        EXPECT_EQ(source.dpi, 0);
    }
}
