#pragma once

#include "ProgramChoices.h"

#include <functional>
#include <vector>

struct FluidSynthHandles;

// The song's own soundfont, cut from the synthesizer's for the presets the song may select, and
// the presets of it whose samples are kept in memory, pinned. Not thread-safe: used only while
// the synthesizer is held out of the audio thread's reach.
class PresetPins {
public:
    // Loads the soundfont cut for `programs` in place of the one before, which no channel may
    // have selected: with the presets FluidSynth selects for the programs (through its
    // fallbacks), and of these only the zones for the keys the song plays with them. Then pins
    // its presets, loading their samples; FluidSynth's sample cache keeps those the previous
    // soundfont held and this one needs. Stops between two presets once `cancelled` says so,
    // keeping what it has pinned by then; returns false then. What still sounds of the
    // previous soundfont is cut, so that it goes at once. Every read of the soundfont meanwhile
    // reads the file held open. Loads nothing while the soundfont cannot be read; where a read
    // fails (the file has shrunk since its preset data were read), none stays loaded and the
    // soundfont is forgotten.
    bool hold(FluidSynthHandles& fluid, const SongPrograms& programs, const std::function<bool()>& cancelled);

    // Unloads the song's soundfont, as hold() unloads the one before, so that none is loaded.
    void letGo(FluidSynthHandles& fluid);

    // The presets held, as (bank, program), sorted.
    const std::vector<ProgramChoice>& held() const { return m_held; }

private:
    // Unpins the presets held of `soundfont`, then unloads it.
    void unload(FluidSynthHandles& fluid, int soundfont) const;

    std::vector<ProgramChoice> m_held;
};
