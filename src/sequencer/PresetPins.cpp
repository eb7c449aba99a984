#include "PresetPins.h"

#include "FluidSynthHandles.h"
#include "SoundfontPresets.h"
#include "SoundfontReads.h"

#include <algorithm>

namespace {

// The presets FluidSynth selects for the song's programs, each once and sorted, with the keys
// the song may play with any program that selects it.
std::vector<PresetKeys> presetsFor(const SoundfontPresets& soundfont, const SongPrograms& programs)
{
    std::vector<PresetKeys> presets;
    for (std::size_t i = 0; i < programs.choices.size(); ++i) {
        const std::optional<ProgramChoice> preset = soundfont.presetFor(programs.choices[i]);
        if (!preset)
            continue;
        const auto same = std::find_if(presets.begin(), presets.end(),
                                       [&preset](const PresetKeys& p) { return p.preset == *preset; });
        if (same == presets.end())
            presets.push_back({*preset, programs.keys[i]});
        else
            same->keys |= programs.keys[i];
    }
    std::sort(presets.begin(), presets.end(),
              [](const PresetKeys& a, const PresetKeys& b) { return a.preset < b.preset; });
    return presets;
}

}  // namespace

bool PresetPins::hold(FluidSynthHandles& fluid, const SongPrograms& programs, const std::function<bool()>& cancelled)
{
    const FluidSynthLibrary& api = fluid.api;
    const std::vector<PresetKeys> wanted = presetsFor(*fluid.presets, programs);
    int loaded = FLUID_FAILED;
    {
        const SoundfontCut cut = fluid.presets->cut(fluid.soundfontPath, wanted);
        const ServingCut serving(cut);
        loaded = api.fluid_synth_sfload(fluid.synth, fluid.soundfontPath.c_str(), 0);
    }
    if (loaded == FLUID_FAILED)
        return true;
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
    if (previous != FLUID_FAILED) {
        for (const ProgramChoice& preset : m_held)
            api.fluid_synth_unpin_preset(fluid.synth, previous, preset.bank, preset.program);
        api.fluid_synth_sfunload(fluid.synth, previous, 0);
    }
    pin(false);
    std::sort(pinned.begin(), pinned.end());
    m_held = std::move(pinned);
    return done;
}
