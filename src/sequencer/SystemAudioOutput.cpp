/*
 * Plays an attached renderer through the first FluidSynth audio driver that opens, or through a
 * timed thread that discards the samples. Callers of setActive only change atomics and wake the
 * control thread, which compares them with what is open and then closes, opens or services. Sound
 * flows from the driver callback or the silent clock into renderBlock, which hands service
 * requests back to the control thread. The control mutex guards opening and closing, while
 * renderBlock itself works through atomics and takes no lock.
 */
#include "SystemAudioOutput.h"

#include "FluidSynthLibrary.h"

#include <algorithm>
#include <chrono>

struct FluidDriverHandles {
    explicit FluidDriverHandles(const FluidSynthLibrary& library) : api(library) {}
    FluidDriverHandles(const FluidDriverHandles&) = delete;
    FluidDriverHandles& operator=(const FluidDriverHandles&) = delete;

    const FluidSynthLibrary& api;
    fluid_settings_t* settings = nullptr;
    fluid_audio_driver_t* driver = nullptr;

    // The driver goes first, as it was created from the settings and its callback may run until it
    // is deleted. Either pointer may be null after a failed attempt.
    ~FluidDriverHandles()
    {
        if (driver)
            api.delete_fluid_audio_driver(driver);
        if (settings)
            api.delete_fluid_settings(settings);
    }
};

namespace {

// Runs on the driver's thread. Effect buffers and outputs beyond the first two are zeroed, since
// renderBlock writes a single stereo pair; with fewer than two outputs there is nowhere to put
// that pair.
int driverCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[])
{
    auto* output = static_cast<SystemAudioOutput*>(data);
    for (int i = 0; i < nfx; ++i)
        std::fill(fx[i], fx[i] + len, 0.0f);
    if (nout < 2)
        return FLUID_FAILED;
    for (int i = 2; i < nout; ++i)
        std::fill(out[i], out[i] + len, 0.0f);
    output->renderBlock(out[0], out[1], len);
    return FLUID_OK;
}

}  // namespace

SystemAudioOutput::SystemAudioOutput(std::vector<std::string> drivers) : m_drivers(std::move(drivers))
{
    m_control = std::thread([this] { control(); });
}

SystemAudioOutput::~SystemAudioOutput()
{
    m_quit.store(true);
    wake();
    // Joined before closing, so that the control thread cannot open the output again afterwards.
    m_control.join();
    std::lock_guard lock(m_controlMutex);
    close();
}

int SystemAudioOutput::sampleRate() const { return SampleRate; }

// Works on the calling thread under the control mutex, so the control thread sees either the old
// renderer with its output or the new state. Null detaches and leaves the output closed.
void SystemAudioOutput::attach(AudioRenderer* renderer)
{
    std::lock_guard lock(m_controlMutex);
    // Closing joins the rendering threads, so the old renderer is out of use afterwards.
    close();
    m_renderer.store(renderer);
    if (renderer && m_wantActive.load())
        open();
}

void SystemAudioOutput::setActive(bool active)
{
    // Counted before the wish is stored: a rest followed at once by a new start leaves
    // m_wantActive true, and the counter alone still shows the rest.
    if (!active)
        m_rests.fetch_add(1);
    m_wantActive.store(active);
    wake();
}

int SystemAudioOutput::openings() const { return m_openings.load(); }

void SystemAudioOutput::wake() noexcept
{
    m_wakeups.fetch_add(1, std::memory_order_release);
    m_wakeups.notify_one();
}

void SystemAudioOutput::renderBlock(float* left, float* right, int frames) noexcept
{
    AudioRenderer* renderer = m_renderer.load(std::memory_order_acquire);
    if (!renderer) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return;
    }
    if (renderer->render(left, right, frames)) {
        // Set before the wake, so that the pass it causes finds the request.
        m_serviceWanted.store(true, std::memory_order_release);
        wake();
    }
}

void SystemAudioOutput::control()
{
    std::uint32_t restsDone = 0;
    while (!m_quit.load()) {
        // Taken before the state below is read: a wake during this pass changes the counter, and
        // the wait at the end then returns at once.
        const std::uint32_t seen = m_wakeups.load(std::memory_order_acquire);
        {
            std::lock_guard lock(m_controlMutex);
            const std::uint32_t rests = m_rests.load();
            const bool wanted = m_wantActive.load() && m_renderer.load() != nullptr;
            // With one rest done, an off and on between two passes gives rests 2 against restsDone
            // 1: the output is closed here and opened again just below.
            if ((!wanted || rests != restsDone) && (m_driver != nullptr || m_silentRunning))
                close();
            restsDone = rests;
            if (wanted && m_driver == nullptr && !m_silentRunning)
                open();
            // Cleared before service() runs, so a request raised meanwhile survives for the next
            // pass.
            if (m_serviceWanted.exchange(false, std::memory_order_acq_rel)) {
                if (AudioRenderer* renderer = m_renderer.load())
                    renderer->service();
            }
        }
        m_wakeups.wait(seen, std::memory_order_acquire);
    }
}

// Needs the control mutex held and nothing open. Without the library the list is empty, which
// leads straight to the silent clock.
void SystemAudioOutput::open()
{
    m_openings.fetch_add(1);
    const FluidSynthLibrary* api = fluidSynth();
    for (const std::string& name : api ? m_drivers : std::vector<std::string>{}) {
        // Made anew for each driver name; a failed attempt frees its settings when the loop goes
        // on.
        auto handles = std::make_unique<FluidDriverHandles>(*api);
        handles->settings = api->new_fluid_settings();
        if (!handles->settings)
            continue;
        api->fluid_settings_setstr(handles->settings, "audio.driver", name.c_str());
        api->fluid_settings_setnum(handles->settings, "synth.sample-rate", SampleRate);
        api->fluid_settings_setint(handles->settings, "audio.period-size", PeriodFrames);
        api->fluid_settings_setint(handles->settings, "audio.periods", 2);
        api->fluid_settings_setstr(handles->settings, "audio.pulseaudio.media-role", "music");
        handles->driver = api->new_fluid_audio_driver2(handles->settings, driverCallback, this);
        if (handles->driver) {
            m_driver = handles.release();
            return;
        }
    }
    {
        std::lock_guard lock(m_silentMutex);
        // Reset before the thread starts, or a stop left from the last close would end it at once.
        m_silentStop = false;
    }
    m_silentRunning = true;
    m_silent = std::thread([this] { silentClock(); });
}

// Needs the control mutex held; does nothing when nothing is open. On return neither the driver
// nor the silent clock calls renderBlock any more.
void SystemAudioOutput::close()
{
    delete m_driver;
    m_driver = nullptr;
    if (m_silentRunning) {
        {
            std::lock_guard lock(m_silentMutex);
            m_silentStop = true;
        }
        m_silentStopChanged.notify_all();
        m_silent.join();
        m_silentRunning = false;
    }
}

void SystemAudioOutput::silentClock()
{
    using Clock = std::chrono::steady_clock;
    // 8192 frames at 44100 Hz come to about 186 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(PeriodFrames) / SampleRate));
    std::vector<float> left(PeriodFrames);
    std::vector<float> right(PeriodFrames);
    auto due = Clock::now();
    std::unique_lock lock(m_silentMutex);
    while (!m_silentStop) {
        // Rendering runs unlocked, so close() can set the stop flag meanwhile; the wait's
        // predicate sees it even if the notification came before the wait.
        lock.unlock();
        renderBlock(left.data(), right.data(), PeriodFrames);
        lock.lock();
        // Counted from the previous due time rather than from now, so rendering time does not add
        // up as drift; a late block is followed by a shorter wait or none.
        due += period;
        m_silentStopChanged.wait_until(lock, due, [this] { return m_silentStop; });
    }
}
