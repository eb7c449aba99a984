#pragma once

#include "MidiSong.h"

#include <bitset>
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

// What a song asks of the soundfont, known before it plays.
struct SongPrograms {
    static constexpr int Channels = 16;

    // Every program the song may select while it plays, sorted, each once; a few more rather
    // than one less.
    std::vector<ProgramChoice> choices;
    // For each of the choices, the keys the song may play with it: those it plays on any
    // channel that may select it, and on a channel with a scale tuning the keys nearest the
    // pitches they are tuned to.
    std::vector<std::bitset<128>> keys;
    // The channels that may sound before the song gives them a program, and so play the one
    // a reset gives them: 0 in bank 0, or in the percussion bank on channel 10.
    std::bitset<Channels> powerOnChannels;
};

// Programs on a channel count with every bank the channel has selected by then and with bank 0
// (a synthesizer told by the song to follow General MIDI ignores the banks); a channel plays
// drums where it is channel 10, a Roland rhythm-part message names it or it has selected bank
// 120 or 127, and tunes with bank 121 too; a Yamaha song also selects by the second bank
// byte, and drums with banks from 120 up. A channel plays its power-on program where a note
// comes before its first program change, or a rhythm-part message switches it before then;
// a song that resets the synthesizer with a message of its own may play both power-on
// programs on any channel.
SongPrograms songPrograms(const MidiSong& song);
