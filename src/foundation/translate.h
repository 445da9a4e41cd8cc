#pragma once
// Visible texts by number from the language file, the language letter and
// what hangs on it (language file, code page, font character set, display
// name, news page suffix), and the HTML help opened in the browser.
//
// The language letter is the first character of string setting 1007 of the
// settings store ("d" when missing or empty). The language file is a settings
// store of version 1212 in the program folder, held in LanguageFile
// (globals.h), never saved.
#include "foundation/settingsids.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFont;
class TConfigFile;

constexpr int32_t LanguageFileVersion = 1212;
constexpr int32_t LanguageLetterSettingId = sidLanguageLetter;   // older name of the catalogue id

extern std::string LanguageFileName;      // full path of the language file in use
extern std::string OpenDialogTitle;       // text 12900: first part of open-dialog titles
extern std::string SaveDialogTitle;       // text 12901: first part of save-dialog titles
extern std::string FileMissingText;       // text 12902: date column of a missing recent file
extern std::string FileBeyondLimitText;   // text 12903: date column of entries after the hundredth
extern std::string ApplicationHelpFile;   // the help file chosen by SetApplicationHelpFile; empty: none

// The text of an id in the language file. Without a loaded language file the
// default comes back. An id missing from the file is added with the default,
// so every later call for it returns this first default.
std::string Translate(int32_t id, const std::string &def);
std::string TranslateE(int32_t id);   // Translate with ".E."

// Names the language file that the first Translate call opens for lookup
// alone (LanguageFile stays as it is and, while there is none, Translate looks
// up in this file; the cached texts are not refreshed), for a program that
// may need no text at all: it then never reads the file. What keeps the file
// from being read goes to onError; the defaults stand. An empty path forgets
// the file named before and what was looked up in it.
void OpenLanguageFileWhenNeeded(const std::string &path, void (*onError)(const char *message));

// Reads the letter from SettingsFile, selects the letter's code page, opens
// the letter's language file (with the fallback of ResolveLanguageFile) into
// LanguageFile and refreshes the four cached texts. A language file of the
// same path stays loaded as it is. A missing file or one of another version
// gives an empty store; a damaged one keeps what could be read, and the read
// error is thrown after the cached texts have been refreshed.
void LoadLanguage();

// The language letter of a store: the first character of setting 1007
// (stored as "d" when missing); 'd' when empty or without a store.
char LanguageLetter(TConfigFile *store);

// Code page of a letter for SetCodePage: "windows-1250" for 'u', "GBK" for
// 'c', "windows-1252" for every other letter.
const char *CodePageOfLetter(char letter);
// Font character set of a letter: 134 for 'c', 238 for 'u', 1 otherwise.
uint8_t CharsetOfLetter(char letter);
// Prepares a font for the language of the store: for Chinese the program's
// faces are followed by installed faces that carry Han characters.
void SetLanguageCharset(QFont &font, TConfigFile *store);

// The letter's language file name ("s_vanto_d.cfd"); German for a letter not
// in the table.
std::string LanguageFileOfLetter(char letter);
// ProgramFolder + fileName when that file exists; else the first fallback
// candidate present (its letter is then stored in SettingsFile); else
// ProgramFolder + "s_vanto_d.cfd". Names match regardless of letter case.
std::string ResolveLanguageFile(const std::string &fileName);

struct TLanguageCandidate {
    std::string Path;   // ProgramFolder + file, or "ERROR" for an index without a file
    char Letter = 0;
};
// The fallback candidates 1..15 (indices 0, 11 and 16 name no file).
TLanguageCandidate LanguageFileByIndex(int index);

// Display names ("Deutsch", "English", ...) as code-page texts.
std::string LanguageNameOfLetter(char letter);
// The letter of a display name; 'd' for a name not in the table.
char LanguageLetterOfName(const std::string &name);
// Appends the display names of the languages whose files lie in folder.
void ListInstalledLanguages(const std::string &folder, std::vector<std::string> &list);
// "_d.htm", "_gb.htm", ...: the suffix of the news page of the current letter.
std::string NewsPageSuffix();

// The help file of a letter: HelpD/Help_D.htm or HelpGB/Help_GB.htm in the
// program folder, found regardless of letter case; empty when it is missing.
std::string HelpFileOfLetter(char letter);
// Where the help file of a letter belongs in the program folder, whether it is there or not.
std::string HelpFilePlaceOfLetter(char letter);
// The address ShowHelpPage opens: the help file's file URL with the topic
// ("?7.2,a7,a7.2", "?a") as its query; empty when there is no help file.
QUrl HelpPageUrl(const std::string &topic);
// Opens the help page of the current language in the browser; nothing when
// there is no help file. False when there is none or no program showed it.
bool ShowHelpPage(const std::string &topic);
// Opens an address of the help: OpenHelpAddress where one is set (tests put
// their own there), else QDesktopServices::openUrl; false when no program
// could be started for it. The default is no static object, so that a
// program linking this file without Qt's GUI library never reaches it.
bool OpenHelpUrl(const QUrl &url);
extern std::function<bool(const QUrl &)> OpenHelpAddress;
// Chooses ApplicationHelpFile: the help file of the current letter, else the
// other of German and English, else none. Returns true.
bool SetApplicationHelpFile();
