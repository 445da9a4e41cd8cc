/*
 * Looks up a selection of settings by id and holds their type and default value against a fixed
 * table. A changed default in the catalogue therefore has to be changed here as well. One string
 * setting is checked separately, because its default is held in a different field.
 */
#include "foundation/settingsids.h"

#include <gtest/gtest.h>

#include <string>

TEST(SettingsCatalogue, LayoutAndLibraryIdsHaveTheirChosenDefaults)
{
    struct Case {
        int32_t id;
        SettingType type;
        int32_t value;   // Integer and Boolean
    };
    const Case cases[] = {
        {1612, SettingType::Integer, 4960},   // A4 in page units, not 590 units (25 mm)
        {1613, SettingType::Integer, 7016},
        {1630, SettingType::Integer, 85},     {1631, SettingType::Integer, 140},
        {1632, SettingType::Integer, 160},    {1633, SettingType::Integer, 25},
        {1634, SettingType::Integer, 100},    {1670, SettingType::Boolean, 1},
        {1671, SettingType::Boolean, 1},      {1672, SettingType::Boolean, 0},
        {1673, SettingType::Boolean, 0},      {1674, SettingType::Boolean, 0},
        {1675, SettingType::Boolean, 0},      {1676, SettingType::Boolean, 0},
        {4005, SettingType::Integer, 100},    {4127, SettingType::Integer, 0},
    };
    for (const Case &c : cases) {
        const SettingDef *def = FindSetting(c.id);
        // Fatal, because the next lines use the pointer; the message names the id that was not
        // found.
        ASSERT_NE(def, nullptr) << c.id;
        EXPECT_EQ(def->type, c.type) << c.id;
        // Booleans keep their default in the same integer field, as 0 or 1.
        EXPECT_EQ(def->integer, c.value) << c.id;
    }
    const SettingDef *macros = FindSetting(sidMacroLibraryFile);
    ASSERT_NE(macros, nullptr);
    EXPECT_EQ(macros->type, SettingType::String);
    EXPECT_EQ(std::string(macros->text), "");   // empty: the library in the data folder
}
