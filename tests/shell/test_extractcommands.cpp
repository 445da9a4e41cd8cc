// The arrangement menu's copy, sort and PDF commands on a song opened from the
// File menu, driven through their real dialogs: a copy of the score shown is
// added as one undo step, shown and chosen in the score box, and undone to
// the song's saved bytes; the full score is called by its shown name in the
// sort and PDF dialogs while the song keeps the name its file holds. The two
// dialogs are saved as pictures to look at (SONAVIA_SAVE_GRABS).
#include "modaldriver.h"
#include "savegrabs.h"
#include "shellfixture.h"

#include "controls/buttons/textbttn.h"
#include "controls/edits/combobox.h"
#include "controls/lists/scrolllistbox.h"
#include "desktoppalettes.h"
#include "dialogs/pickers/renamedlg.h"
#include "dialogs/scoredialogs/sortscorelayoutdlg.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/output/pdfpatchdlg.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/main/mainwindow.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

namespace {

std::vector<std::string> ListTexts(const QListWidget &list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(FromQString(list.item(i)->text()));
    return texts;
}

}  // namespace

class ExtractCommands : public ShellTest {
protected:
    void Open(const char *language)
    {
        Start();
        SettingsFile->SetString(sidLanguageLetter, language);
        LoadLanguage();
        window_->RefreshLanguage();
        window_->setWindowState(Qt::WindowNoState);
        window_->resize(1250, 800);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QDir().mkpath(Home("Music"));
        const std::string midi = FromQString(Home("Music/popsong.kar"));
        QFile::copy(ToQString(ScoresData("popsong.kar")), ToQString(midi));
        TModalDriver driver({ChooseFile(midi), ImportMidi()});
        window_->Action("LadenMenu")->trigger();
        ASSERT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
        ASSERT_NE(window_->SongWindow(), nullptr);
        QTest::mouseClick(window_->Button("ShowScoreButton"), Qt::LeftButton);
        ASSERT_NE(ScoreFormOf(Window().View()), nullptr);
        Form().EditorForm()->PageEditor()->LayOutAll();
    }
    TSongForm &Window() { return *dynamic_cast<TSongForm *>(window_->SongWindow()); }
    TTapeSong &Song() { return *session_->OwnSong(Window().Song()); }
    TScoreForm &Form() { return *ScoreFormOf(Window().View()); }
    TC2_ComboBox &ScoreBox() { return *Form().EditorForm()->ArrangeWahlComboBox(); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Song().ArrangeList.Count(); ++i)
            names.push_back(Song().ArrangeList.Entry(i)->Name);
        return names;
    }
    // The arrangement menu's item as a click on it runs it, with the dialog it opens driven by the step.
    void RunScoreItem(const char *item, TModalDriver::TStep step)
    {
        window_->RebuildScoreMenu(Song());
        QAction *action = window_->ScoreMenu()->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        TModalDriver driver({std::move(step)});
        action->trigger();
        EXPECT_TRUE(driver.Done()) << item;
    }
    // Copy score with the name dialog's proposal checked, then the name typed and OK, or Escape.
    void CopyScore(const std::string &proposed, const std::string &name, bool ok = true)
    {
        RunScoreItem("ArrangekopierenMenu", [=](QWidget &widget) {
            auto *dialog = qobject_cast<TRenameDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Text(), proposed);
            if (!ok) {
                QTest::keyClick(dialog->Edit, Qt::Key_Escape);
                return;
            }
            dialog->Edit->selectAll();
            QTest::keyClicks(dialog->Edit, ToQString(name));
            QTest::mouseClick(dialog->OkBtn, Qt::LeftButton);
        });
    }
    void ShownNamesInTheDialogs(const char *language);
    // The arrangement menu's item of the arrangement is the checked one.
    int CheckedMenuItem()
    {
        window_->RebuildScoreMenu(Song());
        int checked = -1;
        for (int i = 0; i < Song().ArrangeList.Count(); ++i)
            if (window_->ScoreMenu()->findChild<QAction *>(QStringLiteral("ScoreMenuItem%1").arg(i))->isChecked())
                checked = i;
        return checked;
    }
};

TEST_F(ExtractCommands, CopyScoreAddsTheShownScoreAsOneStepThatUndoesToTheSavedBytes)
{
    Open("e");
    const std::string fullScore = TranslateE(6000);
    ASSERT_EQ(fullScore, "Full score");
    ASSERT_EQ(Names(), (std::vector<std::string>{"Arrange"}));
    const std::string saved = SongTextBytes(Song());
    ASSERT_FALSE(Song().UndoStore.CanUndo());

    // Escape adds nothing.
    CopyScore(fullScore + "1", "", false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Arrange"}));
    EXPECT_FALSE(Song().UndoStore.CanUndo());

    // The full score copied: the copy is added, shown, chosen in the box and checked in the menu.
    CopyScore(fullScore + "1", "Strings");
    ASSERT_EQ(Names(), (std::vector<std::string>{"Arrange", "Strings"}));
    EXPECT_EQ(Form().CurrentArrangement(), 1);
    EXPECT_EQ(Form().EditorForm()->PageEditor()->CurrentArrangement(), 1);
    EXPECT_EQ(ScoreBox().Items(), (std::vector<std::string>{fullScore, "Strings"}));
    EXPECT_EQ(FromQString(ScoreBox().AccessibleValue()), "Strings");
    EXPECT_EQ(CheckedMenuItem(), 1);
    EXPECT_EQ(Song().UndoStore.UndoList().Count(), 1);
    // It holds the staves of the score it copies.
    const TPrintTrackList &copied = *Song().GetScoreData(1)->PrintSection->PrintTrackList;
    const TPrintTrackList &full = *Song().GetScoreData(0)->PrintSection->PrintTrackList;
    ASSERT_EQ(copied.Count(), full.Count());
    for (int i = 0; i < full.Count(); ++i)
        EXPECT_EQ(copied.Track(i)->TrackNr, full.Track(i)->TrackNr) << i;
    const std::string oneCopy = SongTextBytes(Song());

    // The copy copied: its own name proposed.
    CopyScore("Strings1", "Brass");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Arrange", "Strings", "Brass"}));
    EXPECT_EQ(FromQString(ScoreBox().AccessibleValue()), "Brass");
    EXPECT_EQ(Song().UndoStore.UndoList().Count(), 2);

    // Each undo takes one copy out, to the bytes before it; redo puts it back.
    window_->Action("UndoMenu")->trigger();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Arrange", "Strings"}));
    EXPECT_EQ(SongTextBytes(Song()), oneCopy);
    window_->Action("UndoMenu")->trigger();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Arrange"}));
    EXPECT_EQ(SongTextBytes(Song()), saved);
    EXPECT_EQ(ScoreBox().Items(), (std::vector<std::string>{fullScore}));
    EXPECT_EQ(Form().CurrentArrangement(), 0);
    window_->Action("RedoMenu")->trigger();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Arrange", "Strings"}));
    EXPECT_EQ(ScoreBox().Items(), (std::vector<std::string>{fullScore, "Strings"}));
}

// Sort extracts and Extracts into one PDF file in the language.
void ExtractCommands::ShownNamesInTheDialogs(const char *language)
{
    Open(language);
    const std::string fullScore = TranslateE(6000);
    ASSERT_NE(fullScore, "Arrange");
    ASSERT_EQ(Form().DuplicateArrangement("Strings"), 1);
    Form().SetArrangement(0);
    Song().UndoStore.Clear();
    const std::string saved = SongTextBytes(Song());

    // Sort extracts: the shown names, the label in the language's words;
    // the full score's name untouched, typed anew or typed back keeps the file's name.
    const auto sortDialog = [&](std::function<void(TSortScoreLayoutDlg &)> act) {
        return [act](QWidget &widget) {
            auto *dialog = qobject_cast<TSortScoreLayoutDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        };
    };
    RunScoreItem("SortScoreLayout", sortDialog([&](TSortScoreLayoutDlg &d) {
        EXPECT_EQ(ListTexts(*d.ArrangeListBox), (std::vector<std::string>{fullScore, "Strings"}));
        EXPECT_EQ(FromQString(d.NameEdit->text()), fullScore);
        EXPECT_EQ(FromQString(d.Label1->text()), TranslateE(18900) + ":");
        EXPECT_EQ(FromQString(d.Label1->text()), "Name:");
        // Ctrl+Down moves the full score below; Strings renamed.
        d.ArrangeListBox->setCurrentRow(0);
        QTest::keyClick(d.ArrangeListBox, Qt::Key_Down, Qt::ControlModifier);
        d.ArrangeListBox->setCurrentRow(0);
        d.NameEdit->selectAll();
        QTest::keyClicks(d.NameEdit, "Strings and winds");
        // The full score's name cut and typed back.
        d.ArrangeListBox->setCurrentRow(1);
        QTest::keyClick(d.NameEdit, Qt::Key_Backspace);
        QTest::keyClicks(d.NameEdit, ToQString(fullScore.substr(fullScore.size() - 1)));
        EXPECT_EQ(ListTexts(*d.ArrangeListBox), (std::vector<std::string>{"Strings and winds", fullScore}));
    }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Strings and winds", "Arrange"}));
    window_->Action("UndoMenu")->trigger();
    EXPECT_EQ(SongTextBytes(Song()), saved);
    Song().UndoStore.Clear();

    // Extracts into one PDF file: the full score by its shown name.
    RunScoreItem("writePDF_PatchMenu", [&](QWidget &widget) {
        auto *dialog = qobject_cast<TPDFPatchDLG *>(&widget);
        ASSERT_NE(dialog, nullptr);
        const std::vector<std::string> items = ListTexts(*dialog->ArrangenListBox);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].substr(0, fullScore.size() + 2), fullScore + "  ");
        EXPECT_EQ(items[1].substr(0, 9), "Strings  ");
        dialog->reject();
    });
    EXPECT_EQ(SongTextBytes(Song()), saved);
}

TEST_F(ExtractCommands, TheSortAndPdfDialogsCallTheFullScoreByItsShownNameInEnglish)
{
    ShownNamesInTheDialogs("e");
}

TEST_F(ExtractCommands, TheSortAndPdfDialogsCallTheFullScoreByItsShownNameInGerman)
{
    ShownNamesInTheDialogs("d");
}

TEST_F(ExtractCommands, TheSortAndPdfDialogsAsAUserSeesThem)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "pictures only with SONAVIA_SAVE_GRABS";
    Open("e");
    ASSERT_EQ(Form().DuplicateArrangement("Strings"), 1);
    Form().SetArrangement(0);
    const QPalette palette = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        const QString look = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const char *item : {"SortScoreLayout", "writePDF_PatchMenu"})
            RunScoreItem(item, [&](QWidget &widget) {
                auto &dialog = static_cast<QDialog &>(widget);
                if (auto *pdf = qobject_cast<TPDFPatchDLG *>(&dialog))
                    pdf->ArrangenListBox->setCurrentRow(0);
                QApplication::processEvents();
                SaveGrabs(dialog, QString::fromLatin1(item) + look);
                dialog.reject();
            });
    }
    QApplication::setPalette(palette);
}
