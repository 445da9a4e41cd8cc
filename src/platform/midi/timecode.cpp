/*
 * Converts between frame counts, time-code labels and milliseconds, and packs labels into MIDI
 * time-code messages and back. The frame count is the common ground: drop-frame mode only changes
 * how frames are labelled and how long each lasts. Sync modes and the rate codes in messages
 * number the two 30-frame modes differently, so every message passes through the two code tables.
 */
#include "platform/midi/timecode.h"

#include <cmath>

namespace {

// Nine of ten minutes skip two labels, which leaves 18000 - 18 frames.
constexpr int64_t DropFramesPerTenMinutes = 17982;   // 10 x 60 x 30 - 9 x 2
constexpr int64_t DropFramesPerMinute = 1798;        // 60 x 30 - 2
constexpr int64_t FramesPerDay = 24LL * 3600;        // times the nominal rate

bool IsDropFrame(uint8_t syncMode)
{
    return syncMode == 3;
}

// Frames per second as labels count them: 24, 25 or 30.
int NominalRate(uint8_t syncMode)
{
    switch (syncMode) {
    case 0:
        return 24;
    case 1:
        return 25;
    default:
        return 30;
    }
}

// Frames of a day at the mode's counting.
int64_t DayFrames(uint8_t syncMode)
{
    // 144 blocks of ten minutes, 2589408 frames.
    if (IsDropFrame(syncMode))
        return 24 * 6 * DropFramesPerTenMinutes;
    return FramesPerDay * NominalRate(syncMode);
}

} // namespace

double TimeCodeFrameRate(uint8_t syncMode)
{
    return IsDropFrame(syncMode) ? 30000.0 / 1001.0 : NominalRate(syncMode);
}

uint8_t TimeCodeRateCode(uint8_t syncMode)
{
    // Swaps 2 and 3, so the table in SyncModeOfRateCode, being the same, undoes it.
    static constexpr uint8_t Codes[] = {0, 1, 3, 2};
    return Codes[syncMode & 3];
}

uint8_t SyncModeOfRateCode(uint8_t rateCode)
{
    static constexpr uint8_t Modes[] = {0, 1, 3, 2};
    return Modes[rateCode & 3];
}

TTimeCode FramesToTimeCode(int64_t frames, uint8_t syncMode)
{
    const int64_t day = DayFrames(syncMode);
    // The remainder keeps the sign of frames, so a negative count is lifted into the day before:
    // at 25 frames per second, -1 becomes 23:59:59:24.
    frames %= day;
    if (frames < 0)
        frames += day;
    if (IsDropFrame(syncMode)) {
        // Add back the labels that were skipped before this frame.
        const int64_t tens = frames / DropFramesPerTenMinutes;
        const int64_t rest = frames % DropFramesPerTenMinutes;
        // The first minute of a block has 1800 labels and the others 1798, hence the shift by 2.
        // Frame 1799 stays 00:00:59:29; frame 1800 gets 2 added and becomes 00:01:00:02.
        frames += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / DropFramesPerMinute) : 0);
    }
    const int rate = NominalRate(syncMode);
    TTimeCode code;
    code.Frames = uint8_t(frames % rate);
    code.Seconds = uint8_t((frames / rate) % 60);
    code.Minutes = uint8_t((frames / (rate * 60)) % 60);
    code.Hours = uint8_t((frames / (rate * 3600)) % 24);
    return code;
}

int64_t TimeCodeToFrames(const TTimeCode &code, uint8_t syncMode)
{
    const int rate = NominalRate(syncMode);
    const int64_t minutes = int64_t(code.Hours % 24) * 60 + code.Minutes;
    int64_t frames = (minutes * 60 + code.Seconds) * rate + code.Frames;
    // Takes out the skipped labels: 00:01:00:02 counts 1802 - 2 = 1800, and at 00:10:00:00 nine
    // minutes have skipped, giving 17982.
    if (IsDropFrame(syncMode))
        frames -= 2 * (minutes - minutes / 10);
    return frames;
}

double FramesToMs(int64_t frames, uint8_t syncMode)
{
    return double(frames) * 1000.0 / TimeCodeFrameRate(syncMode);
}

int64_t MsToFrames(double ms, uint8_t syncMode)
{
    // A hair's tolerance, so that the time of a frame counts that frame.
    return int64_t(std::floor(ms * TimeCodeFrameRate(syncMode) / 1000.0 + 1e-6));
}

uint8_t QuarterFrameData(const TTimeCode &code, int piece, uint8_t syncMode)
{
    uint8_t nibble = 0;
    switch (piece & 7) {
    case 0: nibble = code.Frames & 0x0F; break;
    case 1: nibble = (code.Frames >> 4) & 0x01; break;
    case 2: nibble = code.Seconds & 0x0F; break;
    case 3: nibble = (code.Seconds >> 4) & 0x03; break;
    case 4: nibble = code.Minutes & 0x0F; break;
    case 5: nibble = (code.Minutes >> 4) & 0x03; break;
    case 6: nibble = code.Hours & 0x0F; break;
    // The last piece shares its nibble between the top bit of the hour and the rate code: hour 17
    // in mode 2 (code 3) gives 1 | 6 = 7, so the data byte is 0x77.
    case 7: nibble = uint8_t(((code.Hours >> 4) & 0x01) | (TimeCodeRateCode(syncMode) << 1)); break;
    }
    return uint8_t(((piece & 7) << 4) | nibble);
}

std::vector<uint8_t> FullFrameMessage(const TTimeCode &code, uint8_t syncMode)
{
    // Hour 1 in mode 3 (code 2) gives 0x40 | 0x01 = 0x41.
    return {0xF0, 0x7F, 0x7F, 0x01, 0x01, uint8_t((TimeCodeRateCode(syncMode) << 5) | (code.Hours & 0x1F)),
            code.Minutes, code.Seconds, code.Frames, 0xF7};
}

bool ParseFullFrame(std::span<const uint8_t> message, TTimeCode &code, uint8_t &syncMode)
{
    // Byte 2, the device number, is not compared, so a message to any device is accepted.
    if (message.size() != 10 || message[0] != 0xF0 || message[1] != 0x7F || message[3] != 0x01 ||
        message[4] != 0x01 || message[9] != 0xF7)
        return false;
    syncMode = SyncModeOfRateCode(uint8_t(message[5] >> 5));
    code = {uint8_t(message[5] & 0x1F), message[6], message[7], message[8]};
    return true;
}

bool TQuarterFrameDecoder::Add(uint8_t data, TTimeCode &code, uint8_t &syncMode)
{
    const int piece = (data >> 4) & 7;
    // A piece 0 that arrives early is not lost: it falls through and starts the new set. The
    // outputs stay untouched until a set is complete.
    if (piece != Next) {
        // Out of order (or running backwards): start again with a piece 0.
        Next = 0;
        if (piece != 0)
            return false;
    }
    Nibbles[piece] = data & 0x0F;
    Next = piece + 1;
    if (piece != 7)
        return false;
    Next = 0;
    // The masks drop the unused bits of the high nibbles; in piece 7 bit 0 belongs to the hour and
    // bits 1-2 to the rate.
    code.Frames = uint8_t(Nibbles[0] | ((Nibbles[1] & 0x01) << 4));
    code.Seconds = uint8_t(Nibbles[2] | ((Nibbles[3] & 0x03) << 4));
    code.Minutes = uint8_t(Nibbles[4] | ((Nibbles[5] & 0x03) << 4));
    code.Hours = uint8_t(Nibbles[6] | ((Nibbles[7] & 0x01) << 4));
    syncMode = SyncModeOfRateCode(uint8_t((Nibbles[7] >> 1) & 0x03));
    return true;
}
