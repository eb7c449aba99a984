#pragma once

#include "EventScheduler.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct FluidSynthHandles;

// The one synthesizer of a run, with its soundfont. The soundfont loads on a thread of its own,
// so that creating this does not wait for it; until ready() the synthesizer must not be used.
// Where there is no soundfont, it stays silent, and says once on standard error what is missing.
// Once ready, everything but ready() and waitUntilReady() belongs to the audio thread.
class Synthesizer final : public MidiTarget {
public:
    // An empty soundfont means the system's default General MIDI soundfont; with `load` false
    // no soundfont is loaded and the synthesizer is silent (and ready) at once.
    Synthesizer(int sampleRate, const QString& soundfont, bool load);
    ~Synthesizer() override;

    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    static QString defaultSoundfont();

    bool ready() const noexcept;
    bool waitUntilReady(int timeoutMs);
    bool audible() const noexcept;

    // Back to the state after power-on: programs, controllers, effects, no sound.
    void reset() noexcept;
    // All sound off and controllers reset on every channel, at once.
    void silence() noexcept;

    void send(const MidiEvent& event, const MidiSong& song) noexcept override;
    void write(float* left, float* right, int frames) noexcept override;

private:
    void load(int sampleRate, const QString& soundfont);

    std::unique_ptr<FluidSynthHandles> m_fluid;
    std::atomic<bool> m_ready{false};
    std::mutex m_readyMutex;
    std::condition_variable m_readyChanged;
    std::thread m_loader;
};
