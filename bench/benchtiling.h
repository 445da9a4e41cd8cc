/*
 * Parses a MIDI file into events with absolute ticks and writes it out again with every track's
 * events repeated. Tiled is the entry point: it calls ReadFile, takes one length for all tracks
 * from CopyLength, and turns the shifted ticks back into deltas. Because the length is shared, the
 * tracks stay aligned from copy to copy. Each event keeps its own status byte, so the start of a
 * copy doesn't depend on the running status at the end of the one before.
 */
#pragma once
// A standard MIDI file repeated end to end: every track's events n times,
// each copy starting where the last bar of the copy before ends, as if the
// piece were played n times in a row. For benchmarks that grow a real file.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchtiling {

struct TEvent {
    // Counted from the start of the track, not from the event before; Tiled makes the deltas anew.
    int64_t Tick = 0;
    std::vector<uint8_t> Bytes;   // status included
};

struct TFile {
    uint16_t Format = 1;
    uint16_t Division = 96;
    std::vector<std::vector<TEvent>> Tracks;   // end-of-track events left out
};

// Gathers seven bits a byte, high group first, while the top bit is set: 0x81 0x48 gives 1 * 128 +
// 72 = 200. It moves `at` past what it read, and stops after four bytes or at `end` with the value
// so far.
inline uint32_t ReadVariable(const std::vector<uint8_t> &data, size_t &at, size_t end)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 && at < end; ++i) {
        const uint8_t b = data[at++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return value;
    }
    return value;
}

// The groups come out lowest first and are written in reverse, all but the last with the top bit
// set: 200 becomes 0x81 0x48. Five groups hold any 32-bit value, and the do loop makes zero one
// byte.
inline void WriteVariable(std::vector<uint8_t> &out, uint32_t value)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n > 1)
        out.push_back(uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// Big-endian number: 0x01 0xE0 gives 480. Reading past the end throws, through at().
inline uint32_t Big(const std::vector<uint8_t> &data, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | data.at(at + size_t(i));
    return value;
}

inline TFile ReadFile(const std::vector<uint8_t> &data)
{
    if (data.size() < 14 || std::string(data.begin(), data.begin() + 4) != "MThd")
        throw std::runtime_error("not a standard MIDI file");
    TFile file;
    file.Format = uint16_t(Big(data, 8, 2));
    const uint32_t count = Big(data, 10, 2);
    file.Division = uint16_t(Big(data, 12, 2));
    // The header's stated length is used, so a header longer than the usual six bytes is skipped
    // whole.
    size_t at = 8 + Big(data, 4, 4);
    for (uint32_t t = 0; t < count && at + 8 <= data.size(); ++t) {
        const size_t length = Big(data, at + 4, 4);
        // A last track that is cut short is read up to the end of the data.
        const size_t end = std::min(data.size(), at + 8 + length);
        size_t p = at + 8;
        std::vector<TEvent> events;
        int64_t tick = 0;
        // Running status starts afresh in each track.
        uint8_t running = 0;
        while (p < end) {
            tick += ReadVariable(data, p, end);
            if (p >= end)
                break;
            uint8_t status = data[p];
            TEvent e;
            e.Tick = tick;
            if (status == 0xFF) {
                const uint8_t type = data[p + 1];
                p += 2;
                const uint32_t size = ReadVariable(data, p, end);
                // An end-of-track event kept here would end the track after the first copy; Tiled
                // writes a single one after the last copy.
                if (type != 0x2F) {
                    e.Bytes = {0xFF, type};
                    WriteVariable(e.Bytes, size);
                    e.Bytes.insert(e.Bytes.end(), data.begin() + long(p), data.begin() + long(std::min(end, p + size)));
                    events.push_back(e);
                }
                p += size;
                continue;
            }
            // System exclusive events carry a length as meta events do, but no type byte.
            if (status == 0xF0 || status == 0xF7) {
                ++p;
                const uint32_t size = ReadVariable(data, p, end);
                e.Bytes = {status};
                WriteVariable(e.Bytes, size);
                e.Bytes.insert(e.Bytes.end(), data.begin() + long(p), data.begin() + long(std::min(end, p + size)));
                events.push_back(e);
                p += size;
                continue;
            }
            // A byte below 0x80 is already the first data byte, so `p` stays on it and the last
            // channel status is used again. That status is stored with the event.
            if (status & 0x80) {
                running = status;
                ++p;
            } else {
                status = running;
            }
            // Program change (0xC0) and channel pressure (0xD0) have one data byte, the other
            // channel messages two.
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            e.Bytes = {status};
            for (int i = 0; i < dataBytes && p < end; ++i)
                e.Bytes.push_back(data[p++]);
            events.push_back(e);
        }
        file.Tracks.push_back(std::move(events));
        at = at + 8 + length;
    }
    return file;
}

// The ticks of one copy: the last event's tick rounded up to a whole bar of
// the file's last time signature (4/4 without one).
inline int64_t CopyLength(const TFile &file)
{
    int64_t last = 0, signatureTick = 0, bar = 4 * int64_t(file.Division);
    for (const auto &track : file.Tracks)
        for (const TEvent &e : track) {
            last = std::max(last, e.Tick);
            // The bytes are FF 58, the length, the numerator and the denominator as a power of
            // two. At 96 ticks a quarter, 3/4 gives 96 * 4 * 3 / 4 = 288. On equal ticks the
            // signature found last wins.
            if (e.Bytes.size() >= 5 && e.Bytes[0] == 0xFF && e.Bytes[1] == 0x58 && e.Tick >= signatureTick) {
                signatureTick = e.Tick;
                bar = int64_t(file.Division) * 4 * e.Bytes[3] / (int64_t(1) << e.Bytes[4]);
            }
        }
    // A numerator of zero would otherwise make the division below divide by zero.
    bar = std::max<int64_t>(bar, 1);
    // Bars are counted from the last signature. The result lies past the last event even when that
    // falls on a bar line: with bars of 384, a last tick of 383 gives 384, and 384 gives 768.
    return signatureTick + ((last - signatureTick) / bar + 1) * bar;
}

inline std::vector<uint8_t> Tiled(const std::vector<uint8_t> &data, int copies)
{
    const TFile file = ReadFile(data);
    const int64_t length = CopyLength(file);
    // The track count is that of the tracks read, which can be fewer than the file's header
    // states.
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(file.Format >> 8), uint8_t(file.Format),
                                uint8_t(file.Tracks.size() >> 8), uint8_t(file.Tracks.size()),
                                uint8_t(file.Division >> 8), uint8_t(file.Division)};
    for (const auto &track : file.Tracks) {
        std::vector<uint8_t> chunk;
        int64_t at = 0;
        for (int k = 0; k < copies; ++k)
            for (const TEvent &e : track) {
                // As `length` is greater than every tick, the step from one copy to the next isn't
                // negative: with a length of 768 and a last event at 700, an event at tick 0 of
                // the next copy gets the delta 68.
                const int64_t tick = e.Tick + k * length;
                WriteVariable(chunk, uint32_t(tick - at));
                at = tick;
                chunk.insert(chunk.end(), e.Bytes.begin(), e.Bytes.end());
            }
        chunk.insert(chunk.end(), {0x00, 0xFF, 0x2F, 0x00});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The chunk is built first because its length, high byte first, stands before it.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(chunk.size() >> shift));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace benchtiling
