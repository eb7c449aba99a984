#include "PlaybackEngine.h"

#include "Synthesizer.h"

#include <algorithm>
#include <utility>

PlaybackEngine::PlaybackEngine(Synthesizer& synthesizer, int sampleRate, std::function<void(std::uint32_t)> ended)
    : m_synthesizer(synthesizer), m_ended(std::move(ended)), m_scheduler(sampleRate)
{
}

void PlaybackEngine::load(std::shared_ptr<const MidiSong> song, std::uint32_t generation)
{
    // The songs let go here are freed after the lock is given back.
    std::shared_ptr<const MidiSong> released;
    std::shared_ptr<const MidiSong> replaced;
    std::shared_ptr<const MidiSong> cued;
    {
        std::lock_guard lock(m_requestsMutex);
        released = std::move(m_requests.released);
        replaced = std::exchange(m_requests.song, std::move(song));
        cued = std::move(m_requests.next);
        m_requests.generation = generation;
        m_requests.playing = false;
        m_requests.placement = ++m_askedPlacement;
        m_requests.place = 0;
        m_requestedGeneration.store(generation, std::memory_order_release);
    }
}

bool PlaybackEngine::cue(std::shared_ptr<const MidiSong> song, std::uint32_t generation, std::uint32_t playGeneration,
                         std::uint32_t after)
{
    std::shared_ptr<const MidiSong> released;
    std::shared_ptr<const MidiSong> replaced;
    std::lock_guard lock(m_requestsMutex);
    if (m_requests.generation != after)
        return false;
    // The slot for what the audio thread lets go is empty whenever it takes the cue.
    released = std::move(m_requests.released);
    replaced = std::exchange(m_requests.next, std::move(song));
    m_requests.nextGeneration = generation;
    m_requests.nextPlayGeneration = playGeneration;
    m_requests.nextAfter = after;
    return true;
}

void PlaybackEngine::play(std::uint32_t playGeneration)
{
    std::lock_guard lock(m_requestsMutex);
    m_requests.playing = true;
    // A number equal to the one last taken starts nothing, so each play needs a new one.
    m_requests.playGeneration = playGeneration;
}

void PlaybackEngine::stop()
{
    std::lock_guard lock(m_requestsMutex);
    m_requests.playing = false;
    // Counted rather than flagged, so a stop followed at once by a play still silences the old
    // notes.
    ++m_requests.stops;
}

void PlaybackEngine::pause()
{
    std::lock_guard lock(m_requestsMutex);
    m_requests.playing = false;
    ++m_requests.pauses;
}

void PlaybackEngine::seek(std::int64_t samples)
{
    std::lock_guard lock(m_requestsMutex);
    m_requests.placement = ++m_askedPlacement;
    m_requests.place = samples;
}

// Once progress().placement equals this number, the progress reflects the latest load or seek.
std::uint32_t PlaybackEngine::placement() const noexcept { return m_askedPlacement; }

void PlaybackEngine::setVolume(float volume) { m_volume.store(volume, std::memory_order_relaxed); }

std::uint32_t PlaybackEngine::endedGeneration() const noexcept { return m_progress.load().endedPlayGeneration; }

PlayProgress PlaybackEngine::progress() const noexcept { return m_progress.load(); }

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
        m_dropPending = true;
        m_atEnd = false;
        m_followed = 0;
    } else if (m_atEnd && m_requests.next && m_requests.nextAfter == m_generation
               && m_synthesizer.prepared(m_requests.nextGeneration)) {
        takeCue();
    }
    if (m_requests.stops != m_stops) {
        m_stops = m_requests.stops;
        m_atEnd = false;
        m_playing = false;
        m_silencePending = true;
        m_muted = true;
        m_dropPending = true;
    }
    if (m_requests.pauses != m_pauses) {
        m_pauses = m_requests.pauses;
        m_atEnd = false;
        m_playing = false;
        m_soundsOffPending = true;
        m_muted = true;
        m_dropPending = true;
    }
    if (m_requests.placement != m_placement) {
        m_placement = m_requests.placement;
        m_atEnd = false;
        m_scheduler.seek(m_requests.place);
        m_resetPending = true;
        m_dropPending = true;
    }
    if (m_requests.playing && m_requests.playGeneration != m_playGeneration) {
        m_playGeneration = m_requests.playGeneration;
        m_atEnd = false;
        m_playing = true;
        m_muted = false;
        m_dropPending = true;
    }
    return true;
}

void PlaybackEngine::takeCue() noexcept
{
    // The song that ended goes back as a loaded one would; the requests now say what the audio
    // thread does, so that the device's next play or stop applies to the song that follows.
    m_requests.released = std::move(m_song);
    m_requests.song = std::move(m_requests.next);
    m_song = m_requests.song;
    m_followed = m_generation;
    m_generation = m_requests.generation = m_requests.nextGeneration;
    m_requestedGeneration.store(m_generation, std::memory_order_release);
    m_playGeneration = m_requests.playGeneration = m_requests.nextPlayGeneration;
    m_requests.playing = true;
    m_scheduler.load(m_song.get());
    m_playing = true;
    m_muted = false;
    m_resetPending = true;
    m_atEnd = false;
}

Rendered PlaybackEngine::render(float* left, float* right, int frames, bool mayWait) noexcept
{
    const std::int64_t firstFrame = m_frames;
    const Synthesizer::Use use = m_synthesizer.tryUse();
    // A song plays only once its presets' samples are in; until then its time stands still.
    if (!use.owned() || !takeRequests() || (m_song && !m_synthesizer.prepared(m_generation))) {
        // An ended song waits for the one cued to follow it, which the synthesizer may be
        // preparing, as long as the output can wait.
        if (m_atEnd && mayWait)
            return Rendered{false, false, frames};
        m_frames += frames;
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        // What was asked to be dropped goes now, and the silence written meanwhile goes too
        // once the song can sound.
        Rendered silence;
        silence.dropQueued = use.owned() && m_dropPending;
        return silence;
    }
    if (m_atEnd && mayWait)
        return Rendered{false, false, frames};
    SynthesizerTarget& target = use.target();
    if (const float volume = m_volume.load(std::memory_order_relaxed); volume != m_appliedVolume) {
        target.setVolume(volume);
        m_appliedVolume = volume;
    }
    if (m_resetPending) {
        target.reset();
        m_resetPending = false;
        m_silencePending = false;
        m_soundsOffPending = false;
    }
    if (m_silencePending) {
        target.silence();
        m_silencePending = false;
        m_soundsOffPending = false;
    }
    if (m_soundsOffPending) {
        target.soundsOff();
        m_soundsOffPending = false;
    }
    const std::int64_t before = m_scheduler.positionSamples();
    const bool playing = m_playing && m_song;
    // Where waiting is allowed, a block that reaches the end stops there, so that what may
    // follow begins on the next frame.
    int filled = frames;
    if (playing && mayWait)
        filled = static_cast<int>(std::clamp<std::int64_t>(m_scheduler.endSamples() - before, 0, frames));
    bool reachedEnd = m_scheduler.render(target, left, right, filled, playing);
    if (!reachedEnd && filled < frames) {
        // The credit held the song back from its end: the block goes on as usual.
        reachedEnd = m_scheduler.render(target, left + filled, right + filled, frames - filled, playing);
        filled = frames;
    } else if (!mayWait || !reachedEnd) {
        filled = frames;
    }
    m_frames += filled;
    const std::int64_t advanced = m_scheduler.positionSamples() - before;
    if (m_muted) {
        std::fill(left, left + filled, 0.0f);
        std::fill(right, right + filled, 0.0f);
    }
    Rendered rendered;
    rendered.dropQueued = std::exchange(m_dropPending, false);
    rendered.unfilled = frames - filled;
    if (m_run.generation != m_generation) {
        m_run = PlayProgress{};
        m_run.generation = m_generation;
        m_run.runFrame = firstFrame;
        m_run.followed = m_followed;
        m_run.followedAt = firstFrame;
    }
    if (m_run.placement != m_placement) {
        // A new place starts a run of its own, heard from the next frame on.
        m_run.placement = m_placement;
        m_run.runFrame = firstFrame;
        m_run.runSamples = before;
        m_run.runLength = 0;
    }
    if (advanced > 0) {
        // A run goes on only where this block follows it in both frames and samples.
        if (m_run.runFrame + m_run.runLength != firstFrame || m_run.runSamples + m_run.runLength != before) {
            m_run.runFrame = firstFrame;
            m_run.runSamples = before;
            m_run.runLength = 0;
        }
        m_run.runLength += advanced;
    }
    if (reachedEnd) {
        m_atEnd = true;
        m_playing = false;
        m_run.endedPlayGeneration = m_playGeneration;
        m_run.endFrame = firstFrame + advanced;
        rendered.serviceWanted = true;
    }
    m_progress.store(m_run);
    return rendered;
}

void PlaybackEngine::service()
{
    m_ended(endedGeneration());
}
