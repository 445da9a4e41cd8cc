#pragma once
// Settings reads of the score layout: the program's settings store when it
// is open, else the catalogue's defaults (nothing is stored then).
#include "foundation/settingsids.h"

#include <string>

int32_t LayoutInteger(SettingId id);
bool LayoutBoolean(SettingId id);
double LayoutReal(SettingId id);
std::string LayoutString(SettingId id);

// The word before a printed page number: the page word setting where it is
// stored, else the word of the language the settings name; without settings
// (a tool), the loaded language file's word for a page.
std::string PageWord();
class TConfigFile;
// The page word of a settings store. A stored word of either language
// ("Seite", "Page": the default an earlier version stored) gives the word of
// the store's language, so the language, not an old default, decides.
std::string PageWordOf(TConfigFile &store);
// Whether a page word is one of the languages' own words, which follows the
// program's language, not a word of the user's.
bool IsLanguagePageWord(const std::string &word);
// The page word of settings in the language of the letter: the language
// file's text when that language is loaded.
std::string PageWordOfLanguage(const std::string &letter);
