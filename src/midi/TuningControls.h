#pragma once

#include "MidiSong.h"

#include <array>
#include <cstdint>
#include <span>

// The tunings and bend ranges a song sets with its registered parameters (RPN 0 to 4) and with
// GM2's master tuning, followed event by event from the state after power-on, as the players
// people use take them: a data entry MSB sets a parameter with its fine part 0, an LSB after
// it the fine part; Reset All Controllers sets the channel's fine and coarse tuning back and
// keeps its bend range; GM System On, GS Reset and XG System On set everything back. The song's playing
// and the soundfont it is given both follow these, so that what is loaded is what is played.
// Neither allocates nor locks.
class TuningControls {
public:
    static constexpr int Channels = 16;

    // What an event changed.
    struct Change {
        bool master = false;  // the master tuning
        int channel = -1;  // the channel of a change below, else -1
        bool tuning = false;  // its fine or coarse tuning
        bool bendRange = false;  // its pitch-bend range
        bool tuningProgram = false;  // it selected the scale tuning tuningBank()/tuningProgram()
        bool tuningGenerators = false;  // a SoundFont NRPN set its tuning generators directly
        // The event is a data entry of the bend range or of a channel tuning, which these
        // values say in full.
        bool dataEntryTaken = false;
        bool reset = false;  // the whole state went back to power-on
    };

    void reset() noexcept;
    // `sysex` is the body of a system exclusive event, else empty.
    Change follow(const MidiEvent& event, std::span<const std::uint8_t> sysex) noexcept;
    Change controlChange(int channel, int number, int value) noexcept;
    Change systemExclusive(std::span<const std::uint8_t> sysex) noexcept;

    // The song's own tuning of the channel (RPN 2 and RPN 1).
    int coarseSemitones(int channel) const noexcept { return m_channels[at(channel)].coarse; }
    double fineCents(int channel) const noexcept;
    // GM2 master coarse and fine tuning, which tunes the melodic channels only.
    int masterCoarseSemitones() const noexcept { return m_masterCoarse - 0x40; }
    double masterFineCents() const noexcept { return (m_masterFine - 0x2000) * 100.0 / 0x2000; }
    // RPN 0: semitones and cents.
    double bendRangeSemitones(int channel) const noexcept;
    int tuningBank(int channel) const noexcept { return m_channels[at(channel)].tuningBank; }
    int tuningProgram(int channel) const noexcept { return m_channels[at(channel)].tuningProgram; }

private:
    static constexpr int Null = 0x7F;

    struct Channel {
        int rpnHigh = Null;
        int rpnLow = Null;
        bool nrpn = false;
        int nrpnHigh = Null;
        int nrpnSelect = 0;
        int coarse = 0;
        int fine = 0x2000;  // 14 bits
        int bendSemitones = 2;
        int bendCents = 0;
        int tuningBank = 0;
        int tuningProgram = 0;
    };

    static std::size_t at(int channel) noexcept { return static_cast<std::size_t>(channel & 0x0F); }
    Change dataEntry(int channel, bool high, int value) noexcept;

    std::array<Channel, Channels> m_channels{};
    int m_masterFine = 0x2000;  // 14 bits
    int m_masterCoarse = 0x40;  // semitones from 0x40
};
