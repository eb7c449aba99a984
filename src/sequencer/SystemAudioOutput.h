#pragma once

#include "AudioOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FluidDriverHandles;

// The system's sound output: the first of the given FluidSynth audio drivers that opens
// (PulseAudio, which PipeWire also serves, then ALSA). Where none opens, a thread of its own
// renders in real time and throws the samples away, so that playing goes on silently.
// The driver is opened and closed on a control thread, never on the caller's, and is closed
// while the output rests.
class SystemAudioOutput final : public AudioOutput {
public:
    static constexpr int SampleRate = 44100;
    // Long periods keep both the synthesis and the sound server cheap: FluidSynth's 64 frames
    // cost the server more than the synthesis, 1024 still several per cent of a core. A click
    // still sounds within a few tens of milliseconds, because the output opens afresh for every
    // file and the server starts playing the first period as soon as it has it.
    static constexpr int PeriodFrames = 8192;

    explicit SystemAudioOutput(std::vector<std::string> drivers = {"pulseaudio", "alsa"});
    ~SystemAudioOutput() override;

    SystemAudioOutput(const SystemAudioOutput&) = delete;
    SystemAudioOutput& operator=(const SystemAudioOutput&) = delete;

    int sampleRate() const override;
    void attach(AudioRenderer* renderer) override;
    // Every rest is carried out, however soon the output is asked to render again: the sound
    // device is closed, so that what it still holds of the previous file is not heard.
    void setActive(bool active) override;

    // How often the sound device (or the silent clock) has been opened.
    int openings() const;

    // Called by the rendering threads; public only for the driver's C callback.
    void renderBlock(float* left, float* right, int frames) noexcept;

private:
    void control();
    void wake() noexcept;
    void open();
    void close();
    void silentClock();

    std::vector<std::string> m_drivers;
    std::atomic<AudioRenderer*> m_renderer{nullptr};
    std::atomic<bool> m_wantActive{false};
    std::atomic<bool> m_serviceWanted{false};
    std::atomic<bool> m_quit{false};
    std::atomic<std::uint32_t> m_wakeups{0};
    std::atomic<std::uint32_t> m_rests{0};
    std::atomic<int> m_openings{0};

    std::mutex m_controlMutex;  // the driver, the silent clock and service() calls
    FluidDriverHandles* m_driver = nullptr;
    bool m_silentRunning = false;
    bool m_silentStop = false;
    std::mutex m_silentMutex;
    std::condition_variable m_silentStopChanged;
    std::thread m_silent;
    std::thread m_control;
};
