/*
 * Runs one loading thread that first opens FluidSynth and then carries out song requests, while
 * the audio thread borrows the result block by block. prepare() leaves a request in a single slot,
 * work() takes it from there, loads under m_useMutex, and markPrepared() publishes the ticket. The
 * audio thread only tries m_useMutex, so a load costs it blocks but never a wait. m_requestMutex
 * guards the slot and both condition variables; where the two mutexes are held together,
 * m_useMutex is taken first.
 */
#include "Synthesizer.h"

#include "FluidSynthHandles.h"
#include "SynthesizerReset.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>

// Member order matters: the lock is tried before the mark reads its outcome, and on destruction
// the mark is cleared before the lock is given back.
Synthesizer::Use::Use(std::mutex& mutex, SynthesizerTarget& target) noexcept
    : m_lock(mutex, std::try_to_lock), m_mark(m_lock.owns_lock()), m_target(target)
{
}

Synthesizer::Synthesizer(int sampleRate, const QString& soundfont, bool load, std::function<void()> prepared)
    : m_sampleRate(sampleRate), m_soundfont(soundfont), m_loads(load), m_onPrepared(std::move(prepared))
{
    if (!load) {
        // Nothing will load, so startLoading() finds it done.
        std::call_once(m_loadStarted, [] {});
        m_ready.store(true, std::memory_order_release);
    }
}

Synthesizer::~Synthesizer()
{
    {
        // Set under the mutex, so the loading thread cannot test m_quit, miss the notification and
        // then sleep for good, which would hang the join below.
        std::lock_guard lock(m_requestMutex);
        m_quit.store(true);
    }
    m_requestChanged.notify_all();
    if (m_loader.joinable())
        m_loader.join();
}

void Synthesizer::startLoading()
{
    std::call_once(m_loadStarted, [this] { m_loader = std::thread([this] { work(); }); });
}

QString Synthesizer::defaultSoundfont()
{
    // FluidSynth's own default first; Debian's packages of General MIDI soundfonts all
    // register the second.
    QStringList candidates;
    const FluidSynthLibrary* api = fluidSynth();
    if (fluid_settings_t* settings = api ? api->new_fluid_settings() : nullptr) {
        char* path = nullptr;
        if (api->fluid_settings_dupstr(settings, "synth.default-soundfont", &path) == FLUID_OK && path)
            candidates.append(QString::fromLocal8Bit(path));
        api->fluid_free(path);
        api->delete_fluid_settings(settings);
    }
    candidates.append(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"));
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    // With no candidate present, the last one is still returned, so the caller has a path to try.
    return candidates.constLast();
}

void Synthesizer::work()
{
    load();
    while (true) {
        Request request;
        {
            std::unique_lock lock(m_requestMutex);
            m_requestChanged.wait(lock, [this] { return m_quit || m_requestWaiting; });
            if (m_quit)
                return;
            request = std::move(m_request);
            m_requestWaiting = false;
        }
        // Compares request numbers, not tickets, which the caller chooses: while request 4 loads,
        // a prepare() posts 5, 5 != 4, and the hold can stop early.
        const auto overtaken = [this, &request] {
            return m_quit.load() || m_requestsPosted.load() != request.number;
        };
        // Stays true without a synthesizer, so the song is still marked prepared and plays
        // silently.
        bool done = true;
        const SongPrograms programs = songPrograms(*request.song);
        {
            // Waits for the block being rendered, if any; later blocks find the lock taken.
            std::lock_guard use(m_useMutex);
            if (m_fluid) {
                // The previous song's presets leave the channels first, so letting them go frees
                // them now; until all of this song's are in, a reset selects none of them.
                resetSynthesizer(*m_fluid, {});
                m_target.setPowerOnChannels({});
                // Only the change from readable to unreadable is reported, so later songs do not
                // repeat the message.
                const bool wasReadable = m_fluid->presets != nullptr;
                followSoundfontChanges();
                done = m_pins.hold(*m_fluid, programs, overtaken);
                if (wasReadable && !m_fluid->presets)
                    std::fprintf(stderr,
                                 "orvalle: the soundfont %s has changed and can no longer be read (%s), so the "
                                 "music plays silently\n",
                                 m_fluid->soundfontPath.c_str(), qPrintable(m_fluid->soundfontProblem));
                if (done)
                    m_target.setPowerOnChannels(programs.powerOnChannels);
            }
        }
        // The song is let go here, outside both locks.
        request.song.reset();
        if (done)
            markPrepared(request.ticket);
    }
}

void Synthesizer::followSoundfontChanges()
{
    if (!m_fluid->soundfontChanged())
        return;
    // The pins belong to the soundfont as last read, so they go before it is read again.
    m_pins.letGo(*m_fluid);
    m_fluid->readSoundfont(m_fluid->soundfontPath);
}

void Synthesizer::load()
{
    // The slow opening runs without the lock; meanwhile tryUse() can succeed on a target with
    // nothing attached.
    auto fluid = openFluidSynth(m_sampleRate, m_soundfont.isEmpty() ? defaultSoundfont() : m_soundfont);
    {
        std::lock_guard use(m_useMutex);
        m_fluid = std::move(fluid);
        m_target.attach(m_fluid.get());
        std::lock_guard lock(m_requestMutex);
        m_ready.store(true, std::memory_order_release);
    }
    m_progressed.notify_all();
}

void Synthesizer::prepare(std::shared_ptr<const MidiSong> song, std::uint32_t ticket)
{
    // Nothing will load, so the ticket is marked, and the callback run, on the caller's thread.
    if (!m_loads) {
        markPrepared(ticket);
        return;
    }
    startLoading();
    std::shared_ptr<const MidiSong> replaced;  // freed once the lock is given back
    {
        std::lock_guard lock(m_requestMutex);
        // Null if the loading thread has already taken the previous request.
        replaced = std::move(m_request.song);
        m_request = Request{std::move(song), ticket, m_requestsPosted.load() + 1};
        m_requestsPosted.store(m_request.number);
        m_requestWaiting = true;
    }
    m_requestChanged.notify_all();
}

void Synthesizer::markPrepared(std::uint32_t ticket)
{
    {
        std::lock_guard lock(m_requestMutex);
        // Stored under the mutex so that a waiter between its test and its sleep cannot miss it;
        // the callback runs with no lock held.
        m_preparedTicket.store(ticket, std::memory_order_release);
    }
    m_progressed.notify_all();
    if (m_onPrepared)
        m_onPrepared();
}

bool Synthesizer::prepared(std::uint32_t ticket) const noexcept
{
    return m_preparedTicket.load(std::memory_order_acquire) == ticket;
}

bool Synthesizer::waitUntilPrepared(std::uint32_t ticket, int timeoutMs)
{
    std::unique_lock lock(m_requestMutex);
    // A negative timeout counts as 0, which tests the ticket without sleeping.
    return m_progressed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                 [this, ticket] { return prepared(ticket); });
}

std::vector<ProgramChoice> Synthesizer::heldPresets() const
{
    std::lock_guard use(m_useMutex);
    return m_pins.held();
}

std::uint64_t Synthesizer::loadsWhileRendering() noexcept { return soundfontReadsWhileRendering(); }

Synthesizer::Use Synthesizer::tryUse() noexcept { return Use(m_useMutex, m_target); }

bool Synthesizer::ready() const noexcept { return m_ready.load(std::memory_order_acquire); }

bool Synthesizer::waitUntilReady(int timeoutMs)
{
    // Without this, a wait before the first prepare() could only time out.
    startLoading();
    std::unique_lock lock(m_requestMutex);
    return m_progressed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                 [this] { return ready(); });
}

// ready() comes first: m_fluid is set before m_ready is released and not replaced afterwards, so
// the pointer can be tested here without m_useMutex.
bool Synthesizer::audible() const noexcept { return ready() && m_fluid != nullptr; }
