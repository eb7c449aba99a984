/*
 * Frames count as heard once rendered, less a held-back queue whose length a test sets by hand.
 * Attaching a renderer, deactivating, or a render that drops the queue empties it, so the heard
 * position then catches up with the rendered one.
 */
#include "ManualAudioOutput.h"

#include <algorithm>

ManualAudioOutput::ManualAudioOutput(int sampleRate) : OfflineOutput(sampleRate)
{ }

void ManualAudioOutput::attach(AudioRenderer* renderer)
{
    OfflineOutput::attach(renderer);
    m_queued = 0;
}

void ManualAudioOutput::setActive(bool active)
{
    OfflineOutput::setActive(active);
    if (!active)
        m_queued = 0;
}

void ManualAudioOutput::refresh() { ++m_refreshes; }

std::int64_t ManualAudioOutput::heardFrames() const
{
    return renderedFrames() - m_queued;
}

void ManualAudioOutput::rendered(const Rendered& said)
{
    if (said.dropQueued) {
        m_queued = 0;
        ++m_drops;
    }
}

void ManualAudioOutput::renderMilliseconds(int ms)
{
    // Widened before multiplying: at 44100 Hz the product passes 32 bits after about 48 seconds.
    // The division truncates, so 1 ms gives 44 frames.
    render(static_cast<int>(static_cast<long long>(ms) * sampleRate() / 1000));
}

void ManualAudioOutput::setQueuedFrames(std::int64_t frames)
{
    // Keeps heardFrames() from going negative: with 441 frames rendered, asking for 1000 holds
    // back 441.
    m_queued = std::clamp<std::int64_t>(frames, 0, renderedFrames());
}

void ManualAudioOutput::setMayWait(bool mayWait)
{
    m_mayWait = mayWait;
}

bool ManualAudioOutput::mayWait() const
{
    return m_mayWait;
}

int ManualAudioOutput::refreshes() const { return m_refreshes; }

int ManualAudioOutput::drops() const { return m_drops; }
