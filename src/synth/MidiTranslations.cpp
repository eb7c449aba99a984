/*
 * Rewrites MIDI events for the synthesizer by turning them into calls on a TranslationTarget, and
 * answers true where the event has thereby been dealt with. The bank, program, wheel position and
 * rhythm part of the channels are remembered, because later messages are judged against them. Bank
 * and rhythm part together decide whether a channel plays drums; settle() compares that with what
 * the target was last told, and a change also changes the tuning. reset() has to run before the
 * first event: until then the wheels stand at 0, which is full down, and no channel is a drum
 * channel.
 */
#include "MidiTranslations.h"

#include "ScaleTunings.h"

#include <algorithm>
#include <cmath>

namespace {

using DrumRules::DrumChannel;
using DrumRules::Gm2DrumBank;
using DrumRules::Gm2MelodyBank;
using DrumRules::XgDrumBank;
constexpr int Fourteen = 0x3FFF;
constexpr int BendCentre = 0x2000;
constexpr int BankSelect = 0;
constexpr int ResetAllControllers = 121;

// An index past the end reads as 0xFF, outside the 7-bit range of data bytes, so nothing beyond
// the span is touched.
std::uint8_t at(std::span<const std::uint8_t> sysex, std::size_t i)
{
    return i < sysex.size() ? sysex[i] : 0xFF;
}

// The low seven bits come first: 00 40 gives 0x40 << 7 = 0x2000, and 7F 7F gives 0x3FFF.
int fourteenBits(std::span<const std::uint8_t> sysex, std::size_t low)
{
    return (at(sysex, low) & 0x7F) | ((at(sysex, low + 1) & 0x7F) << 7);
}

}  // namespace

void MidiTranslations::reset(TranslationTarget& target) noexcept
{
    // An index splits back into bank and program: 1000 is bank 7, program 104. The marks are
    // cleared only after the target has been told of them.
    for (std::size_t tuning = 0; tuning < m_tuningsChanged.size(); ++tuning)
        if (m_tuningsChanged.test(tuning))
            target.forgetTuning(static_cast<int>(tuning / 128), static_cast<int>(tuning % 128));
    m_tuningsChanged.reset();
    restoreDefaults(target, true);
}

void MidiTranslations::restoreDefaults(TranslationTarget& target, bool tellAll) noexcept
{
    // Compared before m_level is overwritten, so that a system reset passes the level on only if
    // the song had moved it.
    const bool levelChanged = m_level != Fourteen;
    m_level = Fourteen;
    if (tellAll || levelChanged)
        target.setMasterLevel(1.0);
    m_controls.reset();
    m_bend.fill(BendCentre);
    m_bankHigh.fill(0);
    m_program.fill(0);
    m_rhythmPart.fill(false);
    m_rhythmPart[DrumChannel] = true;
    for (int channel = 0; channel < Channels; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        if (tellAll || m_drums[c] != m_rhythmPart[c])
            target.setDrumChannel(channel, m_rhythmPart[c]);
        m_drums[c] = m_rhythmPart[c];
        if (tellAll) {
            target.setChannelTuning(channel, 0, 0.0);
            target.setBendRange(channel, 2);
        }
    }
}

// The bank outranks the rhythm part: a GM2 melody bank makes even the drum channel melodic, while
// bank 0 leaves the choice to m_rhythmPart.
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
    // retune() reads m_drums, so the new kind must be stored before it is called.
    m_drums[c] = drums;
    target.setDrumChannel(channel, drums);
    // The master tuning tunes the melodic channels only.
    retune(channel, target);
    return true;
}

bool MidiTranslations::translate(const MidiEvent& event, const MidiSong& song, TranslationTarget& target) noexcept
{
    const int channel = event.status & 0x0F;
    const auto c = static_cast<std::size_t>(channel);
    switch (event.status & 0xF0) {
    case 0xB0: return controlChange(channel, event.data1, event.data2, target);
    case 0xC0:
        // Kept even when the synthesizer handles the program change itself, since a later rhythm
        // part message may have to select this program again.
        m_program[c] = event.data1;
        if (!settle(channel, target))
            return false;
        // A channel that played drums took no bank select, so its new kind is given the bank
        // the song selected with the program.
        target.selectProgram(channel, m_bankHigh[c], m_program[c]);
        return true;
    case 0xE0:
        // Stored unscaled, so that a later change of bend range can scale it afresh.
        m_bend[c] = event.data1 | (event.data2 << 7);
        target.bendPitch(channel, bendFor(channel));
        return true;
    case 0xF0: return systemExclusive(song.sysexOf(event), target);
    default: return false;
    }
}

bool MidiTranslations::controlChange(int channel, int number, int value, TranslationTarget& target) noexcept
{
    const auto c = static_cast<std::size_t>(channel);
    // A bank select takes effect at the next program change.
    if (number == BankSelect)
        m_bankHigh[c] = static_cast<std::uint8_t>(value);
    // The tracker is given every controller before any branch, so retune() and setBendRange()
    // below read values that already include this one.
    const TuningControls::Change change = m_controls.controlChange(channel, number, value);
    if (number == ResetAllControllers) {
        // It sets the synthesizer's channel tuning back, and the master tuning stays.
        target.resetControllers(channel);
        m_bend[c] = BendCentre;
        retune(channel, target);
        return true;
    }
    if (change.tuning)
        retune(channel, target);
    if (change.bendRange)
        setBendRange(channel, target);
    return change.dataEntryTaken;
}

void MidiTranslations::resetControllers(TranslationTarget& target) noexcept
{
    // Goes through controlChange() so that the tracked controls and wheel positions are reset
    // along with the target's.
    for (int channel = 0; channel < Channels; ++channel)
        controlChange(channel, ResetAllControllers, 0, target);
}

bool MidiTranslations::systemExclusive(std::span<const std::uint8_t> sysex, TranslationTarget& target) noexcept
{
    // The first kind of message that matches ends the search. Only a system reset returns true;
    // the others return false, so the synthesizer is given them as well.
    if (isSystemReset(sysex)) {
        target.resetSystem();
        restoreDefaults(target, false);
        return true;
    }
    if (const std::optional<RhythmPart> part = rhythmPartOf(sysex)) {
        // Recorded even if the channel's bank overrules it: settle() then finds no change, and the
        // part counts once an ordinary bank is selected.
        m_rhythmPart[static_cast<std::size_t>(part->channel)] = part->drums;
        // The part changes its sound at once, not at its next program change.
        if (settle(part->channel, target)) {
            const auto c = static_cast<std::size_t>(part->channel);
            target.selectProgram(part->channel, m_bankHigh[c], m_program[c]);
        }
        return false;
    }
    if (const std::optional<int> tuning = ScaleTunings::tuningChangedBy(sysex)) {
        // The synthesizer applies the scale tuning itself; the mark lets reset() undo it before
        // the next song.
        m_tuningsChanged.set(static_cast<std::size_t>(*tuning));
        return false;
    }
    if (m_controls.systemExclusive(sysex).master) {
        for (int channel = 0; channel < Channels; ++channel)
            retune(channel, target);
        return false;
    }
    // Universal real time, device control (7F dev 04 01 lsb msb), for any device.
    if (sysex.size() >= 6 && sysex[0] == 0x7F && sysex[2] == 0x04 && sysex[3] == 0x01) {
        m_level = fourteenBits(sysex, 4);
        target.setMasterLevel(static_cast<double>(m_level) / Fourteen);
    }
    return false;
}

// With a channel coarse tuning of 2 and a master of -1, a melodic channel is moved by 1 semitone
// and a drum channel by 2.
void MidiTranslations::retune(int channel, TranslationTarget& target) const noexcept
{
    const bool melodic = !m_drums[static_cast<std::size_t>(channel)];
    target.setChannelTuning(channel,
                            m_controls.coarseSemitones(channel) + (melodic ? m_controls.masterCoarseSemitones() : 0),
                            m_controls.fineCents(channel) + (melodic ? m_controls.masterFineCents() : 0.0));
}

void MidiTranslations::setBendRange(int channel, TranslationTarget& target) const noexcept
{
    // The range goes first, as the bend sent after it is scaled for the rounded range. A wheel at
    // rest needs no resending, because the centre maps to itself under any range.
    target.setBendRange(channel, static_cast<int>(std::ceil(m_controls.bendRangeSemitones(channel))));
    if (m_bend[static_cast<std::size_t>(channel)] != BendCentre)
        target.bendPitch(channel, bendFor(channel));
}

int MidiTranslations::bendFor(int channel) const noexcept
{
    // The synthesizer bends by whole semitones: a range between two bends the next one up by
    // the share of it that the range asks for.
    const double range = m_controls.bendRangeSemitones(channel);
    const double whole = std::ceil(range);
    const int bend = m_bend[static_cast<std::size_t>(channel)];
    // A range of 0 leaves here too, so it does not reach the division below.
    if (whole == range)
        return bend;
    // With a range of 2.5 the target bends by 3, so a wheel at 16383 becomes 8192 + 8191 * 2.5 /
    // 3, rounded to 15018.
    const long scaled = BendCentre + std::lround((bend - BendCentre) * range / whole);
    return static_cast<int>(std::clamp(scaled, 0L, static_cast<long>(Fourteen)));
}
