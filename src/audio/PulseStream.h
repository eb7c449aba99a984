#pragma once

#include "SoundStream.h"

#include <cstdint>
#include <memory>

struct PulseLibrary;
struct pa_context;
struct pa_io_event;
struct pa_mainloop;
struct pa_stream;

// A playback stream on a PulseAudio server (or PipeWire's service of the same protocol),
// named for the program so that the desktop's mixer shows it as Orvalle's music. It connects
// without blocking, on a main loop of its own that wait() runs.
class PulseStream final : public SoundStream {
public:
    struct Setup {
        int sampleRate = 44100;
        int bufferFrames = 0;   // queued in the server ahead of what is heard
        int requestFrames = 0;  // the least the server asks for at a time
        int startFrames = 0;    // queued before playing starts (again), after a flush or a gap
    };

    // Null where the client library is missing or the connection fails at once; a server
    // that is not there also shows as a Failed state soon after.
    static std::unique_ptr<PulseStream> connect(const Setup& setup);
    ~PulseStream() override;
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    State state() override;
    int writableFrames() override;
    void write(const float* interleaved, int frames) override;
    void flush() override;
    void setCorked(bool corked) override;
    std::optional<std::int64_t> queuedFrames() override;
    void wait(Clock::time_point until, int wakeFd) override;

private:
    PulseStream(const PulseLibrary& api, const Setup& setup);
    bool start();
    bool openStream();
    // Moves the stream to the sink preferred now, once for each change of it.
    void followPreferredSink();
    void fail(const char* what);

    const PulseLibrary& m_api;
    const Setup m_setup;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_io_event* m_wake = nullptr;
    bool m_failed = false;
    std::uint64_t m_sinkChanges = 0;  // of the preference, the stream's sink follows
};
