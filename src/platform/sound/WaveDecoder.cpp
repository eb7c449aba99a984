#include "WaveDecoder.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

struct WaveBuffer {
    Uint8* data = nullptr;
    Uint32 length = 0;
    ~WaveBuffer() { SDL_FreeWAV(data); }
};

} // namespace

// SDL's one-shot converter, not its audio stream: the stream's resampler holds
// back the last few hundred frames of a sound, even when flushed.
std::optional<std::vector<float>> decodeWaveImage(const QByteArray& image)
{
    if (image.isEmpty())
        return std::nullopt;
    SDL_RWops* source = SDL_RWFromConstMem(image.constData(), static_cast<int>(image.size()));
    if (!source)
        return std::nullopt;
    SDL_AudioSpec format{};
    WaveBuffer wave;
    if (!SDL_LoadWAV_RW(source, 1, &format, &wave.data, &wave.length))
        return std::nullopt;

    SDL_AudioCVT conversion{};
    if (SDL_BuildAudioCVT(&conversion, format.format, format.channels, format.freq, AUDIO_F32SYS, OutputChannels,
                          OutputSampleRate)
        < 0)
        return std::nullopt;

    const std::size_t room = std::size_t(wave.length) * std::size_t(std::max(conversion.len_mult, 1));
    // SDL's converter counts bytes in an int; a longer result overruns its buffers.
    if (room > std::size_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    std::vector<float> samples((room + sizeof(float) - 1) / sizeof(float));
    std::memcpy(samples.data(), wave.data, wave.length);
    conversion.buf = reinterpret_cast<Uint8*>(samples.data());
    conversion.len = static_cast<int>(wave.length);
    if (conversion.needed && SDL_ConvertAudio(&conversion) != 0)
        return std::nullopt;
    const int converted = conversion.needed ? conversion.len_cvt : conversion.len;
    samples.resize(static_cast<std::size_t>(converted) / sizeof(float));
    return samples;
}
