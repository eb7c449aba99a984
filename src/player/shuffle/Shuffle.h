#pragma once

#include <QString>

#include <cstdint>

class RandomSource;

// The shuffle of the Random play mode, run when the selected entry has
// ended. It marks that entry "x" (only where marks exist), begins a new cycle
// of count "o" when none is left, and picks among the unplayed entries with
// the integer part of (n - 1) * r: so of the entries left, the one last in the
// list comes only when it is the only one. Returns the entry to select, or
// -1 when the marks hold no "o" to walk to (an empty list).
std::int16_t shuffleNext(QString& marks, std::int16_t selected, std::int16_t count,
                         RandomSource& random);
