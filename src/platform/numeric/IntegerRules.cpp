/*
 * Does the arithmetic in double, where 16-bit sums and products are exact, and only then checks
 * the range and narrows, so a result too large throws instead of wrapping.
 */
#include "IntegerRules.h"

#include <cmath>
#include <limits>

namespace {

double roundHalfToEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    // An exact half: -2.5 has floor -3, which is odd, so it goes up to -2; 100.5 stays at 100.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

template <typename Int>
Int checked(double value)
{
    // Written as a negated in-range test because NaN fails both comparisons and so throws too.
    if (!(value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max()))
        throw OverflowError("overflow");
    return static_cast<Int>(value);
}

} // namespace

std::int16_t roundToInt16(double value)
{
    return checked<std::int16_t>(roundHalfToEven(value));
}

std::int32_t roundToInt32(double value)
{
    return checked<std::int32_t>(roundHalfToEven(value));
}

std::int16_t add16(std::int16_t a, std::int16_t b)
{
    return checked<std::int16_t>(static_cast<double>(a) + b);
}

std::int16_t sub16(std::int16_t a, std::int16_t b)
{
    return checked<std::int16_t>(static_cast<double>(a) - b);
}

std::int16_t mul16(std::int16_t a, std::int16_t b)
{
    return checked<std::int16_t>(static_cast<double>(a) * b);
}
