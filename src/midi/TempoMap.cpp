/*
 * Builds a list of tempo segments, each holding the time at its first tick, so that one segment
 * alone gives a tick's time. A metrical map is sorted and then grown one change at a time, each
 * start resting on the segment before; an SMPTE map is a single segment.
 */
#include "TempoMap.h"

#include <algorithm>

namespace {
constexpr double DefaultMicrosecondsPerQuarter = 500000;  // 120 beats per minute
}  // namespace

TempoMap TempoMap::metrical(std::uint32_t ticksPerQuarter, std::vector<TempoChange> tempos)
{
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    TempoMap map;
    map.m_ticksPerUnit = ticksPerQuarter;
    map.m_segments.reserve(tempos.size() + 1);
    // Ticks before the first tempo change fall in this segment; a change at tick 0 overwrites its
    // tempo.
    map.m_segments.push_back({0, 0.0, DefaultMicrosecondsPerQuarter});
    for (const TempoChange& change : tempos)
        map.change(change);
    return map;
}

void TempoMap::change(const TempoChange& change)
{
    Segment& last = m_segments.back();
    if (change.tick == last.tick) {
        last.microsecondsPerUnit = change.microsecondsPerQuarter;
    } else {
        // With 480 ticks per quarter at the default tempo, a change at tick 960 starts at 1000000
        // microseconds.
        const double start = last.startMicroseconds + span(last, change.tick);
        m_segments.push_back({change.tick, start, static_cast<double>(change.microsecondsPerQuarter)});
    }
}

TempoMap TempoMap::smpte(double framesPerSecond, std::uint32_t ticksPerFrame)
{
    TempoMap map;
    map.m_ticksPerUnit = ticksPerFrame;
    map.m_segments.push_back({0, 0.0, 1.0e6 / framesPerSecond});
    return map;
}

std::int64_t TempoMap::microseconds(std::int64_t tick) const
{
    // Needs a tick of 0 or more: below that no segment comes before the one found.
    const auto next = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                       [](std::int64_t t, const Segment& s) { return t < s.tick; });
    return at(*(next - 1), tick);
}
