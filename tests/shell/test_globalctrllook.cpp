// What the global-controller panel shows: its row headers as a recording of
// the drawing surface against a golden file, and pictures to look at of the
// panel in each lane, the song text window, the tempo fade and the velocity
// compressor at ratio 1 and 2, light and dark.
#include "globalctrlfixture.h"
#include "modaldriver.h"

#include "desktoppalettes.h"

#include "controls/speedbttn.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "platform/canvas/recordingcanvas.h"
#include "sequencer/editorform.h"
#include "sequencer/grafikctrlform.h"
#include "sequencer/songtext.h"
#include "song/events/textcolls.h"
#include "support/golden.h"

#include <QDir>
#include <QImage>

namespace globalctrllook_tests {

bool WritingPictures()
{
    return !qEnvironmentVariableIsEmpty("SONAVIA_PNG_DIR");
}

// The widget as the screen shows it, at ratio 1 and 2, into the picture folder.
void WritePictures(QWidget &w, const std::string &name)
{
    const QString folder = qEnvironmentVariable("SONAVIA_PNG_DIR");
    QDir().mkpath(folder);
    for (int ratio : {1, 2}) {
        QImage image(w.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        w.render(&image);
        image.save(folder + "/" + QString::fromStdString(name + "_" + std::to_string(ratio)) + ".png");
    }
}

class GlobalCtrlLook : public GlobalCtrlTest {
protected:
    // The English texts, once the session has started.
    void UseEnglish()
    {
        savedLanguage_ = std::move(LanguageFile);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
        panel->TranslateCaptions();
    }
    void TearDown() override
    {
        QApplication::setPalette(LightDesktopPalette());
        if (savedLanguage_)
            LanguageFile = std::move(savedLanguage_);
        GlobalCtrlTest::TearDown();
    }

private:
    std::unique_ptr<TConfigFile> savedLanguage_;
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
    if (!WritingPictures())
        GTEST_SKIP() << "SONAVIA_PNG_DIR names no folder for the pictures";
    RegisterProgramFonts(std::string(SONAVIA_PROGRAM_DIR) + "/");
    OpenPanel(glMixer, "popsong.kar");
    ASSERT_FALSE(HasFatalFailure());
    UseEnglish();
    // Chords to show in the chord lane (outside any edit: the song is not saved).
    const int32_t bar = song->TaktArtList.BarToTick(2) - song->TaktArtList.BarToTick(1);
    int32_t tick = 0;
    for (const char *chord : {"C", "Am7", "F$m", "B%", "G7", "Dsus4"})
        song->ChordList.AddText(tick, 0, chord, false), tick += bar;
    for (bool dark : {false, true}) {
        const std::string palette = dark ? "dark" : "light";
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QApplication::processEvents();
        const std::pair<int, const char *> lanes[] = {
            {glMixer, "mixer"}, {glTempo, "tempo"}, {glKaraoke, "karaoke"}, {glChords, "chords"}};
        for (const auto &[lane, name] : lanes) {
            panel->SelectLane(lane, false);
            QApplication::processEvents();
            WritePictures(*panel, std::string("globalctrl_") + name + "_" + palette);
        }
        // The song text window from the karaoke lane.
        panel->SelectLane(glKaraoke, false);
        QApplication::processEvents();
        QTest::mouseClick(panel->SaveTextBttn, Qt::LeftButton);
        ASSERT_NE(panel->TextTool(), nullptr);
        WritePictures(*panel->TextTool(), "songtext_" + palette);
        panel->TextTool()->close();
        // The tempo fade over a range of the tempo lane.
        panel->SelectLane(glTempo, false);
        tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(2), song->TaktArtList.BarToTick(4));
        QApplication::processEvents();
        {
            TModalDriver driver({[&](QWidget &dialog) {
                WritePictures(dialog, "tempofade_" + palette);

                dialog.close();
            }});
            QTest::mouseClick(panel->Func_GridBtn, Qt::LeftButton);
            EXPECT_TRUE(driver.Done());
        }
    }
}

}  // namespace globalctrllook_tests
