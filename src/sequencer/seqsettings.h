#pragma once
// The settings of the sequencer and the tape view, read from the program's
// settings store with the catalogue's defaults (the defaults alone while no
// store is open) and written back to it.
#include "foundation/settingsids.h"

#include <cstdint>
#include <string>

int32_t SeqIntSetting(SettingId id);
bool SeqBoolSetting(SettingId id);
double SeqRealSetting(SettingId id);
std::string SeqStringSetting(SettingId id);
void SetSeqIntSetting(SettingId id, int32_t value);
void SetSeqBoolSetting(SettingId id, bool value);
void SetSeqRealSetting(SettingId id, double value);
void SetSeqStringSetting(SettingId id, const std::string &value);
