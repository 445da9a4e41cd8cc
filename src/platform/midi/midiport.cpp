/*
 * Tests and sets single bits in the byte arrays that stand for port and status sets; port 10, for
 * example, is bit 2 of byte 1.
 */
#include "platform/midi/midiport.h"

void MidiPortSetInclude(TMidiPortSet &set, int32_t port)
{
    // The unsigned cast keeps a negative port in range: -1 becomes 255.
    const uint32_t bit = static_cast<uint32_t>(port) % 256;
    set[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

bool MidiPortSetHas(const TMidiPortSet &set, int32_t port)
{
    if (port < 0 || port > 255)
        return false;
    return (set[port / 8] >> (port % 8)) & 1;
}

bool MidiStatusSetHas(const TMidiStatusSet &set, uint8_t status)
{
    if (status < 128)
        return false;
    const int bit = status - 128;
    return (set[bit / 8] >> (bit % 8)) & 1;
}

TMidiStatusSet AllChannelStatuses()
{
    TMidiStatusSet set{};
    for (int byte = 0; byte < 14; ++byte)
        set[byte] = 0xFF;
    return set;
}
