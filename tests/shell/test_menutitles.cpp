// Each menu item and the window it opens say the same thing: every item of
// the main window's menus and of the arrangement menu is opened from its
// menu on a song opened through the program's open path, in English and in
// German, and the window's title (or, for a window opened at one of its
// pages, the page's heading) reads as the item does. The full score has one
// name everywhere, and the find of the score says on the status bar what it
// waits for.
#include "shellfixture.h"

#include "controls/edits/combobox.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "editing/arrangementrecords.h"
#include "editing/globaloperations.h"
#include "document/arrangement.h"
#include "layout/scoredata.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "settings/scoreoptionsdlg.h"
#include "shell/main/menuaccel.h"
#include "shell/song/songform.h"
#include "shell/song/songformhost.h"
#include "shell/song/songscoreview.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"
#include "support/songtext.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <set>

namespace {

void UseTitlesLanguage(char letter)
{
    SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
    LoadLanguage();
}

// The words a text reads, without its accelerator mark and its ellipsis.
QStringList Words(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return WithoutAccelerators(text).toLower().split(separators, Qt::SkipEmptyParts);
}

// The shorter text's words stand in the longer one, in a row.
bool SaysTheSame(const QString &item, const QString &window)
{
    QStringList a = Words(item), b = Words(window);
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a.size() > b.size())
        std::swap(a, b);
    for (qsizetype at = 0; at + a.size() <= b.size(); ++at)
        if (b.mid(at, a.size()) == a)
            return true;
    return false;
}

// Items that open no window of their own: they switch, toggle, save the song
// as it is, end the program or the song, or wait in the view (the find).
const std::set<std::string> OpenNoWindow = {
    "Songschliessen", "Programmverlassen", "SaveMenu", "UndoMenu", "RedoMenu", "HilfeInhaltMenu", "WebSiteMenu",
    "SequenzerMenu", "NotationsblattMenu", "ViewMenuMainBttn", "ViewMenuToolTop", "ViewMenuToolLeft",
    "ViewMainMenuShowMargin", "Zoom1", "Zoom2", "HelpLineSubNone", "MIDIThru", "MTCReceive", "MTCSend", "MTCStop",
    "Volumenaktualisieren", "Ctrlaktualisieren", "Tempoaktualisieren", "FindInScore", "ScanforBrindoChords",
};
// Items whose work the program does not have: always off.
const std::set<std::string> NeverOn = {
    "ShowStartDlg", "InsertSong", "ExportalsTactomo", "Export_Fvp_Player", "Harmoniser", "VentilZuggenerator",
    "HarmonikaBassgenarator", "HarmonikaBegleitGenerator", "HarmonikaZugDruckGenerator", "GlobalesFadeOut",
    "StretchMenu", "StimmenSplitMenu", "HarmonikaMap", "RecordingEinstellungen", "ArrangesplittenMenu",
};

// Accepts the next modal dialog as its OK button does.
void AcceptNextDialog()
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        dialog->accept();
    });
    timer->start(5);
}

} // namespace

class MenuTitles : public ShellTest {
protected:
    struct TWindowSeen {
        QString Title, Heading;
    };
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }

    // Every item of the menus shown, with their submenus, and the arrangement menu's fixed items.
    std::vector<QAction *> Items()
    {
        std::vector<QAction *> items;
        std::vector<QMenu *> menus;
        for (QAction *title : window_->menuBar()->actions())
            if (title->menu() && title->isVisible())
                menus.push_back(title->menu());
        window_->RebuildScoreMenu(Form().Song());
        menus.push_back(window_->ScoreMenu());
        for (size_t m = 0; m < menus.size(); ++m)
            for (QAction *action : menus[m]->actions()) {
                if (action->menu())
                    menus.push_back(action->menu());
                else if (!action->isSeparator() && action->isVisible() &&
                         window_->Commands().Find(FromQString(action->objectName())))
                    items.push_back(action);
            }
        return items;
    }

    // Runs the item and closes the window it opens: its title and the
    // heading of the page it shows; nothing when it opened none.
    std::optional<TWindowSeen> OpenAndClose(QAction &item)
    {
        std::optional<TWindowSeen> seen;
        QSet<QWidget *> before;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                before.insert(widget);
        auto take = [&seen](QWidget &window) {
            if (seen)
                return;
            QString heading;
            for (const char *name : {"OptionTitel", "PageTitel"})
                if (auto *label = window.findChild<QLabel *>(QString::fromLatin1(name)); label && label->isVisible())
                    heading = label->text();
            seen = TWindowSeen{window.windowTitle(), heading};
        };
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || before.contains(modal))
                return;
            take(*modal);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        timer.start(5);
        item.trigger();
        timer.stop();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !before.contains(widget) && !qobject_cast<QMenu *>(widget)) {
                take(*widget);
                widget->close();
            }
        return seen;
    }

    // Opens every item not seen yet that acts now; the windows' texts by item.
    void OpenItems(std::map<std::string, TWindowSeen> &seen, std::vector<std::string> &faults)
    {
        // The key change to remove is where the player stands.
        window_->LocatePlayer(window_->SongWindow()->Song(), playerAt_);
        window_->AskCommandsAgain();
        for (QAction *item : Items()) {
            const std::string name = FromQString(item->objectName());
            if (seen.count(name) || OpenNoWindow.count(name) || NeverOn.count(name) || !item->isEnabled())
                continue;
            const QString text = item->text();
            const std::optional<TWindowSeen> window = OpenAndClose(*item);
            if (!window) {
                faults.push_back(name + ": \"" + FromQString(text) + "\" opened no window");
                continue;
            }
            seen[name] = *window;
            if (!SaysTheSame(text, window->Title) && !SaysTheSame(text, window->Heading))
                faults.push_back(name + ": \"" + FromQString(WithoutAccelerators(text)) + "\" opens \"" +
                                 FromQString(window->Title) + "\"" +
                                 (window->Heading.isEmpty() ? "" : " at \"" + FromQString(window->Heading) + "\""));
            ASSERT_NE(window_->SongWindow(), nullptr) << name << " closed the song";
        }
    }

    // Opens every item in the language, on a song prepared so that each acts.
    void CheckEveryItem(char language);

    int32_t playerAt_ = 0;
};

void MenuTitles::CheckEveryItem(char language)
{
    TTapeSong *song = OpenInWindow("bach_846.mid", "titles.tsn");
    ASSERT_NE(song, nullptr);
    // What some items need to act: a key change where the player stands, bars
    // on the clip, a second score shown.
    Form().SwitchView(2);
    int32_t bar = 0, barStart = 0;
    song->TaktArtList.TickToBar(song->TaktArtList.BarToTick(3), bar, barStart);
    const uint8_t key = uint8_t((song->TuneList.GetFirstKey() + 2) % 15);
    ASSERT_TRUE(TSongEdit(*song, DoTonartEdit(*song, 1, TTonartObj(bar, barStart, key), 0, 0, key)).Commit());
    playerAt_ = barStart;
    AcceptNextDialog();
    window_->Action("CopyMenu")->trigger();
    ASSERT_TRUE(ProgramClipHolds(TClipKind::SongBars));
    ASSERT_TRUE(TSongEdit(*song, DoAddArrangement(*song,
                                                   std::make_unique<TRegisterObject>(
                                                       "Second", TScoreData::CreateCopy(*song->GetScoreData(0)), rkScore),
                                                   0, 13257))
                    .Commit());
    Form().SwitchView(3);
    window_->RebuildScoreMenu(*song);
    window_->ClickScoreMenuItem(1);
    ASSERT_EQ(Form().CurrentArrangement(), 1);

    // A song holding style sections for the style items.
    const TOpenResult styles = session_->OpenFile(ScoresData("../../midifiles/data/stylesections.mid"));
    ASSERT_TRUE(styles.Song) << styles.Error;
    styles.Song->ViewState.ViewKind = 2;

    UseTitlesLanguage(language);
    window_->RefreshLanguage();
    std::map<std::string, TWindowSeen> seen;
    std::vector<std::string> faults;
    window_->ShowSong(*song);
    for (const int view : {2, 3}) {
        Form().SwitchView(view);
        OpenItems(seen, faults);
    }
    window_->ShowSong(*styles.Song);
    OpenItems(seen, faults);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // Every item that opens a window was opened.
    window_->ShowSong(*song);
    for (QAction *item : Items()) {
        const std::string name = FromQString(item->objectName());
        if (!OpenNoWindow.count(name) && !NeverOn.count(name))
            EXPECT_TRUE(seen.count(name)) << name << " was never opened";
    }
}

TEST_F(MenuTitles, EachItemOpensAWindowThatSaysWhatTheItemSaysInEnglish)
{
    CheckEveryItem('e');
}

TEST_F(MenuTitles, EachItemOpensAWindowThatSaysWhatTheItemSaysInGerman)
{
    CheckEveryItem('d');
}

// The full score is called by one name in the score editor's box, the
// arrangement menu and the score options; confirming the options as they
// stand keeps the name the song's file holds.
TEST_F(MenuTitles, TheFullScoreHasOneNameAndThePagesTheirOwnHeadings)
{
    TTapeSong *song = OpenInWindow("bach_846.mid", "fullscore.tsn");
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->ArrangeList.Entry(0)->Name, "Arrange");
    for (const char language : {'e', 'd'}) {
        SCOPED_TRACE(language);
        UseTitlesLanguage(language);
        window_->RefreshLanguage();
        Form().SwitchView(3);
        const QString name = ToQString(TranslateE(6000));
        const TC2_ComboBox &box = *ScoreFormOf(Form().View())->EditorForm()->ArrangeWahlComboBox();
        ASSERT_FALSE(box.Items().empty());
        EXPECT_EQ(ToQString(box.Items().front()), name);
        window_->RebuildScoreMenu(*song);
        EXPECT_EQ(WithoutAccelerators(window_->ScoreMenu()->actions().front()->text()), name);

        // The score options at each page of the Notation menu: the name field and the page's heading.
        const std::pair<const char *, int32_t> pages[] = {{"Einstellungen", 1476}, {"KeyTransponieren", 1478},
                                                          {"Spureinstellungen", 1468}, {"Notendarstellung", 1474},
                                                          {"TitelTexte", 1477}, {"Seiteneinstellungen", 1467}};
        for (const auto &[item, heading] : pages) {
            SCOPED_TRACE(item);
            QString field, shownHeading, title;
            TScoreForm::RunScoreOptions = [&](TScoreOptionsDlg &dialog) {
                dialog.show();
                field = dialog.findChild<QLineEdit *>(QStringLiteral("PartiturNameEdit"))->text();
                shownHeading = dialog.findChild<QLabel *>(QStringLiteral("PageTitel"))->text();
                title = dialog.windowTitle();
                return int(QDialog::Accepted);
            };
            window_->Action(item)->trigger();
            TScoreForm::RunScoreOptions = nullptr;
            EXPECT_EQ(field, name);
            EXPECT_EQ(FromQString(shownHeading), TranslateE(heading));
            EXPECT_EQ(FromQString(title), TranslateE(1465));
            EXPECT_EQ(song->ArrangeList.Entry(0)->Name, "Arrange") << "OK kept the name the file holds";
        }
    }
}

TEST_F(MenuTitles, TheFindInTheScoreSaysOnTheStatusBarWhatItWaitsFor)
{
    TTapeSong *song = OpenInWindow("bach_846.mid", "findprompt.tsn");
    ASSERT_NE(song, nullptr);
    UseTitlesLanguage('e');
    window_->RefreshLanguage();
    Form().SwitchView(3);
    TScoreEditorForm &editors = *ScoreFormOf(Form().View())->EditorForm();
    editors.SwitchEditorFromPalette(4);
    TScoreEditorBase &editor = *editors.ActiveEditor();
    QStatusBar *bar = window_->statusBar();
    ASSERT_FALSE(bar->isVisible());
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "taken back by Escape" : "ended by the frame");
        QApplication::setActiveWindow(window_.get());
        editor.setFocus(Qt::OtherFocusReason);
        window_->Action("FindInScore")->trigger();
        ASSERT_TRUE(editor.FindArmed());
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(FromQString(bar->currentMessage()), TranslateE(18300));
        EXPECT_TRUE(SaysTheSame(window_->Action("FindInScore")->text(), bar->currentMessage()));
        if (byEscape) {
            QTest::keyClick(&editor, Qt::Key_Escape);
        } else {
            const QPoint middle = editor.rect().center();
            QTest::mousePress(&editor, Qt::LeftButton, {}, middle - QPoint(60, 40));
            QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(60, 40)),
                             editor.mapToGlobal(QPointF(middle + QPoint(60, 40))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&editor, &move);
            QTest::mouseRelease(&editor, Qt::LeftButton, {}, middle + QPoint(60, 40));
        }
        ASSERT_FALSE(editor.FindArmed());
        QTest::qWait(1);
        EXPECT_TRUE(bar->currentMessage().isEmpty());
        EXPECT_FALSE(bar->isVisible()) << "the bar goes with its prompt";
    }
    // A view switch while the find waits takes the prompt with the editor.
    editor.setFocus(Qt::OtherFocusReason);
    window_->Action("FindInScore")->trigger();
    ASSERT_TRUE(bar->isVisible());
    Form().SwitchView(2);
    QTest::qWait(1);
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    EXPECT_FALSE(bar->isVisible());
}
