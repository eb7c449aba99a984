#pragma once

#include "FluidSynthLibrary.h"

#include <QString>

#include <memory>
#include <string>

class RegularFile;
class SoundfontPresets;

// One FluidSynth synthesizer with its settings, deleted together, and the soundfont it plays:
// the file, held open, that every read of the soundfont reads; the preset data of it, from which
// each song's own soundfont is cut; and the cut loaded now.
struct FluidSynthHandles {
    explicit FluidSynthHandles(const FluidSynthLibrary& library);
    ~FluidSynthHandles();
    FluidSynthHandles(const FluidSynthHandles&) = delete;
    FluidSynthHandles& operator=(const FluidSynthHandles&) = delete;

    // Reads the soundfont at `path` afresh and holds it open from then on, in place of the one
    // read before, none of whose cuts may still be loaded. False, and no soundfont held, where
    // it cannot be read; soundfontProblem then says why.
    bool readSoundfont(const std::string& path);
    // No soundfont held any more, for the reason given; none of its cuts may still be loaded.
    void forgetSoundfont(const QString& problem);
    // Whether the soundfont must be read again before the next cut: the file held has changed
    // since it was read, or the name now leads to another file, or none is held.
    bool soundfontChanged() const;

    const FluidSynthLibrary& api;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::string soundfontPath;
    std::unique_ptr<const RegularFile> soundfontFile;  // null while the soundfont cannot be read
    std::unique_ptr<const SoundfontPresets> presets;  // of soundfontFile
    QString soundfontProblem;  // why no soundfont is held, in a few words
    int soundfontId = FLUID_FAILED;  // the cut loaded now, if any
};

// A synthesizer set up as the device plays it, reading soundfonts through the counting file
// access of SoundfontReads.h, with the soundfont at `path` read but no soundfont loaded yet;
// samples load only as presets are pinned. Null where FluidSynth is missing or the soundfont
// cannot be read, which it says once on standard error.
std::unique_ptr<FluidSynthHandles> openFluidSynth(int sampleRate, const QString& soundfont);
