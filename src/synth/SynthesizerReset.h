#pragma once

#include <bitset>

struct FluidSynthHandles;

// FluidSynth's system reset (sounds, controllers, tunings, channel modes and types, effects),
// except that it leaves the channels without a preset, but for those in `powerOn`, which get
// the one the reset gives them: program 0 in bank 0, or in the percussion bank on channel 10.
// With samples loaded as presets are selected, the plain reset would load the piano and the
// standard kit for every song; here they load only for the songs that play them.
void resetSynthesizer(FluidSynthHandles& fluid, std::bitset<16> powerOn) noexcept;
