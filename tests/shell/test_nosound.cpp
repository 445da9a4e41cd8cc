// A machine without an audio output: the program says once that the built-in
// synthesizer stays silent, naming the outputs tried, and Play runs without
// filling standard error.
#include "shellfixture.h"

#include "document/song.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"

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

TEST_F(NoSound, TheSilentSynthesizerIsNamedInOneMessageAndPlayWritesNothingToStandardError)
{
    TSessionOptions options;
    options.Engine.UseAlsa = false;
    options.Engine.SynthAudio = true;
    options.Engine.Clock = &clock_;
    session_ = std::make_unique<TProgramSession>(options);
    window_ = std::make_unique<TVanto>(*session_);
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
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    window_->ShowSong(*song);
    window_->PlayBttnClick();
    window_->TimerTimer();
    clock_.Advance(0ms);
    Run(60000);   // a minute of notes: far more than the event queue holds unread
    window_->StopBttnClick();
    clock_.Advance(0ms);
    window_->TakeEngineMessages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Shown().empty(); }, 5000));
    QTest::qWait(20);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Ringbuffer"), std::string::npos) << err.substr(0, 400);
    EXPECT_EQ(err.find("fluidsynth"), std::string::npos) << err.substr(0, 400);
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err.substr(0, 400);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const std::string &text = boxes.Shown()[0];
    EXPECT_NE(text.find("PulseAudio"), std::string::npos) << text;
    EXPECT_NE(text.find("ALSA"), std::string::npos) << text;
    EXPECT_NE(text.find("MIDI"), std::string::npos) << text;
}
