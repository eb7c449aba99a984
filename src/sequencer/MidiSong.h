#pragma once

#include <cstdint>
#include <vector>

// One event to send to the synthesizer. Channel messages carry their status and data bytes;
// a system exclusive message points into MidiSong::sysexBytes (without its F0 and F7).
struct MidiEvent {
    std::int64_t microseconds = 0;
    std::uint32_t sysexOffset = 0;
    std::uint32_t sysexLength = 0;
    std::uint8_t status = 0;  // 0x80..0xEF, or 0xF0 for system exclusive
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// A whole file as the synthesizer hears it: its events in time order, and the time of its
// last event of any kind (End of Track included), which is where playing ends.
struct MidiSong {
    std::vector<MidiEvent> events;
    std::vector<std::uint8_t> sysexBytes;
    std::int64_t endMicroseconds = 0;
};
