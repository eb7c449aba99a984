#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Which channels play drums, as General MIDI, GM2, Roland GS and Yamaha XG have it, and which
// system exclusive messages start a song afresh. The song's program choices and the
// synthesizer's translations both follow these, so that what is loaded is what is played.
// System exclusive bodies are given as the song keeps them, without F0 and F7.
namespace DrumRules {

// Channel 10, counted from 0: drums after power-on and after every reset.
inline constexpr int DrumChannel = 9;
// Bank select MSB 120 makes a channel play drums, 121 tunes (GM2); 127 drums (XG).
inline constexpr int Gm2DrumBank = 120;
inline constexpr int Gm2MelodyBank = 121;
inline constexpr int XgDrumBank = 127;
// A Yamaha song takes every bank from 120 up for drums.
inline constexpr int FirstYamahaDrumBank = 120;

}  // namespace DrumRules

// A Roland GS "use for rhythm part" message (41 dev 42 12 40 1p 15 mode ...): the channel of
// part p, and whether it is now to play drums (mode 1 or 2) or tunes (mode 0).
struct RhythmPart {
    int channel = 0;
    bool drums = false;
};
std::optional<RhythmPart> rhythmPartOf(std::span<const std::uint8_t> sysex);

// GM System On or GM2 System On (7E dev 09 01 or 03), whatever device they name: back to bank 0.
bool isGeneralMidiOn(std::span<const std::uint8_t> sysex);

// GM System On, GM2 System On, GS Reset and XG System On, whatever device they name: what
// follows them starts from a reset synthesizer.
bool isSystemReset(std::span<const std::uint8_t> sysex);

// A message of Yamaha's XG (43 dev 4C ...): such a song selects by the second bank byte too.
bool isYamaha(std::span<const std::uint8_t> sysex);
