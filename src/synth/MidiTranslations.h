#pragma once

#include "DrumRules.h"
#include "MidiSong.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// What the translations ask of the synthesizer, in the terms FluidSynth offers.
class TranslationTarget {
public:
    virtual ~TranslationTarget() = default;
    // The overall level, as a share of the synthesizer's own: 1 is where it starts.
    virtual void setMasterLevel(double share) noexcept = 0;
    // Every channel's pitch moved by this many cents; 0 is as the soundfont is tuned.
    virtual void setMasterTuning(double cents) noexcept = 0;
    // Whether the channel plays from the percussion bank, from its next program on.
    virtual void setDrumChannel(int channel, bool drums) noexcept = 0;
    // The channel's program chosen again, with the bank the song last selected on it.
    virtual void selectProgram(int channel, int bank, int program) noexcept = 0;
};

// Messages that the players people use act on but FluidSynth 2.3 passes over, translated into
// what it offers: GM2 master volume and master fine and coarse tuning, GS rhythm parts, and
// the drum banks of GM2 and XG (bank select 120 and 127). Every other event is left as it is.
// Used on the audio thread, with the synthesizer it translates for; it neither allocates nor
// locks.
class MidiTranslations {
public:
    // The state after power-on, which each song starts from, all of it told to the target.
    void reset(TranslationTarget& target) noexcept;
    // Called with each event before the synthesizer is given it.
    void translate(const MidiEvent& event, const MidiSong& song, TranslationTarget& target) noexcept;

private:
    static constexpr int Channels = 16;

    void systemExclusive(std::span<const std::uint8_t> sysex, TranslationTarget& target) noexcept;
    void retune(TranslationTarget& target) const noexcept;
    bool drumsFor(int channel) const noexcept;
    // Tells the target where the channel's kind has changed; true when it has.
    bool settle(int channel, TranslationTarget& target) noexcept;
    void restoreDefaults(TranslationTarget& target, bool tellAll) noexcept;

    std::array<bool, Channels> m_rhythmPart{};   // drums unless its bank says otherwise
    std::array<bool, Channels> m_drums{};        // as the target has been told
    std::array<std::uint8_t, Channels> m_bankHigh{};
    std::array<std::uint8_t, Channels> m_program{};
    int m_fineTuning = 0x2000;   // 14 bits, 0x2000 in tune
    int m_coarseTuning = 0x40;   // semitones from 0x40
    int m_level = 0x3FFF;        // 14 bits
};
