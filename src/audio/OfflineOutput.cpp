/*
 * Renders on the caller's thread: render() has the attached renderer fill the two channel buffers
 * and counts the frames kept, and that count serves as the clock.
 */
#include "OfflineOutput.h"

#include <algorithm>

OfflineOutput::OfflineOutput(int sampleRate) : m_sampleRate(sampleRate)
{ }

int OfflineOutput::sampleRate() const
{
    return m_sampleRate;
}

void OfflineOutput::attach(AudioRenderer* renderer)
{
    m_renderer = renderer;
    m_rendered = 0;
}

void OfflineOutput::setActive(bool active)
{
    m_active = active;
}

// Nothing is queued ahead of the owner's next render, so there is nothing to hurry.
void OfflineOutput::refresh()
{ }

std::int64_t OfflineOutput::heardFrames() const
{
    return m_rendered;
}

bool OfflineOutput::active() const
{
    return m_active;
}

void OfflineOutput::render(int frames)
{
    const auto count = static_cast<std::size_t>(std::max(frames, 0));
    // Zeroed at the asked length before the early return, so a resting output still gives a full
    // block of silence, which is not counted.
    m_left.assign(count, 0.0f);
    m_right.assign(count, 0.0f);
    if (!m_active || m_renderer == nullptr || count == 0)
        return;
    const Rendered said = m_renderer->render(m_left.data(), m_right.data(), static_cast<int>(count), mayWait());
    // Asked for 512 frames with 112 left unfilled, 400 stay readable and are counted.
    const std::size_t filled = count - static_cast<std::size_t>(said.unfilled);
    m_left.resize(filled);
    m_right.resize(filled);
    m_rendered += static_cast<std::int64_t>(filled);
    rendered(said);
    if (said.serviceWanted)
        m_renderer->service();
}

const std::vector<float>& OfflineOutput::left() const
{
    return m_left;
}

const std::vector<float>& OfflineOutput::right() const
{
    return m_right;
}
