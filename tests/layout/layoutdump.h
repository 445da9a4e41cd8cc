#pragma once
// Readable dumps of laid-out lines for the golden files.
#include <string>

class TBarInfoColl;

// One line per bar with its placement and widths, then its entries and texts.
std::string DumpBarInfoColl(const TBarInfoColl &bars);
