/*
 * Range checks for ticks and field values: AddTicks and ScaleTick compute in a wider type and
 * narrow after the test, so a result outside 32 bits throws ERangeError instead of wrapping.
 */
#include "song/events/ticklist.h"

#include <cmath>

void ThrowListIndex(int index)
{
    throw ERangeError(ListIndexText(index));
}

int32_t AddTicks(int32_t a, int64_t b)
{
    int64_t r = int64_t(a) + b;
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        throw ERangeError(TickOverflowText(std::to_string(a) + " + " + std::to_string(b)));
    return int32_t(r);
}

int32_t CheckedValue(int64_t value, int64_t lowest, int64_t highest, const char *field)
{
    if (value < lowest || value > highest)
        throw ERangeError(ErrorText(14198, "Wert %1 von %2 liegt außerhalb von %3", std::to_string(value), field,
                                     std::to_string(lowest) + ".." + std::to_string(highest)));
    return int32_t(value);
}

int32_t ScaleTick(int32_t tick, double factor)
{
    // Under the default rounding mode, tick 5 x 0.5 = 2.5 becomes 2.
    double r = std::nearbyint(double(tick) * factor);
    // Negated so that NaN, which fails both comparisons, throws too.
    if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
        throw ERangeError(ErrorText(14215, "Tick-Überlauf beim Skalieren von %1", std::to_string(tick)));
    return int32_t(r);
}

