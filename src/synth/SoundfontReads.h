#pragma once

#include "FluidSynthLibrary.h"

#include <cstdint>
#include <string>

class RegularFile;
struct SoundfontCut;

// FluidSynth's soundfont loader reading the file through functions of ours, which count every
// opening of the soundfont made while this thread renders a block, which read the soundfont
// from the file the synthesizer holds open, and which let it read a song's cut of the
// soundfont (SoundfontPresets.h) under the soundfont's own name. The loader is given to the
// synthesizer, which owns and deletes it.
fluid_sfloader_t* newCountingSoundfontLoader(const FluidSynthLibrary& api, fluid_settings_t* settings);

// For as long as it lives, this thread's openings of the soundfont at `path` read `file`: the
// soundfont as it was opened, whatever has become of the name since (a file renamed over it, a
// FIFO), so that a song's samples come from the file whose preset data its cut was made from.
// Other openings open the name, a regular file only.
class ServingSoundfont {
public:
    ServingSoundfont(const RegularFile& file, const std::string& path) noexcept;
    ~ServingSoundfont();
    // Whether a read of the file has failed since: it no longer holds what its preset data
    // say, and FluidSynth, which goes on without the samples it could not load, would play
    // the presets that use them from no data at all, and crash.
    bool readFailed() const noexcept;
    ServingSoundfont(const ServingSoundfont&) = delete;
    ServingSoundfont& operator=(const ServingSoundfont&) = delete;
};

// For as long as it lives, this thread's openings of the soundfont served read the cut: the
// synthesizer loads it under the soundfont's name, so that the samples it loads later, which
// only need the sample data the two share, come from the soundfont itself, and FluidSynth's
// sample cache shares them between the cuts of one soundfont.
class ServingCut {
public:
    explicit ServingCut(const SoundfontCut& cut) noexcept;
    ~ServingCut();
    ServingCut(const ServingCut&) = delete;
    ServingCut& operator=(const ServingCut&) = delete;
};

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
