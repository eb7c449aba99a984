#include "WaveDecoder.h"

#include <SDL.h>

#include <memory>

namespace {

struct WaveBuffer {
    Uint8* data = nullptr;
    Uint32 length = 0;
    ~WaveBuffer() { SDL_FreeWAV(data); }
};

using StreamPointer = std::unique_ptr<SDL_AudioStream, decltype(&SDL_FreeAudioStream)>;

} // namespace

std::optional<std::vector<float>> decodeWaveImage(const QByteArray& image)
{
    if (image.isEmpty())
        return std::nullopt;
    SDL_RWops* source = SDL_RWFromConstMem(image.constData(), static_cast<int>(image.size()));
    if (!source)
        return std::nullopt;
    SDL_AudioSpec spec{};
    WaveBuffer wave;
    if (!SDL_LoadWAV_RW(source, 1, &spec, &wave.data, &wave.length))
        return std::nullopt;

    StreamPointer stream(SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, OutputChannels,
                                            OutputSampleRate),
                         &SDL_FreeAudioStream);
    if (!stream || SDL_AudioStreamPut(stream.get(), wave.data, static_cast<int>(wave.length)) != 0
        || SDL_AudioStreamFlush(stream.get()) != 0)
        return std::nullopt;

    std::vector<float> samples(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream.get())) / sizeof(float));
    const int got = SDL_AudioStreamGet(stream.get(), samples.data(), static_cast<int>(samples.size() * sizeof(float)));
    if (got < 0)
        return std::nullopt;
    samples.resize(static_cast<std::size_t>(got) / sizeof(float));
    return samples;
}
