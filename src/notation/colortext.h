#pragma once
// Colour values ($00BBGGRR) in their text form: a colour name such as
// "clRed" for the named colours, else "$" and eight hexadecimal digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::string ColorToText(int32_t color);
// A colour name (any case), "$" and hexadecimal digits, or a decimal number;
// nothing for any other text.
std::optional<int32_t> TextToColor(std::string_view text);
