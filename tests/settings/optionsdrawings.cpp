// What the options' own drawings draw, light and dark, against golden
// recordings: the key list's lines and the colour dialog's grid. With
// SONAVIA_SAVE_GRABS set, the options' pages and the colour dialog are saved
// as pictures at ratio 1 and 2 in both palettes, to be looked at.
#include "shellfixture.h"
#include "desktoppalettes.h"
#include "support/golden.h"

#include "controls/controlstyle.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "settings/colordlg.h"
#include "settings/options/keypage.h"
#include "settings/options/optionsdlg.h"

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QTest>

namespace {

class OptionsDrawings : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(false);
    }
};

// The palettes are made on the first call, not when the program loads, and live until it ends, so
// the reference stays valid. i has to be 0 or 1.
const std::pair<const char *, QPalette> &Look(int i)
{
    static const std::pair<const char *, QPalette> looks[] = {{"light", LightDesktopPalette()},
                                                              {"dark", DarkDesktopPalette()}};
    return looks[i];
}

}  // namespace

TEST_F(OptionsDrawings, KeyLinesAndColourGridMatchTheirRecordings)
{
    // One recording collects both looks, so the order of the notes and drawings below is part of
    // what the golden text compares.
    TRecording_Canvas recording;
    TDlg_Color dlg(nullptr);
    for (int i : {0, 1}) {
        const auto &[look, palette] = Look(i);
        const TControlColors colours = ControlColors(palette);
        recording.Note(std::string("key lines, ") + look);
        const TRect row{0, 0, 300, 16};
        // Each text joins a key and its description with a semicolon, as the items of the key page
        // do. The last one has nothing after it, to record a line with an empty description.
        DrawKeyLine(recording, row, false, "Space;Start and stop", colours);
        DrawKeyLine(recording, row, true, "F1;Note editor", colours);
        DrawKeyLine(recording, row, false, "None;Zoom in", colours);
        DrawKeyLine(recording, row, true, "None;", colours);
        recording.Note(std::string("colour grid, ") + look);
        dlg.ColorGrid->setPalette(palette);
        // The dialog is never shown here, so no layout gives the grid its size; it is set from the
        // size hint before painting.
        dlg.ColorGrid->resize(dlg.ColorGrid->sizeHint());
        dlg.ColorGrid->Paint(recording, colours);
        recording.Note(std::string("colour grid, cell 7 chosen, ") + look);
        dlg.ColorGrid->SetForegroundIndex(7);
        dlg.ColorGrid->Paint(recording, colours);
        // The dialog is shared by both passes, so the choice goes back to cell 0 and the dark pass
        // starts like the light one.
        dlg.ColorGrid->SetForegroundIndex(0);
    }
    EXPECT_TRUE(MatchesGoldenText(recording.Text(), SONAVIA_TEST_DATA "/options_drawings.txt"));
}

TEST_F(OptionsDrawings, PagesAreSavedAsPicturesToLookAt)
{
    const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
    if (folder.isEmpty())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    session_->LoadNotationLibraries();
    // The language is fixed before it is loaded, so the pictures do not depend on what the store
    // held.
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    const QPalette saved = QApplication::palette();
    const auto save = [&](QWidget &w, const QString &name) {
        w.show();
        // A failure here leaves only the lambda, so the loops go on and the palette is still
        // restored at the end.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        for (int ratio : {1, 2}) {
            // A widget of 400 by 300 gets 800 by 600 pixels at ratio 2; the ratio set on the
            // picture makes the drawing fill them.
            QPixmap picture(w.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            w.render(&picture);
            picture.save(QStringLiteral("%1/%2-x%3.png").arg(folder, name).arg(ratio));
        }
    };
    for (int i : {0, 1}) {
        const auto &[look, palette] = Look(i);
        // Set before the dialogs are built, so they have this palette from the start.
        QApplication::setPalette(palette);
        const QString suffix = QString::fromLatin1(look);
        for (int page : {2, 40, 21}) {
            TOptionenDialog dlg(nullptr);
            dlg.SelectPage(page);
            if (page == 40)
                dlg.KeyFrame()->KeyListBox->setCurrentRow(3);
            save(dlg, QStringLiteral("options-%1-%2").arg(page).arg(suffix));
        }
        TDlg_Color colour(nullptr);
        colour.ColorGrid->SetForegroundIndex(9);
        colour.SetColor(RgbColor(200, 120, 40));
        save(colour, QStringLiteral("colordlg-%1").arg(suffix));
    }
    // The palette belongs to the application and would otherwise stay dark for the tests that
    // follow.
    QApplication::setPalette(saved);
}
