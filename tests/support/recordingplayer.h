/*
 * Collects what the editors would have sounded instead of sounding it. Every override appends one
 * TSounded to a single list in call order, so a test drives an editor first and reads the list
 * afterwards. Calls of all kinds share one record layout, and fields a call has no value for hold
 * 0, -1 or null.
 */
#pragma once
// A note player that keeps what the editors sound, installed while it lives.
#include "editing/noteplayer.h"

#include <cstdint>
#include <vector>

class TRecordingPlayer final : public TNotePlayer {
public:
    enum class TKind { Message, Note, Volume, Thru, Patch, ChannelNote, Short, ThruSet, Sysex };
    // Track and Patch are the caller's addresses, not copies: good for comparing, and to be
    // followed only while those objects live. Port is -1 for calls that pass no port number.
    struct TSounded {
        TKind Kind;
        const TTrackHeader *Track;
        int32_t Port;
        uint8_t Status, Key, Velocity;   // a message: its status and data bytes
        uint16_t DurationMs;
        const void *Patch = nullptr;   // a patch: the instrument, else the family
        std::vector<uint8_t> Bytes = {};   // a system exclusive message
    };

    void SendOnPort(const TTrackHeader &track, const TInstrLib &, int32_t port, uint8_t status, uint8_t data1,
                    uint8_t data2) override
    {
        Sounded.push_back({TKind::Message, &track, port, status, data1, data2, 0});
    }
    void PlayNote(const TTrackHeader &track, const TInstrLib &, int32_t port, uint8_t key, uint8_t velocity,
                  uint8_t, uint16_t durationMs) override
    {
        // Status is a fixed 0x90, so it tells nothing about the channel.
        Sounded.push_back({TKind::Note, &track, port, 0x90, key, velocity, durationMs});
    }
    void SendVolume(const TTrackHeader &track, const TInstrLib &, uint8_t volume) override
    {
        // The volume travels in the Velocity field.
        Sounded.push_back({TKind::Volume, &track, -1, 0, 0, volume, 0});
    }
    void ThruFollows(const TTrackHeader *track, const TInstrLib &) override
    {
        Sounded.push_back({TKind::Thru, track, -1, 0, 0, 0, 0});
    }

    void SelectInstrument(TOutDevice &, TInstrFamily *family, TInstrument *instrument, uint8_t channel) override
    {
        // Status holds the bare channel here, not a status byte.
        Sounded.push_back({TKind::Patch, nullptr, -1, channel, 0, 0, 0,
                           instrument ? static_cast<const void *>(instrument) : family});
    }
    void PlayOnChannel(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t,
                       uint16_t durationMs) override
    {
        // Channel 9 is recorded as status 0x99.
        Sounded.push_back({TKind::ChannelNote, nullptr, port, uint8_t(0x90 + channel), key, velocity, durationMs});
    }
    void SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) override
    {
        Sounded.push_back({TKind::Short, nullptr, port, status, data1, data2, 0});
    }
    void SendSysex(int32_t port, const std::vector<uint8_t> &bytes) override
    {
        Sounded.push_back({TKind::Sysex, nullptr, port, 0xF0, 0, 0, 0, nullptr, bytes});
    }
    void ApplyThru(const TInstrLib &, const TThruInstr &) override
    {
        Sounded.push_back({TKind::ThruSet, nullptr, -1, 0, 0, 0, 0});
    }

    // The notes played (PlayNote), in order.
    std::vector<TSounded> Notes() const
    {
        // A copy, unaffected by later calls; ChannelNote entries are left out.
        std::vector<TSounded> notes;
        for (const TSounded &s : Sounded)
            if (s.Kind == TKind::Note)
                notes.push_back(s);
        return notes;
    }

    std::vector<TSounded> Sounded;

private:
    // Declared after Sounded, so it is made last and destroyed first: the list exists for as long
    // as the player is installed.
    TNotePlayerScope scope_{*this};
};
