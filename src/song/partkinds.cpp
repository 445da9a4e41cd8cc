/*
 * Converts part kinds, condition flags and key types between numbers and line text. Writers index
 * the name tables by value or bit and readers search a line for the same names, so the table order
 * must match the enum values in the header.
 */
#include "song/partkinds.h"

#include "foundation/textfuncs.h"

namespace {

constexpr const char *PartKindNames[7] = {"NormalPart", "HidePart", "EmptyPart", "NoPart",
                                          "SMFPart",    "MainPart", "ChildPart"};
constexpr const char *ConditionNames[6] = {"NTC_None",        "NTC_Hide",       "NTC_SoloHide",
                                           "NTC_BandHide",    "NTC_DeleteTrack", "NTC_BoostTrack"};
constexpr uint8_t ButtonKeyTypes[16] = {0, 1, 2, 3, 4, 13, 14, 5, 6, 7, 8, 9, 15, 10, 11, 12};

}  // namespace

std::string PartKindText(uint8_t kind)
{
    if (kind > ChildPart)
        return {};
    std::string text = PartKindNames[kind];
    if (kind != ChildPart)
        text += ",";
    return text;
}

uint8_t ReadPartKind(std::string_view line)
{
    // Higher kinds win: a line naming both HidePart and MainPart reads as MainPart.
    static constexpr uint8_t order[6] = {ChildPart, MainPart, SMFPart, NoPart, EmptyPart, HidePart};
    for (uint8_t kind : order)
        if (line.find(PartKindNames[kind]) != std::string_view::npos)
            return kind;
    return NormalPart;
}

std::string ConditionText(uint8_t flags)
{
    std::string text;
    for (int bit = 0; bit < 6; ++bit) {
        if (!(flags & (1 << bit)))
            continue;
        text += ConditionNames[bit];
        // Only the last bit's name goes without a comma, so flags 3 give "NTC_None,NTC_Hide," with
        // a trailing comma.
        if (bit < 5)
            text += ",";
    }
    return text;
}

uint8_t ReadCondition(std::string_view line)
{
    uint8_t flags = 0;
    for (int bit = 0; bit < 6; ++bit)
        if (line.find(ConditionNames[bit]) != std::string_view::npos)
            flags |= uint8_t(1 << bit);
    return flags;
}

uint8_t KeyTypFromButtonIndex(int index)
{
    return index >= 1 && index <= 16 ? ButtonKeyTypes[index - 1] : 0;
}

int KeyTypToButtonIndex(uint8_t keyType)
{
    if (keyType == 0)
        return 1;
    for (int i = 0; i < 16; ++i)
        if (ButtonKeyTypes[i] == keyType)
            return i + 1;
    return 1;
}

void ReadKeyTypKey(std::string_view line, std::string_view key, uint8_t &keyType)
{
    keyType = 0;
    int32_t value = KeyInt(line, key);
    if (value >= 0 && value <= 15)
        keyType = uint8_t(value);
}

std::string KeyTypText(uint8_t keyType)
{
    return std::to_string(keyType);
}
