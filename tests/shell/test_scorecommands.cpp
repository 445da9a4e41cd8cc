// The main window's printing and arrangement commands on a real song:
// printing to the file printer with ranges, copies and collation through the
// print dialog, the printer set-up, the arrangement menu's items, check
// mark and enabling, switching arrangements (the undo steps go), and the
// PDF export of extracts through its dialog and the file dialog.
#include "modaldriver.h"
#include "recordingview.h"
#include "shellfixture.h"

#include "controls/buttons/checkbox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/printing/printerdlg.h"
#include "dialogs/printing/printers.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "layout/scoredata.h"
#include "scoreeditor/output/pageoutput.h"
#include "scoreeditor/output/pdfpatchdlg.h"
#include "shell/main/menuaccel.h"
#include "shell/song/songform.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// The pages of a PDF by pdfinfo; -1 without the tool.
int PdfPageCount(const QString &path)
{
    // A missing tool gives -1, which callers take as a reason to skip the count, so the tests
    // still run on machines without pdfinfo.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return -1;
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30000);
    // The line looks like "Pages:   4": mid(6) drops the six characters of the label and trimming
    // leaves 4.
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    // No such line, as when the tool could not read the file. Unlike -1, this 0 is compared by the
    // callers and fails the test.
    return 0;
}

// Sets the print dialog's range and copies as a user does, then prints.
TModalDriver::TStep PrintWith(const char *from, const char *to, const char *copies, bool collate)
{
    // The step runs later, when the dialog is up, and captures the bare pointers by value. The
    // texts must therefore outlive the driver, as string literals do.
    return [=](QWidget &widget) {
        auto *dialog = qobject_cast<TWOXPrinterDlg *>(&widget);
        // An unexpected dialog is rejected instead of left open, since the command that opened it
        // does not return until it closes.
        if (!dialog) {
            static_cast<QDialog &>(widget).reject();
            return;
        }
        // Clears the field first, as it may hold a value from an earlier print, then types key by
        // key so that the edit's own key handling takes part.
        const auto type = [](QLineEdit *edit, const char *text) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QString::fromLatin1(text));
        };
        // A null from means all pages; otherwise to must be given as well.
        if (from) {
            QTest::mouseClick(dialog->PrintPageCheck, Qt::LeftButton);
            type(dialog->FromPageEdit, from);
            type(dialog->ToPageEdit, to);
        } else {
            QTest::mouseClick(dialog->PrintAllCheck, Qt::LeftButton);
        }
        type(dialog->PrintNumberEdit, copies);
        // A click toggles the box, so it is made only when the present state differs from the
        // wanted one.
        if (dialog->SortCheckBox->Checked() != collate)
            QTest::mouseClick(dialog->SortCheckBox, Qt::LeftButton);
        QTest::mouseClick(dialog->PrintBtn, Qt::LeftButton);
    };
}

}  // namespace

// Opens one song with three arrangements in a window whose score view is a recording one, so tests
// can read from the log what the window asked of the view. Each test calls Open itself.
class ScoreCommands : public ShellTest {
protected:
    void Open()
    {
        Start(true);
        session_->StartEngine();
        // Must exist before ShowSong, because the view taken from Last() below is the one made for
        // the song window.
        views = std::make_unique<TRecordingViews>(log);
        const TOpenResult opening = session_->OpenFile(ScoresData("popsong.kar"));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->EnsureScoreData();
        // With the score data ensured, arrangement 0 can be copied twice. The list then holds
        // indices 0, 1 and 2 with equal content, so their page counts agree.
        for (const char *name : {"Second", "Third"})
            song->ArrangeList.Add(std::make_unique<TRegisterObject>(
                name, TScoreData::CreateCopy(*song->GetScoreData(0)), rkScore));
        song->ViewState.ViewKind = 3;
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        view = views->Last();
        ASSERT_NE(view, nullptr);
        // The last printer in the list is the one that writes to a file; the tests set its path
        // with SetFileOutput.
        printer.SetIndex(printer.Count() - 1);
    }
    void TearDown() override
    {
        // The printer object is obtained by reference and outlives the fixture, so the path is
        // cleared to keep it from reaching the next test.
        printer.SetFileOutput({});
        // The window goes before the recording views it was using, and both go before the base
        // class tears down the rest.
        window_.reset();
        views.reset();
        ShellTest::TearDown();
    }
    // Declared ahead of views, which is constructed with it, so that it is destroyed after them.
    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    // These three pointers own nothing: they are set in Open, and form and view are not to be used
    // once the window is reset.
    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
    TRecordingView *view = nullptr;
    TPlatformPrinter &printer = PlatformPrinter();
};

TEST_F(ScoreCommands, PrintingToTheFilePrinterTakesRangeCopiesAndCollation)
{
    Open();
    view->Arrangement = 1;
    // Counted for arrangement 1, the one the view is set to, so that the expected sheets match
    // what the command prints.
    const int pages = TPageOutput(*song, 1).PageCount();
    ASSERT_GE(pages, 2);
    struct Case {
        const char *From, *To, *Copies;
        bool Collate;
        int Sheets;
    };
    // Sheets are pages times copies: pages 1 to 2 in three copies give 6. Collation changes only
    // the order, which is why the first two cases expect the same number.
    const Case cases[] = {
        {nullptr, nullptr, "2", true, 2 * pages},
        {nullptr, nullptr, "2", false, 2 * pages},
        {"3", "2", "1", false, 1},              // the first lowered to the last
        {"0", "99", "0", false, pages},         // clamped to the pages, one copy
        {"1", "2", "3", true, 6},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A new file name for each case, so that the check for existence cannot be met by an
        // earlier case's output.
        const QString path = Home(QStringLiteral("printed%1.pdf").arg(n++));
        printer.SetFileOutput(FromQString(path));
        // The driver has to be in place before the command runs, as RunCommand stays inside the
        // modal dialog until a step closes it.
        TModalDriver driver({PrintWith(c.From, c.To, c.Copies, c.Collate)});
        window_->RunCommand("MenuDrucken");
        EXPECT_TRUE(driver.Done());
        ASSERT_TRUE(QFile::exists(path)) << (c.From ? c.From : "all");
        const int sheets = PdfPageCount(path);
        if (sheets >= 0)
            EXPECT_EQ(sheets, c.Sheets) << (c.From ? c.From : "all") << " x" << c.Copies;
    }
    // Cancel prints nothing; the record keeps the last choice.
    const QString path = Home(QStringLiteral("cancelled.pdf"));
    printer.SetFileOutput(FromQString(path));
    TModalDriver driver({CancelDialog()});
    window_->RunCommand("ShowPrintBttn");
    EXPECT_FALSE(QFile::exists(path));
    // The values are those of the last printed case, three copies from page 1; the cancelled
    // dialog has not touched them.
    EXPECT_EQ(window_->PrintRecord().Copies, 3);
    EXPECT_EQ(window_->PrintRecord().FromPage, 1);
}

TEST_F(ScoreCommands, PrinterSetUpShowsOnlyThePrinter)
{
    Open();
    TModalDriver driver({[](QWidget &widget) {
        auto *dialog = qobject_cast<TWOXPrinterDlg *>(&widget);
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_EQ(dialog->PrintMode(), 0);
            EXPECT_FALSE(dialog->PrintPanel->isVisible());
        }
        // Outside the check on purpose: the dialog is closed even if it is of the wrong type,
        // otherwise the command would never return.
        static_cast<QDialog &>(widget).accept();
    }});
    window_->RunCommand("DruckerEinstellung");
    EXPECT_TRUE(driver.Done());
}

TEST_F(ScoreCommands, TheArrangementMenuListsChecksAndSwitches)
{
    Open();
    // Set before the menu is rebuilt, since the check mark follows the view's arrangement.
    view->Arrangement = 1;
    window_->RebuildScoreMenu(*song);
    QMenu *menu = window_->ScoreMenu();
    std::vector<std::string> items;
    // Each action becomes one string: a separator is "-", a checked item gets " *" and a disabled
    // one " (off)", so a single comparison covers order, text and state.
    for (QAction *action : menu->actions())
        items.push_back(action->isSeparator() ? "-"
                                              : FromQString(WithoutAccelerators(action->text())) + (action->isChecked() ? " *" : "") +
                                                    (action->isEnabled() ? "" : " (off)"));
    // The full score by its name in the language, as the score editor's box shows it.
    ASSERT_EQ(song->ArrangeList.Entry(0)->Name, "Arrange");
    const std::string first = TranslateE(6000);
    const auto text = [](int32_t id) { return TranslateE(id) + "..."; };
    const std::vector<std::string> expected = {
        first, "Second *", "Third", "-", text(1154), text(1151) + " (off)", text(1155), text(1156),
        text(1159), "-", text(1157), text(1158)};
    EXPECT_EQ(items, expected);
    // Rebuilding keeps one item per arrangement.
    window_->RebuildScoreMenu(*song);
    // A rebuild that failed to clear the menu first would leave more than the twelve entries.
    EXPECT_EQ(menu->actions().size(), qsizetype(expected.size()));

    // A switch shows the arrangement and keeps the song's undo history; the shown one does nothing.
    log.clear();
    // The log is emptied and one undo step pushed, so that whatever the clicks below cause can be
    // told apart from the set-up.
    song->UndoStore.Push(std::make_unique<TUndoBasisObject>(0, ukText, 0));
    window_->ScoreMenuClick(1);
    // The message is built only when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_TRUE(song->UndoStore.CanUndo());
    window_->ScoreMenuClick(2);
    EXPECT_EQ(log, std::vector<std::string>{"score: select arrangement 2"});
    EXPECT_TRUE(song->UndoStore.CanUndo());
    // Arrangements come first in the menu, so an action's position equals its arrangement's index.
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    // Valid indices are 0 to 2; the log still holds only the entry from the switch to 2.
    window_->ClickScoreMenuItem(7);   // no such arrangement
    EXPECT_EQ(log.size(), 1u);

    // One arrangement: the split stays off as well.
    while (song->ArrangeList.Count() > 1)
        song->ArrangeList.DeleteItem(song->ArrangeList.Count() - 1);
    // Enabling is worked out when the menu is built, so the shortened list shows only after
    // another rebuild.
    window_->RebuildScoreMenu(*song);
    EXPECT_FALSE(menu->findChild<QAction *>(QStringLiteral("ArrangesplittenMenu"))->isEnabled());
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("writePDF_PatchMenu"))->isEnabled());
}

TEST_F(ScoreCommands, ExtractsGoIntoAPdfThroughTheDialogs)
{
    Open();
    const std::string path = FromQString(Home(QStringLiteral("extracts.pdf")));
    // Two steps in the order the dialogs appear: the first picks the extracts and the second gives
    // the file dialog its path.
    TModalDriver driver({[](QWidget &widget) {
                             auto *dialog = qobject_cast<TPDFPatchDLG *>(&widget);
                             if (!dialog) {
                                 static_cast<QDialog &>(widget).reject();
                                 return;
                             }
                             // Rows 0 and 2 are ticked and row 1 left out, so the output must
                             // follow the check marks and not a continuous range.
                             dialog->ArrangenListBox->item(0)->setCheckState(Qt::Checked);
                             dialog->ArrangenListBox->item(2)->setCheckState(Qt::Checked);
                             // Queued: the file dialog OK opens comes up as the next step.
                             QMetaObject::invokeMethod(
                                 dialog, [dialog] { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); },
                                 Qt::QueuedConnection);
                         },
                         ChooseFile(path)});
    window_->RunCommand("ExportPDF");
    EXPECT_TRUE(driver.Done());
    ASSERT_TRUE(QFile::exists(ToQString(path)));
    const int sheets = PdfPageCount(ToQString(path));
    if (sheets >= 0)
        EXPECT_EQ(sheets, 2 * TPageOutput(*song, 0).PageCount());
}
