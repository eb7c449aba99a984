#pragma once

#include <string>

// The text the settings file holds for a window position: a blank for a value
// of zero or more, a minus sign for a negative one, then the value in decimal.
// A whole value has no decimal point; any other has a full stop, whatever the
// locale, and at most 7 significant digits, the precision a single-precision
// value carries. No exponent and no thousands separators, so that any reader
// of decimal numbers takes it back.
// Throws std::domain_error for NaN and infinities, which have no such text.
std::string numberText(float value);
