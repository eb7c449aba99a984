#pragma once

#include <pulse/pulseaudio.h>

// The PulseAudio client library brings some thirty libraries with it, which would delay the
// window's start as much as FluidSynth would; it is opened at the first connection instead, on
// the output's own thread.
//
// The functions the output uses, by their PulseAudio names.
#define ORVALLE_PULSE_FUNCTIONS(F)        \
    F(pa_mainloop_new)                    \
    F(pa_mainloop_free)                   \
    F(pa_mainloop_get_api)                \
    F(pa_mainloop_prepare)                \
    F(pa_mainloop_poll)                   \
    F(pa_mainloop_dispatch)               \
    F(pa_mainloop_iterate)                \
    F(pa_proplist_new)                    \
    F(pa_proplist_free)                   \
    F(pa_proplist_sets)                   \
    F(pa_context_new_with_proplist)       \
    F(pa_context_connect)                 \
    F(pa_context_disconnect)              \
    F(pa_context_unref)                   \
    F(pa_context_get_state)               \
    F(pa_context_errno)                   \
    F(pa_context_get_sink_info_list)      \
    F(pa_context_move_sink_input_by_name) \
    F(pa_stream_new_with_proplist)        \
    F(pa_stream_connect_playback)         \
    F(pa_stream_disconnect)               \
    F(pa_stream_unref)                    \
    F(pa_stream_get_state)                \
    F(pa_stream_get_index)                \
    F(pa_stream_writable_size)            \
    F(pa_stream_write)                    \
    F(pa_stream_flush)                    \
    F(pa_stream_cork)                     \
    F(pa_stream_get_latency)              \
    F(pa_operation_get_state)             \
    F(pa_operation_unref)                 \
    F(pa_strerror)

struct PulseLibrary {
#define ORVALLE_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    ORVALLE_PULSE_FUNCTIONS(ORVALLE_PULSE_POINTER)
#undef ORVALLE_PULSE_POINTER
};

// The PulseAudio client library, opened at the first call; nullptr where it is not installed
// or lacks one of the functions.
const PulseLibrary* pulseLibrary();
