#pragma once

#include "SoundStream.h"

#include <functional>

// The stream where no sound service can be reached: it takes samples at the pace of the clock
// and throws them away, so that files still play for their time and end.
class SilentStream final : public SoundStream {
public:
    // Holds `leadFrames` ahead of the clock, as a sound service would queue them.
    SilentStream(int sampleRate, int leadFrames, std::function<Clock::time_point()> now);

    State state() override;
    int writableFrames() override;
    void write(const float* interleaved, int frames) override;
    void flush() override;
    void setCorked(bool corked) override;
    std::optional<std::int64_t> queuedFrames() override;
    void wait(Clock::time_point until, int wakeFd) override;

private:
    std::int64_t elapsedFrames();

    const int m_sampleRate;
    const int m_leadFrames;
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_start;
    std::int64_t m_written = 0;
    bool m_corked = false;
};
