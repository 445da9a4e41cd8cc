// The band bars dialog in each of its modes, driven through its widgets:
// caption, labels, the bar and the proposed count, the counts that keep OK
// disabled (with the reason in the information line), the paste's limit of
// 49 repetitions, and how it looks in the light and the dark palette.
#include "dialogs/songdialogs/deleteinsertbandbarsdlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/panels/groupbox.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "desktoppalettes.h"
#include "support/golden.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const std::string BandDlgProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";

class BandBarsDlgTest : public ::testing::Test {
protected:
    // Both global files are moved aside and replaced. The settings file lies in an empty temporary
    // folder and is not loaded, so a user's settings have no influence; the language file is
    // loaded because the tests compare English texts.
    void SetUp() override
    {
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(11);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        SettingsFile = std::make_unique<TConfigFile>(dir.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(BandDlgProgramFolder + "s_vanto_gb.cfd", LanguageFileVersion);
        LanguageFile->Load();
    }
    void TearDown() override
    {
        // Each global goes back to what SetUp found, including the palette that the golden test
        // turns dark.
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    static std::string Text(const QLabel *label) { return FromQString(label->text()); }
    // Enters the text through key events, so the dialog reacts as it does to a user. The Backspace
    // is needed for an empty text: keyClicks then sends nothing, and the selected old number would
    // stay.
    static void Type(TDeleteInsertBandBarsDlg &dlg, const char *text)
    {
        dlg.nTakteEdit->selectAll();
        QTest::keyClick(dlg.nTakteEdit, Qt::Key_Backspace);
        QTest::keyClicks(dlg.nTakteEdit, QString::fromUtf8(text));
    }

    QTemporaryDir dir;

private:
    QFont savedFont_;
    QPalette savedPalette_;
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
};

// One row per mode: what Setup is given and what the dialog must then show.
struct TModeCase {
    int Mode;
    int Code;
    const char *Caption;
    const char *CountLabel;
    int32_t Bar, Proposal;
    int32_t Most;   // with a band song of 48 bars
};

// Most follows from the 48 bars. Inserting may fill up to 65535 bars, so 65487 are left. Deleting
// from bar 40 reaches bars 40 to 48, which is 48 - 40 + 1 = 9; copying from bar 1 gives 48.
// Pasting is limited to 49 repetitions, and its bar 49 is the place just behind the last bar.
const TModeCase ModeCases[] = {
    {27, 1, "Insert band bars", "Number of empty bars:", 5, 4, 65535 - 48},
    {28, 2, "Delete band bars", "Number of bars to delete:", 40, 2, 9},
    {29, 3, "Copy band bars", "Number of bars to copy:", 1, 8, 48},
    {30, 4, "Paste band bars", "Number of repetitions:", 49, 1, 49},
};

// The dialog is never shown here: Setup alone must fill the texts, enable OK and make the proposal
// readable as the count.
TEST_F(BandBarsDlgTest, EveryModeShowsItsTextsBarAndProposal)
{
    for (const TModeCase &c : ModeCases) {
        TDeleteInsertBandBarsDlg dlg;
        dlg.Setup(c.Mode, c.Bar, c.Proposal, 48);
        EXPECT_EQ(FromQString(dlg.windowTitle()), c.Caption);
        EXPECT_EQ(Text(dlg.InsertLabel), c.CountLabel);
        EXPECT_EQ(Text(dlg.VorTaktLabel), "From band bar:");
        EXPECT_EQ(Text(dlg.TaktNrLabel), std::to_string(c.Bar));
        EXPECT_EQ(FromQString(dlg.nTakteEdit->text()), std::to_string(c.Proposal));
        EXPECT_EQ(dlg.ModeCode(), c.Code);
        EXPECT_EQ(dlg.MaxCount(), c.Most) << c.Mode;
        EXPECT_TRUE(dlg.OKBtn->isEnabled()) << c.Mode;
        EXPECT_EQ(dlg.GetBarCount(), c.Proposal);
        // Only the paste mode starts with a text in the information line; for the others the line
        // is empty while the count is valid.
        EXPECT_EQ(Text(dlg.InfoPanel), c.Mode == 30 ? "At most 49 repetitions." : "") << c.Mode;
    }
}

TEST_F(BandBarsDlgTest, CountsThatAreNoWholeNumberInRangeKeepOkDisabled)
{
    for (const TModeCase &c : ModeCases) {
        TDeleteInsertBandBarsDlg dlg;
        dlg.Setup(c.Mode, c.Bar, c.Proposal, 48);
        dlg.show();
        // The first count beyond the limit, such as 10 for deleting and 50 for pasting. The string
        // is kept in a variable because the list below holds only a pointer into it.
        const std::string tooMany = std::to_string(c.Most + 1);
        // Covers a decimal comma, zero, a negative number, one far too large, an empty field, a
        // letter and the limit plus one. All must give the same message and the count -1, which
        // stands for no valid count.
        for (const char *text : {"2,5", "0", "-3", "99999999", "", "x", tooMany.c_str()}) {
            Type(dlg, text);
            EXPECT_FALSE(dlg.OKBtn->isEnabled()) << c.Mode << " '" << text << "'";
            EXPECT_EQ(dlg.GetBarCount(), -1) << c.Mode << " '" << text << "'";
            EXPECT_EQ(Text(dlg.InfoPanel), "Enter a whole number from 1 to " + std::to_string(c.Most) + ".")
                << c.Mode << " '" << text << "'";
        }
        const std::string most = std::to_string(c.Most);
        // The limit itself is accepted, and OK must come back after the row of refused texts.
        Type(dlg, most.c_str());
        EXPECT_TRUE(dlg.OKBtn->isEnabled()) << c.Mode;
        EXPECT_EQ(dlg.GetBarCount(), c.Most);
        // Enter closes with OK; the count is read afterwards.
        QTest::keyClick(dlg.nTakteEdit, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.Mode;
    }
}

// Checks the edge behind the last bar. With 48 bars, bar 49 holds nothing to delete, so the limit
// is 0, while pasting accepts 49 and refuses 50. The same dialog is set up three times, so each
// Setup must replace the state of the one before.
TEST_F(BandBarsDlgTest, ABarOutsideTheBandSongTakesNoCount)
{
    TDeleteInsertBandBarsDlg dlg;
    dlg.Setup(28, 49, 1, 48);
    EXPECT_EQ(dlg.MaxCount(), 0);
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    EXPECT_EQ(Text(dlg.InfoPanel), "The band song has no bar there.");
    dlg.Setup(30, 50, 1, 48);
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    dlg.Setup(12, 1, 1, 48);   // another mode: no texts, no count
    EXPECT_EQ(dlg.ModeCode(), 0);
}

TEST_F(BandBarsDlgTest, EscapeCancels)
{
    TDeleteInsertBandBarsDlg dlg;
    dlg.Setup(27, 1, 1, 48);
    dlg.show();
    (void)QTest::qWaitForWindowExposed(&dlg);
    // The key goes to the dialog itself, not to the number field.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Does nothing unless SONAVIA_SAVE_GRABS is set; it then names the folder for the pictures. The
// dialog need not be shown, since render() draws a hidden widget as well.
void SaveBandDialogPictures(TDeleteInsertBandBarsDlg &dlg, const QString &name)
{
    if (!qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        return;
    for (int ratio : {1, 2}) {
        // The image has ratio times the pixels, and the device pixel ratio keeps the painter in
        // the dialog's units: a width of 300 gives 600 pixels at ratio 2. It is filled first
        // because a new QImage holds undefined pixels.
        QImage image(dlg.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        dlg.render(&painter);
        // The painter must be finished before the image is saved.
        painter.end();
        image.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + "/" + name + "_x" + QString::number(ratio) + ".png");
    }
}

TEST_F(BandBarsDlgTest, ControlsMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    for (const TModeCase &c : ModeCases) {
        TDeleteInsertBandBarsDlg dlg;
        dlg.Setup(c.Mode, c.Bar, c.Proposal, 48);
        // The delete mode is recorded with a refused count, so the golden file also covers the
        // disabled OK button and the message in the information line.
        if (c.Mode == 28)
            Type(dlg, "2,5");
        dlg.show();
        (void)QTest::qWaitForWindowExposed(&dlg);
        canvas.Note("mode " + std::to_string(c.Mode) + " " + FromQString(dlg.windowTitle()) + " size " +
                    std::to_string(dlg.width()) + "x" + std::to_string(dlg.height()));
        // Notes place, size, text and disabled state of a control. Places are converted to dialog
        // coordinates, so a control inside a panel is noted like one directly on the dialog.
        const auto place = [&](const char *name, QWidget *control, const std::string &text) {
            const QPoint at = control->mapTo(&dlg, QPoint(0, 0));
            canvas.Note(std::string(name) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                        std::to_string(control->width()) + "x" + std::to_string(control->height()) + " '" + text +
                        "'" + (control->isEnabled() ? "" : " disabled"));
        };
        place("VorTaktLabel", dlg.VorTaktLabel, Text(dlg.VorTaktLabel));
        place("TaktNrLabel", dlg.TaktNrLabel, Text(dlg.TaktNrLabel));
        place("InsertLabel", dlg.InsertLabel, Text(dlg.InsertLabel));
        place("nTakteEdit", dlg.nTakteEdit, FromQString(dlg.nTakteEdit->text()));
        place("InfoPanel", dlg.InfoPanel, Text(dlg.InfoPanel));
        // The panel and the buttons paint themselves onto the recording canvas; for the labels and
        // the number field, only the notes are recorded.
        dlg.VonPanel->Paint(canvas);
        for (auto [name, button] : {std::pair<const char *, TC2_BitBttn *>{"OKBtn", dlg.OKBtn},
                                    {"CancelBtn", dlg.CancelBtn},
                                    {"HelpBtn", dlg.HelpBtn}}) {
            place(name, button, button->Caption());
            button->Paint(canvas);
        }
        SaveBandDialogPictures(dlg, QStringLiteral("band_bars_dialog_light_%1").arg(c.Mode));
    }
    // Compared before the dark pass, which adds nothing to the canvas, so the golden file holds
    // the light palette only.
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/band_bars_dialog.txt"));
    // To look at in the dark palette too.
    QApplication::setPalette(DarkDesktopPalette());
    // New dialogs are made after the palette change, so they are built with the dark colours. This
    // pass checks nothing and only saves pictures; TearDown brings the old palette back.
    for (const TModeCase &c : ModeCases) {
        TDeleteInsertBandBarsDlg dlg;
        dlg.Setup(c.Mode, c.Bar, c.Proposal, 48);
        if (c.Mode == 28)
            Type(dlg, "2,5");
        SaveBandDialogPictures(dlg, QStringLiteral("band_bars_dialog_dark_%1").arg(c.Mode));
    }
}

}   // namespace
