#include "SynthesizerReset.h"

#include "FluidSynthHandles.h"

namespace {

// Past every bank a song can select: with the soundfont's banks shifted this far, the reset
// finds no preset for any channel.
constexpr int BeyondEveryBank = 1 << 14;

}  // namespace

void resetSynthesizer(FluidSynthHandles& fluid, std::bitset<16> powerOn) noexcept
{
    const FluidSynthLibrary& api = fluid.api;
    fluid_synth_t* synth = fluid.synth;
    api.fluid_synth_set_bank_offset(synth, fluid.soundfontId, BeyondEveryBank);
    api.fluid_synth_system_reset(synth);
    api.fluid_synth_set_bank_offset(synth, fluid.soundfontId, 0);
    // The reset has set each channel's bank to its power-on one, which the program change
    // looks in, as the reset itself would have.
    const int channels = api.fluid_synth_count_midi_channels(synth);
    for (int channel = 0; channel < channels && channel < static_cast<int>(powerOn.size()); ++channel)
        if (powerOn[static_cast<std::size_t>(channel)])
            api.fluid_synth_program_change(synth, channel, 0);
}
