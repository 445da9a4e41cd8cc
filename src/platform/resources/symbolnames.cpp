/*
 * Builds the names under which symbolpictures.cpp finds its pictures, a prefix and a plain decimal
 * number; the prefixes must match its table.
 */
#include "platform/resources/symbolres.h"

namespace {

// A negative number means no picture here and gives an empty name.
std::string NumberedName(const char *prefix, int32_t number)
{
    return number < 0 ? std::string() : prefix + std::to_string(number);
}

} // namespace

std::string DevSymbName(int32_t number) { return NumberedName("DevSymb", number); }
std::string GMSymbName(int32_t number) { return NumberedName("GMSymb", number); }
std::string GSSymbName(int32_t number) { return NumberedName("GSSymb", number); }
std::string WavSymbName(int32_t number) { return NumberedName("WavSymb", number); }
// This and the names below keep a negative number, as in "FamSymb-1", which matches no picture.
std::string FamSymbName(int32_t number) { return "FamSymb" + std::to_string(number); }
std::string DrumSymbName(int32_t number) { return "DrumSymb" + std::to_string(number); }
std::string WaveFamSymbName(int32_t number) { return "WaveFamSymb" + std::to_string(number); }
std::string CtrlSymbName(int32_t number) { return "CtrlSymb" + std::to_string(number); }
