/*
 * Plays interleaved stereo floats through a PulseAudio server without a thread of its own.
 * connect() only starts the connection; after that, wait() runs the main loop, where the server's
 * answers arrive, and state() looks at what has changed and takes the next step, opening the
 * stream once the context is ready. Writing, flushing, corking and the latency query use m_stream
 * unchecked, so they may be called only after state() has returned Ready. A failure is final:
 * m_failed is never cleared, and a new attempt needs a new object.
 */
#include "PulseStream.h"

#include "Diagnostics.h"
#include "PulseLibrary.h"
#include "PulseSinks.h"
#include "WakeEvent.h"

#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

constexpr const char* ProgramName = "Orvalle";
constexpr const char* ProgramId = "org.orvalle.Orvalle";
constexpr int FrameBytes = 2 * sizeof(float);

// Reads the wake descriptor empty. Left readable, it would end every later wait() at once.
void clearWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void*)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
}

}  // namespace

std::unique_ptr<PulseStream> PulseStream::connect(const Setup& setup)
{
    const PulseLibrary* api = pulseLibrary();
    if (!api) {
        logFailureOnce(Subsystem::Output, "PulseAudio: its client library is not installed or lacks a function");
        return nullptr;
    }
    std::unique_ptr<PulseStream> stream(new PulseStream(*api, setup));
    if (!stream->start()) {
        // Called while the stream still exists, since fail() reads the error from its context; the
        // destructor then frees whatever start() had made.
        stream->fail("no connection to a sound server could be started");
        return nullptr;
    }
    return stream;
}

// Told once per cause, with the server's own word for it: the output then tries the next
// service, or plays on silently.
void PulseStream::fail(const char* what)
{
    m_failed = true;
    std::string failure = std::string("PulseAudio: ") + what;
    // There is no context yet when start() fails at its first steps, and so no error code to
    // translate.
    if (m_context)
        failure += std::string(": ") + m_api.pa_strerror(m_api.pa_context_errno(m_context));
    logFailureOnce(Subsystem::Output, failure);
}

PulseStream::PulseStream(const PulseLibrary& api, const Setup& setup) : m_api(api), m_setup(setup) {}

// Takes things down in reverse order of their making: the stream needs its context, and the
// context and the wake event need the loop's API, so the loop is freed last. Each may be null when
// the start failed or never got that far.
PulseStream::~PulseStream()
{
    if (m_stream) {
        m_api.pa_stream_disconnect(m_stream);
        m_api.pa_stream_unref(m_stream);
    }
    if (m_context) {
        m_api.pa_context_disconnect(m_context);
        m_api.pa_context_unref(m_context);
    }
    if (m_wake)
        m_api.pa_mainloop_get_api(m_loop)->io_free(m_wake);
    if (m_loop)
        m_api.pa_mainloop_free(m_loop);
}

bool PulseStream::start()
{
    m_loop = m_api.pa_mainloop_new();
    if (!m_loop)
        return false;
    pa_proplist* properties = m_api.pa_proplist_new();
    m_api.pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, ProgramName);
    m_api.pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, ProgramId);
    m_api.pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, ProgramId);
    m_api.pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    m_context = m_api.pa_context_new_with_proplist(m_api.pa_mainloop_get_api(m_loop), ProgramName, properties);
    // The context has its own copy of the properties, so the list can go whether or not the
    // context was made.
    m_api.pa_proplist_free(properties);
    // A server is used where one runs; starting one is the desktop's business, not a player's.
    return m_context && m_api.pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

bool PulseStream::openStream()
{
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(m_setup.sampleRate), 2};
    pa_proplist* properties = m_api.pa_proplist_new();
    m_api.pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    m_api.pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, "Music");
    m_api.pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, ProgramId);
    m_stream = m_api.pa_stream_new_with_proplist(m_context, "Music", &format, nullptr, properties);
    m_api.pa_proplist_free(properties);
    if (!m_stream)
        return false;
    // The server counts in bytes, at 8 to a stereo float frame: a bufferFrames of 2048 gives a
    // tlength of 16384. A value of -1 leaves the choice to the server; fragsize matters only for
    // recording.
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(m_setup.bufferFrames * FrameBytes);
    attributes.prebuf = static_cast<std::uint32_t>(m_setup.startFrames * FrameBytes);
    attributes.minreq = static_cast<std::uint32_t>(m_setup.requestFrames * FrameBytes);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // The library keeps its timing fresh and interpolates between updates, so queuedFrames() can
    // answer from local data without waiting for the server.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    return m_api.pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) >= 0;
}

// More than a query: this opens the stream on the first call that finds the context ready, and
// passes a changed sink preference on. It has to be called again after each wait() for the
// connection to get ahead.
SoundStream::State PulseStream::state()
{
    if (m_failed)
        return State::Failed;
    const pa_context_state_t context = m_api.pa_context_get_state(m_context);
    if (context == PA_CONTEXT_FAILED || context == PA_CONTEXT_TERMINATED) {
        fail("the connection to the sound server failed");
        return State::Failed;
    }
    if (context != PA_CONTEXT_READY)
        return State::Starting;
    if (!m_stream && !openStream()) {
        fail("the server refused a stream");
        return State::Failed;
    }
    switch (m_api.pa_stream_get_state(m_stream)) {
    // Only a ready stream has the server-side index that a move needs.
    case PA_STREAM_READY: followPreferredSink(); return State::Ready;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: fail("the stream failed"); return State::Failed;
    default:
        return State::Starting;
    }
}

void PulseStream::followPreferredSink()
{
    const PulseSinkPreference preferred = preferredPulseSink();
    // Both counts start at 0, so a stream moves nowhere until a sink has been chosen. Several
    // choices between two calls make one move, to the latest: from 1 to 4, the second and third
    // are passed over.
    if (preferred.changes == m_sinkChanges)
        return;
    // Noted before the request is made, so a move that fails is not tried again until the next
    // choice.
    m_sinkChanges = preferred.changes;
    // A stream starts on the server's default sink and moves from there: one connected to a
    // sink that is not there would fail, and the music would fall silent instead of playing on
    // the default. A sink that goes away later sends the stream back to the default, as the
    // server moves the streams of a sink it loses.
    const char* sink = preferred.sink.empty() ? "@DEFAULT_SINK@" : preferred.sink.c_str();
    if (pa_operation* operation = m_api.pa_context_move_sink_input_by_name(
            m_context, m_api.pa_stream_get_index(m_stream), sink, nullptr, nullptr))
        m_api.pa_operation_unref(operation);
}

int PulseStream::writableFrames()
{
    // The library reports an error as the largest size, which must not pass for room. Part frames
    // are rounded away: 4100 bytes are 512 frames.
    const std::size_t bytes = m_api.pa_stream_writable_size(m_stream);
    return bytes == static_cast<std::size_t>(-1) ? 0 : static_cast<int>(bytes / FrameBytes);
}

void PulseStream::write(const float* interleaved, int frames)
{
    // With no free callback the library copies the samples, so the caller may reuse its buffer at
    // once.
    m_api.pa_stream_write(m_stream, interleaved, static_cast<std::size_t>(frames) * FrameBytes, nullptr, 0,
                          PA_SEEK_RELATIVE);
}

void PulseStream::flush()
{
    if (pa_operation* operation = m_api.pa_stream_flush(m_stream, nullptr, nullptr))
        m_api.pa_operation_unref(operation);
}

void PulseStream::setCorked(bool corked)
{
    if (pa_operation* operation = m_api.pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr))
        m_api.pa_operation_unref(operation);
}

std::optional<std::int64_t> PulseStream::queuedFrames()
{
    pa_usec_t latency = 0;
    int negative = 0;
    // Fails until the first timing data has come from the server; no value then means unknown,
    // which is not the same as an empty queue.
    if (m_api.pa_stream_get_latency(m_stream, &latency, &negative) < 0)
        return std::nullopt;
    if (negative)
        return 0;
    // Microseconds to frames, multiplied first to keep the precision: 50000 at 44100 Hz are 2205
    // frames.
    return static_cast<std::int64_t>(latency * static_cast<pa_usec_t>(m_setup.sampleRate) / 1000000);
}

// One turn of the loop: prepare, poll and dispatch must run in this order, and the callbacks run
// in the last. The wake event is made at the first call with a valid descriptor and kept, so later
// calls must pass the same one.
void PulseStream::wait(Clock::time_point until, int wakeFd)
{
    if (!m_wake && wakeFd >= 0)
        m_wake = m_api.pa_mainloop_get_api(m_loop)->io_new(m_api.pa_mainloop_get_api(m_loop), wakeFd,
                                                           PA_IO_EVENT_INPUT, clearWake, nullptr);
    const int timeoutMs = WakeEvent::timeoutMs(until);
    // The loop takes microseconds, so 20 ms become 20000; a negative timeout stays -1, which waits
    // without limit.
    if (m_api.pa_mainloop_prepare(m_loop, timeoutMs < 0 ? -1 : timeoutMs * 1000) < 0 ||
        m_api.pa_mainloop_poll(m_loop) < 0 || m_api.pa_mainloop_dispatch(m_loop) < 0)
        fail("the connection's loop failed");
}
