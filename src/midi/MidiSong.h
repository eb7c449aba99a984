#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One event to send to the synthesizer, at its time of playing. Channel messages carry their
// status and data bytes; a system exclusive message names its body in MidiSong::sysexMessages.
// Kept to sixteen bytes: a long song holds millions of these.
struct MidiEvent {
    std::int64_t microseconds = 0;
    std::uint32_t sysex = 0;  // for 0xF0: the index of its message in MidiSong::sysexMessages
    std::uint8_t status = 0;  // 0x80..0xEF, or 0xF0 for system exclusive
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};
static_assert(sizeof(MidiEvent) <= 16);

// Where one system exclusive message's body (without its F0 and F7) lies in MidiSong::sysexBytes.
struct SysexMessage {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// A whole file as the synthesizer hears it: its events in time order, the bodies of its system
// exclusive messages once each, and the time of its last event of any kind (End of Track
// included), which is where playing ends.
struct MidiSong {
    std::vector<MidiEvent> events;
    std::vector<SysexMessage> sysexMessages;
    std::vector<std::uint8_t> sysexBytes;
    std::int64_t endMicroseconds = 0;

    // The body of a system exclusive event; empty for any other event.
    std::span<const std::uint8_t> sysexOf(const MidiEvent& event) const
    {
        if (event.status != 0xF0 || event.sysex >= sysexMessages.size())
            return {};
        const SysexMessage& message = sysexMessages[event.sysex];
        return std::span<const std::uint8_t>(sysexBytes).subspan(message.offset, message.length);
    }
};
