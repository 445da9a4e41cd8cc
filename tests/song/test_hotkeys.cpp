// The keyboard shortcut table: defaults, settings, look-ups and captions.
#include "song/document/hotkeys.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class HotKeysTest : public ::testing::Test {
protected:
    // Moving the three globals out leaves them null, so a test starts without a shortcut table or
    // captions and with a settings store of its own. TearDown moves them back, which also destroys
    // whatever the test put in their place.
    void SetUp() override
    {
        savedSettings = std::move(SettingsFile);
        savedLanguage = std::move(LanguageFile);
        savedHotKeys = std::move(HotKeys);
        SettingsFile = std::make_unique<TConfigFile>(QDir::tempPath().toStdString() + "/hotkeys-test-settings.cfd",
                                                     SettingsFileVersion);
    }
    void TearDown() override
    {
        SettingsFile = std::move(savedSettings);
        LanguageFile = std::move(savedLanguage);
        HotKeys = std::move(savedHotKeys);
    }
    std::unique_ptr<TConfigFile> savedSettings, savedLanguage;
    std::unique_ptr<THotKeys> savedHotKeys;
};

TEST_F(HotKeysTest, AFreshStoreGivesTheDefaultKeysAndStoresThem)
{
    struct Case { int index; int32_t settingId; uint16_t key; };
    // Entry 15 has a setting although its default key is 0. That sets it apart from the entries in
    // the loop further down, which have neither a key nor a setting id.
    const Case cases[] = {
        {0, 2000, 32}, {2, 2107, 82}, {3, 2103, 112}, {13, 2117, 77}, {15, 2008, 0}, {23, 2016, 51},
        {31, 2023, 37}, {33, 2033, 67}, {39, 2027, 123}, {41, 2109, 77}, {45, 2113, 34},
    };
    THotKeys keys;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(keys.KeyAt(c.index), c.key);
        EXPECT_EQ(THotKeys::SettingIdOf(c.index), c.settingId);
        // The fallback of -1 tells a stored 0, as for entry 15, from a value that was not stored.
        EXPECT_EQ(SettingsFile->GetInteger(c.settingId, -1), c.key);
    }
    for (int index : {32, 34, 35, 46, 47}) {
        EXPECT_EQ(keys.KeyAt(index), 0);
        EXPECT_EQ(THotKeys::SettingIdOf(index), 0);
    }
}

TEST_F(HotKeysTest, StoredKeysAreReadAndValuesOutsideAWordAreRefused)
{
    // Entry 13 has 77 by default. With 90 stored for it, the next entry holding 77 is 41, which is
    // what the look-up has to return.
    SettingsFile->SetInteger(2117, 90);
    THotKeys keys;
    EXPECT_EQ(keys.KeyAt(13), 90);
    EXPECT_EQ(keys.IndexOfKey(77), 41);

    // These are the nearest values on either side of the range 0 to 65535; the upper limit itself
    // is accepted below.
    for (int32_t bad : {-1, 65536}) {
        SettingsFile->SetInteger(2000, bad);
        EXPECT_THROW(keys.LoadFromSettings(), ERangeError);
        EXPECT_EQ(keys.KeyAt(0), 32);   // the keys held stay
    }
    SettingsFile->SetInteger(2000, 65535);
    keys.LoadFromSettings();
    EXPECT_EQ(keys.KeyAt(0), 65535);
}

TEST_F(HotKeysTest, WithoutAStoreTheDefaultsHold)
{
    SettingsFile.reset();
    THotKeys keys;
    EXPECT_EQ(keys.KeyAt(0), 32);
    EXPECT_EQ(keys.KeyAt(44), 33);
}

TEST_F(HotKeysTest, IndexOfKeyFindsTheFirstEntryAndNeverTheLast)
{
    THotKeys keys;
    // Keys may occur twice: 77 belongs to entries 13 and 41, and the lower index wins. Key 0 is
    // searched like any other and gives 15, the first entry without a key.
    EXPECT_EQ(keys.IndexOfKey(77), 13);
    EXPECT_EQ(keys.IndexOfKey(0), 15);
    EXPECT_EQ(keys.IndexOfKey(32), 0);
    EXPECT_EQ(keys.IndexOfKey(500), NoHotKey);
    // Entry 47 is the last one and is left out of the search, although it can hold a key; entry 46
    // is the highest index a look-up can return.
    keys.SetKey(500, 47);
    EXPECT_EQ(keys.IndexOfKey(500), NoHotKey);
    keys.SetKey(500, 46);
    EXPECT_EQ(keys.IndexOfKey(500), 46);
}

TEST_F(HotKeysTest, SetKeyIgnoresIndexesOutsideTheTable)
{
    THotKeys keys;
    THotKeys before(keys);
    for (int index : {-1, 48, 100}) {
        // The table has indexes 0 to 47, so 48 is the first one past it. Setting there does
        // nothing and reading gives 0; the copy taken beforehand shows that no other entry was hit
        // instead.
        keys.SetKey(99, index);
        EXPECT_EQ(keys.KeyAt(index), 0);
    }
    for (int i = 0; i < HotKeyEntryCount; ++i)
        EXPECT_EQ(keys.KeyAt(i), before.KeyAt(i));
}

TEST_F(HotKeysTest, SetDefaultsLeavesEntriesWithoutASetting)
{
    THotKeys keys;
    keys.SetKey(88, 0);
    // Entries 32 and 47 have the setting id 0 and therefore no default to return to. They keep 99
    // and 98, while entry 0 goes back to 32.
    keys.SetKey(99, 32);
    keys.SetKey(98, 47);
    keys.SetDefaults();
    EXPECT_EQ(keys.KeyAt(0), 32);
    EXPECT_EQ(keys.KeyAt(32), 99);
    EXPECT_EQ(keys.KeyAt(47), 98);
}

TEST_F(HotKeysTest, ACopyHasTheKeysOfItsSource)
{
    THotKeys keys;
    keys.SetKey(70, 5);
    // Entry 35 has no setting, so its 71 can reach the copy only from the source table, not by
    // loading the settings again.
    keys.SetKey(71, 35);
    auto copy = THotKeys::CreateCopy(keys);
    for (int i = 0; i < HotKeyEntryCount; ++i)
        EXPECT_EQ(copy->KeyAt(i), keys.KeyAt(i));
}

TEST(KeyNameTest, NamedKeysFunctionKeysAndCharacters)
{
    struct Case { uint16_t code; const char *name; };
    // The codes sit on the borders of the ranges: 111 and 124 lie just outside F1 to F12 (112 to
    // 123) and come out as characters. 321 is 256 + 65 and gives the same name as 65, so the high
    // byte does not count.
    const Case cases[] = {
        {0, "None"},   {9, "Tab"},     {13, "Enter"}, {16, "Shift"},  {17, "Ctrl"},   {18, "Alt"},
        {27, "Escape"}, {32, "Space"}, {33, "PgUp"},  {34, "PgDn"},   {35, "End"},    {36, "Home"},
        {37, "Left"},  {38, "Up"},     {39, "Right"}, {40, "Down"},   {45, "Insert"}, {46, "Delete"},
        {112, "F1"},   {121, "F10"},   {123, "F12"},  {65, "A"},      {321, "A"},     {49, "1"},
        {124, "|"},    {111, "o"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyName(c.code), c.name) << c.code;
}

TEST_F(HotKeysTest, GetEntryGivesTheCaptionReadAnewAndTheKeyName)
{
    LanguageFile = std::make_unique<TConfigFile>(QDir::tempPath().toStdString() + "/hotkeys-test-lang.cfd",
                                                 LanguageFileVersion);
    // The caption ids do not follow from the index by a fixed offset: entry 3 uses 9902, entry 32
    // uses 9932 and entry 33 uses 9948.
    LanguageFile->SetString(9932, "unused");
    LanguageFile->SetString(9902, "first");
    LanguageFile->SetString(9948, "to the start");
    THotKeys keys;
    std::string caption, name;
    keys.GetEntry(32, caption, name);
    EXPECT_EQ(caption, "unused");
    EXPECT_EQ(name, "None");
    keys.GetEntry(3, caption, name);
    EXPECT_EQ(caption, "first");
    EXPECT_EQ(name, "F1");
    keys.GetEntry(33, caption, name);
    EXPECT_EQ(caption, "to the start");
    EXPECT_EQ(name, "C");

    LanguageFile->SetString(9902, "second");
    keys.GetEntry(3, caption, name);
    EXPECT_EQ(caption, "second");
}

TEST_F(HotKeysTest, CreateHotKeysKeepsAnExistingTable)
{
    CreateHotKeys();
    ASSERT_NE(HotKeys, nullptr);
    THotKeys *first = HotKeys.get();
    // The changed key marks the table. The second call must leave both the object and this key
    // alone, since a rebuilt table would lose what was set.
    HotKeys->SetKey(1, 1);
    CreateHotKeys();
    EXPECT_EQ(HotKeys.get(), first);
    EXPECT_EQ(HotKeys->KeyAt(1), 1);
}

}   // namespace
