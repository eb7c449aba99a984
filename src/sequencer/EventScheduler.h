#pragma once

#include "MidiSong.h"
#include "MidiTarget.h"

#include <cstdint>

// Plays one song into a target, sample by sample: each block is rendered in pieces that end at
// the next event's sample, so an event takes effect exactly where it falls, whatever the block
// size. Used on the audio thread only; it neither allocates nor locks.
//
// The work a block does is bounded, so that no file can make a block outlast its period: every
// rendered frame earns credit for one event, kept up to a burst that a song's opening set-up
// (the densest real songs send about a thousand events at once) spends at once, so a block
// sends at most a burst and one event per frame. A system exclusive message costs more, as
// the synthesizer may reset itself for one. When the credit runs out, the sound goes on while
// the song's time stands still until the credit for the events due has been earned: only a
// file denser than any music slows down, and the position never runs ahead of what was sent.
class EventScheduler {
public:
    static constexpr std::int64_t CreditPerFrame = 1;
    static constexpr std::int64_t BurstCredit = 2048;
    // A General MIDI System On resets the synthesizer, which costs about as much as fifty notes.
    static constexpr std::int64_t SysexCost = 64;
    static constexpr std::int64_t SysexBytesPerCredit = 16;

    explicit EventScheduler(int sampleRate);

    // The song stays owned by the caller and must outlive its use here; null: nothing loaded.
    // The credit starts full.
    void load(const MidiSong* song);

    // Moves the place to `sample` (clamped to the song). Before the next sound of the song,
    // every event before that place that is not a note is sent again from the song's start
    // (programs, controllers, pitch bends, pressure, system exclusive), as far as the credit
    // goes, so that the song goes on with the state in force there; notes are not sent. The
    // target is expected to have been reset.
    void seek(std::int64_t sample);

    // Renders `frames` frames. While `playing`, the events up to the block's end are sent at
    // their samples, as far as the credit goes, and the position moves on; the position stops
    // at the song's end. Returns true when this call reached the end.
    bool render(MidiTarget& target, float* left, float* right, int frames, bool playing) noexcept;

    // What sending the event spends of the credit; never more than a full burst, so that every
    // event goes out in time.
    static std::int64_t costOf(const MidiEvent& event, const MidiSong& song) noexcept;

    std::int64_t positionSamples() const;
    std::int64_t endSamples() const;
    bool atEnd() const;
    std::int64_t sampleOf(std::int64_t microseconds) const;
    static std::int64_t sampleAt(std::int64_t microseconds, int sampleRate);

private:
    int m_sampleRate;
    const MidiSong* m_song = nullptr;
    std::size_t m_next = 0;
    // The events before the place whose state is still to be restored after a seek.
    std::size_t m_chase = 0;
    std::size_t m_chaseEnd = 0;
    std::int64_t m_position = 0;
    std::int64_t m_end = 0;
    std::int64_t m_credit = BurstCredit;
};
