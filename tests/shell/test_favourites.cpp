// The definition files the main window reads at its start and the menus they
// feed: Styles.ini made with its default rows, Favoriten.ini read into the
// favourites menu (from the settings folder when the data folder has none),
// a favourite opened through the window's open as one, the favourites
// managed on a copy, and the help-line submenu with the chosen layout painted
// over a page of a real song.
#include "shellfixture.h"

#include "modaldriver.h"
#include "savegrabs.h"
#include "support/golden.h"

#include "desktoppalettes.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/textfile.h"
#include "notation/deffile.h"
#include "notation/freetext.h"
#include "notation/pickpatterns.h"
#include "notation/valvemaps.h"
#include "notation/helplines.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "styles/model/stylefiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

void WriteBytes(const std::string &path, const std::string &bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), qint64(bytes.size()));
}

// The favourites fixture with its song paths pointing at the test scores.
std::string FavouritesTable()
{
    std::string text = ReadFileBytes(SONAVIA_TEST_DATA "/favourites_table.ini");
    const std::string scores = SONAVIA_SCORES_DATA, mark = "@SCORES@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + scores.size()))
        text.replace(at, mark.size(), scores);
    return text;
}

// "text" for an item, "text >" with its items for a submenu, in menu order.
std::vector<std::string> MenuLayout(const QMenu &menu, int from = 0)
{
    std::vector<std::string> items;
    const QList<QAction *> actions = menu.actions();
    for (qsizetype i = from; i < actions.size(); ++i) {
        QAction *action = actions[i];
        if (action->isSeparator()) {
            items.emplace_back("-");
        } else if (action->menu()) {
            items.push_back(action->text().toStdString() + " >");
            for (const std::string &inner : MenuLayout(*action->menu()))
                items.push_back("  " + inner);
        } else {
            items.push_back(action->text().toStdString() + (action->isChecked() ? " *" : ""));
        }
    }
    return items;
}

QAction *ItemNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// ---- Reading the files ----

TEST(StyleDirFiles, EntryLinesAndSectionLinesReadAsTheTableSays)
{
    struct Case {
        const char *what;
        std::string text;
        bool topLevel;
        TStyleDirList expected;
        std::vector<int> warnedLines;
    };
    const std::vector<Case> cases{
        {"an unclosed section keeps its whole name; only a closing bracket goes",
         "[Rock\n[Pop]]\n[]\n[\n", false,
         {{"Rock", "Rock", false, {}}, {"Pop]", "Pop]", false, {}}, {"", "", false, {}}, {"", "", false, {}}},
         {}},
        {"CR LF line ends, blank keys and backslashes",
         "[Jazz]\r\n Swing =C:\\s\\swing.sty\r\n\r\nBlues=\r\n", false,
         {{"Jazz", "Jazz", false, {{" Swing ", "C:/s/swing.sty"}, {"Blues", ""}}}}, {}},
        {"a line without '=' is an error entry, named with its line",
         "[Jazz]\nSwing\nWaltz=w.sty\n", false,
         {{"Jazz", "Jazz", false, {{"-error-Swing", ""}, {"Waltz", "w.sty"}}}}, {2}},
        {"entries before the first section: skipped in Styles.ini",
         "Lone=l.sty\n[Jazz]\n", false, {{"Jazz", "Jazz", false, {}}}, {}},
        {"entries before the first section: single files in the favourites",
         "Lone=l.sty\nBroken\n[Jazz]\nA=a.sty\n", true,
         {{"Lone", "l.sty", true, {}}, {"-error-Broken", "", true, {}}, {"Jazz", "Jazz", false, {{"A", "a.sty"}}}},
         {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClearDefinitionWarnings();
        EXPECT_EQ(ParseStyleDirList(SplitTextLines(c.text), "f.ini", c.topLevel), c.expected);
        std::vector<int> warned;
        for (const TDefinitionWarning &warning : DefinitionWarnings())
            warned.push_back(warning.Line);
        EXPECT_EQ(warned, c.warnedLines);
    }
    // The favourites write single files as lines and read them back alike.
    const TStyleDirList favourites{{"Lone", "/s/l.sty", true, {}}, {"Jazz", "Jazz", false, {{"A", "/s/a.sty"}}}};
    EXPECT_EQ(StyleDirListLines(favourites), (std::vector<std::string>{"Lone=/s/l.sty", "[Jazz]", "A=/s/a.sty", ""}));
    EXPECT_EQ(ParseStyleDirList(StyleDirListLines(favourites), {}, true), favourites);
}

// The other section files of the data folder read their section lines alike.
TEST(StyleDirFiles, TheValveFreeTextAndPickFilesKeepAnUnclosedSectionName)
{
    QTemporaryDir folder;
    const std::string valves = FromQString(folder.path()) + "/Ventil.ini",
                      texts = FromQString(folder.path()) + "/FreeTrackText.ini",
                      picks = FromQString(folder.path()) + "/GuitarPicks.ini";
    WriteBytes(valves, "[Tuba\r\n60=\"A\"\r\n[Horn]\r\n");
    WriteBytes(texts, "[Coda\r\nFontSize=12\r\n");
    WriteBytes(picks, "[Folk\r\n[Waltz]]\r\n");
    std::unique_ptr<TVentilMapList> valveList;
    LoadVentilIni(valves, valveList);
    ASSERT_EQ(valveList->Count(), 2);
    EXPECT_EQ(valveList->Map(0)->Name, "Tuba");
    EXPECT_EQ(valveList->Map(0)->Entries[60], "A");
    EXPECT_EQ(valveList->Map(1)->Name, "Horn");
    std::unique_ptr<TFreeTextPresetList> textList;
    LoadFreeTextPresets(texts, textList);
    ASSERT_EQ(textList->Count(), 1);
    EXPECT_EQ(textList->Preset(0)->Name, "Coda");
    std::unique_ptr<TGitiStyleList> pickList;
    LoadGuitarPicksIni(picks, pickList);
    ASSERT_EQ(pickList->Count(), 2);
    EXPECT_EQ(pickList->Style(0)->Name, "Folk");
    EXPECT_EQ(pickList->Style(1)->Name, "Waltz]");
}

TEST_F(ShellTest, AFirstStartWritesTheDefaultStylesAndAnEmptyFavouritesFile)
{
    Start(false);
    session_->LoadNotationLibraries();
    ASSERT_NE(session_->StyleDirList(), nullptr);
    ASSERT_NE(session_->FavouritesList(), nullptr);
    EXPECT_TRUE(session_->NotationNotices().empty());
    const TStyleDirList styles = *session_->StyleDirList();
    // The shipped styles by folder, then the user's own folder; each row
    // names the copy in the data folder's style folder, ready to load.
    TStyleDirList shipped = ParseStyleDirList(ReadTextLines(ProgramFolder + "Styles/" + StyleDirFileName));
    ASSERT_FALSE(shipped.empty());
    for (TStyleDir &dir : shipped)
        for (TStyleFile &file : dir.Files)
            file.FileName = DataFolder + "Styles/" + file.FileName;
    shipped.push_back({"User", "User", false, {}});
    EXPECT_EQ(styles, shipped);
    for (const TStyleDir &dir : styles)
        for (const TStyleFile &file : dir.Files)
            EXPECT_EQ(StyleFileState(file.FileName), TStyleFileState::Ready) << file.FileName;
    const std::vector<std::string> lines = ReadTextLines(DataFolder + StyleDirFileName);
    EXPECT_EQ(lines.back(), "[User]");
    EXPECT_TRUE(session_->FavouritesList()->empty());
    EXPECT_EQ(ReadFileBytes(DataFolder + FavouritesFileName), "");
    // The next start reads what the first one wrote, unchanged.
    session_->LoadNotationLibraries();
    EXPECT_EQ(*session_->StyleDirList(), styles);
}

TEST_F(ShellTest, AFirstStartCopiesTheShippedGripLibrariesAndKeepsTheUsersOwn)
{
    // The user's own ukulele library stays; the guitar library comes from the program.
    Start(false);
    QDir().mkpath(ToQString(DataFolder));
    {
        std::ofstream own(DataFolder + "Ukulele.glb", std::ios::binary);
        own << "mine";
    }
    session_->LoadNotationLibraries();
    const std::string shipped = ReadFileBytes(ProgramFolder + "GitLib.glb");
    EXPECT_FALSE(shipped.empty());
    EXPECT_TRUE(ReadFileBytes(DataFolder + "GitLib.glb") == shipped) << "a copy of the program's grip library";
    EXPECT_EQ(ReadFileBytes(DataFolder + "Ukulele.glb"), "mine");
}

TEST_F(ShellTest, TheFavouritesOfTheSettingsFolderServeWhenTheDataFolderHasNone)
{
    Start(false);
    WriteBytes(ConfigFolder + FavouritesFileName, "Old=/s/old.tsn\n");
    session_->LoadNotationLibraries();
    EXPECT_EQ(*session_->FavouritesList(), (TStyleDirList{{"Old", "/s/old.tsn", true, {}}}));
    // The data folder's own file wins once it exists; nothing is made there before.
    EXPECT_FALSE(QFile::exists(ToQString(DataFolder + FavouritesFileName)));
    WriteBytes(DataFolder + FavouritesFileName, "New=/s/new.tsn\n");
    session_->LoadNotationLibraries();
    EXPECT_EQ(*session_->FavouritesList(), (TStyleDirList{{"New", "/s/new.tsn", true, {}}}));
}

// ---- The favourites menu ----

TEST_F(ShellTest, TheFavouritesTableGivesTheMenuAndAFavouriteOpensWithItsMark)
{
    Start(false);
    End();
    QDir().mkpath(Home(".local/share/sonavia"));
    WriteBytes(FromQString(Home(".local/share/sonavia/")) + FavouritesFileName, FavouritesTable());
    Start();
    QMenu &menu = *window_->Menu("FavoritenMenu");
    // The last entry first; the entry without "=" is left out; names keep their '&'.
    EXPECT_EQ(MenuLayout(menu, 3), (std::vector<std::string>{"Other >", "  Song", "Bach >", "  Prelude", "Toccata"}));
    ASSERT_EQ(session_->NotationNotices().size(), 1u);
    EXPECT_NE(session_->NotationNotices()[0].find(std::string(FavouritesFileName) + ", line 4"), std::string::npos)
        << session_->NotationNotices()[0];
    // Language changes put no marks of their own into the names; a rebuild
    // replaces the items.
    window_->TranslateMenus();
    window_->Favourites().BuildMenu();
    EXPECT_EQ(MenuLayout(menu, 3), (std::vector<std::string>{"Other >", "  Song", "Bach >", "  Prelude", "Toccata"}));

    TBoxAnswers answers({1, 1, 1});
    window_->show();
    QTRY_VERIFY(window_->Ready());
    {
        TModalDriver driver({ImportMidi()});
        ItemNamed(menu, QStringLiteral("Toccata"))->trigger();
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TLoadSMFDlg"}));
    }
    ASSERT_NE(window_->SongWindow(), nullptr);
    TTapeSong &song = HeldSong();
    EXPECT_TRUE(window_->Favourites().FromFavourites(song));
    EXPECT_EQ(session_->Songs().Count(), 1);
}

TEST_F(ShellTest, FavouritesAreManagedOnACopyThatOnlyOkTakes)
{
    Start();
    std::vector<int> modes;
    bool accept = false;
    window_->StyleManager = [&](int mode, TStyleDirList &list, const std::string &file) {
        modes.push_back(mode);
        list.push_back({"Added", file.empty() ? "/s/added.tsn" : file, true, {}});
        return accept;
    };
    // Adding needs a song: the message, and the manager is not asked.
    {
        TBoxAnswers answers({1});
        window_->Favourites().Edit(true);
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_NE(answers.Shown()[0].find(TranslateE(12182)), std::string::npos);
    }
    // Cancel: the manager changed its copy; the favourites, menu and file are as they were.
    window_->Favourites().Edit(false);
    EXPECT_TRUE(session_->FavouritesList()->empty());
    EXPECT_EQ(window_->Menu("FavoritenMenu")->actions().size(), 3);
    EXPECT_EQ(ReadFileBytes(DataFolder + FavouritesFileName), "");
    // OK: taken, shown and written.
    accept = true;
    window_->Favourites().Edit(false);
    EXPECT_EQ(modes, (std::vector<int>{1, 1}));
    EXPECT_EQ(*session_->FavouritesList(), (TStyleDirList{{"Added", "/s/added.tsn", true, {}}}));
    EXPECT_EQ(MenuLayout(*window_->Menu("FavoritenMenu"), 3), (std::vector<std::string>{"Added"}));
    EXPECT_EQ(ReadFileBytes(DataFolder + FavouritesFileName), "Added=/s/added.tsn\r\n");
}

// ---- Help lines ----

class HelpLineMenu : public ShellTest {
protected:
    void StartWithTwoLayouts()
    {
        Start(false);
        End();
        QDir().mkpath(Home(".local/share/sonavia"));
        WriteBytes(FromQString(Home(".local/share/sonavia/")) + HelpLineFileName,
                   ReadFileBytes(SONAVIA_TEST_DATA "/helplines_two.ini"));
        Start();
    }
    QMenu &Menu() { return *window_->Menu("ViewMainMenuShowHelpLine"); }
    int32_t Chosen() { return GetIntegerSetting(*SettingsFile, sidHelpLineLayout); }
};

TEST_F(HelpLineMenu, TheSubmenuListsTheLayoutsAndFollowsTheSetting)
{
    StartWithTwoLayouts();
    const std::string none = TranslateE(1212), edit = TranslateE(1213) + "...";
    auto layout = [&](bool first, bool second, bool noneChecked) {
        return std::vector<std::string>{none + (noneChecked ? " *" : ""), std::string("Binding edge") + (first ? " *" : ""),
                                        std::string("Staff thirds") + (second ? " *" : ""), "-", edit};
    };
    auto plain = [](std::vector<std::string> items) {
        for (std::string &item : items)
            item.erase(std::remove(item.begin(), item.end(), '&'), item.end());
        return items;
    };
    // A first start shows no layout.
    EXPECT_EQ(Chosen(), -1);
    EXPECT_EQ(plain(MenuLayout(Menu())), plain(layout(false, false, true)));
    // A click on the second layout chooses it; "none" takes it back.
    Menu().actions().at(2)->trigger();
    EXPECT_EQ(Chosen(), 1);
    EXPECT_EQ(plain(MenuLayout(Menu())), plain(layout(false, true, false)));
    window_->Action("HelpLineSubNone")->trigger();
    EXPECT_EQ(Chosen(), -1);
    EXPECT_EQ(plain(MenuLayout(Menu())), plain(layout(false, false, true)));
    // A setting past the library's end is none.
    for (const int32_t stored : {2, 7, -5}) {
        SettingsFile->SetInteger(sidHelpLineLayout, stored);
        window_->UpdateHelpLineChecks();
        EXPECT_EQ(Chosen(), -1) << stored;
        EXPECT_EQ(plain(MenuLayout(Menu())), plain(layout(false, false, true))) << stored;
    }
    // Rebuilt (after the help lines were edited), the items are there once.
    SettingsFile->SetInteger(sidHelpLineLayout, 0);
    window_->BuildHelpLineMenu();
    EXPECT_EQ(plain(MenuLayout(Menu())), plain(layout(true, false, false)));
}

TEST_F(HelpLineMenu, TheChosenLayoutIsPaintedOverThePagesOfASong)
{
    StartWithTwoLayouts();
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(1100, 800);
    TBoxAnswers answers({1, 1});
    window_->show();
    QTRY_VERIFY(window_->Ready());
    {
        TModalDriver driver({ImportMidi()});
        ASSERT_TRUE(window_->OpenFile(ScoresData("bach_846.mid")));
    }
    QTest::mouseClick(window_->Button("ShowScoreButton"), Qt::LeftButton);
    auto *form = dynamic_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    TScoreForm *score = ScoreFormOf(form->View());
    ASSERT_NE(score, nullptr);
    TScoreEditor &editor = *score->EditorForm()->PageEditor();
    editor.LayOutAll();
    ASSERT_NE(editor.Pages(), nullptr);

    // Nothing is drawn while none is chosen.
    TRecording_Canvas nothing;
    PaintChosenHelpLines(nothing, *editor.Pages(), *editor.Score(), 1);
    EXPECT_EQ(nothing.Text(), "");

    Menu().actions().at(2)->trigger();
    TRecording_Canvas canvas;
    PaintChosenHelpLines(canvas, *editor.Pages(), *editor.Score(), 1);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/helplines_page1.txt"));
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        SaveGrabs(editor, dark ? QStringLiteral("helplines-dark") : QStringLiteral("helplines-light"));
    }
    QApplication::setPalette(LightDesktopPalette());
}
