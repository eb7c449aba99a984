#include "AlsaStream.h"

#include "Diagnostics.h"
#include "WakeEvent.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// ALSA reports every missing card and plug-in on standard error; the output falls back on its
// own, and a player that plays silently where there is no sound is no error. Its words go to
// the output's logging category instead, for whoever asks why there is no sound.
void toOutputLog(const char*, int, const char* function, int error, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::string message = std::string("ALSA: ") + (function ? function : "") + ": " + text;
    if (error)
        message += std::string(": ") + snd_strerror(error);
    logFailureOnce(Subsystem::Output, message);
}

}  // namespace

std::unique_ptr<AlsaStream> AlsaStream::open(const char* device, int sampleRate, int bufferFrames, int startFrames)
{
    snd_lib_error_set_handler(toOutputLog);
    snd_pcm_t* pcm = nullptr;
    if (const int error = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK); error < 0) {
        logFailureOnce(Subsystem::Output,
                       std::string("ALSA: the device \"") + device + "\" could not be opened: " + snd_strerror(error));
        return nullptr;
    }
    std::unique_ptr<AlsaStream> stream(new AlsaStream(pcm));
    const unsigned int latencyUs = static_cast<unsigned int>(std::int64_t{bufferFrames} * 1000000 / sampleRate);
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                           static_cast<unsigned int>(sampleRate), 1, latencyUs) < 0)
        return nullptr;
    // Playing starts with the first piece, not once the whole buffer is full.
    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_sw_params_alloca(&software);
    if (snd_pcm_sw_params_current(pcm, software) < 0 ||
        snd_pcm_sw_params_set_start_threshold(pcm, software, static_cast<snd_pcm_uframes_t>(startFrames)) < 0 ||
        snd_pcm_sw_params(pcm, software) < 0)
        return nullptr;
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (snd_pcm_get_params(pcm, &buffer, &period) < 0)
        return nullptr;
    stream->m_bufferFrames = static_cast<std::int64_t>(buffer);
    stream->m_pending.reserve(static_cast<std::size_t>(bufferFrames) * 2);
    return stream;
}

AlsaStream::AlsaStream(snd_pcm_t* pcm) : m_pcm(pcm) {}

AlsaStream::~AlsaStream()
{
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
}

SoundStream::State AlsaStream::state() { return m_failed ? State::Failed : State::Ready; }

long AlsaStream::available()
{
    snd_pcm_sframes_t frames = snd_pcm_avail_update(m_pcm);
    if (frames < 0 && snd_pcm_recover(m_pcm, static_cast<int>(frames), 1) == 0)
        frames = snd_pcm_avail_update(m_pcm);
    if (frames < 0) {
        m_failed = true;
        return 0;
    }
    return frames;
}

int AlsaStream::writableFrames()
{
    writePending();
    return static_cast<int>(std::max<long>(0, available() - static_cast<long>(m_pending.size() / 2)));
}

void AlsaStream::write(const float* interleaved, int frames)
{
    m_pending.insert(m_pending.end(), interleaved, interleaved + std::size_t(frames) * 2);
    writePending();
}

void AlsaStream::writePending()
{
    while (!m_pending.empty() && !m_failed) {
        snd_pcm_sframes_t written =
            snd_pcm_writei(m_pcm, m_pending.data(), static_cast<snd_pcm_uframes_t>(m_pending.size() / 2));
        if (written == -EAGAIN)
            return;
        if (written < 0) {
            if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
                m_failed = true;
            continue;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + written * 2);
    }
}

void AlsaStream::flush()
{
    m_pending.clear();
    snd_pcm_drop(m_pcm);
    snd_pcm_prepare(m_pcm);
}

void AlsaStream::setCorked(bool corked)
{
    // What was queued has been flushed before a cork; an idle device only needs to stop.
    if (corked)
        flush();
}

std::optional<std::int64_t> AlsaStream::queuedFrames()
{
    const auto pending = static_cast<std::int64_t>(m_pending.size() / 2);
    // A device that has not started yet holds what it was given, unplayed.
    if (snd_pcm_state(m_pcm) != SND_PCM_STATE_RUNNING)
        return pending + std::max<std::int64_t>(0, m_bufferFrames - available());
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(m_pcm, &delay) < 0)
        return std::nullopt;
    return pending + std::max<std::int64_t>(0, delay);
}

void AlsaStream::wait(Clock::time_point until, int wakeFd)
{
    pollfd fds[8];
    fds[0] = {wakeFd, POLLIN, 0};
    const int count = snd_pcm_poll_descriptors(m_pcm, fds + 1, 7);
    poll(fds, static_cast<nfds_t>(1 + std::max(count, 0)), WakeEvent::timeoutMs(until));
    writePending();
}
