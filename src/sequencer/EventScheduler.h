#pragma once

#include "MidiSong.h"

#include <cstdint>

// What the scheduler plays into: takes events, and renders sound up to the moment it is asked.
class MidiTarget {
public:
    virtual ~MidiTarget() = default;
    virtual void send(const MidiEvent& event, const MidiSong& song) noexcept = 0;
    virtual void write(float* left, float* right, int frames) noexcept = 0;
};

// Plays one song into a target, sample by sample: each block is rendered in pieces that end at
// the next event's sample, so an event takes effect exactly where it falls, whatever the block
// size. Used on the audio thread only; it neither allocates nor locks.
class EventScheduler {
public:
    explicit EventScheduler(int sampleRate);

    // The song stays owned by the caller and must outlive its use here; null: nothing loaded.
    void load(const MidiSong* song);

    // Renders `frames` frames. While `playing`, the events up to the block's end are sent at
    // their samples and the position moves on; the position stops at the song's end.
    // Returns true when this call reached the end.
    bool render(MidiTarget& target, float* left, float* right, int frames, bool playing) noexcept;

    std::int64_t positionSamples() const;
    std::int64_t endSamples() const;
    bool atEnd() const;
    std::int64_t sampleOf(std::int64_t microseconds) const;
    static std::int64_t sampleAt(std::int64_t microseconds, int sampleRate);

private:
    int m_sampleRate;
    const MidiSong* m_song = nullptr;
    std::size_t m_next = 0;
    std::int64_t m_position = 0;
    std::int64_t m_end = 0;
};
