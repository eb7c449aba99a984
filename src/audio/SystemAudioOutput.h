#pragma once

#include "AudioOutput.h"
#include "SoundStream.h"
#include "WakeEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The system's sound output: a stream on the first sound service that opens (PulseAudio,
// which PipeWire also serves, then ALSA), rendered into from a thread of the output's own.
// Where none opens, the music plays on silently in real time, and the next activation tries
// the services again. A service lost while in use is tried again once a second as the music
// plays on silently, and once it is back the music is heard again from where it has come.
//
// The stream holds a generous buffer, which keeps the synthesis and the sound server cheap,
// and still answers at once: a render that asks for it drops what is queued, so a stop is
// silent and the next file follows within a server period; the heard frames are what was
// written less what the service still queues. The stream stays open from one file to the
// next, and is corked once the output rests and closed some seconds later.
class SystemAudioOutput final : public AudioOutput {
public:
    using Clock = SoundStream::Clock;
    using Opener = std::function<std::unique_ptr<SoundStream>()>;

    static constexpr int SampleRate = 44100;
    // Rendered and written at a time: small enough that the first piece after a drop is
    // heard at once, large enough that a render call costs little beside its samples.
    static constexpr int PieceFrames = 1024;
    // Queued in the sound service ahead of what is heard (about 370 ms).
    static constexpr int BufferFrames = 16 * PieceFrames;
    // While the service holds more than this (about 140 ms), the renderer may wait for what
    // is to follow (the next song, being prepared) rather than fill the stream.
    static constexpr int WaitingFloorFrames = 6 * PieceFrames;
    static constexpr std::chrono::seconds IdleClose{5};
    // A service that neither connects nor fails in this time is given up for the next one.
    static constexpr std::chrono::seconds StartTimeout{2};
    // How often a service lost in use is tried again while the music plays on silently.
    static constexpr std::chrono::seconds ComebackInterval{1};

    struct Options {
        std::vector<Opener> openers;             // tried in order; the silent clock after them
        std::function<Clock::time_point()> now;  // null: the steady clock
        bool ownThread = true;                   // false: works only in step(), for tests
    };

    // PulseAudio, then ALSA.
    SystemAudioOutput();
    explicit SystemAudioOutput(Options options);
    ~SystemAudioOutput() override;
    SystemAudioOutput(const SystemAudioOutput&) = delete;
    SystemAudioOutput& operator=(const SystemAudioOutput&) = delete;

    static std::vector<Opener> systemOpeners();

    int sampleRate() const override;
    void attach(AudioRenderer* renderer) override;
    void setActive(bool active) override;
    void refresh() override;
    std::int64_t heardFrames() const override;

    // One round of the output's work: the requests, the stream's state, rendering what the
    // stream takes, the idle close. The output's thread runs it; tests without one call it.
    // It keeps, in the renderer's frames: heard <= written; heard never goes back; heard
    // moves no faster than the clock since the last drop; and a drop (a flush, a lost or
    // changed stream) counts what the stream held as heard at once, so that the frames
    // dropped are never heard later and the position jumps to what was written.
    void step();

    // How many streams have been opened, the silent clock's included.
    int streamsOpened() const;
    // Whether a stream (the silent clock's included) is open now, and whether it is corked.
    bool streamOpen() const;
    bool streamCorked() const;

private:
    struct Heard {
        std::int64_t frames = 0;
        std::int64_t written = 0;
        Clock::time_point at{};
        bool running = false;
        std::uint32_t attachment = 0;  // of the renderer these frames are counted for
    };

    void run();
    void openStream(Clock::time_point now);
    void useStream(std::unique_ptr<SoundStream> stream, Clock::time_point now);
    void dropStream();
    // While the silent clock stands in for a lost service: tries it again when due, and
    // takes the stream in place of the silent clock once it is ready.
    void tryComeback(Clock::time_point now);
    // Whether the device has asked for something that step() has not seen yet.
    bool requestWaiting() const;
    void renderPieces(bool refresh, Clock::time_point now);
    void publish(Clock::time_point now);
    void dropped(Clock::time_point now);
    Clock::time_point nextDeadline(Clock::time_point now) const;

    const std::vector<Opener> m_openers;
    const std::function<Clock::time_point()> m_now;

    // Asked by the device's thread.
    std::atomic<bool> m_wantActive{false};
    std::atomic<std::uint32_t> m_activations{0};
    std::atomic<std::uint32_t> m_refreshes{0};
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_streamsOpened{0};
    std::atomic<bool> m_streamOpen{false};
    std::atomic<bool> m_streamCorked{false};

    // The renderer and the frames it has rendered; held by the output's thread while it
    // renders a piece, so that attach() waits for at most one.
    std::mutex m_rendererMutex;
    AudioRenderer* m_renderer = nullptr;
    std::uint32_t m_attachments = 0;

    // Published by the output's thread, which only try_locks it.
    mutable std::mutex m_heardMutex;
    Heard m_heard;
    std::uint32_t m_heardAttachment = 0;
    mutable std::int64_t m_lastHeard = 0;

    // The output's thread's own.
    std::unique_ptr<SoundStream> m_stream;
    bool m_silent = false;      // the stream is the silent clock
    bool m_streamReady = false;
    std::size_t m_nextOpener = 0;
    std::size_t m_streamOpener = 0;  // of the stream in use, when not silent
    // The opener of a service lost in use, while the silent clock stands in for it.
    std::optional<std::size_t> m_lostOpener;
    std::unique_ptr<SoundStream> m_comeback;  // that service, connecting again
    Clock::time_point m_comebackDue{};
    Clock::time_point m_comebackOpenedAt{};
    Clock::time_point m_streamOpenedAt{};
    std::int64_t m_streamBase = 0;    // the renderer's frame the stream's first frame is
    std::int64_t m_streamWritten = 0;
    std::int64_t m_flushedAt = 0;     // m_streamWritten at the stream's last flush
    std::int64_t m_heardFrames = 0;
    // Since a drop the heard frames grow at most as fast as the clock, whatever a service
    // says (an idle null sink takes seconds at once).
    std::int64_t m_droppedAtFrames = 0;
    Clock::time_point m_droppedAt{};
    std::uint32_t m_seenAttachments = 0;
    std::uint32_t m_seenActivations = 0;
    std::uint32_t m_seenRefreshes = 0;
    bool m_active = false;
    bool m_moreToWrite = false;
    Clock::time_point m_restingSince{};
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::vector<float> m_interleaved;

    WakeEvent m_wake;
    std::thread m_thread;
};
