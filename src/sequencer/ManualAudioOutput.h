#pragma once

#include "AudioOutput.h"

#include <vector>

// Test output: renders only when asked, on the caller's thread, as fast as the caller likes.
// Its samples stay readable until the next render call.
class ManualAudioOutput : public AudioOutput {
public:
    explicit ManualAudioOutput(int sampleRate = 44100);

    int sampleRate() const override;
    void attach(AudioRenderer* renderer) override;
    void setActive(bool active) override;
    bool active() const;

    // Runs the renderer now for this many frames; a resting output, or one with no renderer,
    // gives silence.
    void render(int frames);
    void renderMilliseconds(int ms);

    const std::vector<float>& left() const;   // samples of the last render call
    const std::vector<float>& right() const;

private:
    int m_sampleRate;
    AudioRenderer* m_renderer = nullptr;
    bool m_active = false;
    std::vector<float> m_left;
    std::vector<float> m_right;
};
