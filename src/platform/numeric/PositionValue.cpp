/*
 * Reads a decimal text, with optional sign, fraction and exponent, as a 16-bit integer rounded
 * down, or gives nullopt when the text is malformed or out of range. It works on the digits
 * themselves: whole and fraction are joined, and the exponent merely shifts where the point falls,
 * so no floating-point parsing or locale has a part.
 */
#include "PositionValue.h"

#include "IntegerRules.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Cuts the leading digits off the caller's view, so each call leaves it at the first character not
// yet read.
std::string_view takeDigits(std::string_view& text)
{
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n]))
        ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

// Larger exponents than this move every digit out of a 16-bit range or below
// the point; holding the value there keeps the sums below from overflowing.
constexpr std::int64_t exponentLimit = 1'000'000'000;

} // namespace

std::optional<std::int16_t> positionValue(std::string_view text)
{
    std::string_view rest = trimmed(text);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const std::string_view whole = takeDigits(rest);
    std::string_view fraction;
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        fraction = takeDigits(rest);
    }
    // "5." and ".5" pass; a lone sign or point does not.
    if (whole.empty() && fraction.empty())
        return std::nullopt;

    std::int64_t exponent = 0;
    if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
        rest.remove_prefix(1);
        bool negativeExponent = false;
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            negativeExponent = rest.front() == '-';
            rest.remove_prefix(1);
        }
        const std::string_view exponentDigits = takeDigits(rest);
        if (exponentDigits.empty())
            return std::nullopt;
        for (char c : exponentDigits)
            exponent = std::min(exponent * 10 + (c - '0'), exponentLimit);
        if (negativeExponent)
            exponent = -exponent;
    }
    // Whatever is left, as in "12a" or "1 2", makes the whole text invalid.
    if (!rest.empty())
        return std::nullopt;

    std::string digits = std::string(whole) + std::string(fraction);
    std::int64_t digitsBeforePoint = static_cast<std::int64_t>(whole.size()) + exponent;
    const auto firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos)
        return std::int16_t{0};
    // "0.05" arrives as digits "005" with one before the point; without the zeros it is "5" with
    // -1, so the size check below counts only significant digits.
    digits.erase(0, firstSignificant);
    digitsBeforePoint -= static_cast<std::int64_t>(firstSignificant);

    // Anything from 100000 up is out of range whatever the digits are.
    if (digitsBeforePoint > 5)
        return std::nullopt;
    std::int64_t magnitude = 0;
    // "3e2" has one digit but three places before the point; the missing two read as 0, giving
    // 300.
    for (std::int64_t i = 0; i < digitsBeforePoint; ++i)
        magnitude = magnitude * 10 + (i < static_cast<std::int64_t>(digits.size()) ? digits[i] - '0' : 0);
    const bool hasFraction = digitsBeforePoint < static_cast<std::int64_t>(digits.size())
        && digits.find_first_not_of('0', static_cast<std::size_t>(std::max<std::int64_t>(digitsBeforePoint, 0)))
            != std::string::npos;

    // Floor, not truncation: "-1.5" gives -2 and "1.5" gives 1.
    const std::int64_t floored = negative ? -magnitude - (hasFraction ? 1 : 0) : magnitude;
    try {
        // Already whole, so this only checks the range: "-32768" passes, while "-32768.5" became
        // -32769 and does not.
        return roundToInt16(static_cast<double>(floored));
    } catch (const OverflowError&) {
        return std::nullopt;
    }
}
