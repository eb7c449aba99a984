#include "SdlWavePlayer.h"

#include "WaveDecoder.h"

#include <SDL.h>

namespace {

// Large enough that the sound server is not woken too often, small enough that a click sounds at once.
constexpr Uint16 OutputPeriodFrames = 1024;

// What the device and the sound server still hold once SDL's queue is empty.
constexpr int OutputTailMilliseconds = 500;

int millisecondsOf(std::size_t bytes)
{
    constexpr std::size_t bytesPerSecond = std::size_t(OutputSampleRate) * OutputChannels * sizeof(float);
    return static_cast<int>(bytes * 1000 / bytesPerSecond) + OutputTailMilliseconds;
}

} // namespace

SdlWavePlayer::SdlWavePlayer()
{
    m_closeTimer.setSingleShot(true);
    QObject::connect(&m_closeTimer, &QTimer::timeout, [this] { closeIfPlayed(); });
}

SdlWavePlayer::~SdlWavePlayer()
{
    closeOutput();
    if (m_audioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlWavePlayer::closeOutput()
{
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

void SdlWavePlayer::closeIfPlayed()
{
    const std::size_t queued = queuedBytes();
    if (queued > 0)
        m_closeTimer.start(millisecondsOf(queued));
    else
        closeOutput();
}

bool SdlWavePlayer::openOutput()
{
    if (m_device != 0)
        return true;
    if (!m_audioStarted) {
        // SDL would take SIGINT and SIGTERM for an event queue nobody reads,
        // and the program would no longer end on them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_audioStarted = true;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = OutputSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = OutputChannels;
    wanted.samples = OutputPeriodFrames;
    // No changes allowed: SDL converts to whatever the hardware takes, so every
    // decoded sound fits the device as it is.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (m_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioStarted = false;
        return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

bool SdlWavePlayer::play(const QByteArray& image)
{
    if (m_device != 0)
        SDL_ClearQueuedAudio(m_device);
    const auto samples = decodeWaveImage(image);
    if (!samples || !openOutput())
        return false;
    const Uint32 bytes = static_cast<Uint32>(samples->size() * sizeof(float));
    const bool queued = SDL_QueueAudio(m_device, samples->data(), bytes) == 0;
    m_closeTimer.start(millisecondsOf(bytes));
    return queued;
}

std::size_t SdlWavePlayer::queuedBytes() const
{
    return m_device != 0 ? SDL_GetQueuedAudioSize(m_device) : 0;
}
