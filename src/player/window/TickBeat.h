#pragma once

#include <cstdint>

// How long after a moment the next tick of a periodic timer falls, given how
// long ago one of its ticks fell: the ticks stay on one beat, however long
// the time between.
constexpr std::int64_t millisecondsToNextBeat(std::int64_t sinceTick, std::int64_t interval)
{
    return interval - sinceTick % interval;
}
