/*
 * Plays a song by alternating between two steps: render() sends the events due at m_position, then
 * renders sound up to the next event, the song's end or the block's end. load() and seek() set the
 * place from which it goes on; seek() also marks the earlier events to be sent again first.
 * m_credit, spent by sends and earned by rendered frames, decides when a send must wait.
 */
#include "EventScheduler.h"

#include <algorithm>

EventScheduler::EventScheduler(int sampleRate) : m_sampleRate(sampleRate) {}

void EventScheduler::load(const MidiSong* song)
{
    m_song = song;
    m_next = 0;
    m_chase = 0;
    m_chaseEnd = 0;
    m_position = 0;
    m_end = song ? sampleOf(song->endMicroseconds) : 0;
    m_credit = BurstCredit;
}

void EventScheduler::seek(std::int64_t sample)
{
    if (m_song == nullptr)
        return;
    m_position = std::clamp<std::int64_t>(sample, 0, m_end);
    const auto& events = m_song->events;
    // The binary search relies on events sorted by time. An event exactly at the place is not
    // chased but sent as a normal due event, so a note starting there sounds.
    const auto first = std::partition_point(events.begin(), events.end(), [this](const MidiEvent& event) {
        return sampleOf(event.microseconds) < m_position;
    });
    m_next = static_cast<std::size_t>(first - events.begin());
    m_chase = 0;
    m_chaseEnd = m_next;
}

namespace {

bool isNote(const MidiEvent& event)
{
    const int kind = event.status & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xA0;
}

}  // namespace

std::int64_t EventScheduler::costOf(const MidiEvent& event, const MidiSong& song) noexcept
{
    if (event.status != 0xF0)
        return 1;
    const auto length = static_cast<std::int64_t>(song.sysexOf(event).size());
    // A message of 160 bytes costs 64 + 10 = 74. The cap keeps the cost within what the credit can
    // ever reach; a larger one would wait forever.
    return std::min(BurstCredit, SysexCost + length / SysexBytesPerCredit);
}

std::int64_t EventScheduler::sampleOf(std::int64_t microseconds) const
{
    return sampleAt(microseconds, m_sampleRate);
}

std::int64_t EventScheduler::sampleAt(std::int64_t microseconds, int sampleRate)
{
    // Adding half a million rounds to the nearest sample: 15 microseconds at 44100 Hz is 0.66 and
    // becomes 1.
    return (microseconds * sampleRate + 500000) / 1000000;
}

bool EventScheduler::render(MidiTarget& target, float* left, float* right, int frames, bool playing) noexcept
{
    int done = 0;
    bool reachedEnd = false;
    const auto sound = [&](int piece) {
        target.write(left + done, right + done, piece);
        done += piece;
        m_credit = std::min(BurstCredit, m_credit + CreditPerFrame * piece);
    };
    if (playing && m_song != nullptr && m_position <= m_end) {
        const auto& events = m_song->events;
        while (true) {
            // The cost of the event the credit does not cover yet, or 0.
            std::int64_t cost = 0;
            const auto sent = [&](const MidiEvent& event) {
                cost = costOf(event, *m_song);
                if (cost > m_credit)
                    return false;
                m_credit -= cost;
                cost = 0;
                target.send(event, *m_song);
                return true;
            };
            // m_chase keeps its place when the credit runs out, so the chase resumes there, even
            // in a later block, and no due event overtakes it.
            for (; m_chase < m_chaseEnd; ++m_chase)
                if (!isNote(events[m_chase]) && !sent(events[m_chase]))
                    break;
            while (cost == 0 && m_next < events.size() && sampleOf(events[m_next].microseconds) <= m_position &&
                   sent(events[m_next]))
                ++m_next;
            if (cost > 0) {
                // Held back: the sound goes on while the song's time waits for the credit.
                if (done == frames)
                    break;
                // Rounded up to whole frames: a cost of 74 with a credit of 10 waits 64 frames,
                // while m_position stands still.
                const std::int64_t wait = (cost - m_credit + CreditPerFrame - 1) / CreditPerFrame;
                sound(static_cast<int>(std::min<std::int64_t>(wait, frames - done)));
                continue;
            }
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
            sound(piece);
            m_position += piece;
        }
    }
    // Without a playing song, or after its end, the target still renders the rest, so notes can
    // fade out and credit is earned.
    if (done < frames)
        sound(frames - done);
    return reachedEnd;
}

std::int64_t EventScheduler::positionSamples() const { return m_position; }

std::int64_t EventScheduler::endSamples() const { return m_end; }

bool EventScheduler::atEnd() const { return m_song != nullptr && m_position >= m_end; }
