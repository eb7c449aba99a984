#pragma once

#include "DrumRules.h"
#include "MidiSong.h"
#include "TuningControls.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>

// What the translations ask of the synthesizer, in the terms FluidSynth offers.
class TranslationTarget {
public:
    virtual ~TranslationTarget() = default;
    // The overall level, as a share of the synthesizer's own: 1 is where it starts.
    virtual void setMasterLevel(double share) noexcept = 0;
    // The channel's pitch moved by these semitones and cents; 0 and 0 are as the soundfont is
    // tuned. A scale tuning of the song's own adds to it.
    virtual void setChannelTuning(int channel, int semitones, double cents) noexcept = 0;
    // How far the pitch wheel bends the channel at its ends, in whole semitones.
    virtual void setBendRange(int channel, int semitones) noexcept = 0;
    // The channel's pitch wheel, 0 to 0x3FFF, 0x2000 at rest.
    virtual void bendPitch(int channel, int value) noexcept = 0;
    // Reset All Controllers on the channel.
    virtual void resetControllers(int channel) noexcept = 0;
    // Everything back to power-on: programs, controllers, bends, registered parameters, the
    // channels' kinds, no sound.
    virtual void resetSystem() noexcept = 0;
    // Whether the channel plays from the percussion bank, from its next program on.
    virtual void setDrumChannel(int channel, bool drums) noexcept = 0;
    // The channel's program chosen again, with the bank the song last selected on it.
    virtual void selectProgram(int channel, int bank, int program) noexcept = 0;
    // The scale tuning of this bank and program back to equal temperament.
    virtual void forgetTuning(int bank, int program) noexcept = 0;
};

// Messages that the players people use act on but FluidSynth 2.3 passes over or takes in part,
// translated into what it offers: GM2 master volume and master fine and coarse tuning (of the
// melodic channels only, on top of the song's own channel and scale tunings), GS Reset and XG
// System On (full resets, as GM System On is), GS rhythm parts, the drum and melody banks of
// GM2 and XG (bank select 120, 121 and 127), and bend ranges with cents (FluidSynth takes
// whole semitones: the next whole range is set and every bend scaled to it). Every other
// event is left as it is. Used on the audio thread, with the synthesizer it translates for; it
// neither allocates nor locks.
class MidiTranslations {
public:
    // The state after power-on, which each song starts from, all of it told to the target; the
    // scale tunings the songs before changed are equal-tempered again.
    void reset(TranslationTarget& target) noexcept;
    // Called with each event before the synthesizer is given it; true where the translation
    // has carried the event out in full, and the synthesizer is not to be given it.
    bool translate(const MidiEvent& event, const MidiSong& song, TranslationTarget& target) noexcept;
    // Reset All Controllers on every channel, as the translations keep it.
    void resetControllers(TranslationTarget& target) noexcept;

private:
    static constexpr int Channels = 16;

    bool controlChange(int channel, int number, int value, TranslationTarget& target) noexcept;
    bool systemExclusive(std::span<const std::uint8_t> sysex, TranslationTarget& target) noexcept;
    void retune(int channel, TranslationTarget& target) const noexcept;
    void setBendRange(int channel, TranslationTarget& target) const noexcept;
    int bendFor(int channel) const noexcept;
    bool drumsFor(int channel) const noexcept;
    // Tells the target where the channel's kind has changed; true when it has.
    bool settle(int channel, TranslationTarget& target) noexcept;
    void restoreDefaults(TranslationTarget& target, bool tellAll) noexcept;

    std::array<bool, Channels> m_rhythmPart{};   // drums unless its bank says otherwise
    std::array<bool, Channels> m_drums{};        // as the target has been told
    std::array<std::uint8_t, Channels> m_bankHigh{};
    std::array<std::uint8_t, Channels> m_program{};
    std::array<int, Channels> m_bend{};  // as the song sent it
    std::bitset<128 * 128> m_tuningsChanged;  // by bank * 128 + program
    TuningControls m_controls;
    int m_level = 0x3FFF;  // 14 bits
};
