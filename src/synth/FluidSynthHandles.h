#pragma once

#include "FluidSynthLibrary.h"

#include <QString>

#include <memory>
#include <string>

class SoundfontPresets;

// One FluidSynth synthesizer with its settings, deleted together, and the soundfont it plays:
// the preset data of the soundfont, from which each song's own soundfont is cut, and the one
// loaded now.
struct FluidSynthHandles {
    explicit FluidSynthHandles(const FluidSynthLibrary& library);
    ~FluidSynthHandles();
    FluidSynthHandles(const FluidSynthHandles&) = delete;
    FluidSynthHandles& operator=(const FluidSynthHandles&) = delete;

    const FluidSynthLibrary& api;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::string soundfontPath;
    std::unique_ptr<const SoundfontPresets> presets;
    int soundfontId = FLUID_FAILED;  // the cut loaded now, if any
};

// A synthesizer set up as the device plays it, reading soundfonts through the counting file
// access of SoundfontReads.h, with the preset data of the soundfont at `path` read but no
// soundfont loaded yet; samples load only as presets are pinned. Null where FluidSynth is
// missing or the soundfont cannot be read, which it says once on standard error.
std::unique_ptr<FluidSynthHandles> openFluidSynth(int sampleRate, const QString& soundfont);
