/*
 * Keeps tables of a pitch in cents for each key, numbered bank * 128 + program, and notes which
 * table each channel plays. follow() takes the song's events in order: a reset or a choice of
 * tuning program changes what channels play, and system exclusive messages rewrite the tables.
 * pitch() then answers from the state reached so far, so it has to be asked between events, at the
 * note's own place.
 */
#include "ScaleTunings.h"

#include <algorithm>

namespace {

constexpr std::uint8_t NonRealTime = 0x7E;
constexpr std::uint8_t RealTime = 0x7F;
constexpr std::uint8_t EveryDevice = 0x7F;
constexpr std::uint8_t TheDevice = 0x00;
constexpr std::uint8_t MidiTuning = 0x08;
constexpr std::uint8_t NoteTuning = 0x02;
constexpr std::uint8_t NoteTuningOfBank = 0x07;
constexpr std::uint8_t OctaveTuningOneByte = 0x08;
constexpr std::uint8_t OctaveTuningTwoBytes = 0x09;

bool allData(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

}  // namespace

// A table asked for the first time starts in equal temperament, key 60 at 6000 cents; one already
// there keeps its changes.
ScaleTunings::Scale& ScaleTunings::tuning(int bank, int program)
{
    const auto [at, added] = m_tunings.try_emplace(bank * 128 + program);
    if (added)
        for (std::size_t key = 0; key < at->second.size(); ++key)
            at->second[key] = 100.0 * static_cast<double>(key);
    return at->second;
}

void ScaleTunings::follow(const MidiEvent& event, std::span<const std::uint8_t> sysex,
                          const TuningControls::Change& change, const TuningControls& controls)
{
    // The channels let go of their tables, but the tables keep their contents.
    if (change.reset) {
        m_playing.fill(None);
        return;
    }
    if (change.tuningProgram) {
        const int bank = controls.tuningBank(change.channel);
        const int program = controls.tuningProgram(change.channel);
        // Made before the channel points at it, for pitch() looks it up with at(), which throws
        // where there is none.
        tuning(bank, program);
        m_playing[static_cast<std::size_t>(change.channel)] = bank * 128 + program;
        return;
    }
    if (event.status == 0xF0)
        systemExclusive(sysex);
}

// Checks the header alone; systemExclusive() checks the length before it writes.
std::optional<int> ScaleTunings::tuningChangedBy(std::span<const std::uint8_t> sysex)
{
    if (sysex.size() < 7 || (sysex[0] != NonRealTime && sysex[0] != RealTime)
        || (sysex[1] != TheDevice && sysex[1] != EveryDevice) || sysex[2] != MidiTuning || !allData(sysex))
        return std::nullopt;
    switch (sysex[3]) {
    case NoteTuning: return sysex[4];
    case NoteTuningOfBank: return sysex[4] * 128 + sysex[5];
    case OctaveTuningOneByte:
    case OctaveTuningTwoBytes: return 0;
    default: return std::nullopt;
    }
}

void ScaleTunings::systemExclusive(std::span<const std::uint8_t> sysex)
{
    if (!tuningChangedBy(sysex))
        return;
    const std::size_t size = sysex.size();
    switch (sysex[3]) {
    case NoteTuning:
    case NoteTuningOfBank: {
        const bool ofBank = sysex[3] == NoteTuningOfBank;
        const std::size_t first = ofBank ? 7 : 6;
        // The byte before the first entry counts the entries, four bytes each: two of them in the
        // banked form make 7 + 8 = 15 bytes.
        if (size < first + 4 || size != sysex[first - 1] * std::size_t{4} + first)
            return;
        Scale& scale = tuning(ofBank ? sysex[4] : 0, sysex[first - 2]);
        for (std::size_t at = first; at + 4 <= size; at += 4) {
            const int fraction = (sysex[at + 2] << 7) | sysex[at + 3];
            // All ones in the pitch means no change for this key.
            if (sysex[at + 1] == 0x7F && fraction == 0x3FFF)
                continue;
            // Semitone 69 with fraction 8192 gives 6900 + 50 = 6950 cents.
            scale[sysex[at]] = sysex[at + 1] * 100.0 + fraction * 100.0 / 16384.0;
        }
        break;
    }
    case OctaveTuningOneByte:
    case OctaveTuningTwoBytes: {
        const bool twoBytes = sysex[3] == OctaveTuningTwoBytes;
        if (size != (twoBytes ? 31u : 19u))
            return;
        // Channels tuned by octave share table 0, so a later message retunes those already playing
        // it.
        Scale& scale = tuning(0, 0);
        for (std::size_t key = 0; key < scale.size(); ++key) {
            const std::size_t note = key % 12;
            // Two bytes centre on 8192 and span about 100 cents either way; one byte centres on
            // 64, a cent a step.
            const double cents = twoBytes
                ? (((sysex[7 + 2 * note] << 7) | sysex[8 + 2 * note]) - 8192) * (200.0 / 16384.0)
                : sysex[7 + note] - 64.0;
            scale[key] = 100.0 * static_cast<double>(key) + cents;
        }
        // Bit n stands for channel n from 0: a middle byte of 0x04 sets bit 9.
        const int channels = ((sysex[4] & 0x03) << 14) | (sysex[5] << 7) | sysex[6];
        for (int channel = 0; channel < TuningControls::Channels; ++channel)
            if (channels & (1 << channel))
                m_playing[static_cast<std::size_t>(channel)] = 0;
        break;
    }
    default: break;
    }
}

// Empty where the channel plays no table; channel and master tuning are left for the caller to
// add.
std::optional<double> ScaleTunings::pitch(int channel, int key) const
{
    const int playing = m_playing[static_cast<std::size_t>(channel & 0x0F)];
    if (playing == None)
        return std::nullopt;
    return m_tunings.at(playing)[static_cast<std::size_t>(key & 0x7F)];
}
