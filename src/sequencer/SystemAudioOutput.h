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
    // Larger periods than FluidSynth's 64 frames keep the sound server's cost low; a click still
    // sounds within a few tens of milliseconds.
    static constexpr int PeriodFrames = 1024;

    explicit SystemAudioOutput(std::vector<std::string> drivers = {"pulseaudio", "alsa"});
    ~SystemAudioOutput() override;

    SystemAudioOutput(const SystemAudioOutput&) = delete;
    SystemAudioOutput& operator=(const SystemAudioOutput&) = delete;

    int sampleRate() const override;
    void attach(AudioRenderer* renderer) override;
    void setActive(bool active) override;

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

    std::mutex m_controlMutex;  // the driver, the silent clock and service() calls
    FluidDriverHandles* m_driver = nullptr;
    bool m_silentRunning = false;
    bool m_silentStop = false;
    std::mutex m_silentMutex;
    std::condition_variable m_silentStopChanged;
    std::thread m_silent;
    std::thread m_control;
};
