#pragma once
// Helpers of the key=value lines written and read by the song's text blocks.
#include "foundation/errors.h"
#include "foundation/textfuncs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline bool LineHas(std::string_view line, std::string_view key)
{
    return line.find(key) != std::string_view::npos;
}

// prefix + key + value, only when the value is not 0.
inline void PutIntKey(std::vector<std::string> &lines, const std::string &prefix, std::string_view key,
                      int64_t value)
{
    if (value != 0)
        lines.push_back(prefix + std::string(key) + std::to_string(value));
}

// The integer behind the key when the line holds it; the value stays otherwise.
inline void GetIntKey(std::string_view line, std::string_view key, int32_t &value)
{
    if (LineHas(line, key))
        value = KeyInt(line, key);
}

inline void GetBoolKey(std::string_view line, std::string_view key, bool &value)
{
    if (LineHas(line, key))
        value = KeyBool(line, key);
}

