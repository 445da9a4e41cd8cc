/*
 * Gives typed access to single settings by id. Each getter asks the open settings store or, while
 * SettingsFile is null, takes the catalogue's default; each setter writes to the store and does
 * nothing without one.
 */
#include "sequencer/seqsettings.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"

int32_t SeqIntSetting(SettingId id)
{
    return SettingsFile ? GetIntegerSetting(*SettingsFile, id) : SettingOf(id, SettingType::Integer).integer;
}

// The catalogue keeps a boolean default in its integer field, so nonzero counts as true.
bool SeqBoolSetting(SettingId id)
{
    return SettingsFile ? GetBooleanSetting(*SettingsFile, id) : SettingOf(id, SettingType::Boolean).integer != 0;
}

double SeqRealSetting(SettingId id)
{
    return SettingsFile ? GetRealSetting(*SettingsFile, id) : SettingOf(id, SettingType::Real).real;
}

std::string SeqStringSetting(SettingId id)
{
    return SettingsFile ? GetStringSetting(*SettingsFile, id) : SettingOf(id, SettingType::String).text;
}

// Without a store the value is dropped, and a later read still gives the default.
void SetSeqIntSetting(SettingId id, int32_t value)
{
    if (SettingsFile)
        SettingsFile->SetInteger(id, value);
}

void SetSeqBoolSetting(SettingId id, bool value)
{
    if (SettingsFile)
        SettingsFile->SetBoolean(id, value);
}

void SetSeqRealSetting(SettingId id, double value)
{
    if (SettingsFile)
        SettingsFile->SetReal(id, value);
}

void SetSeqStringSetting(SettingId id, const std::string &value)
{
    if (SettingsFile)
        SettingsFile->SetString(id, value);
}
