// What the global-controller panel shows: its row headers as a recording of
// the drawing surface against a golden file, and pictures to look at of the
// panel in each lane, the song text window and the tempo fade, light and
// dark.
#include "globalctrlfixture.h"
#include "modaldriver.h"
#include "savegrabs.h"

#include "desktoppalettes.h"

#include "controls/buttons/speedbttn.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "sequencer/globalpanel/songtext.h"
#include "song/events/textcolls.h"
#include "support/golden.h"


namespace globalctrllook_tests {

class GlobalCtrlLook : public GlobalCtrlTest {
protected:
    void TearDown() override
    {
        QApplication::setPalette(LightDesktopPalette());
        GlobalCtrlTest::TearDown();
    }
};

TEST_F(GlobalCtrlLook, RowHeadersAsRecorded)
{
    OpenPanel(glMixer);
    ASSERT_FALSE(HasFatalFailure());
    TRecording_Canvas canvas;
    panel->PaintRowHeaders(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/globalctrl_rowheaders.txt"));
}

TEST_F(GlobalCtrlLook, PicturesToLookAt)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    OpenPanel(glMixer, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    panel->TranslateCaptions();
    // Chords to show in the chord lane (outside any edit: the song is not saved).
    const int32_t bar = song->TaktArtList.BarToTick(2) - song->TaktArtList.BarToTick(1);
    int32_t tick = 0;
    for (const char *chord : {"C", "Am7", "F$m", "B%", "G7", "Dsus4"})
        song->ChordList.AddText(tick, 0, chord, false), tick += bar;
    for (bool dark : {false, true}) {
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        const std::pair<int, const char *> lanes[] = {
            {glMixer, "mixer"}, {glTempo, "tempo"}, {glKaraoke, "karaoke"}, {glChords, "chords"}};
        for (const auto &[lane, name] : lanes) {
            panel->SelectLane(lane, false);
            QApplication::processEvents();
            SaveGrabs(*panel, QStringLiteral("globalctrl_%1_%2").arg(name, palette));
        }
        // The song text window from the karaoke lane.
        panel->SelectLane(glKaraoke, false);
        QApplication::processEvents();
        QTest::mouseClick(panel->SaveTextBttn, Qt::LeftButton);
        ASSERT_NE(panel->TextTool(), nullptr);
        SaveGrabs(*panel->TextTool(), QStringLiteral("songtext_%1").arg(palette));
        panel->TextTool()->close();
        // The tempo fade over a range of the tempo lane.
        panel->SelectLane(glTempo, false);
        tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(2), song->TaktArtList.BarToTick(4));
        QApplication::processEvents();
        {
            TModalDriver driver({[&](QWidget &dialog) {
                SaveGrabs(dialog, QStringLiteral("tempofade_%1").arg(palette));

                dialog.close();
            }});
            QTest::mouseClick(panel->Func_GridBtn, Qt::LeftButton);
            EXPECT_TRUE(driver.Done());
        }
    }
}

}  // namespace globalctrllook_tests
