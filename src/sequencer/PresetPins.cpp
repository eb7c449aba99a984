#include "PresetPins.h"

#include "FluidSynthHandles.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// The preset FluidSynth selects for a program change asking for `choice`: the program itself,
// else program 0 of the percussion bank for drums, else the program in bank 0, else bank 0's first.
std::optional<ProgramChoice> presetFor(const FluidSynthLibrary& api, fluid_sfont_t* soundfont, ProgramChoice choice)
{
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

bool PresetPins::hold(FluidSynthHandles& fluid, const std::vector<ProgramChoice>& choices,
                      const std::function<bool()>& cancelled)
{
    const FluidSynthLibrary& api = fluid.api;
    fluid_sfont_t* soundfont = api.fluid_synth_get_sfont_by_id(fluid.synth, fluid.soundfontId);
    if (!soundfont)
        return true;
    std::vector<ProgramChoice> wanted;
    for (const ProgramChoice& choice : choices)
        if (const std::optional<ProgramChoice> preset = presetFor(api, soundfont, choice))
            wanted.push_back(*preset);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // Those no longer wanted are let go first, so that the memory they free can take the new
    // ones: a sample they share with a new preset is read again, which costs less than holding
    // both sets at once.
    std::vector<ProgramChoice> kept;
    for (const ProgramChoice& preset : m_held) {
        if (std::binary_search(wanted.begin(), wanted.end(), preset))
            kept.push_back(preset);
        else
            api.fluid_synth_unpin_preset(fluid.synth, fluid.soundfontId, preset.bank, preset.program);
    }
    m_held = std::move(kept);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (cancelled()) {
            // Cut short, what is pinned by then stays held: the next request will want most of it again.
            wanted.resize(i);
            std::vector<ProgramChoice> both;
            std::set_union(m_held.begin(), m_held.end(), wanted.begin(), wanted.end(), std::back_inserter(both));
            m_held = std::move(both);
            return false;
        }
        if (!std::binary_search(m_held.begin(), m_held.end(), wanted[i]))
            api.fluid_synth_pin_preset(fluid.synth, fluid.soundfontId, wanted[i].bank, wanted[i].program);
    }
    m_held = std::move(wanted);
    return true;
}
