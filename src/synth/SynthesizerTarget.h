#pragma once

#include "MidiTarget.h"
#include "MidiTranslations.h"

#include <bitset>

struct FluidSynthHandles;

// The synthesizer as the scheduler plays into it: events in, sound out. Silent, taking every
// event and rendering nothing, until it is given a FluidSynth synthesizer. Used only while the
// synthesizer is held (Synthesizer::Use), so never by two threads at once. What FluidSynth
// passes over of the events, MidiTranslations turns into what it offers.
class SynthesizerTarget final : public MidiTarget, private TranslationTarget {
public:
    void attach(FluidSynthHandles* fluid) noexcept;

    // Back to the state after power-on: controllers, effects, no sound, at once; of the
    // programs, only the channels given here get theirs, the others none until the song
    // gives them one. None are given until the song to play says which it needs.
    void setPowerOnChannels(std::bitset<16> channels) noexcept { m_powerOnChannels = channels; }
    void reset() noexcept;
    // All sound off and controllers reset on every channel, at once.
    void silence() noexcept;
    // All sound off on every channel, at once; the controllers stay as they are.
    void soundsOff() noexcept;
    // The loudness, 0 to 1, as a share of FluidSynth's own gain; kept for a synthesizer
    // attached later.
    void setVolume(float volume) noexcept;

    void send(const MidiEvent& event, const MidiSong& song) noexcept override;
    void write(float* left, float* right, int frames) noexcept override;

private:
    void applyVolume() noexcept;
    void glideOnEveryNote() noexcept;
    void bendWholeRanges() noexcept;

    void setMasterLevel(double share) noexcept override;
    void setChannelTuning(int channel, int semitones, double cents) noexcept override;
    void setBendRange(int channel, int semitones) noexcept override;
    void bendPitch(int channel, int value) noexcept override;
    void resetControllers(int channel) noexcept override;
    void resetSystem() noexcept override;
    void setDrumChannel(int channel, bool drums) noexcept override;
    void selectProgram(int channel, int bank, int program) noexcept override;
    void forgetTuning(int bank, int program) noexcept override;

    FluidSynthHandles* m_fluid = nullptr;
    float m_fullGain = 0.0f;  // FluidSynth's gain as it was set up
    float m_volume = 1.0f;
    float m_masterLevel = 1.0f;  // the song's own master volume, a share of the loudness
    std::bitset<16> m_powerOnChannels;
    MidiTranslations m_translations;
};
