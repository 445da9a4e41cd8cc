// The print dialog driven by keys and clicks: set-up and print mode, the
// printer list with the file printer, the page range and copies read back
// and clamped, typed and pasted text the fields refuse, the copies buttons
// and collation, the stored printer, and how it looks.
#include "dialogs/printing/printerdlg.h"
#include "dialogs/printing/printers.h"

#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "desktoppalettes.h"
#include "support/golden.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const std::string PrinterProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";

class PrinterDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        SettingsFile = std::make_unique<TConfigFile>(dir.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(PrinterProgramFolder + "s_vanto_gb.cfd", LanguageFileVersion);
        LanguageFile->Load();
    }
    void TearDown() override
    {
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    QTemporaryDir dir;

private:
    QFont savedFont_;
    QPalette savedPalette_;
    std::unique_ptr<TConfigFile> savedSettings_;
    std::unique_ptr<TConfigFile> savedLanguage_;
};

TEST_F(PrinterDlgTest, SetupModeShowsOnlyThePrinter)
{
    TWOXPrinterDlg dlg;
    dlg.Setup(0);
    dlg.show();
    EXPECT_FALSE(dlg.PrintPanel->isVisible());
    EXPECT_FALSE(dlg.NumPanel->isVisible());
    EXPECT_EQ(dlg.PrintBtn->Caption(), TranslateE(12964));
    EXPECT_EQ(dlg.PrintBtn->y(), dlg.AbortBttn->y());
    EXPECT_EQ(dlg.PrintBtn->y(), 146);
    EXPECT_LT(dlg.height(), dlg.PrintPanel->y() + dlg.PrintPanel->height());

    TWOXPrinterDlg print;
    print.Setup(1);
    EXPECT_EQ(print.PrintBtn->Caption(), TranslateE(12963));
    EXPECT_EQ(FromQString(print.windowTitle()), TranslateE(12950));
}

TEST_F(PrinterDlgTest, ThePrinterListEndsWithTheFilePrinter)
{
    TWOXPrinterDlg dlg;
    PlatformPrinter().SetFileOutput(dir.filePath("out.pdf").toStdString());
    dlg.Setup(1);
    const TPlatformPrinter &printer = PlatformPrinter();
    ASSERT_GE(printer.Count(), 1);
    EXPECT_EQ(printer.Names().back(), TranslateE(12967));
    dlg.ComboBox->PickItem(printer.Count() - 1);
    EXPECT_EQ(printer.Index(), printer.Count() - 1);
    EXPECT_EQ(FromQString(dlg.StatusLabel->text()), "Ready / 0 jobs in queue");
    EXPECT_EQ(FromQString(dlg.StatusText->text()), "Status:");
    EXPECT_EQ(FromQString(dlg.ComboBox->accessibleName()), "Printer");
    EXPECT_EQ(FromQString(dlg.PrinterLabel->text()), "PDF");
    EXPECT_EQ(dlg.StandortLabel->text(), dir.filePath("out.pdf"));
    EXPECT_EQ(dlg.PrinterName(), TranslateE(12967));
    PlatformPrinter().SetFileOutput({});

    // The state lines of a queue.
    struct Case {
        int Status, Jobs;
        const char *Text;
    };
    for (const Case &c : {Case{0, 3, "Ready / 3 jobs in queue"}, Case{128, 0, "Offline / 0 jobs in queue"},
                          Case{5, 1, "No status"}, Case{0, -1, "Ready"}})
        EXPECT_EQ(PrinterStatusText({"q", "", "", c.Status, c.Jobs}), c.Text);
}

TEST_F(PrinterDlgTest, TheRangeAndCopiesComeBackClamped)
{
    struct Case {
        bool All;
        const char *From, *To, *Copies;
        int32_t LastPage;
        int32_t WantFrom, WantTo, WantCopies;
    };
    const Case cases[] = {
        {true, "2", "3", "1", 10, -1, -1, 1},
        {false, "5", "3", "2", 10, 3, 3, 2},
        {false, "0", "0", "1", 10, 1, 1, 1},
        {false, "4", "20", "1", 10, 4, 10, 1},
        {false, "12", "15", "1", 10, 10, 10, 1},    // past the end: the last page
        {false, "3", "2", "1", 4, 2, 2, 1},         // 3 to 2 prints page 2
        {false, "1", "1", "0", 10, 1, 1, 1},        // no copy: one
        {false, "-3", "a7", "-3", 10, 3, 7, 3},     // signs and letters refused
        {false, "1.5", "2", "1.5", 10, 2, 2, 15},   // a point refused
        {false, "99999999999", "1", "99999999999", 10, 1, 1, 999},
        {false, "1", "1", "", 0, 1, 1, 1},          // no pages
    };
    for (const Case &c : cases) {
        TWOXPrinterDlg dlg;
        dlg.Setup(1);
        dlg.SetPrintSettings({1, 1, 1, 1, 0});
        dlg.show();
        if (c.All)
            QTest::mouseClick(dlg.PrintAllCheck, Qt::LeftButton);
        else
            QTest::mouseClick(dlg.PrintPageCheck, Qt::LeftButton);
        EXPECT_EQ(dlg.FromPageEdit->isEnabled(), !c.All);
        if (!c.All) {
            Type(dlg.FromPageEdit, QString::fromLatin1(c.From));
            Type(dlg.ToPageEdit, QString::fromLatin1(c.To));
        }
        Type(dlg.PrintNumberEdit, QString::fromLatin1(c.Copies));
        TPrintJobSettings settings;
        dlg.GetPrintSettings(settings, c.LastPage);
        EXPECT_EQ(settings.PrintAll, c.All ? 1 : 0) << c.From;
        EXPECT_EQ(settings.FromPage, c.WantFrom) << c.From << "-" << c.To;
        EXPECT_EQ(settings.ToPage, c.WantTo) << c.From << "-" << c.To;
        EXPECT_EQ(settings.Copies, c.WantCopies) << c.Copies;
    }
}

TEST_F(PrinterDlgTest, ARefusedPasteChangesNothing)
{
    TWOXPrinterDlg dlg;
    dlg.Setup(1);
    dlg.SetPrintSettings({0, 2, 4, 7, 1});
    dlg.show();
    for (const char *clip : {"1.5", "-3", "abc", "1234"}) {
        QApplication::clipboard()->setText(QString::fromLatin1(clip));
        dlg.PrintNumberEdit->setFocus();
        dlg.PrintNumberEdit->selectAll();
        QTest::keyClick(dlg.PrintNumberEdit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("7")) << clip;
    }
    TPrintJobSettings settings;
    dlg.GetPrintSettings(settings, 10);
    EXPECT_EQ(settings.FromPage, 2);
    EXPECT_EQ(settings.ToPage, 4);
    EXPECT_EQ(settings.Collate, 1);
}

TEST_F(PrinterDlgTest, CopiesButtonsAndCollation)
{
    TWOXPrinterDlg dlg;
    dlg.Setup(1);
    dlg.SetPrintSettings({1, 1, 1, 1, 0});
    dlg.show();
    EXPECT_FALSE(dlg.SortCheckBox->isEnabled());
    QTest::mouseClick(dlg.nPageDownBttn, Qt::LeftButton);
    EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("1"));
    QTest::mouseClick(dlg.nPageUpBttn, Qt::LeftButton);
    EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("2"));
    EXPECT_TRUE(dlg.SortCheckBox->isEnabled());
    EXPECT_TRUE(dlg.UnSortedImage->isVisible());
    QTest::mouseClick(dlg.SortCheckBox, Qt::LeftButton);
    EXPECT_TRUE(dlg.SortCheckBox->Checked());
    EXPECT_TRUE(dlg.SortedImage->isVisible());
    EXPECT_FALSE(dlg.UnSortedImage->isVisible());
    QTest::mouseClick(dlg.nPageDownBttn, Qt::LeftButton);
    EXPECT_FALSE(dlg.SortCheckBox->isEnabled());
    dlg.SetPrintSettings({1, 1, 1, 999, 1});
    QTest::mouseClick(dlg.nPageUpBttn, Qt::LeftButton);
    EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("999"));
}

TEST_F(PrinterDlgTest, PrintStoresTheChosenPrinterAndEscapeCancels)
{
    TPlatformPrinter &printer = PlatformPrinter();
    printer.SetIndex(0);
    {
        TWOXPrinterDlg dlg;
        dlg.Setup(1);
        dlg.show();
        dlg.ComboBox->PickItem(printer.Count() - 1);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        // The choice took effect; only the setting waits for the print button.
        EXPECT_EQ(printer.Index(), printer.Count() - 1);
    }
    if (printer.Count() < 2)
        GTEST_SKIP() << "only the file printer is installed: the stored index cannot change";
    printer.SetIndex(0);
    SettingsFile->SetInteger(sidPrinterIndex, 0);
    TWOXPrinterDlg dlg;
    dlg.Setup(1);
    dlg.show();
    dlg.ComboBox->PickItem(printer.Count() - 1);
    QTest::mouseClick(dlg.PrintBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(SettingsFile->GetInteger(sidPrinterIndex, -1), printer.Count() - 1);
}

// The dialog in both modes as the recording surface lists its controls, and
// as pictures to look at (SONAVIA_SAVE_GRABS=folder).
TEST_F(PrinterDlgTest, ControlsMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    for (uint8_t mode : {uint8_t(1), uint8_t(0)}) {
        TWOXPrinterDlg dlg;
        dlg.Setup(mode);
        dlg.SetPrintSettings({0, 2, 3, 2, 1});
        // The file printer, the one every machine has.
        dlg.ComboBox->PickItem(PlatformPrinter().Count() - 1);
        dlg.show();
        (void)QTest::qWaitForWindowExposed(&dlg);
        canvas.Note("mode " + std::to_string(mode) + " " + FromQString(dlg.windowTitle()) + " size " +
                    std::to_string(dlg.width()) + "x" + std::to_string(dlg.height()));
        for (QWidget *w : dlg.findChildren<QWidget *>()) {
            if (!w->isVisibleTo(&dlg) || qobject_cast<QLineEdit *>(w->parentWidget()))
                continue;
            const QPoint at = w->mapTo(&dlg, QPoint(0, 0));
            std::string what = w->metaObject()->className();
            if (auto *label = qobject_cast<QLabel *>(w))
                what += " '" + FromQString(label->text()) + "'";
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                what += " '" + FromQString(edit->text()) + "'" + (edit->isEnabled() ? "" : " disabled");
            if (auto *control = dynamic_cast<TC2_BasicControl *>(w))
                what += " '" + control->Caption() + "'" + (control->isEnabled() ? "" : " disabled");
            if (auto *button = qobject_cast<TC2_BitBttn *>(w))
                what += " '" + button->Caption() + "'";
            if (auto *group = qobject_cast<QGroupBox *>(w))
                what += " '" + FromQString(group->title()) + "'";
            canvas.Note(what + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                        std::to_string(w->width()) + "x" + std::to_string(w->height()));
        }
        if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS")) {
            const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
            for (bool dark : {false, true})
                for (int ratio : {1, 2}) {
                    QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
                    QFont font(QStringLiteral("Liberation Sans"));
                    font.setPointSize(8 * ratio);   // twice the form font: the form at 200 %
                    QApplication::setFont(font);
                    TWOXPrinterDlg shown;
                    shown.Setup(mode);
                    shown.SetPrintSettings({0, 2, 3, 2, 1});
                    shown.ComboBox->PickItem(PlatformPrinter().Count() - 1);
                    shown.show();
                    (void)QTest::qWaitForWindowExposed(&shown);
                    shown.grab().save(folder + QStringLiteral("/print_dialog_%1_%2_%3.png")
                                                   .arg(mode)
                                                   .arg(dark ? "dark" : "light")
                                                   .arg(ratio));
                }
            QFont small(QStringLiteral("Liberation Sans"));
            small.setPointSize(8);
            QApplication::setFont(small);
            QApplication::setPalette(LightDesktopPalette());
        }
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/print_dialog.txt"));
}

} // namespace
