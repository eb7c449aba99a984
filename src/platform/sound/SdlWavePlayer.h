#pragma once

#include "WavePlayer.h"

#include <QTimer>

#include <cstddef>
#include <cstdint>

// Decodes each image at once and queues the converted samples on an SDL audio
// device, which plays them on SDL's audio thread; the queue is the player's
// own copy of the sound. The device opens for a sound and closes a little
// after the queue has run dry (an open device costs the sound server work even
// when silent), which needs the thread's Qt event loop; where no device opens,
// nothing plays, and the next call tries again.
class SdlWavePlayer : public WavePlayer {
public:
    SdlWavePlayer();
    ~SdlWavePlayer() override;
    SdlWavePlayer(const SdlWavePlayer&) = delete;
    SdlWavePlayer& operator=(const SdlWavePlayer&) = delete;

    bool play(const QByteArray& image) override;

    // Bytes of the current sound still waiting for the output; 0 without one.
    std::size_t queuedBytes() const;
    bool outputOpen() const { return m_device != 0; }

    // What the timer runs: closes the output if the queue is empty, else waits for it again.
    void closeIfPlayed();

private:
    bool openOutput();
    void closeOutput();

    bool m_audioStarted = false;
    std::uint32_t m_device = 0;
    QTimer m_closeTimer;
};
