#pragma once
// The built-in General MIDI synthesizer: FluidSynth playing a General MIDI
// soundfont through the system's default audio output. The soundfont is loaded
// when the port is first opened. Without an audio device the synthesizer runs
// silent, so sending to it never fails.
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
};
