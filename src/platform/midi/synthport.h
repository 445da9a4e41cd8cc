#pragma once
// The built-in General MIDI synthesizer: FluidSynth playing a General MIDI
// soundfont through the system's default audio output. The soundfont is loaded
// when the port is first opened. Without an audio device the port still
// opens and takes what is sent to it, but plays nothing (TakeAudioFailure
// says why); what FluidSynth and the ALSA library log while the outputs are
// tried goes into that text, not to standard error.
#include "platform/midi/midiport.h"
#include <memory>
#include <mutex>
#include <string>

class TSynthMidiPort : public TMidiOutPort {
public:
    static constexpr const char *PortName = "Sonavia GM Synthesizer";
    static constexpr const char *DefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

    // withAudio false: no audio driver is started; the sound is only rendered
    // by RenderFloat.
    TSynthMidiPort(std::string soundFontPath, bool withAudio);
    ~TSynthMidiPort() override;

    bool Open() override;
    void Close() override;
    void Send(std::span<const uint8_t> message) override;

    // Whether the soundfont was loaded (after the first Open).
    bool HasSoundFont() const;
    // Whether an audio driver is playing the synthesizer now.
    bool HasAudio() const;
    // After an Open that asked for the audio output and found none: the
    // outputs tried and why each failed. Given once for the port's life;
    // empty otherwise.
    std::string TakeAudioFailure();
    int32_t SampleRate() const;
    // Renders left.size() frames (right must be as long) without an audio
    // driver. False, with nothing rendered, before the first Open, while an
    // audio driver plays the synthesizer, or for buffers of unequal length.
    bool RenderFloat(std::span<float> left, std::span<float> right);

private:
    struct TFluid;
    void CreateSynth();
    void StartAudio();
    void StopAudio();

    std::string SoundFontPath;
    bool WithAudio;
    mutable std::mutex Lock;
    std::unique_ptr<TFluid> Fluid;
    std::string AudioFailure;
    bool AudioFailureTaken = false;
};
