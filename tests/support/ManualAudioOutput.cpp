#include "ManualAudioOutput.h"

#include <algorithm>

ManualAudioOutput::ManualAudioOutput(int sampleRate) : m_sampleRate(sampleRate) {}

int ManualAudioOutput::sampleRate() const { return m_sampleRate; }

void ManualAudioOutput::attach(AudioRenderer* renderer)
{
    m_renderer = renderer;
    m_rendered = 0;
    m_queued = 0;
}

void ManualAudioOutput::setActive(bool active)
{
    m_active = active;
    if (!active)
        m_queued = 0;
}

void ManualAudioOutput::refresh() { ++m_refreshes; }

std::int64_t ManualAudioOutput::heardFrames() const { return m_rendered - m_queued; }

bool ManualAudioOutput::active() const { return m_active; }

void ManualAudioOutput::render(int frames)
{
    const auto count = static_cast<std::size_t>(std::max(frames, 0));
    m_left.assign(count, 0.0f);
    m_right.assign(count, 0.0f);
    if (!m_active || m_renderer == nullptr || count == 0)
        return;
    const Rendered rendered = m_renderer->render(m_left.data(), m_right.data(), static_cast<int>(count));
    if (rendered.dropQueued) {
        m_queued = 0;
        ++m_drops;
    }
    m_rendered += static_cast<std::int64_t>(count);
    if (rendered.serviceWanted)
        m_renderer->service();
}

void ManualAudioOutput::renderMilliseconds(int ms)
{
    render(static_cast<int>(static_cast<long long>(ms) * m_sampleRate / 1000));
}

void ManualAudioOutput::setQueuedFrames(std::int64_t frames) { m_queued = std::clamp<std::int64_t>(frames, 0, m_rendered); }

const std::vector<float>& ManualAudioOutput::left() const { return m_left; }

const std::vector<float>& ManualAudioOutput::right() const { return m_right; }

int ManualAudioOutput::refreshes() const { return m_refreshes; }

int ManualAudioOutput::drops() const { return m_drops; }
