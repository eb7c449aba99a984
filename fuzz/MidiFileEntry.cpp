/*
 * Feeds arbitrary bytes to the MIDI file reader and, when it accepts them, checks the result in
 * three stages. The song's own times, statuses and indexes come first. The scheduler then renders
 * a few blocks into a target that only counts events, and finally a device opens the same bytes
 * from a file and must agree with the reader on the length. Bytes the reader rejects with
 * MidiFileError end the run normally.
 */
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "EventScheduler.h"
#include "ManualAudioOutput.h"
#include "MidiFileReader.h"
#include "SequencerDevice.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace {

void checkSong(const MidiSong& song)
{
    // 2,147,483,647 milliseconds expressed in microseconds; the product is formed in 64 bits
    // because it would overflow 32.
    const std::int64_t longest = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1000;
    fuzzCheck(song.endMicroseconds >= 0 && song.endMicroseconds <= longest,
              "the playing time is neither negative nor beyond what milliseconds in 32 bits count");
    // Starting from zero makes the first comparison reject a negative time as well.
    std::int64_t previous = 0;
    for (const MidiEvent& event : song.events) {
        fuzzCheck(event.microseconds >= previous, "the events are in time order");
        fuzzCheck(event.microseconds <= song.endMicroseconds, "no event comes after the end");
        previous = event.microseconds;
        if (event.status == 0xF0) {
            fuzzCheck(event.sysex < song.sysexMessages.size(), "a system exclusive event names a message");
            const SysexMessage& message = song.sysexMessages[event.sysex];
            // The sum is formed in 64 bits, so a large 32-bit offset plus a length cannot wrap to
            // a small value and pass.
            fuzzCheck(std::uint64_t{message.offset} + message.length <= song.sysexBytes.size(),
                      "a system exclusive message lies within the song's bytes");
        } else {
            fuzzCheck(event.status >= 0x80 && event.status < 0xF0, "a channel message has a channel status");
            fuzzCheck(event.data1 < 0x80 && event.data2 < 0x80, "data bytes are below 0x80");
        }
    }
}

class CountingTarget final : public MidiTarget {
public:
    std::size_t sent = 0;
    void send(const MidiEvent&, const MidiSong&) noexcept override { ++sent; }
    void write(float*, float*, int) noexcept override {}
};

// The scheduler sends the events in order up to where it has played, and stops at the end.
void checkScheduler(const MidiSong& song)
{
    EventScheduler scheduler(44100);
    scheduler.load(&song);
    fuzzCheck(scheduler.endSamples() >= 0, "the end lies at or after the start");
    CountingTarget target;
    std::array<float, 1024> left{};
    std::array<float, 1024> right{};
    // At most 4 blocks of 1024, or 4096 samples, about 93 milliseconds at 44100 a second, so a
    // long song does not slow the run.
    for (int block = 0; block < 4; ++block) {
        const bool ended = scheduler.render(target, left.data(), right.data(), 1024, true);
        fuzzCheck(scheduler.positionSamples() <= scheduler.endSamples(), "playing stops at the end");
        fuzzCheck(ended == false || scheduler.atEnd(), "the end is reported only at the end");
        if (ended)
            break;
    }
    fuzzCheck(target.sent <= song.events.size(), "no event is sent twice");
    // The target keeps only a count; as events go out in list order, the first target.sent entries
    // are the ones it received.
    for (std::size_t i = 0; i < target.sent; ++i)
        fuzzCheck(scheduler.sampleOf(song.events[i].microseconds) <= scheduler.positionSamples(),
                  "only events up to the position are sent");
}

// The device opens what the reader accepts, from a file, for the length the reader found, and
// plays it within that length.
void checkDevice(const QByteArray& bytes, const MidiSong& song)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input.mid"));
    {
        // The inner block closes the file, which flushes its bytes before the device opens the
        // path.
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                  "the input can be written to a file");
    }

    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice::Options options;
    options.output = output;
    options.loadSoundfont = false;
    SequencerDevice device(options);
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    fuzzCheck(device.mode() == SequencerDevice::ModeStopped, "an accepted file opens");
    // Half a millisecond is added before the division to round to the nearest: 1,499 microseconds
    // give 1 and 1,500 give 2.
    fuzzCheck(device.length() == (song.endMicroseconds + 500) / 1000, "the length is the end in milliseconds");
    device.setCommand(QStringLiteral("Play"));
    output->render(4096);
    const std::int32_t position = device.position();
    fuzzCheck(position >= 0 && position <= device.length(), "the position lies between the start and the end");
    fuzzCheck(device.mode() != SequencerDevice::ModeNotOpen, "playing keeps the file open");
    device.setCommand(QStringLiteral("Close"));
    fuzzCheck(device.mode() == SequencerDevice::ModeNotOpen, "Close closes");
}

}  // namespace

int fuzzMidiFile(const std::uint8_t* data, std::size_t size)
{
    ensureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<MidiSong> song;
    try {
        song = MidiFileReader::readBytes(bytes);
    } catch (const MidiFileError&) {
    }
    if (song) {
        checkSong(*song);
        checkScheduler(*song);
        checkDevice(bytes, *song);
    }
    return 0;
}
