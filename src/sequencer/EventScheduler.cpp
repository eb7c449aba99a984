#include "EventScheduler.h"

#include <algorithm>

EventScheduler::EventScheduler(int sampleRate) : m_sampleRate(sampleRate) {}

void EventScheduler::load(const MidiSong* song)
{
    m_song = song;
    m_next = 0;
    m_position = 0;
    m_end = song ? sampleOf(song->endMicroseconds) : 0;
}

std::int64_t EventScheduler::sampleOf(std::int64_t microseconds) const
{
    return sampleAt(microseconds, m_sampleRate);
}

std::int64_t EventScheduler::sampleAt(std::int64_t microseconds, int sampleRate)
{
    return (microseconds * sampleRate + 500000) / 1000000;
}

bool EventScheduler::render(MidiTarget& target, float* left, float* right, int frames, bool playing) noexcept
{
    int done = 0;
    bool reachedEnd = false;
    if (playing && m_song != nullptr && m_position <= m_end) {
        const auto& events = m_song->events;
        while (true) {
            while (m_next < events.size() && sampleOf(events[m_next].microseconds) <= m_position)
                target.send(events[m_next++], *m_song);
            if (m_position >= m_end) {
                reachedEnd = true;
                break;
            }
            if (done == frames)
                break;
            std::int64_t until = m_end;
            if (m_next < events.size())
                until = std::min(until, sampleOf(events[m_next].microseconds));
            const int piece = static_cast<int>(std::min<std::int64_t>(until - m_position, frames - done));
            target.write(left + done, right + done, piece);
            done += piece;
            m_position += piece;
        }
    }
    if (done < frames)
        target.write(left + done, right + done, frames - done);
    return reachedEnd;
}

std::int64_t EventScheduler::positionSamples() const { return m_position; }

std::int64_t EventScheduler::endSamples() const { return m_end; }

bool EventScheduler::atEnd() const { return m_song != nullptr && m_position >= m_end; }
