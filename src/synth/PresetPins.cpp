#include "PresetPins.h"

#include "FluidSynthHandles.h"
#include "SoundfontPresets.h"
#include "SoundfontReads.h"

#include <algorithm>

bool PresetPins::hold(FluidSynthHandles& fluid, const SongPrograms& programs, const std::function<bool()>& cancelled)
{
    const FluidSynthLibrary& api = fluid.api;
    const std::vector<PresetKeys> wanted = fluid.presets->presetsFor(programs);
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
