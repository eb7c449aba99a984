/*
 * Wraps an eventfd counter: wake() adds one, which makes the descriptor readable, and clear()
 * reads it back to zero, so several wakes before a clear count as one.
 */
#include "WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

WakeEvent::WakeEvent() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void WakeEvent::wake() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

void WakeEvent::clear() noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_fd, &count, sizeof count);
}

int WakeEvent::timeoutMs(std::chrono::steady_clock::time_point until) noexcept
{
    if (until == std::chrono::steady_clock::time_point::max())
        return -1;
    // Rounded up, since 0.4 ms cut to 0 would make a waiting loop spin until the time came.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // A wait of more than a minute ends early, so callers must look at the clock again.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
}

void WakeEvent::wait(std::chrono::steady_clock::time_point until) noexcept
{
    pollfd one{m_fd, POLLIN, 0};
    if (poll(&one, 1, timeoutMs(until)) > 0)
        clear();
}
