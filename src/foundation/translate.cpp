/*
 * Turns the language letter kept in the settings into a language file, code page, font fallback
 * and help page, and looks up the program's texts. There are two ways to a language file:
 * LoadLanguage opens it at once as LanguageFile and refreshes the cached texts, while
 * OpenLanguageFileWhenNeeded only notes a path that the first Translate call reads. Translate asks
 * LanguageFile first, then the texts read on demand, and falls back on the caller's default.
 * Resolving a file may rewrite the stored letter, so the functions that need it read it from the
 * settings again.
 */
#include "foundation/translate.h"

#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <unordered_map>

std::string LanguageFileName;
std::string OpenDialogTitle;
std::string SaveDialogTitle;
std::string FileMissingText;
std::string FileBeyondLimitText;
std::string ApplicationHelpFile;

namespace {

struct LanguageRow {
    char letter;
    const char *name;   // UTF-8
    const char *file;
    const char *newsSuffix;
};

// The first row also serves every letter not in the table.
constexpr std::array<LanguageRow, 16> languages = {{
    {'d', "Deutsch", "s_vanto_d.cfd", "_d.htm"},
    {'e', "English", "s_vanto_gb.cfd", "_gb.htm"},
    {'c', "Chinese", "s_vanto_c.cfd", "_c.htm"},
    {'f', "Fran\xC3\xA7" "ais", "s_vanto_f.cfd", "_f.htm"},
    {'g', "Greek", "s_vanto_gr.cfd", "_gr.htm"},
    {'h', "Danish", "s_vanto_da.cfd", "_da.htm"},
    {'i', "Italian", "s_vanto_it.cfd", "_it.htm"},
    {'k', "Israeli", "s_vanto_is.cfd", "_is.htm"},
    {'l', "Polnisch", "s_vanto_pl.cfd", "_pl.htm"},
    {'n', "Nederlands", "s_vanto_nl.cfd", "_nl.htm"},
    {'o', "Slovak", "s_vanto_sl.cfd", "_sl.htm"},
    {'p', "Portuguese", "s_vanto_po.cfd", "_po.htm"},
    {'s', "Spanish", "s_vanto_es.cfd", "_es.htm"},
    {'t', "Czech", "s_vanto_cz.cfd", "_cz.htm"},
    {'u', "Hungarian", "s_vanto_u.cfd", "_u.htm"},
    {'w', "Swedish", "s_vanto_sw.cfd", "_sw.htm"},
}};

const LanguageRow &RowOfLetter(char letter)
{
    for (const LanguageRow &row : languages)
        if (row.letter == letter)
            return row;
    return languages[0];
}

// Fallback candidates by index; a null file names none.
struct Candidate {
    const char *file;
    char letter;
};
// The order matters twice: ResolveLanguageFile tries the rows from top to bottom, and
// LanguageFileByIndex takes the row number from its caller. The null rows hold their numbers, so
// removing one would shift the languages behind it.
constexpr std::array<Candidate, 17> candidates = {{
    {nullptr, 0},
    {"s_vanto_d.cfd", 'd'},
    {"s_vanto_gb.cfd", 'e'},
    {"s_vanto_nl.cfd", 'n'},
    {"s_vanto_u.cfd", 'u'},
    {"s_vanto_f.cfd", 'f'},
    {"s_vanto_c.cfd", 'c'},
    {"s_vanto_es.cfd", 's'},
    {"s_vanto_sw.cfd", 'w'},
    {"s_vanto_da.cfd", 'h'},
    {"s_vanto_po.cfd", 'p'},
    {nullptr, 0},
    {"s_vanto_cz.cfd", 't'},
    {"s_vanto_sl.cfd", 'o'},
    {"s_vanto_gr.cfd", 'g'},
    {"s_vanto_pl.cfd", 'l'},
    {nullptr, 0},
}};

// The order in which ListInstalledLanguages adds the names; a letter missing here would not be
// listed even if its file exists.
constexpr std::string_view installedOrder = "defnsciwuphktogl";

constexpr const char *GermanHelp = "HelpD/Help_D.htm";
constexpr const char *EnglishHelp = "HelpGB/Help_GB.htm";

// Help in English serves every letter of the table except German; the
// letters c, n and u, which have no help of their own, get it too.
bool HasEnglishHelp(char letter)
{
    // A letter outside the table is not found and gets the German help, in line with the German
    // row that RowOfLetter gives it.
    return letter != 'd' && std::string_view("cefghiklnopstuw").find(letter) != std::string_view::npos;
}

std::string WithSeparator(const std::string &folder)
{
    // An empty folder stays empty; adding the slash would turn it into the root directory.
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The existing path of folder + relative, each part of relative matched
// regardless of letter case; empty when there is none.
std::string FindNoCase(const std::string &folder, std::string_view relative)
{
    QString path = ToQString(folder);
    // Qt takes an empty path as the current directory, so an unset folder must end the search
    // here.
    if (path.isEmpty())
        return {};
    const QStringList parts = ToQString(relative).split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QDir dir(path);
        QString found;
        // The exact spelling is tried first. It saves reading the directory and wins where two
        // names differ only in letter case.
        if (dir.exists(part)) {
            found = part;
        } else {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &entry : entries)
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
        }
        if (found.isEmpty())
            return {};
        // The entry found, in its real spelling, is the directory searched for the next part: for
        // "HelpD/Help_D.htm" first the folder, then the page in it.
        path = dir.filePath(found);
    }
    // A directory that bears the wanted name does not count as a match.
    return QFileInfo(path).isFile() ? FromQString(path) : std::string();
}

void StoreLetter(char letter)
{
    if (SettingsFile)
        SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
}

void RefreshCachedTexts()
{
    // These texts are copies, so they keep the former language until this runs again after a file
    // change.
    OpenDialogTitle = TranslateE(12900);
    SaveDialogTitle = TranslateE(12901);
    FileMissingText = TranslateE(12902);
    FileBeyondLimitText = TranslateE(12903);
}

} // namespace

namespace {

// The language file to open at the first text looked up: its texts are
// looked up in the file's block, and the first default of an id it lacks is
// kept beside it.
std::atomic<bool> languageFilePending{false};
std::mutex languageFileMutex;
std::string pendingLanguageFile;
void (*pendingLanguageError)(const char *) = nullptr;
std::unique_ptr<TConfigStrings> languageTexts;
std::unordered_map<int32_t, std::string> missingTexts;

// Other threads wait until the file is open.
void OpenPendingLanguageFile()
{
    // The error callback below may itself call Translate on this thread while the mutex is held
    // and the flag is still set. Returning at once avoids locking the mutex twice, and that lookup
    // gets its default.
    static thread_local bool opening = false;
    if (opening)
        return;
    std::lock_guard lock(languageFileMutex);
    // A thread that waited for the lock finds the file already read by another and must not read
    // it again. The mutex orders this load, so relaxed is enough.
    if (!languageFilePending.load(std::memory_order_relaxed))
        return;
    opening = true;
    // None while the file is read: a text its error message asks for is the default.
    languageTexts.reset();
    missingTexts.clear();
    auto texts = std::make_unique<TConfigStrings>(pendingLanguageFile, LanguageFileVersion);
    // A failed load is reported but not retried: the object is installed with whatever it holds,
    // and the flag is cleared as after a success.
    try {
        texts->Load();
    } catch (const std::exception &e) {
        if (pendingLanguageError)
            pendingLanguageError(e.what());
    }
    languageTexts = std::move(texts);
    opening = false;
    // Must come last: the release pairs with the acquire in Translate, so a thread that sees false
    // also sees the finished languageTexts.
    languageFilePending.store(false, std::memory_order_release);
}

} // namespace

// Nothing is read or checked here; a bad file shows only at the first lookup, through onError,
// which may be null. An empty path drops the texts read so far and returns lookups to their
// defaults.
void OpenLanguageFileWhenNeeded(const std::string &path, void (*onError)(const char *message))
{
    std::lock_guard lock(languageFileMutex);
    pendingLanguageFile = path;
    pendingLanguageError = onError;
    if (path.empty()) {
        languageTexts.reset();
        missingTexts.clear();
    }
    languageFilePending.store(!path.empty(), std::memory_order_release);
}

std::string Translate(int32_t id, const std::string &def)
{
    if (languageFilePending.load(std::memory_order_acquire))
        OpenPendingLanguageFile();
    if (LanguageFile)
        return LanguageFile->GetString(id, def);
    if (!languageTexts)
        return def;
    std::string text;
    if (languageTexts->Find(id, text))
        return text;
    std::lock_guard lock(languageFileMutex);
    // The first default given for an id wins: after Translate(5, "A"), a call with "B" also
    // returns "A" if the file lacks 5. The copy is made before the lock is released, since other
    // threads may insert meanwhile.
    return missingTexts.try_emplace(id, def).first->second;
}

std::string TranslateE(int32_t id)
{
    return Translate(id, ".E.");
}

char LanguageLetter(TConfigFile *store)
{
    if (!store)
        return 'd';
    const std::string letter = GetStringSetting(*store, sidLanguageLetter);
    // Only the first character of the setting counts; an empty one means German, as does a missing
    // store.
    return letter.empty() ? 'd' : letter[0];
}

const char *CodePageOfLetter(char letter)
{
    switch (letter) {
    case 'u': return "windows-1250";
    case 'c': return "GBK";
    default: return "windows-1252";
    }
}

uint8_t CharsetOfLetter(char letter)
{
    switch (letter) {
    case 'c': return 134;
    case 'u': return 238;
    default: return 1;
    }
}

void SetLanguageCharset(QFont &font, TConfigFile *store)
{
    if (CharsetOfLetter(LanguageLetter(store)) != 134)
        return;
    QStringList families = font.families();
    // A font set up with a single name may have no list; its name must then lead the new list, or
    // the added faces would replace it.
    if (families.isEmpty())
        families << font.family();
    // A few Han faces behind the program's own are enough for glyph fallback.
    int added = 0;
    for (const QString &family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        if (added == 3)
            break;
        if (!families.contains(family)) {
            families << family;
            ++added;
        }
    }
    font.setFamilies(families);
}

std::string LanguageFileOfLetter(char letter)
{
    return RowOfLetter(letter).file;
}

// Tries the wanted file, then the first candidate that exists. A fallback also stores its letter,
// so that code page, help and news page follow the file really used.
std::string ResolveLanguageFile(const std::string &fileName)
{
    if (std::string path = FindNoCase(ProgramFolder, fileName); !path.empty())
        return path;
    for (const Candidate &c : candidates) {
        if (!c.file)
            continue;
        if (std::string path = FindNoCase(ProgramFolder, c.file); !path.empty()) {
            StoreLetter(c.letter);
            return path;
        }
    }
    // No language file exists at all: the German path is returned unchecked and the stored letter
    // stays. The name is joined directly, so ProgramFolder must end with a separator.
    return ProgramFolder + candidates[1].file;
}

// An index out of range or a null row gives "ERROR" with letter 0. Whether the file exists is not
// tested.
TLanguageCandidate LanguageFileByIndex(int index)
{
    if (index < 0 || index >= int(candidates.size()) || !candidates[size_t(index)].file)
        return {"ERROR", 0};
    const Candidate &c = candidates[size_t(index)];
    return {ProgramFolder + c.file, c.letter};
}

std::string LanguageNameOfLetter(char letter)
{
    return Utf8ToCodePage(RowOfLetter(letter).name);
}

char LanguageLetterOfName(const std::string &name)
{
    // The table is UTF-8 while the name comes in the code page, so each entry is converted as
    // LanguageNameOfLetter does before comparing. An unknown name gives German.
    for (const LanguageRow &row : languages)
        if (Utf8ToCodePage(row.name) == name)
            return row.letter;
    return 'd';
}

void ListInstalledLanguages(const std::string &folder, std::vector<std::string> &list)
{
    // Names are appended; the list is not cleared first.
    for (char letter : installedOrder)
        if (!FindNoCase(WithSeparator(folder), LanguageFileOfLetter(letter)).empty())
            list.push_back(LanguageNameOfLetter(letter));
}

std::string NewsPageSuffix()
{
    return RowOfLetter(LanguageLetter(SettingsFile.get())).newsSuffix;
}

void LoadLanguage()
{
    const std::string path = ResolveLanguageFile(LanguageFileOfLetter(LanguageLetter(SettingsFile.get())));
    LanguageFileName = path;
    // The fallback may have changed the letter; the code page follows the file in use.
    SetCodePage(CodePageOfLetter(LanguageLetter(SettingsFile.get())));
    try {
        OpenConfigFile(LanguageFile, LanguageFileVersion, path, "", "");
    } catch (...) {
        // The cached texts are refreshed on failure too, before the error goes on to the caller,
        // so they do not keep the previous language.
        RefreshCachedTexts();
        throw;
    }
    RefreshCachedTexts();
}

std::string HelpFileOfLetter(char letter)
{
    return FindNoCase(ProgramFolder, HasEnglishHelp(letter) ? EnglishHelp : GermanHelp);
}

// Gives the place where the help file belongs, whether or not it exists, whereas HelpFileOfLetter
// returns an empty text for a missing one.
std::string HelpFilePlaceOfLetter(char letter)
{
    return ProgramFolder + (HasEnglishHelp(letter) ? EnglishHelp : GermanHelp);
}

QUrl HelpPageUrl(const std::string &topic)
{
    const std::string file = HelpFileOfLetter(LanguageLetter(SettingsFile.get()));
    if (file.empty())
        return {};
    QUrl url = QUrl::fromLocalFile(QFileInfo(ToQString(file)).absoluteFilePath());
    // Only a query can follow the file: the topic never changes which file opens.
    if (!topic.empty() && topic[0] == '?')
        url.setQuery(ToQString(std::string_view(topic).substr(1)), QUrl::DecodedMode);
    return url;
}

// When set, it replaces the desktop's handler for help pages and its result is passed on; when
// empty, the system opens the address.
std::function<bool(const QUrl &)> OpenHelpAddress;

bool OpenHelpUrl(const QUrl &url)
{
    return OpenHelpAddress ? OpenHelpAddress(url) : QDesktopServices::openUrl(url);
}

bool ShowHelpPage(const std::string &topic)
{
    const QUrl url = HelpPageUrl(topic);
    // A missing help file yields an empty address, which returns false without opening anything.
    return url.isValid() && !url.isEmpty() && OpenHelpUrl(url);
}

bool SetApplicationHelpFile()
{
    const char letter = LanguageLetter(SettingsFile.get());
    ApplicationHelpFile = HelpFileOfLetter(letter);
    // Without help in the preferred language the other one is tried: English for German, German
    // for the rest. The name stays empty when neither exists.
    if (ApplicationHelpFile.empty())
        ApplicationHelpFile = HelpFileOfLetter(HasEnglishHelp(letter) ? 'd' : 'e');
    return true;
}
