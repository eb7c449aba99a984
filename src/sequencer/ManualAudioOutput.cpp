/*
 * Each render call refills two channel buffers with silence, then lets the attached renderer write
 * over them if the output is active.
 */
#include "ManualAudioOutput.h"

#include <algorithm>

ManualAudioOutput::ManualAudioOutput(int sampleRate) : m_sampleRate(sampleRate) {}

int ManualAudioOutput::sampleRate() const { return m_sampleRate; }

void ManualAudioOutput::attach(AudioRenderer* renderer) { m_renderer = renderer; }

void ManualAudioOutput::setActive(bool active) { m_active = active; }

bool ManualAudioOutput::active() const { return m_active; }

void ManualAudioOutput::render(int frames)
{
    // A negative count becomes zero, which leaves both buffers empty.
    const auto count = static_cast<std::size_t>(std::max(frames, 0));
    m_left.assign(count, 0.0f);
    m_right.assign(count, 0.0f);
    if (!m_active || m_renderer == nullptr || count == 0)
        return;
    if (m_renderer->render(m_left.data(), m_right.data(), static_cast<int>(count)))
        m_renderer->service();
}

void ManualAudioOutput::renderMilliseconds(int ms)
{
    // Multiplied in 64 bits so long times cannot overflow; the division drops fractions, so 1 ms
    // at 44100 Hz gives 44 frames.
    render(static_cast<int>(static_cast<long long>(ms) * m_sampleRate / 1000));
}

const std::vector<float>& ManualAudioOutput::left() const { return m_left; }

const std::vector<float>& ManualAudioOutput::right() const { return m_right; }
