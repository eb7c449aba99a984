#pragma once

#include <cstddef>
#include <cstdint>

// The entry points of the fuzz targets. The fuzzers and the corpus replay test call the same
// functions. Each returns 0 and aborts, after saying why on standard error, when a rule the
// program keeps is broken; a fault the sanitizers catch ends the run on its own.

// The MIDI file reader and its tempo map, then the device's "Open" of the same bytes as a file.
int fuzzMidiFile(const std::uint8_t* data, std::size_t size);

// The settings file's staged restore of arbitrary file contents into a few fake windows.
int fuzzSettingsFile(const std::uint8_t* data, std::size_t size);

// The player window's play modes and shuffle under a sequence of user and device operations.
int fuzzPlayModes(const std::uint8_t* data, std::size_t size);
