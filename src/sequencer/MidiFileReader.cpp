#include "MidiFileReader.h"

#include "RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr std::uint32_t DefaultMicrosecondsPerQuarter = 500000;  // 120 beats per minute
constexpr std::size_t ChunkHeaderBytes = 8;
constexpr std::size_t HeaderDataBytes = 6;

[[noreturn]] void refuse(const std::string& why)
{
    throw MidiFileError(why);
}

// Reads big-endian numbers and variable-length quantities, and refuses to read past its end.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos == m_size; }
    std::size_t remaining() const { return m_size - m_pos; }
    std::size_t offset() const { return m_pos; }

    std::uint8_t byte()
    {
        need(1);
        return m_data[m_pos++];
    }

    std::uint32_t bigEndian(int bytes)
    {
        need(static_cast<std::size_t>(bytes));
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | m_data[m_pos++];
        return value;
    }

    std::uint32_t variableLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0)
                return value;
        }
        refuse("a variable-length number runs over four bytes");
    }

    const std::uint8_t* take(std::size_t count)
    {
        need(count);
        const std::uint8_t* start = m_data + m_pos;
        m_pos += count;
        return start;
    }

    ByteCursor slice(std::size_t count)
    {
        return ByteCursor(take(count), count);
    }

private:
    void need(std::size_t count) const
    {
        if (count > m_size - m_pos)
            refuse("an event runs past the end of its chunk");
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Lengths and positions are counted in 32-bit milliseconds.
constexpr std::int64_t LongestMicroseconds = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1000;

[[noreturn]] void tooLong()
{
    refuse("the playing time is too long to count in milliseconds");
}

struct TempoChange {
    std::int64_t tick = 0;
    std::uint32_t microsecondsPerQuarter = DefaultMicrosecondsPerQuarter;
};

// One track as read: its events with their times still in ticks (in the microseconds field).
struct TickTrack {
    std::vector<MidiEvent> events;
    std::vector<TempoChange> tempos;
    std::int64_t endTick = 0;
};

// Turns ticks into microseconds for one division and one tempo map.
class TickClock {
public:
    static TickClock metrical(std::uint32_t ticksPerQuarter, std::vector<TempoChange> tempos)
    {
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        TickClock clock;
        clock.m_ticksPerUnit = ticksPerQuarter;
        clock.m_segments.push_back({0, 0.0, DefaultMicrosecondsPerQuarter});
        for (const TempoChange& change : tempos) {
            const Segment& last = clock.m_segments.back();
            const double start = last.startMicroseconds + clock.span(last, change.tick);
            if (change.tick == last.tick)
                clock.m_segments.back().microsecondsPerUnit = change.microsecondsPerQuarter;
            else
                clock.m_segments.push_back({change.tick, start, static_cast<double>(change.microsecondsPerQuarter)});
        }
        return clock;
    }

    // SMPTE time: a fixed number of ticks per frame; tempo changes do not apply.
    static TickClock smpte(double framesPerSecond, std::uint32_t ticksPerFrame)
    {
        TickClock clock;
        clock.m_ticksPerUnit = ticksPerFrame;
        clock.m_segments.push_back({0, 0.0, 1.0e6 / framesPerSecond});
        return clock;
    }

    std::int64_t microseconds(std::int64_t tick) const
    {
        auto next = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                     [](std::int64_t t, const Segment& s) { return t < s.tick; });
        const Segment& segment = *(next - 1);
        const double microseconds = segment.startMicroseconds + span(segment, tick);
        if (!(microseconds <= double(LongestMicroseconds)))
            tooLong();
        return std::llround(microseconds);
    }

private:
    struct Segment {
        std::int64_t tick;
        double startMicroseconds;
        double microsecondsPerUnit;
    };

    double span(const Segment& segment, std::int64_t tick) const
    {
        return static_cast<double>(tick - segment.tick) * segment.microsecondsPerUnit / m_ticksPerUnit;
    }

    double m_ticksPerUnit = 1.0;
    std::vector<Segment> m_segments;
};

int dataBytesOf(std::uint8_t status)
{
    const std::uint8_t kind = status & 0xF0u;
    return (kind == 0xC0u || kind == 0xD0u) ? 1 : 2;
}

std::uint8_t dataByte(ByteCursor& cursor)
{
    const std::uint8_t b = cursor.byte();
    if (b & 0x80u)
        refuse("a channel message holds a status byte where its data belongs");
    return b;
}

TickTrack readTrack(ByteCursor cursor, std::vector<std::uint8_t>& sysexBytes)
{
    TickTrack track;
    std::int64_t tick = 0;
    std::uint8_t runningStatus = 0;
    bool sysexOpen = false;
    MidiEvent sysex;

    while (!cursor.atEnd()) {
        tick += cursor.variableLength();
        track.endTick = tick;
        const std::uint8_t lead = cursor.byte();

        if (lead < 0xF0u) {
            MidiEvent event;
            event.microseconds = tick;
            if (lead & 0x80u) {
                event.status = lead;
                runningStatus = lead;
                event.data1 = dataByte(cursor);
            } else {
                if (runningStatus == 0)
                    refuse("a data byte comes where no running status is in force");
                event.status = runningStatus;
                event.data1 = lead;
            }
            if (dataBytesOf(event.status) == 2)
                event.data2 = dataByte(cursor);
            track.events.push_back(event);
            continue;
        }

        if (lead == 0xF0u || lead == 0xF7u) {
            runningStatus = 0;
            const std::uint32_t length = cursor.variableLength();
            const std::uint8_t* bytes = cursor.take(length);
            if (lead == 0xF0u) {
                sysexOpen = true;
                sysex = MidiEvent{};
                sysex.status = 0xF0u;
                sysex.sysexOffset = static_cast<std::uint32_t>(sysexBytes.size());
            } else if (!sysexOpen) {
                continue;  // an escape of raw bytes, which a synthesizer takes no part of
            }
            const bool complete = length > 0 && bytes[length - 1] == 0xF7u;
            sysexBytes.insert(sysexBytes.end(), bytes, bytes + length - (complete ? 1 : 0));
            if (complete) {
                sysex.microseconds = tick;
                sysex.sysexLength = static_cast<std::uint32_t>(sysexBytes.size()) - sysex.sysexOffset;
                track.events.push_back(sysex);
                sysexOpen = false;
            }
            continue;
        }

        if (lead == 0xFFu) {
            runningStatus = 0;
            const std::uint8_t type = cursor.byte();
            const std::uint32_t length = cursor.variableLength();
            const std::uint8_t* data = cursor.take(length);
            if (type == 0x51u) {
                if (length != 3)
                    refuse("a Set Tempo event is not three bytes long");
                track.tempos.push_back(
                    {tick, (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2]});
            } else if (type == 0x2Fu) {
                break;  // End of Track: whatever follows in the chunk is not part of the track
            }
            continue;
        }

        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", lead);
        refuse(std::string("the status byte ") + hex + " may not appear in a file");
    }
    return track;
}

std::uint32_t bigEndianAt(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Each track is already in time order: merging neighbouring tracks pass by pass keeps events
// of the same time in track order, in a few passes instead of a full sort.
void mergeRuns(std::vector<MidiEvent>& events, std::vector<std::size_t> runs)
{
    auto earlier = [](const MidiEvent& a, const MidiEvent& b) { return a.microseconds < b.microseconds; };
    while (runs.size() > 2) {
        std::vector<std::size_t> merged{0};
        for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
            if (i + 2 < runs.size()) {
                std::inplace_merge(events.begin() + static_cast<std::ptrdiff_t>(runs[i]),
                                   events.begin() + static_cast<std::ptrdiff_t>(runs[i + 1]),
                                   events.begin() + static_cast<std::ptrdiff_t>(runs[i + 2]), earlier);
                merged.push_back(runs[i + 2]);
            } else {
                merged.push_back(runs[i + 1]);
            }
        }
        runs = std::move(merged);
    }
}


}  // namespace

MidiSong MidiFileReader::readBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        refuse("the file is empty");
    if (static_cast<std::int64_t>(bytes.size()) > MaximumFileBytes)
        refuse("the file is larger than a MIDI file can sensibly be");

    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size < 4 || std::memcmp(data, "MThd", 4) != 0)
        refuse("the file is not a Standard MIDI File");
    if (size < ChunkHeaderBytes + HeaderDataBytes)
        refuse("the header chunk is cut short");

    const std::uint32_t headerLength = bigEndianAt(data + 4, 4);
    if (headerLength < HeaderDataBytes || headerLength > size - ChunkHeaderBytes)
        refuse("the header chunk's length does not fit the file");
    const std::uint32_t format = bigEndianAt(data + 8, 2);
    const std::uint32_t trackCount = bigEndianAt(data + 10, 2);
    const std::uint32_t division = bigEndianAt(data + 12, 2);

    if (format > 2)
        refuse("the file's format is not 0, 1 or 2");
    if (trackCount == 0)
        refuse("the header declares no tracks");
    if (format == 0 && trackCount != 1)
        refuse("a format 0 file holds more than one track");

    double framesPerSecond = 0.0;
    std::uint32_t ticksPerUnit = division & 0x7FFFu;
    if (division & 0x8000u) {
        const int frames = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
        ticksPerUnit = division & 0xFFu;
        switch (frames) {
        case 24: case 25: case 30: framesPerSecond = frames; break;
        case 29: framesPerSecond = 30000.0 / 1001.0; break;
        default: refuse("the SMPTE frame rate is not 24, 25, 29.97 or 30");
        }
    }
    if (ticksPerUnit == 0)
        refuse("the division holds zero ticks");

    MidiSong song;
    std::vector<TickTrack> tracks;
    ByteCursor chunks(data + ChunkHeaderBytes + headerLength, size - ChunkHeaderBytes - headerLength);
    while (tracks.size() < trackCount) {
        if (chunks.remaining() < ChunkHeaderBytes)
            refuse("the file holds fewer tracks than its header declares");
        const std::uint8_t* id = chunks.take(4);
        const std::uint32_t length = chunks.bigEndian(4);
        if (length > chunks.remaining())
            refuse("a chunk's length does not fit the file");
        ByteCursor body = chunks.slice(length);
        if (std::memcmp(id, "MTrk", 4) == 0)
            tracks.push_back(readTrack(body, song.sysexBytes));
    }
    // Most players accept a few stray bytes after the last chunk; whole chunks must still fit.
    while (chunks.remaining() >= ChunkHeaderBytes) {
        chunks.take(4);
        const std::uint32_t length = chunks.bigEndian(4);
        if (length > chunks.remaining())
            refuse("a chunk's length does not fit the file");
        chunks.take(length);
    }

    auto clockFor = [&](std::vector<TempoChange> tempos) {
        return framesPerSecond > 0.0 ? TickClock::smpte(framesPerSecond, ticksPerUnit)
                                     : TickClock::metrical(ticksPerUnit, std::move(tempos));
    };

    if (format == 2) {
        // Each sequence has its own tempo map and starts where the previous one ended.
        std::int64_t start = 0;
        for (TickTrack& track : tracks) {
            const TickClock clock = clockFor(track.tempos);
            for (MidiEvent& event : track.events) {
                event.microseconds = start + clock.microseconds(event.microseconds);
                song.events.push_back(event);
            }
            start += clock.microseconds(track.endTick);
            if (start > LongestMicroseconds)
                tooLong();
        }
        song.endMicroseconds = start;
    } else {
        // A tempo change in any track applies to all of them.
        std::vector<TempoChange> tempos;
        std::size_t eventCount = 0;
        for (const TickTrack& track : tracks) {
            tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
            eventCount += track.events.size();
        }
        const TickClock clock = clockFor(std::move(tempos));
        song.events.reserve(eventCount);
        std::vector<std::size_t> runs{0};
        for (TickTrack& track : tracks) {
            for (MidiEvent& event : track.events) {
                event.microseconds = clock.microseconds(event.microseconds);
                song.events.push_back(event);
            }
            runs.push_back(song.events.size());
            song.endMicroseconds = std::max(song.endMicroseconds, clock.microseconds(track.endTick));
            track.events = {};
        }
        mergeRuns(song.events, runs);
    }
    return song;
}

MidiSong MidiFileReader::readFile(const QString& path)
{
    FileStart start;
    try {
        RegularFile file(path);
        if (file.sizeWhenOpened() > MaximumFileBytes)
            refuse("the file is larger than a MIDI file can sensibly be");
        start = readAtMost(file, MaximumFileBytes);
    } catch (const FileError& error) {
        refuse(error.what());
    }
    // It may have grown past the cap since it was measured.
    if (start.longer)
        refuse("the file is larger than a MIDI file can sensibly be");
    return readBytes(start.bytes);
}
