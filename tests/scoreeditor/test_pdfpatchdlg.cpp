// The PDF dialog of arrangements on a real song: the list with paper and
// orientation, "set all", selections refused with their reason, OK before
// any preview writing every checked arrangement to a ".pdf" name, the
// preview, a song left as it was, and how it looks.
#include "editorfixture.h"

#include "controls/buttons/textbttn.h"
#include "desktoppalettes.h"
#include "document/arrangement.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/output/pageoutput.h"
#include "scoreeditor/output/pdfpatchdlg.h"
#include "support/golden.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace editortest;

// Gives each test a song with three arrangements: row 0 the full score, row 1 a copy named
// "Second", row 2 a landscape copy named "Wide". The global language file is swapped for the one
// the expected texts come from and put back in TearDown. The tests compare the song's text with
// the one stored at the end of SetUp, to show that the dialog left the song alone.
class PdfPatchDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseMusicFonts();
        // The global is moved out, not copied, so it is null until the next statement fills it;
        // TearDown moves the saved one back for later tests.
        savedLanguage_ = std::move(LanguageFile);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
        song = ImportSong("popsong.kar");
        // This has to come first, as the score data is dereferenced for both copies below.
        song->EnsureScoreData();
        auto copy = TScoreData::CreateCopy(*song->GetScoreData(0));
        song->ArrangeList.Add(std::make_unique<TRegisterObject>("Second", std::move(copy), rkScore));
        auto landscape = TScoreData::CreateCopy(*song->GetScoreData(0));
        // The flag and the two sizes change together: the list shows the orientation, and the
        // preview test reads the width 7016.
        landscape->Portrait = false;
        landscape->PWith = 7016;
        landscape->PHeight = 4960;
        song->ArrangeList.Add(std::make_unique<TRegisterObject>("Wide", std::move(landscape), rkScore));
        // Taken last, so that it describes the song with its added arrangements, just as the
        // dialog receives it.
        before = SongText(*song);
    }
    void TearDown() override { LanguageFile = std::move(savedLanguage_); }
    // Leaves exactly the given rows checked. All rows are unchecked first, so a selection from an
    // earlier step can't leak into the next.
    void Check(TPDFPatchDLG &dlg, std::initializer_list<int> rows)
    {
        for (int i = 0; i < dlg.ArrangenListBox->count(); ++i)
            dlg.ArrangenListBox->item(i)->setCheckState(Qt::Unchecked);
        for (const int row : rows)
            dlg.ArrangenListBox->item(row)->setCheckState(Qt::Checked);
    }

    // QTemporaryDir deletes the directory and the files written there when the fixture is
    // destroyed.
    QTemporaryDir dir;
    std::unique_ptr<TTapeSong> song;
    std::string before;

private:
    std::unique_ptr<TConfigFile> savedLanguage_;
};

TEST_F(PdfPatchDlgTest, ListsTheArrangementsWithTheirPaper)
{
    TPDFPatchDLG dlg;
    dlg.ListArrangements(*song, "song.pdf");
    ASSERT_EQ(dlg.ArrangenListBox->count(), 3);
    // The full score by its shown name.
    const std::string name = ArrangementShownName(song->ArrangeList.Entry(0)->Name);
    ASSERT_EQ(name, TranslateE(6000));
    EXPECT_EQ(FromQString(dlg.ArrangenListBox->item(0)->text()), name + "  (A4 - " + TranslateE(9325) + ")");
    EXPECT_EQ(FromQString(dlg.ArrangenListBox->item(2)->text()), "Wide  (A4 - " + TranslateE(9326) + ")");
    // "set all" checks every item when the first is unchecked, else unchecks them.
    dlg.ArrangenListBox->item(1)->setCheckState(Qt::Checked);
    // The start is mixed on purpose: row 0 is unchecked and row 1 checked, so the first click must
    // go by row 0 and check all three. Row 0 is then checked, and the second click clears them.
    QTest::mouseClick(dlg.Score_SetAllBttn, Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.ArrangenListBox->item(i)->checkState(), Qt::Checked);
    QTest::mouseClick(dlg.Score_SetAllBttn, Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.ArrangenListBox->item(i)->checkState(), Qt::Unchecked);
}

TEST_F(PdfPatchDlgTest, RefusedSelectionsKeepTheDialogOpen)
{
    TPDFPatchDLG dlg;
    dlg.ListArrangements(*song, dir.filePath("song.pdf").toStdString());
    int asked = 0;
    // Counts the call and accepts the name, so a count still at 0 after the refusals proves that
    // the selection is judged before a file name is asked for.
    dlg.AskFileName = [&](std::string &) { return ++asked, true; };
    dlg.show();
    struct Case {
        std::initializer_list<int> Rows;
        int32_t Text;
    };
    // An empty selection has its own message; rows 0 and 2, like rows 1 and 2, mix portrait with
    // landscape and share another.
    for (const Case &c : {Case{{}, 9224}, Case{{0, 2}, 9223}, Case{{1, 2}, 9223}}) {
        Check(dlg, c.Rows);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        EXPECT_EQ(FromQString(dlg.InfoLabel->text()), TranslateE(c.Text));
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("song.pdf")));
    // Cancelling the file dialog keeps the dialog open too.
    dlg.AskFileName = [](std::string &) { return false; };
    // Row 0 alone is a valid selection, so only the false from AskFileName can keep the dialog
    // open here.
    Check(dlg, {0});
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(PdfPatchDlgTest, OkWritesTheCheckedArrangementsWithoutAPreview)
{
    TPDFPatchDLG dlg;
    dlg.ListArrangements(*song, "song.mid");
    // The chosen name ends in ".txt" to show that the dialog replaces a foreign extension:
    // extracts.txt becomes extracts.pdf.
    const QString chosen = dir.filePath("extracts.txt");
    // The name is passed by reference: it arrives as the one given to ListArrangements and leaves
    // as the user's choice.
    dlg.AskFileName = [&](std::string &name) {
        EXPECT_EQ(name, "song.mid");
        name = chosen.toStdString();
        return true;
    };
    dlg.show();
    Check(dlg, {0, 1});
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.PdfFileName(), dir.filePath("extracts.pdf").toStdString());
    QFile pdf(dir.filePath("extracts.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-1.4"));
    const int pages = TPageOutput(*song, 0).PageCount();
    // The character after "/Page" is part of each pattern so that the "/Type /Pages" node of the
    // page tree isn't counted. "Second" is a copy of the full score, so two arrangements give
    // twice its pages.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
              2 * pages);
    EXPECT_EQ(SongText(*song), before);
}

TEST_F(PdfPatchDlgTest, TheClickedArrangementShowsInThePreview)
{
    TPDFPatchDLG dlg;
    dlg.ListArrangements(*song, "song.pdf");
    dlg.show();
    (void)QTest::qWaitForWindowExposed(&dlg);
    dlg.ArrangenListBox->setCurrentRow(2);
    // Stops the test here when there is no output, as the next line dereferences it.
    ASSERT_NE(dlg.Preview->Output(), nullptr);
    EXPECT_EQ(dlg.Preview->Output()->PageWidth(), 7016);
    EXPECT_DOUBLE_EQ(dlg.Preview->Zoom(), dlg.CalcFitZoom(7016, 4960));
    // The fit zoom: the smaller of width and height over the page and 4.
    const double w = dlg.Preview->width(), h = dlg.Preview->height();
    EXPECT_DOUBLE_EQ(dlg.CalcFitZoom(4960, 7016), std::min(w / 4964, h / 7020));
    EXPECT_EQ(SongText(*song), before);

    // Nothing is painted on this canvas; its notes just collect the dialog's size, texts and
    // positions as lines for the golden file.
    TRecording_Canvas canvas;
    canvas.Note("size " + std::to_string(dlg.width()) + "x" + std::to_string(dlg.height()) + " title " +
                FromQString(dlg.windowTitle()) + " info '" + FromQString(dlg.InfoLabel->text()) + "'");
    for (int i = 0; i < dlg.ArrangenListBox->count(); ++i)
        canvas.Note("item '" + FromQString(dlg.ArrangenListBox->item(i)->text()) + "'");
    // The buttons are noted in the order findChildren returns them, so a change in that order
    // changes the golden text too.
    for (TC2_TextBttn *button : dlg.findChildren<TC2_TextBttn *>())
        canvas.Note("button '" + button->Caption() + "' at " + std::to_string(button->x()) + "," +
                    std::to_string(button->y()) + " size " + std::to_string(button->width()) + "x" +
                    std::to_string(button->height()));
    canvas.Note("preview at " + std::to_string(dlg.Preview->x()) + "," + std::to_string(dlg.Preview->y()) +
                " size " + std::to_string(dlg.Preview->width()) + "x" + std::to_string(dlg.Preview->height()));
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/pdf_dialog.txt"));
    if (WritingPictures())
        for (bool dark : {false, true}) {
            // The palette belongs to the whole application. It is set before the dialog is built
            // and returned to light after each pass, so later tests don't inherit the dark one.
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            for (int ratio : {1, 2}) {
                TPDFPatchDLG shown;
                shown.ListArrangements(*song, "song.pdf");
                Check(shown, {0, 2});
                shown.show();
                shown.ArrangenListBox->setCurrentRow(0);
                QTest::mouseClick(shown.OKBtn, Qt::LeftButton);   // refused: mixed paper
                // The image has ratio times the dialog's pixels each way, and the device pixel
                // ratio makes render fill it: 600 wide at ratio 2 becomes 1200 pixels of finer
                // drawing.
                QImage picture(shown.size() * ratio, QImage::Format_RGB32);
                picture.setDevicePixelRatio(ratio);
                shown.render(&picture);
                WritePicture(picture, "pdf_dialog_" + std::string(dark ? "dark" : "light") + "_" +
                                          std::to_string(ratio));
            }
            QApplication::setPalette(LightDesktopPalette());
        }
}

}  // namespace
