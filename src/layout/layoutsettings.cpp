/*
 * Reads typed layout settings from the open settings file, or from the value SettingOf holds for
 * the id when SettingsFile is null, and picks the word for "page" to suit the language.
 */
#include "layout/layoutsettings.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

int32_t LayoutInteger(SettingId id)
{
    return SettingsFile ? GetIntegerSetting(*SettingsFile, id) : SettingOf(id, SettingType::Integer).integer;
}

bool LayoutBoolean(SettingId id)
{
    return SettingsFile ? GetBooleanSetting(*SettingsFile, id) : SettingOf(id, SettingType::Boolean).integer != 0;
}

double LayoutReal(SettingId id)
{
    return SettingsFile ? GetRealSetting(*SettingsFile, id) : SettingOf(id, SettingType::Real).real;
}

std::string LayoutString(SettingId id)
{
    return SettingsFile ? GetStringSetting(*SettingsFile, id) : SettingOf(id, SettingType::String).text;
}

namespace {

constexpr int32_t PageWordText = 6002;

}   // namespace

std::string PageWord()
{
    // The program's settings name its language; a tool without them reads
    // the word from the language file it loaded.
    if (SettingsFile)
        return PageWordOf(*SettingsFile);
    return Translate(PageWordText, "Seite");
}

std::string PageWordOf(TConfigFile &store)
{
    // A stored "Seite" or "Page" counts as a language default, so it follows the language: with
    // letter "e", "Seite" is dropped for own, while "Blatt" is kept.
    const std::string own = PageWordOfLanguage(GetStringSetting(store, sidLanguageLetter));
    const std::string word = store.GetString(sidPageWord, own);
    return IsLanguagePageWord(word) ? own : word;
}

std::string PageWordOfLanguage(const std::string &letter)
{
    const bool german = letter == "d";
    const char *fallback = german ? "Seite" : "Page";
    // The loaded language file is used only if its language and the letter agree on being German
    // or not; otherwise its word would be in the wrong language.
    if (LanguageFile && (LanguageLetter(SettingsFile.get()) == 'd') == german)
        return Translate(PageWordText, fallback);
    return fallback;
}

bool IsLanguagePageWord(const std::string &word)
{
    return word == "Seite" || word == "Page";
}
