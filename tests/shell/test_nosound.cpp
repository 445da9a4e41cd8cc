// A machine without an audio output: a line at the window's foot says that
// the built-in synthesizer stays silent, naming the outputs tried, with a
// button to the MIDI output set-up, and no box comes up; Play says so again
// when it starts, and runs without filling standard error.
#include "shellfixture.h"
#include "modaldriver.h"
#include "savegrabs.h"
#include "desktoppalettes.h"

#include "controls/buttons/bitbttn.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"

#include "document/song.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

class NoSound : public ShellTest {
protected:
    // Moves the clock on by ms, stopping at each time the engine has something to do.
    void Run(int64_t ms)
    {
        const auto end = clock_.Now() + std::chrono::milliseconds(ms);
        while (clock_.Now() < end) {
            const std::optional<TMidiClock::TTimePoint> due = MidiEngine()->NextDue();
            const auto now = clock_.Now();
            clock_.Advance((due && *due > now && *due < end ? *due : end) - now);
        }
    }
    TManualMidiClock clock_;
};

TEST_F(NoSound, TheSilentSynthesizerIsALineAtTheFootThatPlayRepeatsAndPlayWritesNothingToStandardError)
{
    TSessionOptions options;
    options.Engine.UseAlsa = false;
    options.Engine.SynthAudio = true;
    options.Engine.Clock = &clock_;
    session_ = std::make_unique<TProgramSession>(options);
    window_ = std::make_unique<TVanto>(*session_);
    window_->show();
    TBoxAnswers boxes({1, 1});
    testing::internal::CaptureStderr();
    session_->OpenMidiPorts();
    session_->WaitForPorts();
    if (MidiEngine()->SynthPort().HasAudio()) {
        testing::internal::GetCapturedStderr();
        GTEST_SKIP() << "this machine has an audio output";
    }
    window_->TakeEngineMessages();
    window_->TakeEngineMessages();
    ASSERT_NE(window_->SoundNotice().Widget(), nullptr);
    EXPECT_TRUE(window_->SoundNotice().Widget()->isVisible());
    const std::string line = FromQString(window_->SoundNotice().Text()->toolTip());
    const QString shown = window_->SoundNotice().Text()->text();
    EXPECT_TRUE(ToQString(line).startsWith(shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown))
        << "the line shows the start of its text";
    EXPECT_EQ(line.rfind(TranslateE(12977), 0), 0u) << line;
    for (const char *named : {"PulseAudio", "ALSA", "MIDI"})
        EXPECT_NE(line.find(named), std::string::npos) << named << " in " << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
    // The button opens the MIDI output set-up.
    {
        TModalDriver driver({CancelDialog()});
        QTest::mouseClick(window_->SoundNotice().Button(), Qt::LeftButton);
        EXPECT_EQ(driver.Met(), std::vector<std::string>{"TMIDIOutChangeDlg"});
    }

    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    window_->ShowSong(*song);
    window_->PlayBttnClick();
    const std::string playing = FromQString(window_->SoundNotice().Text()->toolTip());
    EXPECT_EQ(playing.rfind(TranslateE(16303), 0), 0u) << playing;
    EXPECT_TRUE(window_->SoundNotice().Widget()->isVisible());
    // To look at: SONAVIA_SAVE_GRABS=folder writes the window with its foot line, light and dark.
    if (SavingGrabs()) {
        const QPalette saved = QApplication::palette();
        for (const auto &[name, palette] : {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
            SaveGrabs(*window_, QStringLiteral("soundnotice_%1").arg(name));
        }
        QApplication::setPalette(saved);
    }
    window_->Transport().TimerTimer();
    clock_.Advance(0ms);
    Run(60000);   // a minute of notes: far more than the event queue holds unread
    window_->Transport().StopBttnClick();
    clock_.Advance(0ms);
    window_->TakeEngineMessages();
    QTest::qWait(20);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Ringbuffer"), std::string::npos) << err.substr(0, 400);
    EXPECT_EQ(err.find("fluidsynth"), std::string::npos) << err.substr(0, 400);
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err.substr(0, 400);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front();
}
