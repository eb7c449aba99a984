#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// A playback stream of a sound service as the system output drives it: interleaved stereo
// float samples at the output's rate, written without blocking. Used on one thread only.
//
// Its life: opened by its own factory, it is Starting while the service connects, and only
// state() and wait() are called then. Ready, all of it may be called. Failed, from either (the
// service refused or went away, or an error of the stream's own), is for good: the output gives
// the stream up for another, and what is called on it until then does nothing.
class SoundStream {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { Starting, Ready, Failed };

    virtual ~SoundStream() = default;

    virtual State state() = 0;
    // Frames the stream takes now without growing its queue beyond its buffer; more may be
    // written, and are queued behind.
    virtual int writableFrames() = 0;
    virtual void write(const float* interleaved, int frames) = 0;
    // Drops what is queued and not yet heard; what is written next is heard next.
    virtual void flush() = 0;
    // A corked stream plays nothing and costs the sound service nothing.
    virtual void setCorked(bool corked) = 0;
    // Frames written and not yet heard; empty while the service has not said.
    virtual std::optional<std::int64_t> queuedFrames() = 0;
    // Handles what the service sends, first waiting until it sends something, `wakeFd`
    // becomes readable, or `until` comes. A `wakeFd` of -1 is none; an `until` that has
    // passed handles only what has come, without waiting.
    virtual void wait(Clock::time_point until, int wakeFd) = 0;
};
