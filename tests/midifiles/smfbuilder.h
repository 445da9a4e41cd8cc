#pragma once
// Builds Standard MIDI File bytes for the tests, chunk by chunk and event by
// event, including the damaged forms real files carry; and dumps a song's
// contents as compact text tables.
#include "document/midifiles/smfbytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TTapeSong;

using Bytes = std::vector<uint8_t>;

// The events of one track chunk.
class TrackBuilder {
public:
    // A delta time, then the bytes as they stand (status optional: running status).
    TrackBuilder &Ev(uint32_t delta, std::initializer_list<uint8_t> bytes)
    {
        AppendVarLen(data, delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    TrackBuilder &Meta(uint32_t delta, uint8_t type, const Bytes &payload)
    {
        AppendVarLen(data, delta);
        data.push_back(0xFF);
        data.push_back(type);
        AppendVarLen(data, uint32_t(payload.size()));
        data.insert(data.end(), payload.begin(), payload.end());
        return *this;
    }
    TrackBuilder &Text(uint32_t delta, uint8_t type, const std::string &text)
    {
        return Meta(delta, type, Bytes(text.begin(), text.end()));
    }
    // The bytes after the status byte F0 (or F7).
    TrackBuilder &Sysex(uint32_t delta, const Bytes &payload, uint8_t status = 0xF0)
    {
        AppendVarLen(data, delta);
        data.push_back(status);
        AppendVarLen(data, uint32_t(payload.size()));
        data.insert(data.end(), payload.begin(), payload.end());
        return *this;
    }
    TrackBuilder &Tempo(uint32_t delta, uint32_t micros)
    {
        return Meta(delta, 0x51, {uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
    }
    TrackBuilder &End(uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }
    TrackBuilder &Raw(const Bytes &bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes data;
};

class SmfBuilder {
public:
    SmfBuilder &Header(uint16_t format, uint16_t tracks, uint16_t division)
    {
        Bytes h;
        AppendBE16(h, format);
        AppendBE16(h, tracks);
        AppendBE16(h, division);
        return Chunk("MThd", h);
    }
    // A chunk whose length field says declared bytes (the real length when -1).
    SmfBuilder &Chunk(const std::string &id, const Bytes &data, int64_t declared = -1)
    {
        bytes.insert(bytes.end(), id.begin(), id.end());
        AppendBE32(bytes, uint32_t(declared < 0 ? int64_t(data.size()) : declared));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    SmfBuilder &Track(const TrackBuilder &track, int64_t declared = -1) { return Chunk("MTrk", track.data, declared); }
    SmfBuilder &Raw(const Bytes &raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    Bytes bytes;
};

// The style section of a keyboard style file: "CASM" holding one "CSEG" per
// segment, each an "Sdec" with its section names and the channel tables.
inline Bytes StyleChunk(const std::string &id, const Bytes &data, int64_t declared = -1)
{
    return SmfBuilder().Chunk(id, data, declared).bytes;
}

// A "Ctab" channel table: source and destination channel, chord type and
// the six rule bytes (NTR, NTT, highest key, low and high limit, RTR).
inline Bytes CtabChunk(uint8_t source, uint8_t destination, uint8_t chordType = 0,
                       std::initializer_list<uint8_t> rules = {1, 0, 6, 40, 70, 3}, uint32_t length = 27)
{
    Bytes data(length);
    data[0] = source;
    const char name[] = "Voice   ";
    for (size_t i = 0; i < 8 && 1 + i < data.size(); ++i)
        data[1 + i] = uint8_t(name[i]);
    const Bytes tail = {destination, 0, 0x0F, 0xFF, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, chordType};
    for (size_t i = 0; i < tail.size() && 9 + i < data.size(); ++i)
        data[9 + i] = tail[i];
    size_t at = 20;
    for (uint8_t rule : rules)
        if (at < data.size())
            data[at++] = rule;
    return StyleChunk("Ctab", data);
}

class CasmBuilder {
public:
    CasmBuilder &Segment(const std::string &sections, std::initializer_list<Bytes> tables)
    {
        Bytes body = StyleChunk("Sdec", Bytes(sections.begin(), sections.end()));
        for (const Bytes &table : tables)
            body.insert(body.end(), table.begin(), table.end());
        const Bytes segment = StyleChunk("CSEG", body);
        segments.insert(segments.end(), segment.begin(), segment.end());
        return *this;
    }
    CasmBuilder &Raw(const Bytes &bytes)
    {
        segments.insert(segments.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes Chunk() const { return StyleChunk("CASM", segments); }
    Bytes segments;
};

// The file wrapped as RIFF "RMID": a "data" chunk, then the given chunks.
Bytes WrapRmid(const Bytes &midi, const Bytes &following);

// Compact tables of what a song holds: the used tracks 2..64 with their
// parts and events, the tempo, time and key maps, texts, metas and the
// song's system exclusive messages.
std::string DumpSong(TTapeSong &song);
// Only the tracks and their events.
std::string DumpTracks(const TTapeSong &song);
