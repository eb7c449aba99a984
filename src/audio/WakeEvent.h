#pragma once

#include <chrono>

// A wake-up call one thread gives another that waits in poll(): its descriptor becomes
// readable until the waiting thread clears it.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    int fd() const { return m_fd; }
    void wake() noexcept;  // any thread
    void clear() noexcept;

    // Waits until woken or until `until`; milliseconds to wait in poll() for that time point.
    void wait(std::chrono::steady_clock::time_point until) noexcept;
    static int timeoutMs(std::chrono::steady_clock::time_point until) noexcept;

private:
    int m_fd;
};
