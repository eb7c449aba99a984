#pragma once

#include "ProgramChoices.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class RegularFile;

// A preset a song may play, with the keys it may play it with.
struct PresetKeys {
    ProgramChoice preset;
    std::bitset<128> keys;
};

// A soundfont as the synthesizer is given it for one song: the big soundfont's bytes up to its
// preset data, which hold its sample data untouched (so that the samples' offsets stay valid and
// they are still read only as their presets are pinned), followed by preset data of its own.
struct SoundfontCut {
    std::string path;               // the big soundfont, whose name it loads under
    std::uint64_t keptBytes = 0;    // read from the big soundfont, but for the RIFF size
    std::vector<std::uint8_t> presetData;  // the LIST 'pdta' chunk that follows them

    std::uint64_t size() const { return keptBytes + presetData.size(); }
};

// The preset data of a soundfont (the presets, their instruments and the sample headers), read
// once: a few hundred kilobytes, where FluidSynth's own structures for every preset of a large
// soundfont take megabytes. From it the synthesizer cuts each song's soundfont.
class SoundfontPresets {
public:
    // Nothing where the file is not a soundfont whose preset data FluidSynth could read, or
    // where `path` does not name a regular file that can be read.
    static std::optional<SoundfontPresets> read(const std::string& path);
    static std::optional<SoundfontPresets> read(const RegularFile& file);

    // The presets the soundfont has, as (bank, program), in its order.
    std::vector<ProgramChoice> presets() const;
    bool has(ProgramChoice preset) const;

    // The presets FluidSynth selects for the song's programs, each once and sorted, with the keys
    // the song may play with any program that selects it.
    std::vector<PresetKeys> presetsFor(const SongPrograms& programs) const;

    // The soundfont holding only `presets` (each once), the instruments they use and every sample
    // header. Of their zones, those whose key range meets none of the keys are left out; the
    // global zones and every velocity layer of a key stay, so that FluidSynth plays each of the
    // keys exactly as from the whole soundfont.
    SoundfontCut cut(const std::string& path, const std::vector<PresetKeys>& presets) const;

private:
    // The preset FluidSynth selects for a program change asking for `choice`: the program itself,
    // else program 0 of the percussion bank for drums, else the program in bank 0, else bank 0's
    // first.
    std::optional<ProgramChoice> presetFor(ProgramChoice choice) const;

    // The records of one sub-chunk of the preset data, its terminal record included.
    struct Records {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;  // of one record

        std::size_t count() const { return bytes.size() / size; }
        const std::uint8_t* at(std::size_t i) const { return bytes.data() + i * size; }
    };
    // Zones and their lists, for presets and instruments alike.
    struct Level {
        Records headers;  // phdr or inst
        Records bags;
        Records modulators;
        Records generators;
    };

    static bool readLevel(std::span<const std::uint8_t>& data, Level& level, const char* const ids[4],
                          std::size_t headerSize);

    std::uint64_t m_presetDataOffset = 0;
    Level m_presets;
    Level m_instruments;
    Records m_samples;
};
