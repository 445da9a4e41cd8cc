/*
 * Checks how the program picks a language file, reads its texts and derives the code page, help
 * pages and fonts from the chosen language. Most tests go the same way: point ProgramFolder at a
 * folder, store a letter in SettingsFile, call LoadLanguage, then look at the globals it leaves
 * behind and at what Translate returns. Folder and letter must be set before the load, since both
 * decide which file is opened. These globals are shared by the whole process, so the fixture swaps
 * them out for each test.
 */
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The slash belongs to the value because file names are appended directly to it, as they are to
// ProgramFolder.
const std::string BuiltProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";

// Gives each test its own program folder, settings store and language
// store, and puts the program's globals back afterwards.
class LanguageTest : public ::testing::Test {
protected:
    // Moving the two stores out leaves the globals null, so a test starts without a language store
    // and with settings that hold no letter until it sets one.
    void SetUp() override
    {
        savedProgramFolder_ = ProgramFolder;
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        ASSERT_TRUE(temp_.isValid());
        SettingsFile = std::make_unique<TConfigFile>(Temp("settings.cfd"), SettingsFileVersion);
    }

    void TearDown() override
    {
        ProgramFolder = savedProgramFolder_;
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
        // The code page is not saved beforehand but set to a fixed one, because LoadLanguage may
        // have switched it and other tests compare windows-1252 bytes.
        SetCodePage("windows-1252");
    }

    // Called without a name, it gives the folder with its closing slash, the form ProgramFolder
    // needs.
    std::string Temp(const std::string &name = "") const { return temp_.path().toStdString() + "/" + name; }

    void SetLetter(const std::string &letter) { SettingsFile->SetString(LanguageLetterSettingId, letter); }
    std::string Letter() { return SettingsFile->GetString(LanguageLetterSettingId, "?"); }

    // Copies a compiled language file into the temporary program folder.
    void Install(const std::string &builtName, const std::string &asName)
    {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(BuiltProgramFolder + builtName),
                                QString::fromStdString(Temp(asName))));
    }

    // The file is closed when the local QFile is destroyed, so the bytes are on disk before the
    // caller loads them.
    void Write(const std::string &name, const QByteArray &bytes)
    {
        QFile file(QString::fromStdString(Temp(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir temp_;

private:
    std::string savedProgramFolder_;
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
};

// Reads a language file without going through Translate, so the tests have something independent
// to compare with. Item 0 is a header whose id is the file version; the texts start at index 1.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value, which is
// why a wrong item is also skipped by hand.
std::map<int32_t, std::string> TextsOf(const std::string &path)
{
    TConfigFile store(path, LanguageFileVersion);
    store.Load();
    std::map<int32_t, std::string> texts;
    EXPECT_GE(store.Count(), 1);
    EXPECT_EQ(store.Item(0)->Id, LanguageFileVersion) << path;
    for (int i = 1; i < store.Count(); ++i) {
        const auto *item = dynamic_cast<const TConfigString *>(store.Item(i));
        EXPECT_TRUE(item && item->Kind == 2) << path << " item " << i;
        if (item)
            texts[item->Id] = item->Value;
    }
    return texts;
}

} // namespace

TEST(LanguageFiles, BothLanguagesHoldTheSameTextIds)
{
    const auto german = TextsOf(BuiltProgramFolder + "s_vanto_d.cfd");
    const auto english = TextsOf(BuiltProgramFolder + "s_vanto_gb.cfd");
    ASSERT_FALSE(german.empty());
    std::set<int32_t> germanIds, englishIds;
    for (const auto &[id, text] : german)
        germanIds.insert(id);
    for (const auto &[id, text] : english)
        englishIds.insert(id);
    // Comparing sets rather than counts makes a failure print the ids, and catches two files that
    // each lack a different text.
    EXPECT_EQ(germanIds, englishIds);
    // The texts every part of the program relies on so far.
    for (int32_t id : {0, 12150, 12151, 12152, 12160, 12161, 12162, 12163, 12164, 12165, 12166, 12167, 12168, 12169,
                       12900, 12901, 12902, 12903})
        EXPECT_TRUE(germanIds.count(id)) << id;
    // Id 0 is let off because its text is meant to be empty.
    for (const auto &[id, text] : german)
        if (id != 0) {
            EXPECT_FALSE(text.empty()) << id;
        }
}

TEST_F(LanguageTest, TranslateWithoutALanguageFileGivesTheDefault)
{
    LanguageFile.reset();
    EXPECT_EQ(Translate(12160, "default"), "default");
    // TranslateE takes no default from the caller; a text it cannot find comes back as this mark.
    EXPECT_EQ(TranslateE(12160), ".E.");
}

TEST_F(LanguageTest, LoadLanguageReadsTheCompiledTextsOfEachLanguage)
{
    struct Case {
        const char *letter;
        const char *file;
        int32_t id;
        std::string text;   // code page
    };
    // The literals are split after the hex escape because f and e are hex digits too: written in
    // one piece, \xD6ffnen would take in the two letters f.
    const Case cases[] = {
        {"d", "s_vanto_d.cfd", 12161, "Nein"},
        {"d", "s_vanto_d.cfd", 12900, "\xD6" "ffnen"},
        {"d", "s_vanto_d.cfd", 7405, "Gr\xF6\xDF" "e (Bytes)"},
        {"e", "s_vanto_gb.cfd", 12161, "No"},
        {"e", "s_vanto_gb.cfd", 12900, "Open"},
        {"e", "s_vanto_gb.cfd", 12163, "Yes"},
    };
    ProgramFolder = BuiltProgramFolder;
    for (const Case &c : cases) {
        SetLetter(c.letter);
        LoadLanguage();
        EXPECT_EQ(LanguageFileName, BuiltProgramFolder + c.file);
        EXPECT_EQ(TranslateE(c.id), c.text) << c.letter << " " << c.id;
        // The stored letter stays as it was, since the file of that letter is present.
        EXPECT_EQ(Letter(), c.letter);
    }
    // The last case left English loaded, so German is loaded again to show that the cached titles
    // follow each load.
    SetLetter("d");
    LoadLanguage();
    EXPECT_EQ(OpenDialogTitle, "\xD6" "ffnen");
    EXPECT_EQ(SaveDialogTitle, "Speichern");
    EXPECT_EQ(FileMissingText, "Datei fehlt");
    EXPECT_EQ(FileBeyondLimitText, "nicht gepr\xFC" "ft");
    EXPECT_EQ(TranslateE(0), "") << "the empty message box shows no text";
}

TEST_F(LanguageTest, AMissingIdKeepsTheDefaultOfItsFirstCall)
{
    ProgramFolder = BuiltProgramFolder;
    SetLetter("e");
    LoadLanguage();
    // The id is in no file, so the first call puts its default into the store; the second call
    // finds that entry and its own default is ignored.
    EXPECT_EQ(Translate(99999, "first"), "first");
    EXPECT_EQ(Translate(99999, "second"), "first");
    EXPECT_EQ(TranslateE(99998), ".E.");
    // The mark of TranslateE is kept in the same way and wins over a real default given later.
    EXPECT_EQ(Translate(99998, "later"), ".E.");
    // Loading the same file again keeps the store with the added texts.
    LoadLanguage();
    EXPECT_EQ(Translate(99999, "third"), "first");
}

// A program that names its language file for later reads it at the first
// text: the file's texts, the first default of a text it lacks, and the
// defaults after a report when the file is damaged.
TEST_F(LanguageTest, ALanguageFileNamedForLaterIsReadAtTheFirstText)
{
    // A static can be used in the lambda without a capture, which keeps the lambda convertible to
    // a plain function pointer. It outlives the test, hence the clear.
    static std::vector<std::string> reports;
    reports.clear();
    const auto report = [](const char *message) { reports.emplace_back(message); };
    LanguageFile.reset();
    const std::string english = BuiltProgramFolder + "s_vanto_gb.cfd";
    const auto texts = TextsOf(english);
    ASSERT_TRUE(texts.count(12900));
    OpenLanguageFileWhenNeeded(english, report);
    for (const auto &[id, text] : texts)
        ASSERT_EQ(Translate(id, "?"), text) << id;
    EXPECT_EQ(Translate(99999, "first"), "first");
    EXPECT_EQ(Translate(99999, "second"), "first");
    EXPECT_TRUE(reports.empty());

    QFile built(QString::fromStdString(english));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QByteArray bytes = built.readAll();
    // Half of the real file gives a valid beginning with a cut end, so a reader that kept what it
    // had read so far would be noticed.
    Write("s_vanto_gb.cfd", bytes.left(bytes.size() / 2));
    OpenLanguageFileWhenNeeded(Temp("s_vanto_gb.cfd"), report);
    EXPECT_EQ(Translate(12900, "default"), "default") << "nothing of a damaged file is read in part";
    EXPECT_EQ(Translate(12900, "later"), "default");
    // Two texts were asked for but the damage is reported once: the second lookup finds the
    // default kept by the first.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("s_vanto_gb.cfd"), std::string::npos) << reports[0];

    OpenLanguageFileWhenNeeded("", nullptr);
    // Naming a file anew also drops the texts gathered so far, otherwise this would still give the
    // earlier \"default\".
    EXPECT_EQ(Translate(12900, "none"), "none");
}

TEST_F(LanguageTest, AMissingLanguageFallsBackToTheFirstCandidatePresent)
{
    struct Case {
        const char *letter;
        std::vector<std::string> present;   // built file names installed under the same name
        const char *expectedFile;           // empty: no file at all
        const char *expectedLetter;
    };
    // The letter is rewritten only when its own file is missing: t with just the German file
    // becomes d. An unknown letter such as x maps to the German file, so with that file present it
    // counts as found and stays x.
    const Case cases[] = {
        {"t", {"s_vanto_d.cfd"}, "s_vanto_d.cfd", "d"},
        {"t", {"s_vanto_gb.cfd"}, "s_vanto_gb.cfd", "e"},
        {"d", {"s_vanto_gb.cfd"}, "s_vanto_gb.cfd", "e"},
        {"e", {"s_vanto_d.cfd", "s_vanto_gb.cfd"}, "s_vanto_gb.cfd", "e"},
        {"x", {"s_vanto_d.cfd", "s_vanto_gb.cfd"}, "s_vanto_d.cfd", "x"},
        {"", {"s_vanto_d.cfd", "s_vanto_gb.cfd"}, "s_vanto_d.cfd", ""},
    };
    for (const Case &c : cases) {
        // A new folder for each case keeps the files of earlier cases from serving as fallbacks.
        QTemporaryDir folder;
        ProgramFolder = folder.path().toStdString() + "/";
        for (const std::string &name : c.present)
            ASSERT_TRUE(QFile::copy(QString::fromStdString(BuiltProgramFolder + name),
                                    QString::fromStdString(ProgramFolder + name)));
        SetLetter(c.letter);
        LoadLanguage();
        EXPECT_EQ(LanguageFileName, ProgramFolder + c.expectedFile) << c.letter;
        EXPECT_EQ(Letter(), c.expectedLetter) << c.letter;
        // A real text shows that the chosen file was read and not merely named.
        EXPECT_NE(TranslateE(12160), ".E.") << c.letter;
    }
}

TEST_F(LanguageTest, NoLanguageFileAtAllGivesAnEmptyGermanStore)
{
    ProgramFolder = Temp();
    SetLetter("e");
    LoadLanguage();
    EXPECT_EQ(LanguageFileName, Temp("s_vanto_d.cfd"));
    // With nothing to fall back to, the user's letter is left alone although the store is named
    // after the German file.
    EXPECT_EQ(Letter(), "e");
    ASSERT_TRUE(LanguageFile);
    // The count comes before the next lookup of a missing id, which would add an item of its own.
    EXPECT_EQ(LanguageFile->Count(), 5) << "the header and the defaults of the four cached texts";
    EXPECT_EQ(OpenDialogTitle, ".E.");
    EXPECT_EQ(TranslateE(12160), ".E.");
}

TEST_F(LanguageTest, AFileOfAnotherVersionGivesDefaults)
{
    ProgramFolder = Temp();
    // The file is well formed and holds the text asked for below; only its version differs. Had it
    // been accepted, the lookup would give OK.
    TConfigFile other(Temp("s_vanto_d.cfd"), 998);
    other.Load();
    other.AddString(12160, "OK");
    other.Save();
    SetLetter("d");
    LoadLanguage();
    EXPECT_EQ(TranslateE(12160), ".E.");
}

TEST_F(LanguageTest, ADamagedFileIsReportedAndKeepsNothing)
{
    QFile built(QString::fromStdString(BuiltProgramFolder + "s_vanto_d.cfd"));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QByteArray bytes = built.readAll();
    Write("s_vanto_d.cfd", bytes.left(bytes.size() / 2));
    ProgramFolder = Temp();
    SetLetter("d");
    // Unlike the reading at the first text, an explicit load throws on damage; the lookups
    // afterwards still work and give defaults.
    EXPECT_THROW(LoadLanguage(), SonaviaError);
    EXPECT_EQ(TranslateE(1200), ".E.") << "nothing of a damaged file is read in part";
    EXPECT_EQ(OpenDialogTitle, ".E.");
}

TEST_F(LanguageTest, FileNamesMatchRegardlessOfLetterCase)
{
    Install("s_vanto_gb.cfd", "S_Vanto_GB.CFD");
    ProgramFolder = Temp();
    SetLetter("e");
    LoadLanguage();
    // The name is reported as spelled on disk, not as the language table has it, so it can be
    // opened where letter case counts.
    EXPECT_EQ(LanguageFileName, Temp("S_Vanto_GB.CFD"));
    EXPECT_EQ(TranslateE(12161), "No");
}

TEST_F(LanguageTest, TheCodePageFollowsTheLanguageInUse)
{
    struct Case {
        const char *letter;
        const char *codePage;
    };
    // The English file is installed under the name of each letter, which shows that the code page
    // comes from the letter and not from the contents.
    for (const Case &c : {Case{"u", "windows-1250"}, Case{"c", "GBK"}, Case{"f", "windows-1252"}}) {
        QTemporaryDir folder;
        ProgramFolder = folder.path().toStdString() + "/";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(BuiltProgramFolder + "s_vanto_gb.cfd"),
                                QString::fromStdString(ProgramFolder + LanguageFileOfLetter(c.letter[0]))));
        SetLetter(c.letter);
        LoadLanguage();
        EXPECT_STREQ(CurrentCodePage(), c.codePage) << c.letter;
        EXPECT_EQ(Letter(), c.letter);
    }
    // A letter whose file is missing takes the code page of the fallback.
    ProgramFolder = BuiltProgramFolder;
    SetLetter("u");
    LoadLanguage();
    // The letter u alone would give windows-1250, but German is what gets loaded.
    EXPECT_STREQ(CurrentCodePage(), "windows-1252");
}

TEST(LanguageTables, LettersNamesFilesAndCharsets)
{
    struct Case {
        char letter;
        const char *nameUtf8;
        const char *file;
        uint8_t charset;
    };
    const Case cases[] = {
        {'d', "Deutsch", "s_vanto_d.cfd", 1},     {'e', "English", "s_vanto_gb.cfd", 1},
        {'c', "Chinese", "s_vanto_c.cfd", 134},   {'f', "Français", "s_vanto_f.cfd", 1},
        {'g', "Greek", "s_vanto_gr.cfd", 1},      {'h', "Danish", "s_vanto_da.cfd", 1},
        {'l', "Polnisch", "s_vanto_pl.cfd", 1},   {'t', "Czech", "s_vanto_cz.cfd", 1},
        {'u', "Hungarian", "s_vanto_u.cfd", 238}, {'x', "Deutsch", "s_vanto_d.cfd", 1},
    };
    for (const Case &c : cases) {
        // Names are held in the code page, so the ç of Français is one byte there and two in this
        // source.
        EXPECT_EQ(LanguageNameOfLetter(c.letter), Utf8ToCodePage(c.nameUtf8)) << c.letter;
        EXPECT_EQ(LanguageFileOfLetter(c.letter), c.file) << c.letter;
        EXPECT_EQ(CharsetOfLetter(c.letter), c.charset) << c.letter;
        // The unknown x borrows the German name, and that name leads back to d.
        if (c.letter != 'x') {
            EXPECT_EQ(LanguageLetterOfName(Utf8ToCodePage(c.nameUtf8)), c.letter);
        }
    }
    EXPECT_EQ(LanguageLetterOfName("Klingon"), 'd');
    EXPECT_EQ(LanguageLetterOfName(""), 'd');
}

TEST(LanguageTables, FallbackCandidatesByIndex)
{
    // Besides the ends of the range, 11 in the middle has no language either; whoever steps
    // through the indexes has to skip such entries.
    for (int index : {-1, 0, 11, 16, 17})
        EXPECT_EQ(LanguageFileByIndex(index).Path, "ERROR") << index;
    const std::string saved = ProgramFolder;
    // The path is this prefix plus the file name, so the folder need not exist. The test has no
    // fixture and puts the global back itself.
    ProgramFolder = "/p/";
    EXPECT_EQ(LanguageFileByIndex(1).Path, "/p/s_vanto_d.cfd");
    EXPECT_EQ(LanguageFileByIndex(2).Letter, 'e');
    EXPECT_EQ(LanguageFileByIndex(12).Path, "/p/s_vanto_cz.cfd");
    EXPECT_EQ(LanguageFileByIndex(12).Letter, 't');
    EXPECT_EQ(LanguageFileByIndex(15).Letter, 'l');
    ProgramFolder = saved;
}

TEST_F(LanguageTest, InstalledLanguagesAreListedInTableOrder)
{
    // Only the file names count here: the same German file stands in for three languages,
    // installed in another order than the one expected.
    Install("s_vanto_d.cfd", "s_vanto_sw.cfd");
    Install("s_vanto_d.cfd", "S_VANTO_GB.cfd");
    Install("s_vanto_d.cfd", "s_vanto_it.cfd");
    std::vector<std::string> list{"kept"};
    // Names are appended, so the entry already in the list stays in front.
    ListInstalledLanguages(temp_.path().toStdString(), list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "English", "Italian", "Swedish"}));

    list.clear();
    ListInstalledLanguages(SONAVIA_PROGRAM_DIR, list);
    EXPECT_EQ(list, (std::vector<std::string>{"Deutsch", "English"}));
}

TEST_F(LanguageTest, NewsPageSuffixFollowsTheLetter)
{
    // The first pair spells out its type so that the bare braces after it can be taken as the same
    // type.
    for (auto [letter, suffix] : {std::pair{"d", "_d.htm"}, {"e", "_gb.htm"}, {"t", "_cz.htm"}, {"z", "_d.htm"},
                                  {"", "_d.htm"}}) {
        SetLetter(letter);
        EXPECT_EQ(NewsPageSuffix(), suffix) << letter;
    }
}

TEST_F(LanguageTest, HelpPagesOpenTheHelpFileOfTheLanguageWithTheTopic)
{
    ProgramFolder = BuiltProgramFolder;
    const std::string english = "file://" + BuiltProgramFolder + "HelpGB/Help_GB.htm";
    const std::string german = "file://" + BuiltProgramFolder + "HelpD/Help_D.htm";
    struct Case {
        const char *letter;
        const char *topic;
        std::string url;
    };
    // Languages without help of their own, here f and u, get the English page; the unknown letters
    // x and q get the German one.
    const Case cases[] = {
        {"f", "?7.2,a7,a7.2", english + "?7.2,a7,a7.2"},
        {"e", "?a", english + "?a"},
        {"u", "?3.3.4,a3,a3.3", english + "?3.3.4,a3,a3.3"},
        {"d", "?12.1,a12,a12.1", german + "?12.1,a12,a12.1"},
        {"x", "?a", german + "?a"},
        {"q", "", german},
    };
    for (const Case &c : cases) {
        SetLetter(c.letter);
        EXPECT_EQ(HelpPageUrl(c.topic).toString().toStdString(), c.url) << c.letter;
    }
    // The topic cannot lead to another file.
    SetLetter("d");
    // This topic carries a path and an anchor but no question mark; the page stays the same and no
    // query is added.
    const QUrl url = HelpPageUrl("/../../etc/passwd#x");
    EXPECT_EQ(url.toLocalFile().toStdString(), BuiltProgramFolder + "HelpD/Help_D.htm");
    EXPECT_FALSE(url.hasQuery());
}

TEST_F(LanguageTest, HelpFilesExistInTheBuiltProgramFolderWithTheirAnchors)
{
    for (const char *name : {"HelpD/Help_D.htm", "HelpGB/Help_GB.htm"}) {
        QFile file(QString::fromStdString(BuiltProgramFolder + name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray html = file.readAll();
        // The ids match the last part of a topic: ?7.2,a7,a7.2 needs a7.2 in whichever of the two
        // pages is opened.
        for (const char *anchor : {"id=\"a\"", "id=\"a7.2\"", "id=\"a3.3\"", "id=\"a12.1\"", "id=\"a13.1\""})
            EXPECT_TRUE(html.contains(anchor)) << name << " " << anchor;
    }
}

TEST_F(LanguageTest, WithoutAHelpFileNothingIsOpenedAndTheOtherHelpServes)
{
    ProgramFolder = Temp();
    SetLetter("e");
    EXPECT_TRUE(HelpPageUrl("?a").isEmpty());
    // The result is true even with no page found; the empty path is what tells the cases apart.
    EXPECT_TRUE(SetApplicationHelpFile());
    EXPECT_EQ(ApplicationHelpFile, "");

    // Folder and file are spelled unlike HelpD/Help_D.htm on purpose, as both parts are matched
    // regardless of case.
    ASSERT_TRUE(QDir(temp_.path()).mkpath("helpd"));
    Write("helpd/help_d.HTM", "<html></html>");
    EXPECT_TRUE(HelpPageUrl("?a").isEmpty()) << "help buttons open the page of the letter only";
    EXPECT_TRUE(SetApplicationHelpFile());
    EXPECT_EQ(ApplicationHelpFile, Temp("helpd/help_d.HTM"));
    EXPECT_EQ(Letter(), "e") << "a missing help page does not change the language";

    SetLetter("d");
    EXPECT_EQ(HelpPageUrl("?a").toLocalFile().toStdString(), Temp("helpd/help_d.HTM"));
}

TEST_F(LanguageTest, ChineseFontsGetHanFacesBehindTheirOwn)
{
    QFont font("Liberation Sans");
    SetLetter("d");
    SetLanguageCharset(font, SettingsFile.get());
    // The family list may be empty for a font with a single name, so the plain family serves as
    // the default.
    EXPECT_EQ(font.families().value(0, font.family()), "Liberation Sans");
    const int before = int(font.families().size());
    SetLetter("c");
    SetLanguageCharset(font, SettingsFile.get());
    EXPECT_EQ(font.families().value(0), "Liberation Sans");
    // Which Han faces are installed depends on the machine, so the list is only required not to
    // shrink.
    EXPECT_GE(int(font.families().size()), std::max(before, 1));
}
