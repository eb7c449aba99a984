#pragma once

#include "WavePlayer.h"

#include <cstddef>
#include <cstdint>

// Decodes each image at once and queues the converted samples on an SDL audio
// device, which plays them on SDL's audio thread; the queue is the player's
// own copy of the sound. The device is opened at the first sound and kept;
// where none opens, nothing plays, and the next call tries again.
class SdlWavePlayer : public WavePlayer {
public:
    SdlWavePlayer();
    ~SdlWavePlayer() override;
    SdlWavePlayer(const SdlWavePlayer&) = delete;
    SdlWavePlayer& operator=(const SdlWavePlayer&) = delete;

    bool play(const QByteArray& image) override;

    // Bytes of the current sound still waiting for the output; 0 without one.
    std::size_t queuedBytes() const;

private:
    bool openOutput();

    bool m_audioStarted = false;
    std::uint32_t m_device = 0;
};
