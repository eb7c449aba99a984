#include "Synthesizer.h"

#include "FluidLog.h"

#include <fluidsynth.h>

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>

struct FluidSynthHandles {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    ~FluidSynthHandles()
    {
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

namespace {

constexpr const char* SoundfontPackage = "fluid-soundfont-gm";

void warnOnce(const QString& message)
{
    static std::once_flag once;
    std::call_once(once, [&] { std::fprintf(stderr, "orvalle: %s\n", qPrintable(message)); });
}

}  // namespace

Synthesizer::Synthesizer(int sampleRate, const QString& soundfont, bool load)
{
    if (!load) {
        m_ready.store(true, std::memory_order_release);
        return;
    }
    quietFluidSynthLog();
    const QString path = soundfont.isEmpty() ? defaultSoundfont() : soundfont;
    m_loader = std::thread([this, sampleRate, path] { this->load(sampleRate, path); });
}

Synthesizer::~Synthesizer()
{
    if (m_loader.joinable())
        m_loader.join();
}

QString Synthesizer::defaultSoundfont()
{
    // FluidSynth's own default first; Debian's packages of General MIDI soundfonts all
    // register the second.
    QStringList candidates;
    if (fluid_settings_t* settings = new_fluid_settings()) {
        char* path = nullptr;
        if (fluid_settings_dupstr(settings, "synth.default-soundfont", &path) == FLUID_OK && path)
            candidates.append(QString::fromLocal8Bit(path));
        fluid_free(path);
        delete_fluid_settings(settings);
    }
    candidates.append(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"));
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return candidates.constLast();
}

void Synthesizer::load(int sampleRate, const QString& soundfont)
{
    auto fluid = std::make_unique<FluidSynthHandles>();
    if (!QFileInfo(soundfont).isFile()) {
        warnOnce(QStringLiteral("no General MIDI soundfont at %1, so the music plays silently; "
                                "the package %2 provides one")
                     .arg(soundfont.isEmpty() ? QStringLiteral("(none configured)") : soundfont,
                          QLatin1String(SoundfontPackage)));
        fluid.reset();
    } else {
        fluid->settings = new_fluid_settings();
        if (fluid->settings) {
            fluid_settings_setnum(fluid->settings, "synth.sample-rate", sampleRate);
            // With every sample in memory, selecting a preset on the audio thread never reads the disk.
            fluid_settings_setint(fluid->settings, "synth.dynamic-sample-loading", 0);
            // Only one thread at a time ever uses the synthesizer (this one, then the audio
            // output's), so it needs no lock of its own that the audio thread could wait on.
            fluid_settings_setint(fluid->settings, "synth.threadsafe-api", 0);
            fluid_settings_setint(fluid->settings, "synth.reverb.active", 1);
            fluid_settings_setint(fluid->settings, "synth.chorus.active", 1);
            fluid->synth = new_fluid_synth(fluid->settings);
        }
        if (!fluid->synth || fluid_synth_sfload(fluid->synth, soundfont.toLocal8Bit().constData(), 1) == FLUID_FAILED) {
            warnOnce(QStringLiteral("the soundfont %1 could not be loaded, so the music plays silently; "
                                    "the package %2 provides a working one")
                         .arg(soundfont, QLatin1String(SoundfontPackage)));
            fluid.reset();
        }
    }
    {
        std::lock_guard lock(m_readyMutex);
        m_fluid = std::move(fluid);
        m_ready.store(true, std::memory_order_release);
    }
    m_readyChanged.notify_all();
}

bool Synthesizer::ready() const noexcept { return m_ready.load(std::memory_order_acquire); }

bool Synthesizer::waitUntilReady(int timeoutMs)
{
    std::unique_lock lock(m_readyMutex);
    return m_readyChanged.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [this] { return ready(); });
}

bool Synthesizer::audible() const noexcept { return ready() && m_fluid != nullptr; }

void Synthesizer::reset() noexcept
{
    if (audible())
        fluid_synth_system_reset(m_fluid->synth);
}

void Synthesizer::silence() noexcept
{
    if (!audible())
        return;
    fluid_synth_t* synth = m_fluid->synth;
    fluid_synth_all_sounds_off(synth, -1);
    const int channels = fluid_synth_count_midi_channels(synth);
    for (int channel = 0; channel < channels; ++channel)
        fluid_synth_cc(synth, channel, 121, 0);
}

void Synthesizer::send(const MidiEvent& event, const MidiSong& song) noexcept
{
    if (!audible())
        return;
    fluid_synth_t* synth = m_fluid->synth;
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, event.data1); break;
    case 0x90: fluid_synth_noteon(synth, channel, event.data1, event.data2); break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, event.data1, event.data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, event.data1, event.data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, event.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, event.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, event.data1 | (event.data2 << 7)); break;
    case 0xF0:
        if (event.sysexLength > 0)
            fluid_synth_sysex(synth, reinterpret_cast<const char*>(song.sysexBytes.data() + event.sysexOffset),
                              static_cast<int>(event.sysexLength), nullptr, nullptr, nullptr, 0);
        break;
    default: break;
    }
}

void Synthesizer::write(float* left, float* right, int frames) noexcept
{
    if (audible()) {
        // write_float mixes reverb and chorus into the two channels.
        fluid_synth_write_float(m_fluid->synth, frames, left, 0, 1, right, 0, 1);
    } else {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
}
