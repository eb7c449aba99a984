#include "MidiTranslations.h"

namespace {

using DrumRules::DrumChannel;
using DrumRules::Gm2DrumBank;
using DrumRules::Gm2MelodyBank;
using DrumRules::XgDrumBank;
constexpr int Fourteen = 0x3FFF;

std::uint8_t at(std::span<const std::uint8_t> sysex, std::size_t i)
{
    return i < sysex.size() ? sysex[i] : 0xFF;
}

int fourteenBits(std::span<const std::uint8_t> sysex, std::size_t low)
{
    return (at(sysex, low) & 0x7F) | ((at(sysex, low + 1) & 0x7F) << 7);
}

}  // namespace

void MidiTranslations::reset(TranslationTarget& target) noexcept
{
    restoreDefaults(target, true);
}

void MidiTranslations::restoreDefaults(TranslationTarget& target, bool tellAll) noexcept
{
    const bool levelChanged = m_level != Fourteen;
    const bool tuningChanged = m_fineTuning != 0x2000 || m_coarseTuning != 0x40;
    m_level = Fourteen;
    m_fineTuning = 0x2000;
    m_coarseTuning = 0x40;
    if (tellAll || levelChanged)
        target.setMasterLevel(1.0);
    if (tellAll || tuningChanged)
        target.setMasterTuning(0.0);
    m_bankHigh.fill(0);
    m_program.fill(0);
    m_rhythmPart.fill(false);
    m_rhythmPart[DrumChannel] = true;
    for (int channel = 0; channel < Channels; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        if (tellAll || m_drums[c] != m_rhythmPart[c])
            target.setDrumChannel(channel, m_rhythmPart[c]);
        m_drums[c] = m_rhythmPart[c];
    }
}

bool MidiTranslations::drumsFor(int channel) const noexcept
{
    const auto c = static_cast<std::size_t>(channel);
    switch (m_bankHigh[c]) {
    case Gm2DrumBank:
    case XgDrumBank: return true;
    case Gm2MelodyBank: return false;
    default: return m_rhythmPart[c];
    }
}

bool MidiTranslations::settle(int channel, TranslationTarget& target) noexcept
{
    const auto c = static_cast<std::size_t>(channel);
    const bool drums = drumsFor(channel);
    if (drums == m_drums[c])
        return false;
    m_drums[c] = drums;
    target.setDrumChannel(channel, drums);
    return true;
}

void MidiTranslations::translate(const MidiEvent& event, const MidiSong& song, TranslationTarget& target) noexcept
{
    const int channel = event.status & 0x0F;
    const auto c = static_cast<std::size_t>(channel);
    switch (event.status & 0xF0) {
    case 0xB0:
        // A bank select takes effect at the next program change.
        if (event.data1 == 0)
            m_bankHigh[c] = event.data2;
        break;
    case 0xC0:
        m_program[c] = event.data1;
        settle(channel, target);
        break;
    case 0xF0: systemExclusive(song.sysexOf(event), target); break;
    default: break;
    }
}

void MidiTranslations::systemExclusive(std::span<const std::uint8_t> sysex, TranslationTarget& target) noexcept
{
    if (isSystemReset(sysex)) {
        restoreDefaults(target, false);
        return;
    }
    if (const std::optional<RhythmPart> part = rhythmPartOf(sysex)) {
        m_rhythmPart[static_cast<std::size_t>(part->channel)] = part->drums;
        // The part changes its sound at once, not at its next program change.
        if (settle(part->channel, target)) {
            const auto c = static_cast<std::size_t>(part->channel);
            target.selectProgram(part->channel, m_bankHigh[c], m_program[c]);
        }
        return;
    }
    // Universal real time, device control (7F dev 04 nn lsb msb), for any device.
    if (sysex.size() < 6 || sysex[0] != 0x7F || sysex[2] != 0x04)
        return;
    switch (sysex[3]) {
    case 0x01:
        m_level = fourteenBits(sysex, 4);
        target.setMasterLevel(static_cast<double>(m_level) / Fourteen);
        break;
    case 0x03:
        m_fineTuning = fourteenBits(sysex, 4);
        retune(target);
        break;
    case 0x04:
        // Only the most significant byte counts: whole semitones.
        m_coarseTuning = at(sysex, 5) & 0x7F;
        retune(target);
        break;
    default: break;
    }
}

void MidiTranslations::retune(TranslationTarget& target) const noexcept
{
    // Fine tuning spans a semitone down to almost one up; coarse tuning whole semitones.
    const double fine = (m_fineTuning - 0x2000) * 100.0 / 0x2000;
    const double coarse = (m_coarseTuning - 0x40) * 100.0;
    target.setMasterTuning(coarse + fine);
}
