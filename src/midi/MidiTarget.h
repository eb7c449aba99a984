#pragma once

#include "MidiSong.h"

// What a song is played into: takes events, and renders sound up to the moment it is asked.
class MidiTarget {
public:
    virtual ~MidiTarget() = default;
    virtual void send(const MidiEvent& event, const MidiSong& song) noexcept = 0;
    virtual void write(float* left, float* right, int frames) noexcept = 0;
};
