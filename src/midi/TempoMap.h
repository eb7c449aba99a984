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

    // A metrical map's next tempo change, at or after the tick of the one before, as a track
    // read in order finds them. Times of ticks before it stay as they were.
    void change(const TempoChange& change);

    // The largest int64 for a time too long to count.
    std::int64_t microseconds(std::int64_t tick) const;

    class Cursor;

    // Times of ticks asked for lately, for the cursors of tracks that play together to share:
    // their events often fall on the same ticks. Of one map only.
    class Recent {
    public:
        Recent() : m_slots(std::size_t{1} << SlotBits) {}

    private:
        friend class TempoMap::Cursor;
        struct Slot {
            std::int64_t tick = -1;
            std::int64_t microseconds = 0;
        };
        static constexpr int SlotBits = 8;

        // Ticks of events are most often multiples of a beat: multiplied by the golden ratio,
        // they spread over the slots.
        Slot& slotOf(std::int64_t tick)
        {
            return m_slots[(static_cast<std::uint64_t>(tick) * 0x9E3779B97F4A7C15u) >> (64 - SlotBits)];
        }

        std::vector<Slot> m_slots;
    };

    // Reads the map for ticks that never go back, as those of one track do, without searching it.
    class Cursor {
    public:
        explicit Cursor(const TempoMap& map, Recent* recent = nullptr) : m_map(&map), m_recent(recent) {}

        std::int64_t microseconds(std::int64_t tick)
        {
            // Many events share their tick with the one before.
            if (tick == m_tick)
                return m_microseconds;
            m_tick = tick;
            Recent::Slot* slot = m_recent ? &m_recent->slotOf(tick) : nullptr;
            if (slot && slot->tick == tick) {
                m_microseconds = slot->microseconds;
                return m_microseconds;
            }
            const std::vector<Segment>& segments = m_map->m_segments;
            while (m_segment + 1 < segments.size() && segments[m_segment + 1].tick <= tick)
                ++m_segment;
            m_microseconds = m_map->at(segments[m_segment], tick);
            if (slot)
                *slot = {tick, m_microseconds};
            return m_microseconds;
        }

    private:
        const TempoMap* m_map;
        Recent* m_recent;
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
