/*
 * Reads settings with a default chosen beforehand. For integers and booleans the catalogue's
 * default is used if its entry has the matching type; otherwise the caller's fallback applies.
 */
#include "settings/optionstore.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"

int32_t StoreInteger(TConfigFile &store, int32_t id, int32_t fallback)
{
    const SettingDef *def = FindSetting(id);
    return store.GetInteger(id, def && def->type == SettingType::Integer ? def->integer : fallback);
}

bool StoreBoolean(TConfigFile &store, int32_t id, bool fallback)
{
    const SettingDef *def = FindSetting(id);
    // The catalogue holds a boolean default in its integer field, where any value but 0 means
    // true.
    return store.GetBoolean(id, def && def->type == SettingType::Boolean ? def->integer != 0 : fallback);
}

std::string StoreString(TConfigFile &store, int32_t id, const std::string &fallback)
{
    return store.GetString(id, fallback);
}
