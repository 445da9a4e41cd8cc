/*
 * Creates the hub at the first call; later calls share it.
 */
#include "foundation/settingschange.h"

TSettingsChangeHub &SettingsChanges()
{
    static TSettingsChangeHub hub;
    return hub;
}
