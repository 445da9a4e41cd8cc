/*
 * Ink ends measured in the canvas's current font become hyphen spans by plain integer arithmetic,
 * so the font must be set before measuring.
 */
#include "engine/lyrichyphen.h"

#include "platform/canvas/canvas.h"

#include <algorithm>

TLyricInk CentredLyricInk(TWOX_Canvas &measure, const std::string &text, int32_t x)
{
    const int32_t left = x - measure.TextWidth(text) / 2;
    const size_t first = text.find_first_not_of(' ');
    // Empty or all-blank text yields zero-width ink at the left edge of its box, not at x.
    if (first == std::string::npos)
        return {left, left};
    const size_t last = text.find_last_not_of(' ');
    return {left + measure.TextWidth(text.substr(0, first)), left + measure.TextWidth(text.substr(0, last + 1))};
}

namespace {

int32_t HyphenMargin(int32_t fullLength) { return std::max<int32_t>(1, fullLength / 4); }

}   // namespace

TLyricHyphen LyricHyphenBetween(int32_t leftEnd, int32_t rightStart, int32_t fullLength)
{
    const int32_t gap = rightStart - leftEnd;
    const int32_t margin = HyphenMargin(fullLength);
    const int32_t shortest = std::max<int32_t>(2, fullLength / 3);
    const int32_t length = std::min(fullLength, gap - 2 * margin);
    // With fullLength 20, margin is 5 and shortest 6: a gap of 16 gives length 6, a gap of 15
    // none. Overlapping syllables make length negative and end here too.
    if (length < shortest)
        return {};
    return {leftEnd + (gap - length) / 2, length};
}

TLyricHyphen LyricHyphenAfter(int32_t leftEnd, int32_t fullLength)
{
    return {leftEnd + HyphenMargin(fullLength), fullLength};
}
