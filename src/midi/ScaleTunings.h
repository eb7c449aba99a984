#pragma once

#include "MidiSong.h"
#include "TuningControls.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

// The scale tunings of the MIDI Tuning Standard that a song sends (octave tunings of one and
// two bytes, single-note tuning changes), as a synthesizer of device number 0 takes them, and
// which of them each channel plays: an octave tuning tunes program 0 of bank 0 and gives it to
// the channels it names, RPN 3 gives a channel the tuning its RPN 4 bank holds, a reset gives
// every channel none. Followed event by event from the state after power-on, for the key a
// tuned note sounds nearest to.
class ScaleTunings {
public:
    // `change` is what the event changed of `controls`, which have followed it already.
    void follow(const MidiEvent& event, std::span<const std::uint8_t> sysex, const TuningControls::Change& change,
                const TuningControls& controls);

    // The pitch of `key` on the channel's scale tuning, in cents from key 0 (100 a semitone);
    // nothing where the channel plays none.
    std::optional<double> pitch(int channel, int key) const;

    // The tuning (bank * 128 + program) that a system exclusive message of the tuning standard
    // may change; nothing for any other message. The synthesizer keeps its tunings from song
    // to song, so that what a song changed has to be set back before the next one.
    static std::optional<int> tuningChangedBy(std::span<const std::uint8_t> sysex);

private:
    using Scale = std::array<double, 128>;
    static constexpr int None = -1;

    Scale& tuning(int bank, int program);
    void systemExclusive(std::span<const std::uint8_t> sysex);

    std::map<int, Scale> m_tunings;  // by bank * 128 + program
    std::array<int, TuningControls::Channels> m_playing = filled(None);

    static std::array<int, TuningControls::Channels> filled(int value)
    {
        std::array<int, TuningControls::Channels> all{};
        all.fill(value);
        return all;
    }
};
