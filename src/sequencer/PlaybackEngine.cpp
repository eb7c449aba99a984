/*
 * Carries playing requests to the audio thread and reports back how far the song has come. The
 * control methods only write m_requests under a mutex; render() collects them through
 * takeRequests(), applies the pending resets and silences, runs the scheduler and publishes m_run
 * through m_progress. Stops, pauses and placements are counters, so a request is noticed by its
 * number differing from the one last taken, and several made between two blocks merge. A load
 * clears playing, so play() has to follow it.
 */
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
    // Both songs let go here are freed after the lock is given back.
    std::shared_ptr<const MidiSong> released;
    std::shared_ptr<const MidiSong> replaced;
    {
        std::lock_guard lock(m_requestsMutex);
        // The song the audio thread gave up at its last change, left here by takeRequests().
        released = std::move(m_requests.released);
        replaced = std::exchange(m_requests.song, std::move(song));
        m_requests.generation = generation;
        m_requests.playing = false;
        // Loading counts as a seek to 0, and replaces a seek not yet taken.
        m_requests.placement = ++m_askedPlacement;
        m_requests.place = 0;
        // Readable without the lock, so takeRequests() can tell that a new song waits even when it
        // cannot get in.
        m_requestedGeneration.store(generation, std::memory_order_release);
    }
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
    // The audio thread may not wait. Without the lock it plays on with the song it has, and a
    // missed stop or seek is taken at a later block; only a waiting new song makes it answer
    // false, which silences the block.
    std::unique_lock lock(m_requestsMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return m_requestedGeneration.load(std::memory_order_acquire) == m_generation;
    if (m_requests.generation != m_generation) {
        // The previous song is handed back rather than freed here; load() clears the slot
        // before each new song, so the slot is empty whenever a new song arrives.
        m_requests.released = std::move(m_song);
        m_song = m_requests.song;
        m_generation = m_requests.generation;
        // The scheduler gets a bare pointer, which m_song keeps alive.
        m_scheduler.load(m_song.get());
        m_playing = false;
        m_muted = false;
        m_resetPending = true;
        m_dropPending = true;
    }
    if (m_requests.stops != m_stops) {
        m_stops = m_requests.stops;
        m_playing = false;
        m_silencePending = true;
        m_muted = true;
        m_dropPending = true;
    }
    if (m_requests.pauses != m_pauses) {
        m_pauses = m_requests.pauses;
        m_playing = false;
        m_soundsOffPending = true;
        m_muted = true;
        m_dropPending = true;
    }
    // Comes after the song change, so that the place applies to the new song.
    if (m_requests.placement != m_placement) {
        m_placement = m_requests.placement;
        m_scheduler.seek(m_requests.place);
        m_resetPending = true;
        m_dropPending = true;
    }
    // Comes last, so a play asked for after a stop or load wins. When a song ends by itself the
    // request still says playing; the unchanged number keeps it from starting again.
    if (m_requests.playing && m_requests.playGeneration != m_playGeneration) {
        m_playGeneration = m_requests.playGeneration;
        m_playing = true;
        m_muted = false;
        m_dropPending = true;
    }
    return true;
}

Rendered PlaybackEngine::render(float* left, float* right, int frames) noexcept
{
    // Silent blocks count too, so frame numbers keep to the output's timeline.
    const std::int64_t firstFrame = m_frames;
    m_frames += frames;
    const Synthesizer::Use use = m_synthesizer.tryUse();
    // A song plays only once its presets' samples are in; until then its time stands still.
    if (!use.owned() || !takeRequests() || (m_song && !m_synthesizer.prepared(m_generation))) {
        // Requests already taken keep their pending flags through a silent block and are carried
        // out in the next one that renders.
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return {};
    }
    SynthesizerTarget& target = use.target();
    if (const float volume = m_volume.load(std::memory_order_relaxed); volume != m_appliedVolume) {
        target.setVolume(volume);
        m_appliedVolume = volume;
    }
    // A reset covers a pending silence, and a silence covers pending sounds off, so only the
    // strongest is carried out.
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
    const bool reachedEnd = m_scheduler.render(target, left, right, frames, m_playing && m_song);
    const std::int64_t advanced = m_scheduler.positionSamples() - before;
    // From a stop or pause until the next play or load, what was rendered is discarded. A song
    // that ends by itself is not muted.
    if (m_muted) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    Rendered rendered;
    rendered.dropQueued = std::exchange(m_dropPending, false);
    if (m_run.generation != m_generation) {
        m_run = PlayProgress{};
        m_run.generation = m_generation;
        m_run.runFrame = firstFrame;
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
            // With blocks of 512, a run from frame 0 of length 512 breaks if the next block to
            // advance starts at 1024: 0 + 512 is not 1024. Extending it would make samplesAt()
            // count the silent frames as played.
            m_run.runFrame = firstFrame;
            m_run.runSamples = before;
            m_run.runLength = 0;
        }
        m_run.runLength += advanced;
    }
    if (reachedEnd) {
        m_playing = false;
        m_run.endedPlayGeneration = m_playGeneration;
        // The end may fall inside the block: from frame 4096 with 100 samples advanced, it is
        // 4196.
        m_run.endFrame = firstFrame + advanced;
        rendered.serviceWanted = true;
    }
    // Stored before the caller learns that service is wanted, so service() finds this ending in
    // m_progress.
    m_progress.store(m_run);
    return rendered;
}

void PlaybackEngine::service()
{
    m_ended(endedGeneration());
}
