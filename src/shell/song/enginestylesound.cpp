#include "shell/song/enginestylesound.h"

#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"

TMidiClock &TEngineStyleSound::Clock() { return engine_.EngineClock(); }

void TEngineStyleSound::SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    engine_.SendShort(port, status, data1, data2);
}

void TEngineStyleSound::ChannelNotesOff(int32_t port, uint8_t channel) { engine_.ChannelNotesOff(port, channel); }

std::shared_ptr<TStyleSound> ProgramStyleSound()
{
    TMidiEngine *engine = MidiEngine();
    return engine ? std::make_shared<TEngineStyleSound>(*engine) : nullptr;
}
