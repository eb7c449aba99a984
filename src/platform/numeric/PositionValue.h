#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A window position as the settings file gives it back: a decimal number with
// optional blanks (spaces, tabs) around it, an optional sign, an optional
// fraction and an optional exponent ("1920", " -300", "1.92E3", ".5"),
// rounded down to a whole number (2.5 -> 2, -0.5 -> -1). Empty when the text
// is not such a number or its whole part does not fit 16 bits.
// The floor is taken of the number as written, not of a binary approximation,
// so "32767.9999999999999999" still gives 32767. Independent of the locale.
std::optional<std::int16_t> positionValue(std::string_view text);
