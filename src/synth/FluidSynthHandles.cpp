/*
 * Builds a FluidSynth synthesizer and keeps the soundfont file and its preset data beside it.
 * openFluidSynth creates settings, then the synthesizer, then adds the loader and reads the
 * soundfont, giving up with null if the library, synthesizer or soundfont cannot be had. Later,
 * soundfontChanged tells whether readSoundfont has to run again. File and presets are set together
 * and dropped together, so one is never held without the other.
 */
#include "FluidSynthHandles.h"

#include "Diagnostics.h"
#include "FileNames.h"
#include "RegularFile.h"
#include "SoundfontPresets.h"
#include "SoundfontReads.h"

#include <QFile>

#include <cstdio>
#include <mutex>

namespace {

constexpr const char* SoundfontPackage = "fluid-soundfont-gm";

// One flag serves every call, so whichever message comes first is the only one printed in the run,
// even if a later one differs.
void warnOnce(const QString& message)
{
    static std::once_flag once;
    std::call_once(once, [&] { std::fprintf(stderr, "orvalle: %s\n", qPrintable(message)); });
}

}  // namespace

FluidSynthHandles::FluidSynthHandles(const FluidSynthLibrary& library) : api(library) {}

// The synthesizer goes before the settings it was created from. The presets and the open file are
// members, so they outlive this body and are released after both.
FluidSynthHandles::~FluidSynthHandles()
{
    if (synth)
        api.delete_fluid_synth(synth);
    if (settings)
        api.delete_fluid_settings(settings);
}

bool FluidSynthHandles::readSoundfont(const std::string& path)
{
    // An empty problem clears the old state without logging anything.
    forgetSoundfont(QString());
    // Kept even when reading fails, so that the messages can name the file.
    soundfontPath = path;
    try {
        // Held locally until the presets are read; on failure it closes here and both members stay
        // null. A FileError becomes the problem text, while other exceptions pass to the caller.
        auto file = std::make_unique<const RegularFile>(nameFromBytes(path));
        if (std::optional<SoundfontPresets> read = SoundfontPresets::read(*file)) {
            presets = std::make_unique<const SoundfontPresets>(std::move(*read));
            soundfontFile = std::move(file);
            return true;
        }
        soundfontProblem = QStringLiteral("not a soundfont, or damaged");
    } catch (const FileError& error) {
        soundfontProblem = QString::fromStdString(error.what());
    }
    logFailureOnce(Subsystem::Synth, "the soundfont " + path + " is not loaded: " + soundfontProblem.toStdString());
    return false;
}

// Leaves soundfontPath as it is, for the message below and for later comparison by
// soundfontChanged.
void FluidSynthHandles::forgetSoundfont(const QString& problem)
{
    presets.reset();
    soundfontFile.reset();
    soundfontProblem = problem;
    if (!problem.isEmpty())
        logFailureOnce(Subsystem::Synth, "the soundfont " + soundfontPath + " is let go: " + problem.toStdString());
}

bool FluidSynthHandles::soundfontChanged() const
{
    // With no file held the first test decides, so the null pointer is not followed and a failed
    // read counts as changed.
    return !soundfontFile || soundfontFile->changedSince(nameFromBytes(soundfontPath));
}

std::unique_ptr<FluidSynthHandles> openFluidSynth(int sampleRate, const QString& soundfont)
{
    const FluidSynthLibrary* api = fluidSynth();
    if (!api) {
        // Without FluidSynth there is nothing to load; opening it has said so.
        return nullptr;
    }
    // An empty name ends here as well, and the message then says that none is configured.
    if (!QFile::exists(soundfont)) {
        warnOnce(QStringLiteral("no General MIDI soundfont at %1, so the music plays silently; "
                                "the package %2 provides one")
                     .arg(soundfont.isEmpty() ? QStringLiteral("(none configured)") : soundfont,
                          QLatin1String(SoundfontPackage)));
        return nullptr;
    }
    // Owns whatever is created from here on, so the early return below frees a half-built set.
    auto fluid = std::make_unique<FluidSynthHandles>(*api);
    fluid->settings = api->new_fluid_settings();
    // The options are set before the synthesizer is created, as it takes its configuration from
    // them. If the settings are null, synth stays null and the check further down reports it.
    if (fluid->settings) {
        api->fluid_settings_setnum(fluid->settings, "synth.sample-rate", sampleRate);
        // Samples load when a preset is selected or pinned; the synthesizer pins them ahead of the song.
        api->fluid_settings_setint(fluid->settings, "synth.dynamic-sample-loading", 1);
        // The threads that use the synthesizer take turns through a lock the audio thread
        // never waits for, so it needs no lock of its own that it could wait on.
        api->fluid_settings_setint(fluid->settings, "synth.threadsafe-api", 0);
        api->fluid_settings_setint(fluid->settings, "synth.reverb.active", 1);
        api->fluid_settings_setint(fluid->settings, "synth.chorus.active", 1);
        fluid->synth = api->new_fluid_synth(fluid->settings);
    }
    if (fluid->synth) {
        // The synthesizer takes ownership of the loader, so the handles do not delete it. Added
        // before any soundfont is loaded, so that loads can go through it.
        if (fluid_sfloader_t* loader = newCountingSoundfontLoader(*api, fluid->settings))
            api->fluid_synth_add_sfloader(fluid->synth, loader);
    }
    // The soundfont is read only once a synthesizer exists. Reading fills the file and presets but
    // loads nothing into the synthesizer, so soundfontId remains FLUID_FAILED.
    if (!fluid->synth || !fluid->readSoundfont(bytesOfName(soundfont).toStdString())) {
        warnOnce(QStringLiteral("the soundfont %1 could not be loaded, so the music plays silently; "
                                "the package %2 provides a working one")
                     .arg(soundfont, QLatin1String(SoundfontPackage)));
        return nullptr;
    }
    return fluid;
}
