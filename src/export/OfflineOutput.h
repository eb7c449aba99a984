#pragma once

#include "AudioOutput.h"

#include <cstdint>
#include <vector>

// An output with no sound device: it renders only when its owner asks, on the owner's thread,
// as fast as the owner goes, and what it renders counts as heard at once.
class OfflineOutput final : public AudioOutput {
public:
    explicit OfflineOutput(int sampleRate);

    int sampleRate() const override;
    void attach(AudioRenderer* renderer) override;
    void setActive(bool active) override;
    void refresh() override;
    std::int64_t heardFrames() const override;

    // The next `frames` frames into left() and right(), which hold them until the next call.
    void render(int frames);
    const std::vector<float>& left() const;
    const std::vector<float>& right() const;

private:
    const int m_sampleRate;
    AudioRenderer* m_renderer = nullptr;
    bool m_active = false;
    std::int64_t m_rendered = 0;
    std::vector<float> m_left;
    std::vector<float> m_right;
};
