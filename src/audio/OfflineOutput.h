#pragma once

#include "AudioOutput.h"

#include <cstdint>
#include <vector>

// An output with no sound device: it renders only when its owner asks, on the owner's thread,
// as fast as the owner goes, and what it renders counts as heard at once. The samples of a
// render stay readable until the next.
class OfflineOutput : public AudioOutput {
public:
    explicit OfflineOutput(int sampleRate = 44100);

    int sampleRate() const override;
    void attach(AudioRenderer* renderer) override;
    void setActive(bool active) override;
    void refresh() override;
    std::int64_t heardFrames() const override;
    bool active() const;

    // The next `frames` frames into left() and right(); a resting output, or one with no
    // renderer, gives silence. Where the renderer may wait and does, only the frames it
    // filled.
    void render(int frames);
    const std::vector<float>& left() const;
    const std::vector<float>& right() const;

protected:
    std::int64_t renderedFrames() const { return m_rendered; }
    // What the renderer said of the frames just rendered, before it is serviced.
    virtual void rendered(const Rendered&) { }
    // Whether the renderer may leave the end of a render unfilled; never, for an export.
    virtual bool mayWait() const { return false; }

private:
    const int m_sampleRate;
    AudioRenderer* m_renderer = nullptr;
    bool m_active = false;
    std::int64_t m_rendered = 0;
    std::vector<float> m_left;
    std::vector<float> m_right;
};
