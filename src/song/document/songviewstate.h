#pragma once
// The song window's view state kept in each song: its fields in their order
// and widths, filled from the settings store and saved back to it.
#include <array>
#include <cstdint>

class TConfigFile;

struct TViewStatePoint {
    int32_t X = 0;
    int32_t Y = 0;
};

struct TSongViewState {
    uint8_t ViewKind = 3;     // 1, 2 tape view, 3 score view
    bool SwitchA = true;
    bool SwitchB = true;
    uint8_t ModeB = 1;
    std::array<int32_t, 3> Values1{};
    std::array<int32_t, 2> Values2{1, 1};
    uint8_t Byte1 = 0;
    TViewStatePoint Point1;
    uint8_t Byte2 = 0;
    TViewStatePoint Point2;
    uint8_t Byte3 = 1;
    std::array<int32_t, 2> Values3{-1, -1};
    int32_t Value4 = 0;
    double Zoom = 3.0;
    uint8_t Byte4 = 0;
    uint8_t LevelByte = 144;   // the note editor's controller view kind
    std::array<uint8_t, 2> Bytes5{0, 3};
    bool SwitchC = true;
    bool SwitchD = false;
    uint8_t Byte6 = 0;
    std::array<int32_t, 5> Values6{1, 0, 8, 1, 1};
    int32_t ScoreToolGroup = 1;
    std::array<int32_t, 9> Values7{1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<int32_t, 2> BellowsButtons{1, 1};
    std::array<TViewStatePoint, 2> Points8{};
    uint8_t LastByte = 0;
    TViewStatePoint LastPoint;
    // The keyboard-layout window reopens with the line editor (not in song files).
    bool KeyboardLayoutShown = false;
};

// Every field to its initial value, the settings-backed ones from the store
// (the defaults alone without one). A level byte above 255 (or below 0) in
// the store throws ERangeError.
void InitSongViewState(TSongViewState &state, TConfigFile *store);
// Stores the view kind, the four switches, mode B and the level byte; then
// clears the last byte and point of the record.
void SaveSongViewState(TSongViewState &state, TConfigFile &store);
