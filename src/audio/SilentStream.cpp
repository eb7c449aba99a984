/*
 * Models a playback queue by arithmetic alone. m_start is the moment at which frame 0 would have
 * sounded, m_written counts the frames taken, and elapsedFrames() turns the clock into frames
 * played. Queue, room and wake-up time follow from these, so flushing only moves m_start.
 */
#include "SilentStream.h"

#include "WakeEvent.h"

#include <poll.h>

#include <algorithm>

SilentStream::SilentStream(int sampleRate, int leadFrames, std::function<Clock::time_point()> now)
    : m_sampleRate(sampleRate), m_leadFrames(leadFrames), m_now(std::move(now)), m_start(m_now())
{
}

SoundStream::State SilentStream::state() { return State::Ready; }

std::int64_t SilentStream::elapsedFrames()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(m_now() - m_start);
    std::int64_t frames = elapsed.count() * m_sampleRate / 1000000000;
    // A clock that the rendering cannot keep up with slips instead of asking for a burst.
    if (m_corked || frames > m_written + m_sampleRate / 2) {
        // Moves the start so that the elapsed frames equal the written ones, which leaves the
        // queue empty, for a corked stream as for a clock over half a second ahead.
        m_start += std::chrono::nanoseconds((frames - m_written) * 1000000000 / m_sampleRate);
        frames = m_written;
    }
    return frames;
}

int SilentStream::writableFrames()
{
    return static_cast<int>(std::max<std::int64_t>(0, elapsedFrames() + m_leadFrames - m_written));
}

void SilentStream::write(const float*, int frames) { m_written += frames; }

void SilentStream::flush()
{
    const std::int64_t elapsed = elapsedFrames();
    if (m_written > elapsed)
        m_start -= std::chrono::nanoseconds((m_written - elapsed) * 1000000000 / m_sampleRate);
}

void SilentStream::setCorked(bool corked)
{
    // Called for its effect on m_start: on uncorking it still sees the stream corked, so the pause
    // does not count as playing time.
    elapsedFrames();
    m_corked = corked;
}

std::optional<std::int64_t> SilentStream::queuedFrames()
{
    return std::clamp<std::int64_t>(m_written - elapsedFrames(), 0, m_written);
}

void SilentStream::wait(Clock::time_point until, int wakeFd)
{
    // Woken when half the lead can be written again, so that pieces of that size go at once.
    const std::int64_t due = std::max<std::int64_t>(0, m_written - m_leadFrames + m_leadFrames / 2);
    // With a lead of 2048 and 44100 written, due is 43076, when 1024 frames fit; the extra
    // nanosecond makes up for the division rounding down.
    const auto dueAt = m_start + std::chrono::nanoseconds(due * 1000000000 / m_sampleRate + 1);
    if (!m_corked)
        until = std::min(until, std::chrono::time_point_cast<Clock::duration>(dueAt));
    pollfd one{wakeFd, POLLIN, 0};
    poll(&one, 1, WakeEvent::timeoutMs(until));
}
