#pragma once

#include <cstdint>
#include <stdexcept>

// The program's integers are 16-bit and 32-bit signed values that never wrap:
// a result outside the range is an error the caller sees, not a silent
// surprise later. Real values are stored by rounding to the nearest integer,
// a half going to the even neighbour (100.5 -> 100, 101.5 -> 102).

class OverflowError : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// Nearest integer, halves to even; NaN and infinities have no nearest integer
// and overflow like any value outside the range.
std::int16_t roundToInt16(double value);
std::int32_t roundToInt32(double value);

std::int16_t add16(std::int16_t a, std::int16_t b);
std::int16_t sub16(std::int16_t a, std::int16_t b);
std::int16_t mul16(std::int16_t a, std::int16_t b);
