#pragma once

#include <cstdint>
#include <limits>
#include <vector>

// A Set Tempo event of a file: from `tick` on, a quarter note lasts this long.
struct TempoChange {
    std::int64_t tick = 0;
    std::uint32_t microsecondsPerQuarter = 0;
};

// Turns a file's ticks into microseconds of playing time, for one division and one tempo map.
class TempoMap {
public:
    // Ticks per quarter note; tempo changes of the same tick take effect in the order given.
    static TempoMap metrical(std::uint32_t ticksPerQuarter, std::vector<TempoChange> tempos);
    // SMPTE time: a fixed number of ticks per frame; tempo changes do not apply.
    static TempoMap smpte(double framesPerSecond, std::uint32_t ticksPerFrame);

    // The largest int64 for a time too long to count.
    std::int64_t microseconds(std::int64_t tick) const;

    // Reads the map for ticks that never go back, as those of one track do, without searching it.
    class Cursor {
    public:
        explicit Cursor(const TempoMap& map) : m_map(&map) {}

        std::int64_t microseconds(std::int64_t tick)
        {
            // Many events share their tick with the one before.
            if (tick == m_tick)
                return m_microseconds;
            const std::vector<Segment>& segments = m_map->m_segments;
            while (m_segment + 1 < segments.size() && segments[m_segment + 1].tick <= tick)
                ++m_segment;
            m_tick = tick;
            m_microseconds = m_map->at(segments[m_segment], tick);
            return m_microseconds;
        }

    private:
        const TempoMap* m_map;
        std::size_t m_segment = 0;
        std::int64_t m_tick = -1;  // the last tick asked for, and its time
        std::int64_t m_microseconds = 0;
    };

private:
    struct Segment {
        std::int64_t tick;
        double startMicroseconds;
        double microsecondsPerUnit;
    };

    // Defined here, as the reader asks for the time of every event.
    double span(const Segment& segment, std::int64_t tick) const
    {
        return static_cast<double>(tick - segment.tick) * segment.microsecondsPerUnit / m_ticksPerUnit;
    }

    std::int64_t at(const Segment& segment, std::int64_t tick) const
    {
        const double microseconds = segment.startMicroseconds + span(segment, tick);
        // Beyond any playing time a song may have; saturated so that the caller can tell.
        if (!(microseconds < 0x1p62))
            return std::numeric_limits<std::int64_t>::max();
        // Half a microsecond up, as a time is never negative.
        return static_cast<std::int64_t>(microseconds + 0.5);
    }

    double m_ticksPerUnit = 1.0;
    std::vector<Segment> m_segments;
};
