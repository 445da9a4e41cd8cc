#pragma once
// The style players' sound through a MIDI engine: its clock and its ports.
#include "styles/model/stylesound.h"

#include <memory>

class TMidiEngine;

class TEngineStyleSound final : public TStyleSound {
public:
    // The engine outlives this object.
    explicit TEngineStyleSound(TMidiEngine &engine) : engine_(engine) {}
    TMidiClock &Clock() override;
    void SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) override;
    void ChannelNotesOff(int32_t port, uint8_t channel) override;
    void SetUpChannel(int32_t port, uint8_t channel, const TInstrDef &instrument, const TInstrLib *library,
                      uint8_t volume, uint8_t pan) override;

private:
    TMidiEngine &engine_;
};

// A sound through the program's MIDI engine; null while it has none.
std::shared_ptr<TStyleSound> ProgramStyleSound();
