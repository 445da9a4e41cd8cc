#pragma once
// MIDI time code: frame rates, time-code labels (with drop-frame counting at
// 29.97 frames per second), quarter-frame messages and full-frame messages.
// Sync modes as the set-up stores them: 0 24, 1 25, 2 30 non-drop, 3 30
// drop-frame frames per second.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct TTimeCode {
    uint8_t Hours = 0;
    uint8_t Minutes = 0;
    uint8_t Seconds = 0;
    uint8_t Frames = 0;

    bool operator==(const TTimeCode &) const = default;
};

// Frames per second of the mode (29.97 for drop-frame).
double TimeCodeFrameRate(uint8_t syncMode);
// The rate code of the messages: 0 24, 1 25, 2 30 drop-frame, 3 30 frames per second.
uint8_t TimeCodeRateCode(uint8_t syncMode);
uint8_t SyncModeOfRateCode(uint8_t rateCode);

// Frames counted from 00:00:00:00, and back; drop-frame labels skip frames 0
// and 1 of every minute that is not a tenth minute. Labels wrap after 24 hours.
TTimeCode FramesToTimeCode(int64_t frames, uint8_t syncMode);
int64_t TimeCodeToFrames(const TTimeCode &code, uint8_t syncMode);
double FramesToMs(int64_t frames, uint8_t syncMode);
int64_t MsToFrames(double ms, uint8_t syncMode);   // whole frames up to the time

// The data byte of quarter-frame piece 0..7 (message F1 dd).
uint8_t QuarterFrameData(const TTimeCode &code, int piece, uint8_t syncMode);
// F0 7F 7F 01 01 hh mm ss ff F7, the rate code in bits 5-6 of hh.
std::vector<uint8_t> FullFrameMessage(const TTimeCode &code, uint8_t syncMode);
// A full-frame message: its time code and sync mode; false for anything else.
bool ParseFullFrame(std::span<const uint8_t> message, TTimeCode &code, uint8_t &syncMode);

// Collects quarter frames running forwards. Add returns true when piece 7
// completes a set of pieces 0..7 received in order; code is then the time
// the set stands for (two frames before the time code running now).
class TQuarterFrameDecoder {
public:
    bool Add(uint8_t data, TTimeCode &code, uint8_t &syncMode);
    void Reset() { Next = 0; }

private:
    std::array<uint8_t, 8> Nibbles{};
    int Next = 0;   // the piece expected next
};
