#pragma once

#include "EventScheduler.h"
#include "ProgramChoices.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct FluidSynthHandles;

// The one synthesizer of a run, with its soundfont. The soundfont loads on a thread of its own,
// so that nothing waits for it; until ready() the synthesizer must not be used. The loading
// starts at startLoading(), or at the first prepare() or waitUntilReady() if that comes first.
// Where there is no soundfont, it stays silent, and says once on standard error what is missing.
//
// Only the samples of the presets a song may select are in memory: prepare() loads them at
// "Open", on the device's thread, and keeps them until the next song's are in, so that the
// audio thread, which selects those presets as the song plays, never reads the soundfont.
// The audio thread uses the synthesizer only through tryUse(), which prepare() holds it out of.
class Synthesizer final : public MidiTarget {
public:
    // An empty soundfont means the system's default General MIDI soundfont; with `load` false
    // no soundfont is loaded and the synthesizer is silent (and ready) at once.
    Synthesizer(int sampleRate, const QString& soundfont, bool load);
    ~Synthesizer() override;

    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    static QString defaultSoundfont();

    // Starts loading FluidSynth and the soundfont; later calls do nothing.
    void startLoading();
    bool ready() const noexcept;
    bool waitUntilReady(int timeoutMs);
    bool audible() const noexcept;

    // Device's thread: a reset synthesizer with the samples of every preset the song may
    // select loaded, and those of the previous song's that it does not need let go. Waits
    // while the audio thread renders a block; before the soundfont is ready, the loading
    // thread does it once the soundfont is in.
    void prepare(const MidiSong& song);

    // The presets whose samples are held, as (bank, program), sorted.
    std::vector<ProgramChoice> heldPresets() const;

    // How often, in this process, samples have been read from a soundfont while a block was
    // being rendered. It stays 0 while every song has been prepared.
    static std::uint64_t loadsWhileRendering() noexcept;

    // The audio thread's hold on the synthesizer for one block.
    class Use {
    public:
        explicit Use(std::mutex& mutex) noexcept;
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        bool owned() const noexcept { return m_lock.owns_lock(); }

    private:
        std::unique_lock<std::mutex> m_lock;
    };
    // Audio thread: the hold for a block, not owned while prepare() loads samples.
    Use tryUse() noexcept;

    // Audio thread, within a Use. Back to the state after power-on: programs, controllers,
    // effects, no sound.
    void reset() noexcept;
    // All sound off and controllers reset on every channel, at once.
    void silence() noexcept;

    void send(const MidiEvent& event, const MidiSong& song) noexcept override;
    void write(float* left, float* right, int frames) noexcept override;

private:
    void load();
    void hold(FluidSynthHandles& fluid, const std::vector<ProgramChoice>& choices);

    std::unique_ptr<FluidSynthHandles> m_fluid;
    std::atomic<bool> m_ready{false};
    mutable std::mutex m_useMutex;       // the synthesizer and the held presets
    std::vector<ProgramChoice> m_waiting;  // asked for before the soundfont was ready
    std::mutex m_readyMutex;
    std::condition_variable m_readyChanged;
    const int m_sampleRate;
    const QString m_soundfont;
    std::once_flag m_loadStarted;
    std::thread m_loader;
};
