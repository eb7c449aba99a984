/*
 * Converts ticks to microseconds through a list of segments, each holding its first tick, the time
 * reached there and its own tempo. The factories build the list once; lookups then pick the last
 * segment starting at or before the tick and extend it linearly. A lone lookup searches by
 * bisection, while a Cursor remembers its segment and walks forward.
 */
#include "TempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double DefaultMicrosecondsPerQuarter = 500000;  // 120 beats per minute
constexpr double Saturated = 0x1p62;
}  // namespace

TempoMap TempoMap::metrical(std::uint32_t ticksPerQuarter, std::vector<TempoChange> tempos)
{
    // Stable, so that of several changes at one tick the last given wins below.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    TempoMap map;
    map.m_ticksPerUnit = ticksPerQuarter;
    map.m_segments.reserve(tempos.size() + 1);
    // A segment at tick 0 gives ticks before the first change a tempo; a change at tick 0
    // overwrites it.
    map.m_segments.push_back({0, 0.0, DefaultMicrosecondsPerQuarter});
    for (const TempoChange& change : tempos) {
        Segment& last = map.m_segments.back();
        if (change.tick == last.tick) {
            last.microsecondsPerUnit = change.microsecondsPerQuarter;
        } else {
            // At 480 ticks per quarter, a change at tick 960 starts at 960 * 500000 / 480 =
            // 1000000 microseconds.
            const double start = last.startMicroseconds + map.span(last, change.tick);
            map.m_segments.push_back({change.tick, start, static_cast<double>(change.microsecondsPerQuarter)});
        }
    }
    return map;
}

TempoMap TempoMap::smpte(double framesPerSecond, std::uint32_t ticksPerFrame)
{
    TempoMap map;
    map.m_ticksPerUnit = ticksPerFrame;
    map.m_segments.push_back({0, 0.0, 1.0e6 / framesPerSecond});
    return map;
}

double TempoMap::span(const Segment& segment, std::int64_t tick) const
{
    return static_cast<double>(tick - segment.tick) * segment.microsecondsPerUnit / m_ticksPerUnit;
}

std::int64_t TempoMap::at(const Segment& segment, std::int64_t tick) const
{
    const double microseconds = segment.startMicroseconds + span(segment, tick);
    // Beyond any playing time a song may have; saturated so that the caller can tell.
    if (!(microseconds < Saturated))
        return std::numeric_limits<std::int64_t>::max();
    return std::llround(microseconds);
}

// The tick must not be negative: upper_bound would then return the first segment, which has none
// before it.
std::int64_t TempoMap::microseconds(std::int64_t tick) const
{
    const auto next = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                       [](std::int64_t t, const Segment& s) { return t < s.tick; });
    return at(*(next - 1), tick);
}

std::int64_t TempoMap::Cursor::microseconds(std::int64_t tick)
{
    // Many events share their tick with the one before.
    if (tick == m_tick)
        return m_microseconds;
    const std::vector<Segment>& segments = m_map->m_segments;
    // A loop, as one step between events may pass several tempo changes. It never moves back, so
    // ticks must not decrease.
    while (m_segment + 1 < segments.size() && segments[m_segment + 1].tick <= tick)
        ++m_segment;
    m_tick = tick;
    m_microseconds = m_map->at(segments[m_segment], tick);
    return m_microseconds;
}
