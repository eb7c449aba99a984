#pragma once

#include "MidiSong.h"
#include "PresetPins.h"
#include "ProgramChoices.h"
#include "SoundfontReads.h"
#include "SynthesizerTarget.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct FluidSynthHandles;

// The one synthesizer of a run, with its soundfont. Everything slow about it happens on a
// loading thread of its own, so that neither the window nor the audio thread waits: first the
// soundfont, at startLoading() (or the first prepare() or waitUntilReady()), then the samples
// each song needs; until the soundfont is in, it renders silence. Where there is no soundfont,
// it stays silent, and says once on standard error what is missing. The soundfont is read from
// the file opened, held open; a change of it on disk is noticed at the next song, which reads it
// afresh, or plays silently where it can no longer be read, which it says on standard error.
//
// FluidSynth holds a soundfont of the song's own, cut from the soundfont for the presets the
// song may select and the keys it plays with them (none before the first song), and only its
// samples are in memory: prepare() has it loaded at "Open", in place of the previous song's, so
// that the audio thread, which selects those presets as the song plays, never reads the
// soundfont. The audio thread uses the synthesizer only through tryUse(), which the loading thread holds it out of
// while it loads; it must not play a song before prepared() says that song's samples are in.
class Synthesizer final {
public:
    // An empty soundfont means the system's default General MIDI soundfont; with `load` false
    // no soundfont is loaded and the synthesizer is silent (and ready) at once.
    // `prepared` is called, on the thread that carried it out, once a song's samples are in,
    // so that the output can render its start without waiting for its next period.
    Synthesizer(int sampleRate, const QString& soundfont, bool load, std::function<void()> prepared = {});
    ~Synthesizer();

    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    static QString defaultSoundfont();

    // Starts loading FluidSynth and the soundfont; later calls do nothing.
    void startLoading();
    bool ready() const noexcept;
    bool waitUntilReady(int timeoutMs);
    bool audible() const noexcept;

    // Device's thread; returns at once. Asks for a reset synthesizer with the samples of every
    // preset the song may select loaded, and those of the previous song's that it does not
    // need let go; `ticket` names the request. A newer request overtakes one not yet done,
    // which then never reads as prepared.
    void prepare(std::shared_ptr<const MidiSong> song, std::uint32_t ticket);
    // Any thread: whether the request `ticket` has been carried out.
    bool prepared(std::uint32_t ticket) const noexcept;
    bool waitUntilPrepared(std::uint32_t ticket, int timeoutMs);

    // The presets whose samples are held, as (bank, program), sorted. Waits for a block.
    std::vector<ProgramChoice> heldPresets() const;

    // How often, in this process, samples have been read from a soundfont while a block was
    // being rendered. It stays 0 while every song has been prepared.
    static std::uint64_t loadsWhileRendering() noexcept;

    // The audio thread's hold on the synthesizer for one block.
    class Use {
    public:
        Use(std::mutex& mutex, SynthesizerTarget& target) noexcept;
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        bool owned() const noexcept { return m_lock.owns_lock(); }
        // What the block plays into; only while owned.
        SynthesizerTarget& target() const noexcept { return m_target; }

    private:
        std::unique_lock<std::mutex> m_lock;
        RenderingMark m_mark;
        SynthesizerTarget& m_target;
    };
    // Audio thread: the hold for a block, not owned while the loading thread loads.
    Use tryUse() noexcept;

private:
    struct Request {
        std::shared_ptr<const MidiSong> song;
        std::uint32_t ticket = 0;
        std::uint64_t number = 0;
    };

    void work();
    void load();
    // Loading thread, with the synthesizer held and no channel selecting a preset: the
    // soundfont read afresh where its file has changed on disk since it was read (a package
    // upgrade renames a new one over it; a user may overwrite it), or where it could not be
    // read at the last song. Where it can no longer be read, the songs play silently.
    void followSoundfontChanges();
    void markPrepared(std::uint32_t ticket);

    const int m_sampleRate;
    const QString m_soundfont;
    const bool m_loads;
    const std::function<void()> m_onPrepared;

    // The synthesizer, its target and the held presets: the loading thread's while it holds
    // m_useMutex, the audio thread's within a Use.
    mutable std::mutex m_useMutex;
    std::unique_ptr<FluidSynthHandles> m_fluid;
    SynthesizerTarget m_target;
    PresetPins m_pins;
    std::atomic<bool> m_ready{false};
    std::atomic<std::uint32_t> m_preparedTicket{0};

    std::mutex m_requestMutex;  // the request, the end of the loading thread, and the waits
    std::condition_variable m_requestChanged;
    std::condition_variable m_progressed;
    Request m_request;
    bool m_requestWaiting = false;
    std::atomic<std::uint64_t> m_requestsPosted{0};
    std::atomic<bool> m_quit{false};  // set with m_requestMutex held, read between two presets

    std::once_flag m_loadStarted;
    std::thread m_loader;
};
