/*
 * Asks Qt for a printer, turns its page layout into pixel metrics, and passes them to the
 * overloads that take a TPrinterMetricsSource; each call of a short form asks the printer anew.
 */
#include "controls/printermetrics.h"

#include <QMargins>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

TPrinterMetricsSource DefaultPrinterMetrics()
{
    TPrinterMetricsSource source;
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (printers.isEmpty())
            return source;
        info = printers.first();
    }
    QPrinter printer(info, QPrinter::HighResolution);
    const int dpi = printer.resolution();
    // hasPrinter is set only after this test, so an unusable resolution gives the same untouched
    // source as no printer at all.
    if (dpi <= 0)
        return source;
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    // The printable area starts at the printer's minimum margins.
    QPageLayout printable = layout;
    // Both calls use the layout's own unit; marginsPixels then converts the result at the
    // printer's resolution.
    printable.setMargins(layout.minimumMargins());
    const QMargins margins = printable.marginsPixels(dpi);
    source.hasPrinter = true;
    source.dpi = dpi;
    source.pageWidthPx = full.width();
    source.pageHeightPx = full.height();
    source.offsetXPx = margins.left();
    source.offsetYPx = margins.top();
    return source;
}

void ReadPrinterMetrics(TPageSetup &record)
{
    ReadPrinterMetrics(record, DefaultPrinterMetrics());
}

void LoadPageSetup(TConfigFile &settings, TPageSetup &out)
{
    LoadPageSetup(settings, out, DefaultPrinterMetrics());
}

int32_t PrinterPageWidth()
{
    return PrinterPageWidth(DefaultPrinterMetrics());
}

int32_t PrinterPageHeight()
{
    return PrinterPageHeight(DefaultPrinterMetrics());
}
