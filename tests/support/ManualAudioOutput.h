#pragma once

#include "OfflineOutput.h"

#include <atomic>
#include <cstdint>

// Test output: the program's offline output, with what a test asks of an output besides: a
// part of what it rendered held back as still queued, as in a sound server, and counts of the
// device's requests.
class ManualAudioOutput : public OfflineOutput {
public:
    explicit ManualAudioOutput(int sampleRate = 44100);

    void attach(AudioRenderer* renderer) override;
    void setActive(bool active) override;
    void refresh() override;
    std::int64_t heardFrames() const override;

    void renderMilliseconds(int ms);

    // Of what has been rendered, this many frames are still to be heard, as in a sound
    // server's queue; a render that drops what is queued empties it.
    void setQueuedFrames(std::int64_t frames);

    // Whether the renderer may leave the end of a render call unfilled, as the system output
    // lets it while its service holds enough (off at start).
    void setMayWait(bool mayWait);

    int refreshes() const;
    int drops() const;  // renders that dropped what was queued

private:
    void rendered(const Rendered& said) override;
    bool mayWait() const override;

    std::int64_t m_queued = 0;
    std::atomic<int> m_refreshes{0};  // also asked for from the synthesizer's loading thread
    int m_drops = 0;
    bool m_mayWait = false;
};
