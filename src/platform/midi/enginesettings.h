#pragma once
// The settings the program hands the engine for its input: where MIDI thru
// goes, the status filters, step input and time code.
#include "platform/midi/midiport.h"

#include <cstdint>

// Where MIDI thru goes: a port, a channel (16 or above: none) and the
// instrument to select there (-1: not set).
struct TMidiThruTarget {
    int32_t Port = -1;
    uint8_t Channel = 16;
    int32_t Program = -1;
    int32_t BankMsb = -1;
    int32_t BankLsb = -1;

    bool operator==(const TMidiThruTarget &) const = default;
};

// Time-code set-up: frame rate (0 24, 1 25, 2 30 non-drop, 3 30 drop-frame
// frames per second), input and output port, and a further value.
struct TMtcSetup {
    uint8_t SyncMode = 3;
    int32_t InPort = 0;
    int32_t OutPort = 0;
    uint32_t Value = 0;

    bool operator==(const TMtcSetup &) const = default;
};

struct TInputSettings {
    TMidiThruTarget Thru;
    bool ThruOn = false;
    TMidiStatusSet ThruSet = AllChannelStatuses();
    TMidiStatusSet RecordSet = AllChannelStatuses();
    // What is taken from the input at all; thru and recording filter further.
    TMidiStatusSet BaseSet = AllChannelStatuses();
    uint8_t StepMode = 0;   // 0 off; otherwise key events go to the step-key ring
    TMtcSetup Mtc;
};
