#pragma once

#include "FluidSynthLibrary.h"

#include <QString>

#include <memory>

// One FluidSynth synthesizer with its settings and soundfont, deleted together.
struct FluidSynthHandles {
    explicit FluidSynthHandles(const FluidSynthLibrary& library) : api(library) {}
    ~FluidSynthHandles();
    FluidSynthHandles(const FluidSynthHandles&) = delete;
    FluidSynthHandles& operator=(const FluidSynthHandles&) = delete;

    const FluidSynthLibrary& api;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int soundfontId = FLUID_FAILED;
};

// A synthesizer set up as the device plays it, with the soundfont at `path` read through the
// counting file access of SoundfontReads.h; its samples load only as presets are pinned.
// Null where FluidSynth is missing or the soundfont cannot be loaded, which it says once on
// standard error.
std::unique_ptr<FluidSynthHandles> openFluidSynth(int sampleRate, const QString& soundfont);
