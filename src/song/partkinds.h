#pragma once
// Text forms of a part's kind, a track's condition flags and its key type.
#include <cstdint>
#include <string>
#include <string_view>

enum TPartKind : uint8_t {
    NormalPart = 0,
    HidePart = 1,
    EmptyPart = 2,
    NoPart = 3,
    SMFPart = 4,
    MainPart = 5,
    ChildPart = 6,
};

enum : uint8_t {
    NTC_None = 1,
    NTC_Hide = 2,
    NTC_SoloHide = 4,
    NTC_BandHide = 8,
    NTC_DeleteTrack = 16,
    NTC_BoostTrack = 32,
};

std::string PartKindText(uint8_t kind);
uint8_t ReadPartKind(std::string_view line);
std::string ConditionText(uint8_t flags);
uint8_t ReadCondition(std::string_view line);
uint8_t KeyTypFromButtonIndex(int index);
int KeyTypToButtonIndex(uint8_t keyType);
// 0, then the integer after the key when it lies in 0..15.
void ReadKeyTypKey(std::string_view line, std::string_view key, uint8_t &keyType);
std::string KeyTypText(uint8_t keyType);
