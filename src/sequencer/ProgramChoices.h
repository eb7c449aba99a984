#pragma once

#include "MidiSong.h"

#include <vector>

// A program a song may ask the synthesizer for: its bank as the song's bank selects name it
// (PercussionBank on a channel that plays drums) and its program number.
struct ProgramChoice {
    static constexpr int PercussionBank = 128;

    int bank = 0;
    int program = 0;

    friend bool operator==(const ProgramChoice&, const ProgramChoice&) = default;
    friend auto operator<=>(const ProgramChoice&, const ProgramChoice&) = default;
};

// Every program the song may select while it plays, sorted, each once; a few more rather than
// one less. Programs on a channel count with every bank the channel has selected by then and
// with bank 0 (a synthesizer told by the song to follow General MIDI ignores the banks); a
// channel plays drums where it is channel 10, a Roland rhythm-part message names it or it has
// selected bank 120 or 127, and tunes with bank 121 too; a Yamaha song also selects by the
// second bank byte, and drums with banks from 120 up. The programs of
// a freshly reset channel, 0 in bank 0 and in the percussion bank, are always among them.
std::vector<ProgramChoice> programChoices(const MidiSong& song);
