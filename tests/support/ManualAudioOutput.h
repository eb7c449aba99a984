#pragma once

#include "AudioOutput.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Test output: renders only when asked, on the caller's thread, as fast as the caller likes.
// Its samples stay readable until the next render call. What it renders counts as heard at
// once, unless a test holds some of it back as still queued.
class ManualAudioOutput : public AudioOutput {
public:
    explicit ManualAudioOutput(int sampleRate = 44100);

    int sampleRate() const override;
    void attach(AudioRenderer* renderer) override;
    void setActive(bool active) override;
    void refresh() override;
    std::int64_t heardFrames() const override;
    bool active() const;

    // Runs the renderer now for this many frames; a resting output, or one with no renderer,
    // gives silence.
    void render(int frames);
    void renderMilliseconds(int ms);

    // Of what has been rendered, this many frames are still to be heard, as in a sound
    // server's queue; a render that drops what is queued empties it.
    void setQueuedFrames(std::int64_t frames);

    const std::vector<float>& left() const;   // samples of the last render call
    const std::vector<float>& right() const;
    int refreshes() const;
    int drops() const;  // renders that dropped what was queued

private:
    int m_sampleRate;
    AudioRenderer* m_renderer = nullptr;
    bool m_active = false;
    std::int64_t m_rendered = 0;
    std::int64_t m_queued = 0;
    std::atomic<int> m_refreshes{0};  // also asked for from the synthesizer's loading thread
    int m_drops = 0;
    std::vector<float> m_left;
    std::vector<float> m_right;
};
