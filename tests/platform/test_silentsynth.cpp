// The built-in synthesizer on a machine without an audio output: the port
// opens, says once which outputs failed, and nothing reaches standard error,
// however much is sent to it.
#include "platform/midi/synthport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

TEST(SilentSynth, WithoutAudioOutputItSaysSoOnceAndWritesNothingToStandardError)
{
    if (!std::filesystem::exists(TSynthMidiPort::DefaultSoundFont))
        GTEST_SKIP() << "no General MIDI soundfont installed";
    TSynthMidiPort synth(TSynthMidiPort::DefaultSoundFont, true);
    testing::internal::CaptureStderr();
    const bool opened = synth.Open();
    if (synth.HasAudio()) {
        testing::internal::GetCapturedStderr();
        GTEST_SKIP() << "this machine has an audio output";
    }
    // Far more than the synthesizer's event queue holds when nothing renders it.
    for (int i = 0; i < 20000; ++i) {
        const uint8_t key = uint8_t(36 + i % 60);
        const uint8_t on[] = {uint8_t(0x90 | (i % 16)), key, 100};
        const uint8_t off[] = {uint8_t(0x80 | (i % 16)), key, 0};
        synth.Send(on);
        synth.Send(off);
    }
    synth.Close();
    EXPECT_TRUE(synth.Open()) << "opened again";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(synth.HasSoundFont());
    EXPECT_EQ(err, "");

    const std::string failure = synth.TakeAudioFailure();
    EXPECT_NE(failure.find("PulseAudio"), std::string::npos) << failure;
    EXPECT_NE(failure.find("ALSA"), std::string::npos) << failure;
    EXPECT_EQ(synth.TakeAudioFailure(), "");
    synth.Close();
    synth.Open();
    EXPECT_EQ(synth.TakeAudioFailure(), "") << "said once for the port's life";
}

// A port made to render without an audio output reports no failure.
TEST(SilentSynth, APortThatRendersItselfReportsNoAudioFailure)
{
    TSynthMidiPort synth("", false);
    EXPECT_TRUE(synth.Open());
    EXPECT_EQ(synth.TakeAudioFailure(), "");
}
