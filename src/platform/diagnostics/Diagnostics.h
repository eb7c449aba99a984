#pragma once

#include <string_view>

// What each subsystem tells of the failures it answers without a word to the
// user (a sound output that cannot be used, a soundfont that does not load, a
// settings file that is not written ...), so that "no sound" leaves something
// to read. Each subsystem has its Qt logging category, off by default and
// switched on as in any Qt program, for example QT_LOGGING_RULES="orvalle.*=true".
// The header needs no Qt, so that the sound output, which knows none, can tell too.
// Their categories: orvalle.output (the sound output, its streams and the
// device's commands), orvalle.synth (the synthesizer and its soundfont),
// orvalle.reader (MIDI files that do not open), orvalle.settings (the settings
// files), orvalle.mpris (the media controls on the session bus).
enum class Subsystem { Output, Synth, Reader, Settings, Mpris };

// Writes the failure to the subsystem's category as a warning, the first time
// only: a cause that comes back (a server that is still missing at every file)
// is told once a run. Safe from any thread, but it takes a lock: never call it
// from the audio thread's rendering, only where a failure is answered.
void logFailureOnce(Subsystem subsystem, std::string_view failure);
