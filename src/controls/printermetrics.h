#pragma once
// The metrics of the current printer for the page setup of
// foundation/pageunits.h.
#include "foundation/pageunits.h"

class TConfigFile;

// The metrics of the default printer (the first one when none is default).
TPrinterMetricsSource DefaultPrinterMetrics();

// As the functions of pageunits.h, with the default printer's metrics.
void ReadPrinterMetrics(TPageSetup &record);
void LoadPageSetup(TConfigFile &settings, TPageSetup &out);
int32_t PrinterPageWidth();
int32_t PrinterPageHeight();
