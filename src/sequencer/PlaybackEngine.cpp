#include "PlaybackEngine.h"

#include "Synthesizer.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int GenerationShift = 48;
constexpr std::uint64_t SampleMask = (std::uint64_t{1} << GenerationShift) - 1;
constexpr std::uint32_t GenerationMask = 0xFFFF;
}  // namespace

PlaybackEngine::PlaybackEngine(Synthesizer& synthesizer, int sampleRate, std::function<void(std::uint32_t)> ended)
    : m_synthesizer(synthesizer), m_ended(std::move(ended)), m_scheduler(sampleRate)
{
}

std::uint64_t PlaybackEngine::pack(std::uint32_t generation, std::int64_t samples) noexcept
{
    return (std::uint64_t{generation & GenerationMask} << GenerationShift) |
           (static_cast<std::uint64_t>(samples) & SampleMask);
}

void PlaybackEngine::load(std::shared_ptr<const MidiSong> song, std::uint32_t generation)
{
    // Both songs let go here are freed after the lock is given back.
    std::shared_ptr<const MidiSong> released;
    std::shared_ptr<const MidiSong> replaced;
    {
        std::lock_guard lock(m_requestsMutex);
        released = std::move(m_requests.released);
        replaced = std::exchange(m_requests.song, std::move(song));
        m_requests.generation = generation;
        m_requests.playing = false;
        m_requestedGeneration.store(generation, std::memory_order_release);
    }
}

void PlaybackEngine::play(std::uint32_t playGeneration)
{
    std::lock_guard lock(m_requestsMutex);
    m_requests.playing = true;
    m_requests.playGeneration = playGeneration;
}

void PlaybackEngine::stop()
{
    std::lock_guard lock(m_requestsMutex);
    m_requests.playing = false;
    ++m_requests.stops;
}

std::uint32_t PlaybackEngine::endedGeneration() const noexcept
{
    return m_endedGeneration.load(std::memory_order_acquire);
}

std::int64_t PlaybackEngine::positionSamples(std::uint32_t generation) const noexcept
{
    const std::uint64_t progress = m_progress.load(std::memory_order_acquire);
    if ((progress >> GenerationShift) != (generation & GenerationMask))
        return 0;
    return static_cast<std::int64_t>(progress & SampleMask);
}

bool PlaybackEngine::takeRequests() noexcept
{
    std::unique_lock lock(m_requestsMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return m_requestedGeneration.load(std::memory_order_acquire) == m_generation;
    if (m_requests.generation != m_generation) {
        // The previous song is handed back rather than freed here; load() clears the slot
        // before each new song, so the slot is empty whenever a new song arrives.
        m_requests.released = std::move(m_song);
        m_song = m_requests.song;
        m_generation = m_requests.generation;
        m_scheduler.load(m_song.get());
        m_playing = false;
        m_muted = false;
        m_resetPending = true;
    }
    if (m_requests.stops != m_stops) {
        m_stops = m_requests.stops;
        m_playing = false;
        m_silencePending = true;
        m_muted = true;
    }
    if (m_requests.playing && m_requests.playGeneration != m_playGeneration) {
        m_playGeneration = m_requests.playGeneration;
        m_playing = true;
        m_muted = false;
    }
    return true;
}

bool PlaybackEngine::render(float* left, float* right, int frames) noexcept
{
    const Synthesizer::Use use = m_synthesizer.tryUse();
    // A song plays only once its presets' samples are in; until then its time stands still.
    if (!use.owned() || !takeRequests() || (m_song && !m_synthesizer.prepared(m_generation))) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return false;
    }
    SynthesizerTarget& target = use.target();
    if (m_resetPending) {
        target.reset();
        m_resetPending = false;
        m_silencePending = false;
    }
    if (m_silencePending) {
        target.silence();
        m_silencePending = false;
    }
    const bool reachedEnd = m_scheduler.render(target, left, right, frames, m_playing && m_song);
    if (m_muted) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    m_progress.store(pack(m_generation, m_scheduler.positionSamples()), std::memory_order_release);
    if (!reachedEnd)
        return false;
    m_playing = false;
    m_endedGeneration.store(m_playGeneration, std::memory_order_release);
    return true;
}

void PlaybackEngine::service()
{
    m_ended(endedGeneration());
}
