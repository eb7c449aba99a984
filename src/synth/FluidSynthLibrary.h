#pragma once

#include <fluidsynth.h>

// FluidSynth with the sound, file and driver libraries it brings takes longer to
// load than the rest of the program together, so it is not linked: it is opened at
// its first use, which is on the soundfont's thread, while the window is already
// being shown.
//
// The functions the device uses, by their FluidSynth names.
#define ORVALLE_FLUIDSYNTH_FUNCTIONS(F)   \
    F(fluid_set_log_function)             \
    F(new_fluid_settings)                 \
    F(delete_fluid_settings)              \
    F(fluid_settings_setnum)              \
    F(fluid_settings_setint)              \
    F(fluid_settings_dupstr)              \
    F(fluid_free)                         \
    F(new_fluid_synth)                    \
    F(delete_fluid_synth)                 \
    F(new_fluid_defsfloader)              \
    F(fluid_sfloader_set_callbacks)       \
    F(fluid_synth_add_sfloader)           \
    F(fluid_synth_sfload)                 \
    F(fluid_synth_sfunload)               \
    F(fluid_synth_pin_preset)             \
    F(fluid_synth_unpin_preset)           \
    F(fluid_synth_set_bank_offset)        \
    F(fluid_synth_system_reset)           \
    F(fluid_synth_all_sounds_off)         \
    F(fluid_synth_count_midi_channels)    \
    F(fluid_synth_noteoff)                \
    F(fluid_synth_noteon)                 \
    F(fluid_synth_key_pressure)           \
    F(fluid_synth_cc)                     \
    F(fluid_synth_program_change)         \
    F(fluid_synth_channel_pressure)       \
    F(fluid_synth_pitch_bend)             \
    F(fluid_synth_sysex)                  \
    F(fluid_synth_get_gain)               \
    F(fluid_synth_get_active_voice_count) \
    F(fluid_synth_set_gain)               \
    F(fluid_synth_set_channel_type)       \
    F(fluid_synth_bank_select)            \
    F(fluid_synth_set_gen)                \
    F(fluid_synth_pitch_wheel_sens)       \
    F(fluid_synth_set_portamento_mode)    \
    F(new_fluid_mod)                      \
    F(delete_fluid_mod)                   \
    F(fluid_mod_set_source1)              \
    F(fluid_mod_set_source2)              \
    F(fluid_mod_set_dest)                 \
    F(fluid_mod_set_amount)               \
    F(fluid_synth_add_default_mod)        \
    F(fluid_synth_activate_key_tuning)    \
    F(fluid_synth_write_float)

struct FluidSynthLibrary {
#define ORVALLE_FLUIDSYNTH_POINTER(name) decltype(&::name) name = nullptr;
    ORVALLE_FLUIDSYNTH_FUNCTIONS(ORVALLE_FLUIDSYNTH_POINTER)
#undef ORVALLE_FLUIDSYNTH_POINTER
};

// FluidSynth, opened at the first call from any thread; nullptr where it cannot be
// opened or lacks one of the functions, which the first call then says on standard
// error. FluidSynth's own messages are silenced: it reports every failed driver and
// missing preset, and the device says itself what the user needs to know, so only
// its panics are let through.
const FluidSynthLibrary* fluidSynth();
