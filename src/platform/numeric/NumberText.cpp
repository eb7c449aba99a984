/*
 * Writes a finite float as a sign column and plain decimal digits. Whole values print in full;
 * others are rounded to seven significant digits in scientific form, and the point is then put
 * back by the exponent.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int significantDigits = 7;

std::string wholeDigits(float magnitude)
{
    // The largest float has 39 digits before the point, so 64 characters are enough.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

// Rounded to 7 significant digits first, then laid out in fixed notation, so
// that a fraction lost to the rounding leaves a whole number without a point.
std::string fractionDigits(float magnitude)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                                      significantDigits - 1);
    const std::string scientific(buffer, result.ptr);
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
    const int exponent = std::stoi(scientific.substr(e + 1));
    digits.erase(digits.find_last_not_of('0') + 1);

    const int digitsBeforePoint = exponent + 1;
    // 100.00001 rounds to 1.000000e+02: digits "1", three places before the point, so two zeros
    // are added.
    if (digitsBeforePoint >= static_cast<int>(digits.size()))
        return digits + std::string(digitsBeforePoint - digits.size(), '0');
    if (digitsBeforePoint > 0)
        return digits.substr(0, digitsBeforePoint) + '.' + digits.substr(digitsBeforePoint);
    // 0.05 gives digits "5" and exponent -2, so one zero follows the point.
    return "0." + std::string(-digitsBeforePoint, '0') + digits;
}

} // namespace

std::string numberText(float value)
{
    if (!std::isfinite(value))
        throw std::domain_error("a number text needs a finite value");
    const float magnitude = std::fabs(value);
    const std::string digits = std::trunc(magnitude) == magnitude ? wholeDigits(magnitude) : fractionDigits(magnitude);
    // Negative zero is not below 0 and gets the blank.
    return (value < 0 ? '-' : ' ') + digits;
}
