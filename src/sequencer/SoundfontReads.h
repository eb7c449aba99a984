#pragma once

#include "FluidSynthLibrary.h"

#include <cstdint>

// FluidSynth's soundfont loader reading the file through functions of ours, which count every
// opening of the soundfont made while this thread renders a block. The loader is given to the
// synthesizer, which owns and deletes it.
fluid_sfloader_t* newCountingSoundfontLoader(const FluidSynthLibrary& api, fluid_settings_t* settings);

// Marks the calling thread as rendering a block for as long as it lives.
class RenderingMark {
public:
    explicit RenderingMark(bool rendering) noexcept;
    ~RenderingMark();
    RenderingMark(const RenderingMark&) = delete;
    RenderingMark& operator=(const RenderingMark&) = delete;
};

// How often, in this process, samples have been read from a soundfont while a block was being
// rendered.
std::uint64_t soundfontReadsWhileRendering() noexcept;
