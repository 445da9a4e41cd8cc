/*
 * Plays MIDI messages through FluidSynth, either to an audio driver or into the caller's buffers.
 * Open creates the synthesizer once and then tries PulseAudio and ALSA; Close drops only the
 * driver, so the synthesizer and its soundfont stay until the port is destroyed. Sending,
 * rendering and the queries share that one TFluid under Lock, which CreateSynth, StartAudio and
 * StopAudio expect their caller to hold. Log lines reach the failure text through a thread-local
 * pointer that is set only during each attempt to start a driver.
 */
#include "platform/midi/synthport.h"
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fluidsynth.h>
#include <algorithm>
#include <array>
#include <cstdarg>
#include <utility>

namespace {

// While a thread starts an audio driver, what FluidSynth and the ALSA library
// log on it is kept here instead of going to standard error.
thread_local std::string *audioLog = nullptr;
constexpr int FluidLogLevels = FLUID_DBG + 1;
// The handlers FluidSynth had before (its own, which take no data).
std::array<fluid_log_function_t, FluidLogLevels> fluidHandlers{};

void KeepLogLine(const char *text)
{
    // Needs audioLog to be set, which FluidLog checks first. The lines "a" and "b" become "a; b".
    if (!audioLog->empty())
        *audioLog += "; ";
    *audioLog += text;
}

void FluidLog(int level, const char *message, void *)
{
    if (audioLog) {
        // Lower levels are more severe, so only errors and panics are kept; milder messages are
        // dropped during a capture.
        if (level <= FLUID_ERR)
            KeepLogLine(message);
        return;
    }
    if (level >= 0 && level < FluidLogLevels && fluidHandlers[size_t(level)])
        fluidHandlers[size_t(level)](level, message, nullptr);
}

void AlsaLog(const char *, int, const char *, int, const char *, va_list)
{
    // The ALSA library's lines repeat what FluidSynth reports in one.
}

void RouteFluidLog()
{
    static std::once_flag once;
    // A second run would store FluidLog as its own former handler, and passing a message on would
    // then recurse without end.
    std::call_once(once, [] {
        for (int level = 0; level < FluidLogLevels; ++level)
            fluidHandlers[size_t(level)] = fluid_set_log_function(level, FluidLog, nullptr);
    });
}

// The ALSA library's handler for the calling thread alone. Its header
// declares the function without C linkage, so it is looked up by name.
using TSetLocalAlsaHandler = snd_local_error_handler_t (*)(snd_local_error_handler_t);
TSetLocalAlsaHandler SetLocalAlsaHandler()
{
    // Looked up once. The result is null where the library has no such function, and the capture
    // then leaves ALSA's handler alone.
    static const auto set =
        reinterpret_cast<TSetLocalAlsaHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_local"));
    return set;
}

// Keeps the log of the calling thread while it lives.
class TAudioLogCapture {
public:
    // The string must outlive the capture. Captures do not nest on a thread, since the destructor
    // sets audioLog to null and not to an earlier string.
    explicit TAudioLogCapture(std::string &log)
    {
        RouteFluidLog();
        audioLog = &log;
        if (TSetLocalAlsaHandler set = SetLocalAlsaHandler())
            alsa_ = set(AlsaLog);
    }
    ~TAudioLogCapture()
    {
        audioLog = nullptr;
        if (TSetLocalAlsaHandler set = SetLocalAlsaHandler())
            set(alsa_);
    }
    TAudioLogCapture(const TAudioLogCapture &) = delete;
    TAudioLogCapture &operator=(const TAudioLogCapture &) = delete;

private:
    snd_local_error_handler_t alsa_ = nullptr;
};

} // namespace

// Owns the FluidSynth handles. Any of them may still be null, because CreateSynth drops a
// half-built object when a step fails.
struct TSynthMidiPort::TFluid {
    fluid_settings_t *Settings = nullptr;
    fluid_synth_t *Synth = nullptr;
    fluid_audio_driver_t *Audio = nullptr;
    bool SoundFontLoaded = false;

    ~TFluid()
    {
        // The driver goes first because its thread renders from the synthesizer, and the settings
        // go last because both others were made from them.
        if (Audio)
            delete_fluid_audio_driver(Audio);
        if (Synth)
            delete_fluid_synth(Synth);
        if (Settings)
            delete_fluid_settings(Settings);
    }
};

TSynthMidiPort::TSynthMidiPort(std::string soundFontPath, bool withAudio)
    : SoundFontPath(std::move(soundFontPath)), WithAudio(withAudio)
{
}

TSynthMidiPort::~TSynthMidiPort() = default;

void TSynthMidiPort::CreateSynth()
{
    // Built in a local and moved to Fluid only at the end, so a failure frees what was made,
    // leaves Fluid null and lets the next Open try again.
    auto fluid = std::make_unique<TFluid>();
    fluid->Settings = new_fluid_settings();
    if (!fluid->Settings)
        return;
    // Samples are read when an instrument is first chosen, which keeps opening quick.
    fluid_settings_setint(fluid->Settings, "synth.dynamic-sample-loading", 1);
    fluid->Synth = new_fluid_synth(fluid->Settings);
    if (!fluid->Synth)
        return;
    // A missing or unreadable soundfont does not fail the creation: the port opens and only
    // HasSoundFont tells the difference.
    fluid->SoundFontLoaded = !SoundFontPath.empty() && fluid_synth_sfload(fluid->Synth, SoundFontPath.c_str(), 1) != FLUID_FAILED;
    Fluid = std::move(fluid);
}

void TSynthMidiPort::StartAudio()
{
    // Fluid must exist here, which Open ensures. A driver that already plays is kept, so opening
    // twice is harmless.
    if (!WithAudio || Fluid->Audio)
        return;
    struct TDriver {
        const char *Setting, *Name;
    };
    std::string failure;
    for (const TDriver driver : {TDriver{"pulseaudio", "PulseAudio"}, TDriver{"alsa", "ALSA"}}) {
        std::string log;
        {
            // Ends with the inner block, before log is read, so the thread's handlers are back in
            // place whether or not the driver started.
            TAudioLogCapture capture(log);
            fluid_settings_setstr(Fluid->Settings, "audio.driver", driver.Setting);
            Fluid->Audio = new_fluid_audio_driver(Fluid->Settings, Fluid->Synth);
        }
        if (Fluid->Audio) {
            AudioFailure.clear();
            return;
        }
        // Joins the attempts into one text, such as "PulseAudio: x; ALSA: y"; an output that
        // logged nothing gives its name alone.
        failure += (failure.empty() ? "" : "; ") + std::string(driver.Name) + (log.empty() ? "" : ": " + log);
    }
    // Reported once, however often the port opens again without sound.
    if (!AudioFailureTaken)
        AudioFailure = failure;
}

void TSynthMidiPort::StopAudio()
{
    // The synthesizer is kept, so a later Open need not load the soundfont again.
    if (Fluid && Fluid->Audio) {
        delete_fluid_audio_driver(Fluid->Audio);
        Fluid->Audio = nullptr;
    }
}

bool TSynthMidiPort::Open()
{
    std::lock_guard guard(Lock);
    if (!Fluid)
        CreateSynth();
    if (!Fluid)
        return false;
    StartAudio();
    return true;
}

void TSynthMidiPort::Close()
{
    std::lock_guard guard(Lock);
    StopAudio();
}

void TSynthMidiPort::Send(std::span<const uint8_t> message)
{
    std::lock_guard guard(Lock);
    // Without the audio output it asked for, nothing renders the synthesizer:
    // its event queue would only fill.
    if (!Fluid || message.empty() || (WithAudio && !Fluid->Audio))
        return;
    fluid_synth_t *synth = Fluid->Synth;
    const uint8_t status = message[0];
    if (status == 0xF0) {
        // FluidSynth takes the message without its F0 and F7, hence the start one byte in and the
        // length less 2: a 10-byte message passes 8 bytes. The last byte is taken to be F7 without
        // a check.
        if (message.size() > 2)
            fluid_synth_sysex(synth, reinterpret_cast<const char *>(message.data()) + 1,
                              static_cast<int>(message.size() - 2), nullptr, nullptr, nullptr, 0);
        return;
    }
    // Must come before the switch, where the masked status 0xF0 would fall to the default and be
    // ignored.
    if (status == 0xFF) {
        fluid_synth_system_reset(synth);
        return;
    }
    const int channel = status & 0x0F;
    // Missing data bytes count as 0, so no read goes past the end of a short message.
    const int data1 = message.size() > 1 ? message[1] : 0;
    const int data2 = message.size() > 2 ? message[2] : 0;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        // By the MIDI convention a note-on with velocity 0 releases the key.
        if (data2 == 0)
            fluid_synth_noteoff(synth, channel, data1);
        else
            fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        // Two 7-bit halves, low one first: 0x00 and 0x40 give 8192, the centre position.
        fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    default:   // system common and real-time messages mean nothing to the synthesizer
        break;
    }
}

bool TSynthMidiPort::HasSoundFont() const
{
    std::lock_guard guard(Lock);
    return Fluid && Fluid->SoundFontLoaded;
}

bool TSynthMidiPort::HasAudio() const
{
    std::lock_guard guard(Lock);
    return Fluid && Fluid->Audio;
}

std::string TSynthMidiPort::TakeAudioFailure()
{
    std::lock_guard guard(Lock);
    if (AudioFailure.empty())
        return {};
    // Set only when a text is handed out, so asking too early does not use up the one report.
    AudioFailureTaken = true;
    return std::exchange(AudioFailure, {});
}

int32_t TSynthMidiPort::SampleRate() const
{
    std::lock_guard guard(Lock);
    // Stands until the first Open has created the settings.
    double rate = 44100;
    if (Fluid)
        fluid_settings_getnum(Fluid->Settings, "synth.sample-rate", &rate);
    return static_cast<int32_t>(rate);
}

bool TSynthMidiPort::RenderFloat(std::span<float> left, std::span<float> right)
{
    std::lock_guard guard(Lock);
    // While a driver runs, its thread is already rendering this synthesizer, and a second reader
    // would take frames away from it.
    if (!Fluid || Fluid->Audio || left.size() != right.size())
        return false;
    size_t done = 0;
    while (done < left.size()) {
        // fluid_synth_write_float takes an int count; render in bounded blocks.
        const int block = static_cast<int>(std::min<size_t>(left.size() - done, 4096));
        // Offset 0 and step 1 for each side write two separate buffers, not interleaved ones.
        // 10000 frames go as 4096, 4096 and 1808.
        if (fluid_synth_write_float(Fluid->Synth, block, left.data() + done, 0, 1,
                                    right.data() + done, 0, 1) != FLUID_OK)
            return false;
        done += block;
    }
    return true;
}
