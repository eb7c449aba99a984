#include "SynthesizerTarget.h"

#include "FluidSynthHandles.h"
#include "SynthesizerReset.h"

#include <algorithm>
#include <iterator>

namespace {

// The tuning program the master tuning is kept in: the last, out of the way of the tunings a
// song may bring of its own, which count up from the first.
constexpr int MasterTuningBank = 127;
constexpr int MasterTuningProgram = 127;

}  // namespace

void SynthesizerTarget::attach(FluidSynthHandles* fluid) noexcept
{
    m_fluid = fluid;
    if (m_fluid) {
        m_fullGain = m_fluid->api.fluid_synth_get_gain(m_fluid->synth);
        applyVolume();
    }
}

void SynthesizerTarget::setVolume(float volume) noexcept
{
    m_volume = volume;
    applyVolume();
}

void SynthesizerTarget::applyVolume() noexcept
{
    // FluidSynth applies a new gain to the voices already sounding too.
    if (m_fluid)
        m_fluid->api.fluid_synth_set_gain(m_fluid->synth, m_fullGain * m_volume * m_masterLevel);
}

void SynthesizerTarget::reset() noexcept
{
    if (m_fluid) {
        // The reset leaves the voices sounding on (and drops a kill asked for before it), so
        // they are silenced after it; the effects' buffers it has cleared.
        resetSynthesizer(*m_fluid, m_powerOnChannels);
        m_fluid->api.fluid_synth_all_sounds_off(m_fluid->synth, -1);
        m_translations.reset(*this);
    }
}

void SynthesizerTarget::silence() noexcept
{
    if (!m_fluid)
        return;
    const FluidSynthLibrary& api = m_fluid->api;
    fluid_synth_t* synth = m_fluid->synth;
    api.fluid_synth_all_sounds_off(synth, -1);
    const int channels = api.fluid_synth_count_midi_channels(synth);
    for (int channel = 0; channel < channels; ++channel)
        api.fluid_synth_cc(synth, channel, 121, 0);
}

void SynthesizerTarget::soundsOff() noexcept
{
    if (m_fluid)
        m_fluid->api.fluid_synth_all_sounds_off(m_fluid->synth, -1);
}

void SynthesizerTarget::send(const MidiEvent& event, const MidiSong& song) noexcept
{
    if (!m_fluid)
        return;
    const FluidSynthLibrary& api = m_fluid->api;
    fluid_synth_t* synth = m_fluid->synth;
    m_translations.translate(event, song, *this);
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
    case 0x80: api.fluid_synth_noteoff(synth, channel, event.data1); break;
    case 0x90: api.fluid_synth_noteon(synth, channel, event.data1, event.data2); break;
    case 0xA0: api.fluid_synth_key_pressure(synth, channel, event.data1, event.data2); break;
    case 0xB0: api.fluid_synth_cc(synth, channel, event.data1, event.data2); break;
    case 0xC0: api.fluid_synth_program_change(synth, channel, event.data1); break;
    case 0xD0: api.fluid_synth_channel_pressure(synth, channel, event.data1); break;
    case 0xE0: api.fluid_synth_pitch_bend(synth, channel, event.data1 | (event.data2 << 7)); break;
    case 0xF0:
        if (const std::span<const std::uint8_t> body = song.sysexOf(event); !body.empty())
            api.fluid_synth_sysex(synth, reinterpret_cast<const char*>(body.data()), static_cast<int>(body.size()),
                                  nullptr, nullptr, nullptr, 0);
        break;
    default: break;
    }
}

void SynthesizerTarget::setMasterLevel(double share) noexcept
{
    m_masterLevel = static_cast<float>(share);
    applyVolume();
}

void SynthesizerTarget::setMasterTuning(double cents) noexcept
{
    const FluidSynthLibrary& api = m_fluid->api;
    fluid_synth_t* synth = m_fluid->synth;
    const int channels = api.fluid_synth_count_midi_channels(synth);
    if (cents == 0.0) {
        for (int channel = 0; channel < channels; ++channel)
            api.fluid_synth_deactivate_tuning(synth, channel, 1);
        return;
    }
    double pitches[12];
    std::fill(std::begin(pitches), std::end(pitches), cents);
    api.fluid_synth_activate_octave_tuning(synth, MasterTuningBank, MasterTuningProgram, "master", pitches, 1);
    for (int channel = 0; channel < channels; ++channel)
        api.fluid_synth_activate_tuning(synth, channel, MasterTuningBank, MasterTuningProgram, 1);
}

void SynthesizerTarget::setDrumChannel(int channel, bool drums) noexcept
{
    m_fluid->api.fluid_synth_set_channel_type(m_fluid->synth, channel, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
}

void SynthesizerTarget::selectProgram(int channel, int bank, int program) noexcept
{
    m_fluid->api.fluid_synth_bank_select(m_fluid->synth, channel, bank);
    m_fluid->api.fluid_synth_program_change(m_fluid->synth, channel, program);
}

void SynthesizerTarget::write(float* left, float* right, int frames) noexcept
{
    if (m_fluid) {
        // write_float mixes reverb and chorus into the two channels.
        m_fluid->api.fluid_synth_write_float(m_fluid->synth, frames, left, 0, 1, right, 0, 1);
    } else {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
}
