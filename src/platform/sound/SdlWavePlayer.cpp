#include "SdlWavePlayer.h"

#include "WaveDecoder.h"

#include <SDL.h>

namespace {

// Large enough that the sound server is not woken too often, small enough that a click sounds at once.
constexpr Uint16 OutputPeriodFrames = 1024;

} // namespace

SdlWavePlayer::SdlWavePlayer() = default;

SdlWavePlayer::~SdlWavePlayer()
{
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    if (m_audioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlWavePlayer::openOutput()
{
    if (m_device != 0)
        return true;
    if (!m_audioStarted) {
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
    return SDL_QueueAudio(m_device, samples->data(), static_cast<Uint32>(samples->size() * sizeof(float))) == 0;
}

std::size_t SdlWavePlayer::queuedBytes() const
{
    return m_device != 0 ? SDL_GetQueuedAudioSize(m_device) : 0;
}
