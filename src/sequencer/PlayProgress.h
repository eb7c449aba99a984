#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

// How far a song has come on the output's timeline: its latest run of unbroken playing, from
// the song sample `runSamples` at the output frame `runFrame` for `runLength` frames, and the
// output frame at which its last play reached the end. From these, and the frame being heard,
// follows the song's sample being heard.
struct PlayProgress {
    std::uint32_t generation = 0;  // of the song these numbers are about
    std::uint32_t placement = 0;   // the last load or seek the audio thread has taken
    std::int64_t runFrame = 0;
    std::int64_t runSamples = 0;
    std::int64_t runLength = 0;
    std::uint32_t endedPlayGeneration = 0;
    std::int64_t endFrame = 0;
    // The song this one followed without a gap, and the output frame at which that one ended
    // and this one began; 0 and 0 for a song that was loaded.
    std::uint32_t followed = 0;
    std::int64_t followedAt = 0;

    // The song's sample at the output frame `frame`: before the run, its start; after it, its end.
    std::int64_t samplesAt(std::int64_t frame) const noexcept
    {
        return runSamples + std::clamp<std::int64_t>(frame - runFrame, 0, runLength);
    }
};

// One writer (the audio thread) and readers on any thread, none of whom waits for another:
// a reader that meets a write under way reads again. A seqlock: the writer makes the sequence
// odd, writes, and makes it even; a reader keeps what it read between two equal, even readings.
class PlayProgressCell {
public:
    void store(const PlayProgress& progress) noexcept
    {
        const std::uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
        m_sequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        m_generation.store(progress.generation, std::memory_order_relaxed);
        m_placement.store(progress.placement, std::memory_order_relaxed);
        m_runFrame.store(progress.runFrame, std::memory_order_relaxed);
        m_runSamples.store(progress.runSamples, std::memory_order_relaxed);
        m_runLength.store(progress.runLength, std::memory_order_relaxed);
        m_endedPlayGeneration.store(progress.endedPlayGeneration, std::memory_order_relaxed);
        m_endFrame.store(progress.endFrame, std::memory_order_relaxed);
        m_followed.store(progress.followed, std::memory_order_relaxed);
        m_followedAt.store(progress.followedAt, std::memory_order_relaxed);
        m_sequence.store(sequence + 2, std::memory_order_release);
    }

    PlayProgress load() const noexcept
    {
        PlayProgress progress;
        while (true) {
            const std::uint32_t before = m_sequence.load(std::memory_order_acquire);
            progress.generation = m_generation.load(std::memory_order_relaxed);
            progress.placement = m_placement.load(std::memory_order_relaxed);
            progress.runFrame = m_runFrame.load(std::memory_order_relaxed);
            progress.runSamples = m_runSamples.load(std::memory_order_relaxed);
            progress.runLength = m_runLength.load(std::memory_order_relaxed);
            progress.endedPlayGeneration = m_endedPlayGeneration.load(std::memory_order_relaxed);
            progress.endFrame = m_endFrame.load(std::memory_order_relaxed);
            progress.followed = m_followed.load(std::memory_order_relaxed);
            progress.followedAt = m_followedAt.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && m_sequence.load(std::memory_order_relaxed) == before)
                return progress;
        }
    }

private:
    std::atomic<std::uint32_t> m_sequence{0};
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<std::uint32_t> m_placement{0};
    std::atomic<std::int64_t> m_runFrame{0};
    std::atomic<std::int64_t> m_runSamples{0};
    std::atomic<std::int64_t> m_runLength{0};
    std::atomic<std::uint32_t> m_endedPlayGeneration{0};
    std::atomic<std::int64_t> m_endFrame{0};
    std::atomic<std::uint32_t> m_followed{0};
    std::atomic<std::int64_t> m_followedAt{0};
};
