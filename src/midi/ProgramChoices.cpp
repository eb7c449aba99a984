#include "ProgramChoices.h"

#include "DrumRules.h"
#include "ScaleTunings.h"
#include "TuningControls.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

constexpr int Channels = SongPrograms::Channels;
constexpr std::size_t Programs = 128;
using DrumRules::DrumChannel;
using DrumRules::FirstYamahaDrumBank;
using DrumRules::Gm2DrumBank;
using DrumRules::Gm2MelodyBank;
using DrumRules::XgDrumBank;

// The keys a note tuned to `semitones` (from key 0) may choose its sound by: the nearest, as a
// synthesizer rounds it, and both neighbours where it lies between two.
std::bitset<128> keysNear(double semitones)
{
    std::bitset<128> keys;
    for (const double key : {std::trunc(semitones + 0.5), std::floor(semitones), std::ceil(semitones)})
        if (key >= 0.0)
            keys.set(static_cast<std::size_t>(std::min(key, 127.0)));
    return keys;
}

// Where the channel plays a scale tuning, a melodic note sounds the sample of the key nearest
// its tuned pitch, the channel's and the master tuning added: the keys played are these too.
class TunedKeys {
public:
    void follow(const MidiEvent& event, std::span<const std::uint8_t> sysex)
    {
        const TuningControls::Change change = m_controls.follow(event, sysex);
        m_scales.follow(event, sysex, change, m_controls);
        if (change.reset)
            m_generatorsTuned.reset();
        if (change.channel >= 0 && (event.status & 0xF0) == 0xB0) {
            const auto c = static_cast<std::size_t>(change.channel);
            if (change.tuningGenerators)
                m_generatorsTuned.set(c);
            else if (event.data1 == 121)
                m_generatorsTuned.reset(c);
        }
    }

    std::bitset<128> keysFor(int channel, int key) const
    {
        std::bitset<128> keys;
        keys.set(static_cast<std::size_t>(key));
        const std::optional<double> pitch = m_scales.pitch(channel, key);
        if (!pitch)
            return keys;
        // Tuned by a SoundFont NRPN, by an amount this does not follow.
        if (m_generatorsTuned.test(static_cast<std::size_t>(channel)))
            return keys.set();
        const double cents = *pitch + 100.0 * (m_controls.coarseSemitones(channel) + m_controls.masterCoarseSemitones())
            + m_controls.fineCents(channel) + m_controls.masterFineCents();
        return keys | keysNear(cents / 100.0);
    }

private:
    TuningControls m_controls;
    ScaleTunings m_scales;
    std::bitset<Channels> m_generatorsTuned;
};

}  // namespace

SongPrograms songPrograms(const MidiSong& song)
{
    std::array<bool, Channels> mayPlayDrums{};
    std::array<bool, Channels> mayPlayTunes{};
    mayPlayTunes.fill(true);
    mayPlayDrums[DrumChannel] = true;
    mayPlayTunes[DrumChannel] = false;
    bool yamaha = false;
    // The song keeps its system exclusive bodies apart, fewer than its events by far.
    for (const SysexMessage& message : song.sysexMessages) {
        const std::span<const std::uint8_t> body =
            std::span<const std::uint8_t>(song.sysexBytes).subspan(message.offset, message.length);
        if (const std::optional<RhythmPart> part = rhythmPartOf(body)) {
            mayPlayDrums[static_cast<std::size_t>(part->channel)] = true;
            mayPlayTunes[static_cast<std::size_t>(part->channel)] = true;
        }
        yamaha = yamaha || isYamaha(body);
    }

    // Marked as they come, for a song may change programs millions of times: with the channels
    // that may select each.
    std::vector<std::bitset<Channels>> chosen((ProgramChoice::PercussionBank + 1) * Programs);
    std::size_t chooser = 0;  // the channel of the event being read
    std::bitset<Channels> everyChannel;
    everyChannel.set();
    const auto chooseOn = [&chosen](int bank, int program, std::bitset<Channels> channels) {
        chosen[static_cast<std::size_t>(bank) * Programs + static_cast<std::size_t>(program)] |= channels;
    };
    const auto choose = [&chooseOn, &chooser](int bank, int program) {
        chooseOn(bank, program, std::bitset<Channels>().set(chooser));
    };
    std::array<std::bitset<128>, Channels> played{};
    SongPrograms programs;
    std::bitset<Channels> programmed;
    std::array<int, Channels> bankHigh{};
    std::array<int, Channels> bankLow{};
    // The program change last marked on each channel, with the banks it was marked with: a
    // song often repeats one, which marks nothing new.
    struct Marked {
        int program = -1;
        int bankHigh = 0;
        int bankLow = 0;

        bool operator==(const Marked&) const = default;
    };
    std::array<Marked, Channels> marked{};
    TunedKeys tuned;
    for (const MidiEvent& event : song.events) {
        const auto channel = static_cast<std::size_t>(event.status & 0x0F);
        chooser = channel;
        if ((event.status & 0xF0) == 0xB0 || event.status == 0xF0)
            tuned.follow(event, song.sysexOf(event));
        switch (event.status & 0xF0) {
        case 0x90:
            if (event.data2 != 0)
                played[channel] |= tuned.keysFor(static_cast<int>(channel), event.data1 & 0x7F);
            if (event.data2 != 0 && !programmed[channel]) {
                programs.powerOnChannels.set(channel);
                if (channel == DrumChannel)
                    choose(ProgramChoice::PercussionBank, 0);
                else
                    choose(0, 0);
            }
            break;
        case 0xB0:
            if (event.data1 == 0)
                bankHigh[channel] = event.data2;
            else if (event.data1 == 32)
                bankLow[channel] = event.data2;
            break;
        case 0xC0: {
            programmed.set(channel);
            const int program = event.data1;
            const Marked now{program, bankHigh[channel], bankLow[channel]};
            Marked& last = marked[channel];
            if (now == last)
                break;
            last = now;
            const bool yamahaDrums = yamaha && bankHigh[channel] >= FirstYamahaDrumBank;
            const bool drumBank = bankHigh[channel] == Gm2DrumBank || bankHigh[channel] == XgDrumBank;
            if (mayPlayDrums[channel] || yamahaDrums || drumBank)
                choose(ProgramChoice::PercussionBank, program);
            if (mayPlayTunes[channel] || bankHigh[channel] == Gm2MelodyBank) {
                choose(bankHigh[channel], program);
                choose(0, program);
                if (yamaha)
                    choose(bankLow[channel], program);
            }
            break;
        }
        case 0xF0: {
            const std::span<const std::uint8_t> body = song.sysexOf(event);
            if (isGeneralMidiOn(body)) {
                bankHigh.fill(0);
                bankLow.fill(0);
            }
            if (isSystemReset(body)) {
                // The synthesizer gives every channel its power-on program again.
                chooseOn(0, 0, everyChannel);
                chooseOn(ProgramChoice::PercussionBank, 0, everyChannel);
            }
            if (const std::optional<RhythmPart> part = rhythmPartOf(body)) {
                // The part changes its sound at once, to its program so far in its new kind.
                const auto c = static_cast<std::size_t>(part->channel);
                chooser = c;
                if (!programmed[c]) {
                    programs.powerOnChannels.set(c);
                    choose(0, 0);
                    choose(bankHigh[c], 0);
                    choose(ProgramChoice::PercussionBank, 0);
                }
            }
            break;
        }
        default:
            break;
        }
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i].none())
            continue;
        programs.choices.push_back({static_cast<int>(i / Programs), static_cast<int>(i % Programs)});
        std::bitset<128> keys;
        for (std::size_t c = 0; c < Channels; ++c)
            if (chosen[i].test(c))
                keys |= played[c];
        programs.keys.push_back(keys);
    }
    return programs;
}
