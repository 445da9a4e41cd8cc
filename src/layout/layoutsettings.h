#pragma once
// Settings reads of the score layout: the program's settings store when it
// is open, else the catalogue's defaults (nothing is stored then).
#include "foundation/settingsids.h"

#include <string>

int32_t LayoutInteger(SettingId id);
bool LayoutBoolean(SettingId id);
double LayoutReal(SettingId id);
std::string LayoutString(SettingId id);
