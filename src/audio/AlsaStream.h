#pragma once

#include "SoundStream.h"

#include <memory>
#include <vector>

struct _snd_pcm;

// A playback stream on an ALSA device, for systems where no sound server runs. What the device cannot take yet waits here, so that a write never blocks.
class AlsaStream final : public SoundStream {
public:
    // Null where the device ("default": the system's) cannot be opened as asked.
    static std::unique_ptr<AlsaStream> open(const char* device, int sampleRate, int bufferFrames, int startFrames);
    ~AlsaStream() override;
    AlsaStream(const AlsaStream&) = delete;
    AlsaStream& operator=(const AlsaStream&) = delete;

    State state() override;
    int writableFrames() override;
    void write(const float* interleaved, int frames) override;
    void flush() override;
    void setCorked(bool corked) override;
    std::optional<std::int64_t> queuedFrames() override;
    void wait(Clock::time_point until, int wakeFd) override;

private:
    explicit AlsaStream(_snd_pcm* pcm);
    long available();
    void writePending();

    _snd_pcm* m_pcm;
    std::vector<float> m_pending;
    std::int64_t m_bufferFrames = 0;
    bool m_failed = false;
};
