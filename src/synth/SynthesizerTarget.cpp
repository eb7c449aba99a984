#include "SynthesizerTarget.h"

#include "FluidSynthHandles.h"
#include "SynthesizerReset.h"

#include <algorithm>

void SynthesizerTarget::attach(FluidSynthHandles* fluid) noexcept
{
    m_fluid = fluid;
    if (m_fluid) {
        m_fullGain = m_fluid->api.fluid_synth_get_gain(m_fluid->synth);
        applyVolume();
        bendWholeRanges();
    }
}

void SynthesizerTarget::bendWholeRanges() noexcept
{
    // FluidSynth's own pitch wheel modulator takes the bend range as a share of 128 semitones
    // but bends 127 at most, so that every range fell short by 1/128 (12 semitones by 9 cents):
    // the cent a semitone it lacks is added, which bends each range to its ends.
    const FluidSynthLibrary& api = m_fluid->api;
    fluid_mod_t* wheel = api.new_fluid_mod();
    if (!wheel)
        return;
    api.fluid_mod_set_source1(wheel, FLUID_MOD_PITCHWHEEL,
                              FLUID_MOD_GC | FLUID_MOD_LINEAR | FLUID_MOD_BIPOLAR | FLUID_MOD_POSITIVE);
    api.fluid_mod_set_source2(wheel, FLUID_MOD_PITCHWHEELSENS,
                              FLUID_MOD_GC | FLUID_MOD_LINEAR | FLUID_MOD_UNIPOLAR | FLUID_MOD_POSITIVE);
    api.fluid_mod_set_dest(wheel, GEN_PITCH);
    api.fluid_mod_set_amount(wheel, 100.0);
    api.fluid_synth_add_default_mod(m_fluid->synth, wheel, FLUID_SYNTH_ADD);
    api.delete_fluid_mod(wheel);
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
        glideOnEveryNote();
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
    m_translations.resetControllers(*this);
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
    if (m_translations.translate(event, song, *this))
        return;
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

void SynthesizerTarget::setChannelTuning(int channel, int semitones, double cents) noexcept
{
    // The channel's own generators, which FluidSynth adds to every voice of it and to the key
    // a scale tuning sounds.
    m_fluid->api.fluid_synth_set_gen(m_fluid->synth, channel, GEN_COARSETUNE, static_cast<float>(semitones));
    m_fluid->api.fluid_synth_set_gen(m_fluid->synth, channel, GEN_FINETUNE, static_cast<float>(cents));
}

void SynthesizerTarget::setBendRange(int channel, int semitones) noexcept
{
    m_fluid->api.fluid_synth_pitch_wheel_sens(m_fluid->synth, channel, semitones);
}

void SynthesizerTarget::bendPitch(int channel, int value) noexcept
{
    m_fluid->api.fluid_synth_pitch_bend(m_fluid->synth, channel, value);
}

void SynthesizerTarget::resetControllers(int channel) noexcept
{
    m_fluid->api.fluid_synth_cc(m_fluid->synth, channel, 121, 0);
}

void SynthesizerTarget::resetSystem() noexcept
{
    // As FluidSynth resets for GM System On; the cut holds the power-on presets of a song that
    // sends any of the resets.
    m_fluid->api.fluid_synth_system_reset(m_fluid->synth);
    glideOnEveryNote();
}

void SynthesizerTarget::glideOnEveryNote() noexcept
{
    // FluidSynth glides only between notes that overlap unless told otherwise; portamento
    // glides from the note played before too.
    const FluidSynthLibrary& api = m_fluid->api;
    const int channels = api.fluid_synth_count_midi_channels(m_fluid->synth);
    for (int channel = 0; channel < channels; ++channel)
        api.fluid_synth_set_portamento_mode(m_fluid->synth, channel, FLUID_CHANNEL_PORTAMENTO_MODE_EACH_NOTE);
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

void SynthesizerTarget::forgetTuning(int bank, int program) noexcept
{
    m_fluid->api.fluid_synth_activate_key_tuning(m_fluid->synth, bank, program, "", nullptr, 0);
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
