#pragma once

#include "AudioOutput.h"
#include "EventScheduler.h"
#include "MidiSong.h"
#include "PlayProgress.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class Synthesizer;

// The meeting point of the device's thread and the audio thread. The device posts requests
// (a song to play from its start, play, stop); the audio thread takes them at the start of a
// block, when it gets the lock without waiting, and answers through atomics only. Nothing the
// audio thread drops is freed there: a song it lets go waits for the device's thread.
// A block that finds a newer song waiting but cannot take it yet is silent and plays nothing:
// the presets of the song it still has may already have been let go. A song plays only once
// the synthesizer has prepared it under its generation; until then its blocks are silent.
// Every lock the device's thread takes here is held by the audio thread only while it takes
// the requests, never for a block, so no call waits for the audio thread.
// A song that reaches its end in a block that may wait leaves the rest of the block unfilled:
// a song cued to follow it then begins on the very next frame, once prepared, without a drop.
class PlaybackEngine final : public AudioRenderer {
public:
    // `ended` is called from service() with the play generation that reached its end.
    PlaybackEngine(Synthesizer& synthesizer, int sampleRate, std::function<void(std::uint32_t)> ended);

    // Device's thread. A null song closes; `generation` names what position() reports on.
    // Play goes on from the place, where stop and pause leave it: stop also resets the
    // controllers, pause keeps them. A seek moves the place, and the song goes on from there
    // with the state in force there, from a reset synthesizer. Each load and seek is counted
    // in placement(), which progress() carries once the audio thread has taken it.
    void load(std::shared_ptr<const MidiSong> song, std::uint32_t generation);
    void play(std::uint32_t playGeneration);
    void stop();
    void pause();
    void seek(std::int64_t samples);
    std::uint32_t placement() const noexcept;
    // The song to follow the song of generation `after` once that one has reached its end and
    // the synthesizer has prepared `generation`: it then plays from its start under
    // `playGeneration`, gaplessly, and becomes the engine's song as if loaded. A null song
    // takes the cue back. False where it is too late: the engine has moved on from `after`
    // (to a cue taken before, or to another song), and nothing changed.
    bool cue(std::shared_ptr<const MidiSong> song, std::uint32_t generation, std::uint32_t playGeneration,
             std::uint32_t after);
    // The synthesizer's loudness, 0 to 1, from the next block on, for this song and the next.
    void setVolume(float volume);

    // The last play generation that reached its end.
    std::uint32_t endedGeneration() const noexcept;
    // Where the song the audio thread plays has come, on the output's timeline; its generation
    // tells which song that is.
    PlayProgress progress() const noexcept;

    // Asks the output to drop what it holds whenever a block takes a request.
    Rendered render(float* left, float* right, int frames, bool mayWait) noexcept override;
    void service() override;

private:
    struct Requests {
        std::shared_ptr<const MidiSong> song;
        std::shared_ptr<const MidiSong> released;  // let go by the audio thread, freed here
        std::shared_ptr<const MidiSong> next;  // the cue
        std::uint32_t nextGeneration = 0;
        std::uint32_t nextPlayGeneration = 0;
        std::uint32_t nextAfter = 0;
        std::uint32_t generation = 0;
        std::uint32_t playGeneration = 0;
        std::uint32_t stops = 0;
        std::uint32_t pauses = 0;
        std::uint32_t placement = 0;
        std::int64_t place = 0;
        bool playing = false;
    };

    // False when a newer song waits and the lock was busy.
    bool takeRequests() noexcept;
    // With the requests held: the cued song becomes the song, from the frame that comes next.
    void takeCue() noexcept;

    Synthesizer& m_synthesizer;
    std::function<void(std::uint32_t)> m_ended;

    std::mutex m_requestsMutex;
    Requests m_requests;

    std::atomic<std::uint32_t> m_requestedGeneration{0};
    PlayProgressCell m_progress;
    std::atomic<float> m_volume{1.0f};
    std::uint32_t m_askedPlacement = 0;  // the device's thread's own

    // The audio thread's own.
    EventScheduler m_scheduler;
    std::shared_ptr<const MidiSong> m_song;
    std::uint32_t m_generation = 0;
    std::uint32_t m_playGeneration = 0;
    std::uint32_t m_stops = 0;
    std::uint32_t m_pauses = 0;
    std::uint32_t m_placement = 0;
    float m_appliedVolume = -1.0f;
    bool m_playing = false;
    bool m_resetPending = false;
    bool m_silencePending = false;
    bool m_soundsOffPending = false;
    bool m_dropPending = false;
    // The song has reached its end and no request came since: a cue may follow it.
    bool m_atEnd = false;
    std::uint32_t m_followed = 0;  // the song the current one followed without a gap, or 0
    std::int64_t m_frames = 0;  // rendered since the output attached this engine
    PlayProgress m_run;
    // After a stop the effects still ring from their own buffers, which only a full reset
    // clears; the synthesizer goes on rendering them away unheard until the next play.
    bool m_muted = false;
};
