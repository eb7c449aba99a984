#include "PresetPins.h"

#include "Diagnostics.h"
#include "FluidSynthHandles.h"
#include "SoundfontPresets.h"
#include "SoundfontReads.h"

#include <algorithm>
#include <array>

namespace {

// FluidSynth frees a soundfont only once no voice holds its samples; otherwise it frees it later
// from a timer thread of its own, which it never joins: a thread's stack left behind at every
// song, and a thread that frees the soundfont while this one loads the next. So the voices
// still sounding (the release tails a reset leaves) are cut, and rendered into nothing until
// they have ended, which takes a block.
void endVoices(FluidSynthHandles& fluid)
{
    const FluidSynthLibrary& api = fluid.api;
    constexpr int Frames = 64;
    constexpr int MostBlocks = 4;
    std::array<float, Frames> left{};
    std::array<float, Frames> right{};
    api.fluid_synth_all_sounds_off(fluid.synth, -1);
    for (int block = 0; block < MostBlocks && api.fluid_synth_get_active_voice_count(fluid.synth) > 0; ++block)
        api.fluid_synth_write_float(fluid.synth, Frames, left.data(), 0, 1, right.data(), 0, 1);
}

}  // namespace

bool PresetPins::hold(FluidSynthHandles& fluid, const SongPrograms& programs, const std::function<bool()>& cancelled)
{
    if (!fluid.presets) {
        // The soundfont cannot be read: the song plays silently.
        return true;
    }
    const FluidSynthLibrary& api = fluid.api;
    const ServingSoundfont file(*fluid.soundfontFile, fluid.soundfontPath);
    const std::vector<PresetKeys> wanted = fluid.presets->presetsFor(programs);
    int loaded = FLUID_FAILED;
    {
        const SoundfontCut cut = fluid.presets->cut(fluid.soundfontPath, wanted);
        const ServingCut serving(cut);
        loaded = api.fluid_synth_sfload(fluid.synth, fluid.soundfontPath.c_str(), 0);
    }
    if (loaded == FLUID_FAILED) {
        logFailureOnce(Subsystem::Synth,
                       "the song's cut of " + fluid.soundfontPath
                           + " did not load; the song plays with the presets held before");
        if (file.readFailed()) {
            letGo(fluid);
            fluid.forgetSoundfont(QStringLiteral("it cannot be read"));
        }
        return true;
    }
    const int previous = fluid.soundfontId;
    fluid.soundfontId = loaded;

    // Those the previous soundfont held first, while their samples are still in the cache; then
    // the previous soundfont goes, freeing what this one does not share, before the others load.
    std::vector<ProgramChoice> pinned;
    bool done = true;
    const auto pin = [&](bool heldBefore) {
        for (const PresetKeys& preset : wanted) {
            if (!done || std::binary_search(m_held.begin(), m_held.end(), preset.preset) != heldBefore)
                continue;
            if (cancelled()) {
                // Cut short, what is pinned by then stays held.
                done = false;
                return;
            }
            api.fluid_synth_pin_preset(fluid.synth, loaded, preset.preset.bank, preset.preset.program);
            pinned.push_back(preset.preset);
        }
    };
    pin(true);
    unload(fluid, previous);
    pin(false);
    std::sort(pinned.begin(), pinned.end());
    m_held = std::move(pinned);
    if (file.readFailed()) {
        letGo(fluid);
        fluid.forgetSoundfont(QStringLiteral("its samples cannot be read"));
        return true;
    }
    return done;
}

void PresetPins::letGo(FluidSynthHandles& fluid)
{
    unload(fluid, fluid.soundfontId);
    fluid.soundfontId = FLUID_FAILED;
    m_held.clear();
}

void PresetPins::unload(FluidSynthHandles& fluid, int soundfont) const
{
    if (soundfont == FLUID_FAILED)
        return;
    for (const ProgramChoice& preset : m_held)
        fluid.api.fluid_synth_unpin_preset(fluid.synth, soundfont, preset.bank, preset.program);
    endVoices(fluid);
    fluid.api.fluid_synth_sfunload(fluid.synth, soundfont, 0);
}
