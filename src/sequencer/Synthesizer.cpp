/*
 * Loads FluidSynth and a soundfont on a background thread, keeps the samples a song needs pinned
 * in memory, and turns MIDI events into FluidSynth calls and blocks of audio. load() builds the
 * handles privately and publishes them under m_useMutex; prepare() pins presets under that same
 * mutex, or leaves its choices in m_waiting for load() to pin. The audio thread takes a Use for a
 * block and, owning it, calls reset(), silence(), send() and write(). Without handles these do
 * nothing, except that write() fills the block with zeros.
 */
#include "Synthesizer.h"

#include "FluidSynthLibrary.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

// Owns one synthesizer with its settings, and may be destroyed half built: each handle is deleted
// only where it was made.
struct FluidSynthHandles {
    explicit FluidSynthHandles(const FluidSynthLibrary& library) : api(library) {}
    FluidSynthHandles(const FluidSynthHandles&) = delete;
    FluidSynthHandles& operator=(const FluidSynthHandles&) = delete;

    const FluidSynthLibrary& api;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int soundfontId = FLUID_FAILED;
    // The order matters: hold() searches this list with binary_search.
    std::vector<ProgramChoice> held;  // pinned, sorted

    ~FluidSynthHandles()
    {
        // The synthesizer goes before the settings it was created from, which FluidSynth requires
        // to outlive it.
        if (synth)
            api.delete_fluid_synth(synth);
        if (settings)
            api.delete_fluid_settings(settings);
    }
};

namespace {

constexpr const char* SoundfontPackage = "fluid-soundfont-gm";

void warnOnce(const QString& message)
{
    // One flag serves every message, so only the first warning of the process is printed, even if
    // a later one differs.
    static std::once_flag once;
    std::call_once(once, [&] { std::fprintf(stderr, "orvalle: %s\n", qPrintable(message)); });
}

// Set while this thread renders a block, so that the soundfont's file callbacks can tell.
thread_local bool t_rendering = false;
std::atomic<std::uint64_t> s_loadsWhileRendering{0};

// FluidSynth reads the soundfont through these, at the first load and whenever it loads samples.
void* openSoundfont(const char* path)
{
    if (t_rendering)
        s_loadsWhileRendering.fetch_add(1, std::memory_order_relaxed);
    return std::fopen(path, "rb");
}

int readSoundfont(void* buffer, fluid_long_long_t count, void* handle)
{
    // Read as a single item of count bytes, so that a partial read counts as a failure.
    return std::fread(buffer, static_cast<std::size_t>(count), 1, static_cast<std::FILE*>(handle)) == 1 ? FLUID_OK
                                                                                                     : FLUID_FAILED;
}

int seekSoundfont(void* handle, fluid_long_long_t offset, int origin)
{
    return fseeko(static_cast<std::FILE*>(handle), static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t tellSoundfont(void* handle) { return ftello(static_cast<std::FILE*>(handle)); }

int closeSoundfont(void* handle) { return std::fclose(static_cast<std::FILE*>(handle)) == 0 ? FLUID_OK : FLUID_FAILED; }

// The preset FluidSynth selects for a program change asking for `choice`: the program itself,
// else program 0 of the percussion bank for drums, else the program in bank 0, else bank 0's first.
std::optional<ProgramChoice> presetFor(const FluidSynthLibrary& api, fluid_sfont_t* soundfont, ProgramChoice choice)
{
    // For example, bank 8 program 80 becomes bank 0 program 80 where the variation is missing, and
    // bank 0 program 0 where that is missing too. Percussion never falls back to a melodic bank.
    // Pinning must follow the same path as the program change, or the preset selected during a
    // block would not be the one loaded.
    const auto exists = [&api, soundfont](int bank, int program) {
        return api.fluid_sfont_get_preset(soundfont, bank, program) != nullptr;
    };
    if (exists(choice.bank, choice.program))
        return choice;
    if (choice.bank == ProgramChoice::PercussionBank) {
        if (exists(ProgramChoice::PercussionBank, 0))
            return ProgramChoice{ProgramChoice::PercussionBank, 0};
        return std::nullopt;
    }
    if (exists(0, choice.program))
        return ProgramChoice{0, choice.program};
    if (exists(0, 0))
        return ProgramChoice{0, 0};
    return std::nullopt;
}

}  // namespace

Synthesizer::Use::Use(std::mutex& mutex) noexcept : m_lock(mutex, std::try_to_lock)
{
    // Set only where the lock was won; a thread that failed to get it renders nothing with the
    // synthesizer.
    t_rendering = m_lock.owns_lock();
}

// The body runs before m_lock is destroyed, so the flag is down before another thread can take the
// mutex.
Synthesizer::Use::~Use() { t_rendering = false; }

Synthesizer::Synthesizer(int sampleRate, const QString& soundfont, bool load)
    : m_sampleRate(sampleRate), m_soundfont(soundfont)
{
    if (!load) {
        // Nothing will load, so startLoading() finds it done.
        std::call_once(m_loadStarted, [] {});
        // Ready with m_fluid null is the silent state: audible() stays false, and prepare()
        // returns without pinning.
        m_ready.store(true, std::memory_order_release);
    }
}

void Synthesizer::startLoading()
{
    std::call_once(m_loadStarted, [this] { m_loader = std::thread([this] { load(); }); });
}

Synthesizer::~Synthesizer()
{
    // The loading thread uses this object's members, so destruction waits for a load under way,
    // however long it takes.
    if (m_loader.joinable())
        m_loader.join();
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
        // The string is a copy made by FluidSynth for the caller, so it goes back through
        // FluidSynth's own free.
        api->fluid_free(path);
        api->delete_fluid_settings(settings);
    }
    candidates.append(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"));
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    // No candidate exists, but the fixed path is still returned, which lets load() name a place in
    // its warning.
    return candidates.constLast();
}

// Runs on the loading thread. The slow work fills a local handle set without any lock; a failure
// leaves it null, and the end is the same either way: m_ready becomes true, so waiters wake even
// when nothing could be loaded.
void Synthesizer::load()
{
    const FluidSynthLibrary* api = fluidSynth();
    const QString soundfont = m_soundfont.isEmpty() ? defaultSoundfont() : m_soundfont;
    auto fluid = api ? std::make_unique<FluidSynthHandles>(*api) : nullptr;
    if (!fluid) {
        // Without FluidSynth there is nothing to load; opening it has said so.
    } else if (!QFileInfo(soundfont).isFile()) {
        warnOnce(QStringLiteral("no General MIDI soundfont at %1, so the music plays silently; "
                                "the package %2 provides one")
                     .arg(soundfont.isEmpty() ? QStringLiteral("(none configured)") : soundfont,
                          QLatin1String(SoundfontPackage)));
        fluid.reset();
    } else {
        fluid->settings = api->new_fluid_settings();
        if (fluid->settings) {
            // These settings come before new_fluid_synth(), which reads them as it builds the
            // synthesizer.
            api->fluid_settings_setnum(fluid->settings, "synth.sample-rate", m_sampleRate);
            // Samples load when a preset is selected or pinned; prepare() pins them ahead of the song.
            api->fluid_settings_setint(fluid->settings, "synth.dynamic-sample-loading", 1);
            // The threads that use the synthesizer take turns through m_useMutex, which the
            // audio thread never waits for, so it needs no lock of its own that it could wait on.
            api->fluid_settings_setint(fluid->settings, "synth.threadsafe-api", 0);
            api->fluid_settings_setint(fluid->settings, "synth.reverb.active", 1);
            api->fluid_settings_setint(fluid->settings, "synth.chorus.active", 1);
            fluid->synth = api->new_fluid_synth(fluid->settings);
        }
        if (fluid->synth) {
            fluid_sfloader_t* loader = api->new_fluid_defsfloader(fluid->settings);
            if (loader) {
                api->fluid_sfloader_set_callbacks(loader, openSoundfont, readSoundfont, seekSoundfont, tellSoundfont,
                                                  closeSoundfont);
                // Added before the soundfont is loaded, so that this load already goes through the
                // callbacks. The synthesizer owns the loader from here on.
                api->fluid_synth_add_sfloader(fluid->synth, loader);
            }
            fluid->soundfontId = api->fluid_synth_sfload(fluid->synth, soundfont.toLocal8Bit().constData(), 1);
        }
        if (!fluid->synth || fluid->soundfontId == FLUID_FAILED) {
            warnOnce(QStringLiteral("the soundfont %1 could not be loaded, so the music plays silently; "
                                    "the package %2 provides a working one")
                         .arg(soundfont, QLatin1String(SoundfontPackage)));
            fluid.reset();
        }
    }
    {
        // Held across both the pinning and the change to ready. A concurrent prepare() therefore
        // either stored its choices before this point, and they are pinned here, or finds the
        // synthesizer ready and pins them itself.
        std::lock_guard use(m_useMutex);
        if (fluid) {
            // With no song waiting, the presets the channels select after a reset are pinned:
            // program 0 of bank 0 and of the percussion bank.
            const std::vector<ProgramChoice> afterReset{{0, 0}, {ProgramChoice::PercussionBank, 0}};
            hold(*fluid, m_waiting.empty() ? afterReset : m_waiting);
        }
        m_waiting.clear();
        // Taken so that a waiter cannot test ready(), miss the notification and then sleep.
        // m_useMutex is always locked first of the two.
        std::lock_guard lock(m_readyMutex);
        // Must precede the release store below: whoever sees m_ready true through its acquire load
        // also sees the handles.
        m_fluid = std::move(fluid);
        m_ready.store(true, std::memory_order_release);
    }
    m_readyChanged.notify_all();
}

void Synthesizer::prepare(const MidiSong& song)
{
    // Worked out before the lock is taken, to keep the audio thread out for less time.
    std::vector<ProgramChoice> choices = programChoices(song);
    startLoading();
    std::lock_guard use(m_useMutex);
    if (!ready()) {
        // Replaces the choices of an earlier song still waiting; only the latest song's are
        // pinned.
        m_waiting = std::move(choices);
        return;
    }
    if (!m_fluid)
        return;
    // The previous song's presets leave the channels first, so letting them go frees them now.
    m_fluid->api.fluid_synth_system_reset(m_fluid->synth);
    hold(*m_fluid, choices);
}

// The caller holds m_useMutex. Goes from the held set to the wanted one by their difference: with
// (0,0) and (0,5) held and (0,5) and (0,40) wanted, it pins (0,40), unpins (0,0) and leaves (0,5)
// alone.
void Synthesizer::hold(FluidSynthHandles& fluid, const std::vector<ProgramChoice>& choices)
{
    const FluidSynthLibrary& api = fluid.api;
    fluid_sfont_t* soundfont = api.fluid_synth_get_sfont_by_id(fluid.synth, fluid.soundfontId);
    if (!soundfont)
        return;
    std::vector<ProgramChoice> wanted;
    for (const ProgramChoice& choice : choices)
        if (const std::optional<ProgramChoice> preset = presetFor(api, soundfont, choice))
            wanted.push_back(*preset);
    std::sort(wanted.begin(), wanted.end());
    // Several choices may fall back to one preset. Each is kept once, so that one pin is matched
    // by one unpin later.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // Pinned before the others are let go, so that samples both share stay in memory.
    for (const ProgramChoice& preset : wanted)
        if (!std::binary_search(fluid.held.begin(), fluid.held.end(), preset))
            api.fluid_synth_pin_preset(fluid.synth, fluid.soundfontId, preset.bank, preset.program);
    for (const ProgramChoice& preset : fluid.held)
        if (!std::binary_search(wanted.begin(), wanted.end(), preset))
            api.fluid_synth_unpin_preset(fluid.synth, fluid.soundfontId, preset.bank, preset.program);
    fluid.held = std::move(wanted);
}

std::vector<ProgramChoice> Synthesizer::heldPresets() const
{
    std::lock_guard use(m_useMutex);
    return m_fluid ? m_fluid->held : std::vector<ProgramChoice>{};
}

std::uint64_t Synthesizer::loadsWhileRendering() noexcept
{
    return s_loadsWhileRendering.load(std::memory_order_relaxed);
}

Synthesizer::Use Synthesizer::tryUse() noexcept { return Use(m_useMutex); }

bool Synthesizer::ready() const noexcept { return m_ready.load(std::memory_order_acquire); }

bool Synthesizer::waitUntilReady(int timeoutMs)
{
    startLoading();
    std::unique_lock lock(m_readyMutex);
    // A negative timeout counts as 0 and only tests the state. True means that loading is over,
    // not that there is sound.
    return m_readyChanged.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [this] { return ready(); });
}

// ready() is tested first, since m_fluid may be read only after its acquire load has returned
// true.
bool Synthesizer::audible() const noexcept { return ready() && m_fluid != nullptr; }

void Synthesizer::reset() noexcept
{
    if (audible())
        m_fluid->api.fluid_synth_system_reset(m_fluid->synth);
}

void Synthesizer::silence() noexcept
{
    if (!audible())
        return;
    const FluidSynthLibrary& api = m_fluid->api;
    fluid_synth_t* synth = m_fluid->synth;
    // Channel -1 stands for all channels. Sounds are cut without their release, and controller 121
    // then resets the controllers; unlike reset(), the programs stay selected.
    api.fluid_synth_all_sounds_off(synth, -1);
    const int channels = api.fluid_synth_count_midi_channels(synth);
    for (int channel = 0; channel < channels; ++channel)
        api.fluid_synth_cc(synth, channel, 121, 0);
}

void Synthesizer::send(const MidiEvent& event, const MidiSong& song) noexcept
{
    if (!audible())
        return;
    const FluidSynthLibrary& api = m_fluid->api;
    fluid_synth_t* synth = m_fluid->synth;
    // The low four bits of the status are the channel and the high four the kind: 0x93 is a
    // note-on for channel 3, counted from 0.
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
    case 0x80: api.fluid_synth_noteoff(synth, channel, event.data1); break;
    case 0x90: api.fluid_synth_noteon(synth, channel, event.data1, event.data2); break;
    case 0xA0: api.fluid_synth_key_pressure(synth, channel, event.data1, event.data2); break;
    case 0xB0: api.fluid_synth_cc(synth, channel, event.data1, event.data2); break;
    case 0xC0: api.fluid_synth_program_change(synth, channel, event.data1); break;
    case 0xD0: api.fluid_synth_channel_pressure(synth, channel, event.data1); break;
    // Two 7-bit halves make a 14-bit value, low half first: 0 and 64 give 8192, the centre,
    // meaning no bend.
    case 0xE0: api.fluid_synth_pitch_bend(synth, channel, event.data1 | (event.data2 << 7)); break;
    case 0xF0:
        // An empty body is skipped. The final 0 turns off FluidSynth's dry run, so the message
        // takes effect.
        if (const std::span<const std::uint8_t> body = song.sysexOf(event); !body.empty())
            api.fluid_synth_sysex(synth, reinterpret_cast<const char*>(body.data()), static_cast<int>(body.size()),
                                  nullptr, nullptr, nullptr, 0);
        break;
    default: break;
    }
}

// Fills two separate buffers of `frames` samples each, starting at index 0 with a step of 1, and
// moves the synthesizer on by that many frames.
void Synthesizer::write(float* left, float* right, int frames) noexcept
{
    if (audible()) {
        // write_float mixes reverb and chorus into the two channels.
        m_fluid->api.fluid_synth_write_float(m_fluid->synth, frames, left, 0, 1, right, 0, 1);
    } else {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
}
