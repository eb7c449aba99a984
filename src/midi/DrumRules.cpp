/*
 * Recognises system exclusive messages by comparing fixed bytes of their bodies. Each test checks
 * the size before it indexes, so an empty or short body simply does not match; trailing checksums
 * are not verified.
 */
#include "DrumRules.h"

bool isGeneralMidiOn(std::span<const std::uint8_t> sysex)
{
    return sysex.size() >= 4 && sysex[0] == 0x7E && sysex[2] == 0x09 && (sysex[3] == 0x01 || sysex[3] == 0x03);
}

// GS Reset is 41 dev 42 12 40 00 7F and XG System On 43 1n 4C 00 00 7E 00.
bool isSystemReset(std::span<const std::uint8_t> sysex)
{
    if (isGeneralMidiOn(sysex))
        return true;
    if (sysex.size() >= 7 && sysex[0] == 0x41 && sysex[2] == 0x42 && sysex[3] == 0x12 && sysex[4] == 0x40 &&
        sysex[5] == 0x00 && sysex[6] == 0x7F)
        return true;
    // The mask accepts 10 to 1F, so any device number matches.
    return sysex.size() >= 7 && sysex[0] == 0x43 && (sysex[1] & 0xF0) == 0x10 && sysex[2] == 0x4C && sysex[3] == 0x00 &&
           sysex[4] == 0x00 && sysex[5] == 0x7E && sysex[6] == 0x00;
}

std::optional<RhythmPart> rhythmPartOf(std::span<const std::uint8_t> sysex)
{
    if (sysex.size() < 8 || sysex[0] != 0x41 || sysex[2] != 0x42 || sysex[3] != 0x12 || sysex[4] != 0x40 ||
        (sysex[5] & 0xF0) != 0x10 || sysex[6] != 0x15)
        return std::nullopt;
    // The low four bits name the part: 11 is part 1, channel 0; 10 is part 10, channel 9; 1A is
    // part 11, channel 10.
    const int part = sysex[5] & 0x0F;
    // Part 10 comes first in the numbering; parts 1 to 9 follow, then 11 to 16.
    const int channel = part == 0 ? DrumRules::DrumChannel : (part <= 9 ? part - 1 : part);
    return RhythmPart{channel, sysex[7] != 0};
}

bool isYamaha(std::span<const std::uint8_t> sysex)
{
    return sysex.size() >= 3 && sysex[0] == 0x43 && sysex[2] == 0x4C;
}
