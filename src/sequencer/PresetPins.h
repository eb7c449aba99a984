#pragma once

#include "ProgramChoices.h"

#include <functional>
#include <vector>

struct FluidSynthHandles;

// The presets whose samples are kept in memory, pinned in the synthesizer. Not thread-safe:
// used only while the synthesizer is held out of the audio thread's reach.
class PresetPins {
public:
    // Lets go of the presets held before that are no longer wanted, then pins the preset
    // FluidSynth selects for each choice, loading its samples. A preset let go of frees its
    // samples only once no channel has it selected. Stops between two presets once `cancelled`
    // says so, keeping what it has pinned by then; returns false then.
    bool hold(FluidSynthHandles& fluid, const std::vector<ProgramChoice>& choices,
              const std::function<bool()>& cancelled);

    // The presets held, as (bank, program), sorted.
    const std::vector<ProgramChoice>& held() const { return m_held; }

private:
    std::vector<ProgramChoice> m_held;
};
