/*
 * Runs a loop that opens a stream, renders pieces into it and publishes how far the listener has
 * heard. The device's calls only set atomics or counters and wake the loop; step() compares them
 * with its own m_active and m_seen values, so a request is acted on at the start of a round.
 * Positions are kept in the renderer's frames as m_streamBase + m_streamWritten, a sum that
 * survives a change of stream. Losing, flushing or replacing a stream goes through dropped(),
 * which moves the heard position up to that sum.
 */
#include "SystemAudioOutput.h"

#include "AlsaStream.h"
#include "Diagnostics.h"
#include "PulseStream.h"
#include "SilentStream.h"

#include <algorithm>

namespace {

// How often the heard frames are taken afresh from the service while playing. Waking for
// them costs little; fewer readings let PipeWire's position stray a few milliseconds further.
constexpr std::chrono::milliseconds HeardRefresh{50};
// Pieces handed to the service in one write once it holds as many: fewer, larger messages
// cost the service less. A stream that has just been flushed gets each piece at once.
constexpr int PiecesPerWrite = 4;

}  // namespace

// An opener that returns null hands over to the next in the list; one whose stream fails later,
// while starting, is passed over by step().
std::vector<SystemAudioOutput::Opener> SystemAudioOutput::systemOpeners()
{
    return {
        [] {
            PulseStream::Setup setup;
            setup.sampleRate = SampleRate;
            setup.bufferFrames = BufferFrames;
            setup.requestFrames = BufferFrames / 4;
            setup.startFrames = PieceFrames;
            return std::unique_ptr<SoundStream>(PulseStream::connect(setup));
        },
        [] {
            std::unique_ptr<SoundStream> stream(AlsaStream::open("default", SampleRate, BufferFrames, PieceFrames));
            if (stream)
                logFailureOnce(Subsystem::Output, "no PulseAudio service took the stream; playing through ALSA");
            return stream;
        },
    };
}

SystemAudioOutput::SystemAudioOutput() : SystemAudioOutput(Options{systemOpeners(), nullptr, true}) {}

SystemAudioOutput::SystemAudioOutput(Options options)
    : m_openers(std::move(options.openers)),
      m_now(options.now ? std::move(options.now) : std::function<Clock::time_point()>([] { return Clock::now(); })),
      m_left(PieceFrames),
      m_right(PieceFrames),
      m_interleaved(2 * PiecesPerWrite * PieceFrames)
{
    // Started last, when the members that run() uses have been built.
    if (options.ownThread)
        m_thread = std::thread([this] { run(); });
}

SystemAudioOutput::~SystemAudioOutput()
{
    // The flag is set before the wake, so the woken loop sees it; the stream is released only
    // after the join, as the thread uses it until then.
    m_quit.store(true);
    m_wake.wake();
    if (m_thread.joinable())
        m_thread.join();
    m_stream.reset();
}

int SystemAudioOutput::sampleRate() const { return SampleRate; }

// Waits for a piece being rendered to finish, so the previous renderer is no longer called once
// this returns. The new attachment number makes heardFrames() answer 0 until the output's thread
// has published a count for this renderer.
void SystemAudioOutput::attach(AudioRenderer* renderer)
{
    std::uint32_t attachment = 0;
    {
        std::lock_guard lock(m_rendererMutex);
        m_renderer = renderer;
        attachment = ++m_attachments;
    }
    std::lock_guard lock(m_heardMutex);
    m_heard = Heard{};
    m_heardAttachment = attachment;
    m_lastHeard = 0;
    m_wake.wake();
}

void SystemAudioOutput::setActive(bool active)
{
    // Counted before the flag is stored, while step() reads the flag first: a round that sees the
    // activation also sees its count, and so retries the services at once.
    if (active)
        m_activations.fetch_add(1);
    m_wantActive.store(active);
    m_wake.wake();
}

void SystemAudioOutput::refresh()
{
    m_refreshes.fetch_add(1);
    m_wake.wake();
}

// Carries the last published count forward by the clock: 10 ms after it, 441 frames are added. The
// sum stops at what was written, and m_lastHeard keeps a later, lower reading from moving the
// position back.
std::int64_t SystemAudioOutput::heardFrames() const
{
    std::lock_guard lock(m_heardMutex);
    if (m_heard.attachment != m_heardAttachment)
        return 0;
    std::int64_t frames = m_heard.frames;
    if (m_heard.running) {
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(m_now() - m_heard.at);
        frames += std::max<std::int64_t>(0, since.count()) * SampleRate / 1000000;
    }
    frames = std::min(frames, m_heard.written);
    m_lastHeard = std::max(m_lastHeard, frames);
    return m_lastHeard;
}

int SystemAudioOutput::streamsOpened() const { return m_streamsOpened.load(); }

bool SystemAudioOutput::streamOpen() const { return m_streamOpen.load(); }

bool SystemAudioOutput::streamCorked() const { return m_streamCorked.load(); }

void SystemAudioOutput::run()
{
    while (!m_quit.load()) {
        step();
        const Clock::time_point now = m_now();
        const Clock::time_point until = nextDeadline(now);
        if (m_stream)
            m_stream->wait(until, m_wake.fd());
        else
            m_wake.wait(until);
        // Cleared after the wait and before step() reads the requests. A request that arrives
        // during step() leaves the descriptor readable, so the next wait returns at once and
        // nothing is missed.
        m_wake.clear();
    }
}

// Chooses how long the loop may sleep: not at all with room left to fill, at most 50 ms while
// starting or playing, until the idle close while resting, and without limit when there is no
// stream.
SystemAudioOutput::Clock::time_point SystemAudioOutput::nextDeadline(Clock::time_point now) const
{
    if (m_moreToWrite)
        return now;
    if (m_stream && !m_streamReady)
        return std::min(now + HeardRefresh, m_streamOpenedAt + StartTimeout);
    if (m_stream && m_active)
        return now + HeardRefresh;
    if (m_stream)
        return m_restingSince + IdleClose;
    return Clock::time_point::max();
}

void SystemAudioOutput::step()
{
    const Clock::time_point now = m_now();
    {
        std::lock_guard lock(m_rendererMutex);
        if (m_attachments != m_seenAttachments) {
            // A new renderer's frames count afresh; what the stream holds of the previous is its own.
            m_seenAttachments = m_attachments;
            // With 50000 frames written the base becomes -50000, so the sum is 0 and the new
            // renderer's first frame is frame 0, though the stream itself runs on.
            m_streamBase = -m_streamWritten;
            m_heardFrames = 0;
            m_droppedAtFrames = 0;
            m_droppedAt = now;
        }
    }
    const bool wanted = m_wantActive.load();
    const std::uint32_t activations = m_activations.load();
    if (wanted && !m_active) {
        m_active = true;
        if (m_stream && m_streamReady)
            m_stream->setCorked(false);
        m_streamCorked.store(false);
    } else if (!wanted && m_active) {
        m_active = false;
        m_restingSince = now;
        // A stream still starting may not be flushed or corked; it is corked below if it becomes
        // ready while the output rests.
        if (m_stream && m_streamReady) {
            m_stream->flush();
            m_flushedAt = m_streamWritten;
            m_stream->setCorked(true);
            m_streamCorked.store(true);
        }
        dropped(now);
    }
    // The next file tries again the services that were lost or missing.
    if (activations != m_seenActivations) {
        m_seenActivations = activations;
        // Resets the opener list to its start; if the output is active, the stream is opened again
        // further down in this same round.
        if (m_silent && !m_openers.empty())
            dropStream();
    }
    if (!m_active && m_stream && now - m_restingSince >= IdleClose)
        dropStream();
    if (m_active && !m_stream)
        openStream(now);

    if (m_stream && !m_streamReady) {
        const SoundStream::State state = m_stream->state();
        if (state == SoundStream::State::Ready) {
            m_streamReady = true;
            if (!m_active) {
                m_stream->setCorked(true);
                m_streamCorked.store(true);
            }
        } else if (state == SoundStream::State::Failed || now - m_streamOpenedAt >= StartTimeout) {
            m_stream.reset();
            // m_nextOpener already points past the stream that failed or timed out, so this goes
            // on to the next service, or to the silent clock after the last.
            openStream(now);
        }
    }
    if (m_stream && m_streamReady && m_stream->state() == SoundStream::State::Failed) {
        // Lost while in use: what it held is gone, and the music goes on silently until the
        // service is back.
        const std::size_t lost = m_streamOpener;
        logFailureOnce(Subsystem::Output, "the sound stream was lost while in use; the music plays on silently");
        dropped(now);
        useStream(std::make_unique<SilentStream>(SampleRate, 2 * PieceFrames, m_now), now);
        m_silent = true;
        m_lostOpener = lost;
        m_comebackDue = now + ComebackInterval;
    }
    tryComeback(now);

    const std::uint32_t refreshes = m_refreshes.load();
    const bool refresh = refreshes != m_seenRefreshes;
    m_moreToWrite = false;
    if (m_active && m_stream && m_streamReady) {
        // Marked as seen only when a render follows, so a refresh asked for while the stream is
        // starting is kept until it is ready.
        m_seenRefreshes = refreshes;
        renderPieces(refresh, now);
    }
    publish(now);
}

// Counts everything written as heard: with 16384 written and 4000 heard, the position jumps to
// 16384. It is also the point from which publish() measures how far the clock lets the position
// advance.
void SystemAudioOutput::dropped(Clock::time_point now)
{
    m_heardFrames = std::max(m_heardFrames, m_streamBase + m_streamWritten);
    m_droppedAtFrames = m_heardFrames;
    m_droppedAt = now;
}

void SystemAudioOutput::openStream(Clock::time_point now)
{
    // Goes on from where the last attempt ended, so an opener is not tried twice until
    // dropStream() sets the index back to 0.
    while (m_nextOpener < m_openers.size()) {
        std::unique_ptr<SoundStream> stream = m_openers[m_nextOpener++]();
        if (stream) {
            useStream(std::move(stream), now);
            m_silent = false;
            m_streamOpener = m_nextOpener - 1;
            return;
        }
    }
    logFailureOnce(Subsystem::Output, "no sound service could be opened; the music plays on silently");
    useStream(std::make_unique<SilentStream>(SampleRate, 2 * PieceFrames, m_now), now);
    m_silent = true;
}

void SystemAudioOutput::useStream(std::unique_ptr<SoundStream> stream, Clock::time_point now)
{
    m_stream = std::move(stream);
    m_streamReady = false;
    m_streamOpenedAt = now;
    // Base 10000 with 5000 written becomes base 15000 with 0 written: the sum stays the same, and
    // the new stream's first frame follows the old one's last. The base must be raised before the
    // count is cleared.
    m_streamBase += m_streamWritten;
    m_streamWritten = 0;
    m_flushedAt = 0;
    dropped(now);
    m_streamsOpened.fetch_add(1);
    m_streamOpen.store(true);
    m_streamCorked.store(false);
}

// Leaves m_streamBase and m_streamWritten alone, because the next useStream() folds them together;
// clearing the count here would lose those frames from the position.
void SystemAudioOutput::dropStream()
{
    m_heardFrames = std::max(m_heardFrames, m_streamBase + m_streamWritten);
    m_stream.reset();
    m_streamReady = false;
    m_silent = false;
    m_nextOpener = 0;
    m_lostOpener.reset();
    m_comeback.reset();
    m_streamOpen.store(false);
    m_streamCorked.store(false);
}

void SystemAudioOutput::tryComeback(Clock::time_point now)
{
    if (!m_silent || !m_lostOpener || !m_active) {
        m_comeback.reset();
        return;
    }
    if (!m_comeback) {
        if (now < m_comebackDue)
            return;
        // Set before the opener is called, so one that returns null is tried again after the
        // interval and not on the next round.
        m_comebackDue = now + ComebackInterval;
        m_comeback = m_openers[*m_lostOpener]();
        m_comebackOpenedAt = now;
        if (!m_comeback)
            return;
    }
    // Its service is heard on the silent clock's wakes, which come several times a second.
    m_comeback->wait(Clock::time_point{}, -1);
    const SoundStream::State state = m_comeback->state();
    const bool givenUp = state == SoundStream::State::Starting && now - m_comebackOpenedAt >= StartTimeout;
    if (state == SoundStream::State::Failed || givenUp) {
        m_comeback.reset();
        return;
    }
    if (state != SoundStream::State::Ready)
        return;
    // What the silent clock holds counts as heard, and the music goes on from there.
    const std::size_t opener = *m_lostOpener;
    // Reset only after its value is copied, since the index is still needed below. From here on
    // this counts as an ordinary stream, which may be lost and sought again.
    m_lostOpener.reset();
    dropped(now);
    useStream(std::move(m_comeback), now);
    m_silent = false;
    // useStream() marks a stream as starting, but this one has already reported Ready, so
    // rendering can begin in this round.
    m_streamReady = true;
    m_streamOpener = opener;
    m_nextOpener = opener + 1;
}

// Compares the same values that step() does, so it turns false again once a round has taken the
// requests in. A new attachment is not covered here; renderPieces() checks that under the mutex.
bool SystemAudioOutput::requestWaiting() const
{
    return m_refreshes.load() != m_seenRefreshes || m_wantActive.load() != m_active ||
           m_activations.load() != m_seenActivations || m_quit.load();
}

// Renders piece by piece into m_interleaved, gathering up to four pieces for one write. A refresh
// forces one render even when the stream has no room, so that the renderer gets the chance to ask
// for a drop.
void SystemAudioOutput::renderPieces(bool refresh, Clock::time_point now)
{
    // All the stream takes is rendered in one run, but a request of the device's (a stop,
    // another song) waits for one piece at most.
    int pending = 0;  // rendered and not yet written
    const auto writePending = [&] {
        if (pending == 0)
            return;
        m_stream->write(m_interleaved.data(), pending);
        m_streamWritten += pending;
        pending = 0;
    };
    const std::int64_t queued = m_stream->queuedFrames().value_or(0);
    while (refresh || !requestWaiting()) {
        // Pending frames are taken off because the stream does not know of them yet.
        if (!refresh && m_stream->writableFrames() - pending < PieceFrames)
            break;
        refresh = false;
        Rendered rendered;
        {
            // Only the renderer's frames are written, so that the stream's count is its count.
            std::lock_guard lock(m_rendererMutex);
            if (!m_renderer || m_attachments != m_seenAttachments) {
                // These frames came from the previous renderer. They are written and counted now,
                // so that the next step() rebases past them and the new count still begins at 0.
                writePending();
                return;
            }
            // An unknown queue counts as 0, so the renderer is then not allowed to wait until
            // enough is pending. With 5000 queued and 2048 pending the sum is 7048, above the
            // floor of 6144, and it may.
            const bool mayWait = queued + pending >= WaitingFloorFrames;
            rendered = m_renderer->render(m_left.data(), m_right.data(), PieceFrames, mayWait);
        }
        if (rendered.dropQueued) {
            // Earlier pieces are written before the flush so that they are counted, then dropped
            // with the rest. This also empties the buffer, so the piece just rendered goes to its
            // start and is the next one heard.
            writePending();
            m_stream->flush();
            m_flushedAt = m_streamWritten;
            dropped(now);
        }
        const int filled = PieceFrames - rendered.unfilled;
        // At most three whole pieces are pending here, since a fourth is written at once and a
        // partly filled piece ends the run, so the buffer always has room for one more.
        float* out = m_interleaved.data() + 2 * std::size_t(pending);
        for (int i = 0; i < filled; ++i) {
            out[2 * std::size_t(i)] = m_left[std::size_t(i)];
            out[2 * std::size_t(i) + 1] = m_right[std::size_t(i)];
        }
        pending += filled;
        if (rendered.serviceWanted) {
            // Written first, so that finished samples do not wait while the renderer does its
            // service work. The lock was released in between, hence the second check for a
            // renderer.
            writePending();
            std::lock_guard lock(m_rendererMutex);
            if (m_renderer)
                m_renderer->service();
        }
        // What follows a drop goes to the service before anything more is rendered.
        if (rendered.dropQueued)
            break;
        if (rendered.unfilled > 0) {
            // Asked again once the renderer has news, or the service's queue runs low.
            writePending();
            // Stays false even if the stream has room; otherwise the loop would spin on a renderer
            // that has nothing to give.
            m_moreToWrite = false;
            return;
        }
        if (pending == PiecesPerWrite * PieceFrames || m_streamWritten - m_flushedAt < PiecesPerWrite * PieceFrames)
            writePending();
    }
    writePending();
    // True when a drop or a waiting request ended the run with room left, which makes the next
    // round follow without a sleep.
    m_moreToWrite = m_stream->writableFrames() >= PieceFrames;
}

void SystemAudioOutput::publish(Clock::time_point now)
{
    const std::int64_t written = m_streamBase + m_streamWritten;
    bool running = false;
    if (m_stream && m_streamReady && m_active) {
        if (const std::optional<std::int64_t> queued = m_stream->queuedFrames()) {
            m_heardFrames = std::max(m_heardFrames, written - *queued);
            running = *queued > 0;
        }
    }
    const auto sinceDrop = std::chrono::duration_cast<std::chrono::microseconds>(now - m_droppedAt);
    const std::int64_t clockAllows = m_droppedAtFrames + sinceDrop.count() * SampleRate / 1000000;
    // If a drop left the position at 10000, then 20 ms later at most 10882 may be heard, even when
    // the service's queue suggests 60000.
    m_heardFrames = std::min({m_heardFrames, written, std::max(clockAllows, m_droppedAtFrames)});
    std::unique_lock lock(m_heardMutex, std::try_to_lock);
    // A reader holds the lock, so this reading is skipped rather than waited for; heardFrames()
    // goes on from the previous one until a later round publishes.
    if (!lock.owns_lock())
        return;
    m_heard.frames = m_heardFrames;
    m_heard.written = written;
    m_heard.at = now;
    m_heard.running = running;
    m_heard.attachment = m_seenAttachments;
}
