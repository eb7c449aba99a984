/*
 * Follows a song's controllers and system exclusive messages and keeps the tuning state they
 * leave, reporting what each event changed. Parameter numbers only select; a data entry then acts
 * on the selection, where the last of RPN or NRPN sent decides which is meant. Master tuning
 * arrives by system exclusive and is kept apart from the channels, and a system reset puts both
 * back.
 */
#include "TuningControls.h"

#include "DrumRules.h"

namespace {

constexpr int DataEntryHigh = 6;
constexpr int DataEntryLow = 38;
constexpr int NrpnLow = 98;
constexpr int NrpnHigh = 99;
constexpr int RpnLow = 100;
constexpr int RpnHigh = 101;
constexpr int ResetAllControllers = 121;

constexpr int BendRange = 0;
constexpr int FineTuning = 1;
constexpr int CoarseTuning = 2;
constexpr int TuningProgram = 3;
constexpr int TuningBank = 4;

// The SoundFont NRPNs (MSB 120) name a generator; these two tune.
constexpr int SoundfontNrpn = 120;
constexpr int CoarseTuneGenerator = 51;
constexpr int FineTuneGenerator = 52;

// Joins two 7-bit bytes, low one first: 00 40 gives 0x2000. The caller makes sure that low + 1 is
// inside the message.
int fourteenBits(std::span<const std::uint8_t> sysex, std::size_t low)
{
    return (sysex[low] & 0x7F) | ((sysex[low + 1] & 0x7F) << 7);
}

}  // namespace

void TuningControls::reset() noexcept
{
    m_channels.fill(Channel{});
    m_masterFine = 0x2000;
    m_masterCoarse = 0x40;
}

double TuningControls::fineCents(int channel) const noexcept
{
    // 0x2000 is the centre: 0 gives -100 cents, 0x3000 gives 50.
    return (m_channels[at(channel)].fine - 0x2000) * 100.0 / 0x2000;
}

double TuningControls::bendRangeSemitones(int channel) const noexcept
{
    const Channel& c = m_channels[at(channel)];
    return c.bendSemitones + c.bendCents / 100.0;
}

TuningControls::Change TuningControls::follow(const MidiEvent& event, std::span<const std::uint8_t> sysex) noexcept
{
    if ((event.status & 0xF0) == 0xB0)
        return controlChange(event.status & 0x0F, event.data1, event.data2);
    if (event.status == 0xF0)
        return systemExclusive(sysex);
    return {};
}

TuningControls::Change TuningControls::controlChange(int channel, int number, int value) noexcept
{
    Channel& c = m_channels[at(channel)];
    Change change;
    change.channel = channel;
    switch (number) {
    case RpnHigh:
        c.rpnHigh = value;
        c.nrpn = false;
        break;
    case RpnLow:
        c.rpnLow = value;
        c.nrpn = false;
        break;
    case NrpnHigh:
        c.nrpnHigh = value;
        // A new MSB starts the sum of the LSBs below over.
        c.nrpnSelect = 0;
        c.nrpn = true;
        break;
    case NrpnLow:
        // LSBs add up until the data entry: 101 and then 5 select 1005. Values above 102 add
        // nothing.
        if (c.nrpnHigh == SoundfontNrpn)
            c.nrpnSelect += value == 100 ? 100 : value == 101 ? 1000 : value == 102 ? 10000 : value < 100 ? value : 0;
        c.nrpn = true;
        break;
    case DataEntryHigh: return dataEntry(channel, true, value);
    case DataEntryLow: return dataEntry(channel, false, value);
    case ResetAllControllers:
        c.rpnHigh = Null;
        c.rpnLow = Null;
        c.nrpnHigh = Null;
        // Read before the values are set back, so a channel already at its defaults reports no
        // change.
        change.tuning = c.coarse != 0 || c.fine != 0x2000;
        c.coarse = 0;
        c.fine = 0x2000;
        break;
    default: break;
    }
    return change;
}

TuningControls::Change TuningControls::dataEntry(int channel, bool high, int value) noexcept
{
    Channel& c = m_channels[at(channel)];
    Change change;
    change.channel = channel;
    if (c.nrpn) {
        // Only the MSB completes a SoundFont NRPN. It also clears the selection, so the next one
        // has to select its generator again.
        if (high && c.nrpnHigh == SoundfontNrpn) {
            change.tuningGenerators = c.nrpnSelect == CoarseTuneGenerator || c.nrpnSelect == FineTuneGenerator;
            c.nrpnSelect = 0;
        }
        return change;
    }
    // Null stops here too, so data entries after a controller reset change nothing.
    if (c.rpnHigh != 0)
        return change;
    switch (c.rpnLow) {
    case BendRange:
        change.dataEntryTaken = true;
        change.bendRange = true;
        if (high) {
            c.bendSemitones = value;
            c.bendCents = 0;
        } else {
            c.bendCents = value;
        }
        break;
    case FineTuning:
        change.dataEntryTaken = true;
        change.tuning = true;
        // An MSB of 0x50 gives 0x2800, 25 cents up; an LSB replaces the low seven bits only.
        c.fine = high ? value << 7 : (c.fine & ~0x7F) | value;
        break;
    case CoarseTuning:
        // An LSB is taken as well but has no effect, so no change of tuning is reported.
        change.dataEntryTaken = true;
        if (high) {
            change.tuning = true;
            c.coarse = value - 0x40;
        }
        break;
    case TuningProgram:
        if (high) {
            c.tuningProgram = value;
            change.tuningProgram = true;
        }
        break;
    case TuningBank:
        // Stored without a report: a bank alone selects no tuning until a program follows.
        if (high)
            c.tuningBank = value;
        break;
    default: break;
    }
    return change;
}

TuningControls::Change TuningControls::systemExclusive(std::span<const std::uint8_t> sysex) noexcept
{
    Change change;
    // Comes first, as the check below turns away whatever does not begin with 7F.
    if (isSystemReset(sysex)) {
        reset();
        change.reset = true;
        return change;
    }
    // Universal real time, device control (7F dev 04 nn lsb msb), for any device.
    if (sysex.size() < 6 || sysex[0] != 0x7F || sysex[2] != 0x04)
        return change;
    if (sysex[3] == 0x03) {
        m_masterFine = fourteenBits(sysex, 4);
        change.master = true;
    } else if (sysex[3] == 0x04) {
        // Only the most significant byte counts: whole semitones.
        m_masterCoarse = sysex[5] & 0x7F;
        change.master = true;
    }
    return change;
}
