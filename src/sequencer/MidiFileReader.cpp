#include "MidiFileReader.h"

#include "LargePages.h"
#include "MidiTrackDecoder.h"
#include "RegularFile.h"
#include "TempoMap.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

using Kind = MidiFileError::Kind;

constexpr std::size_t ChunkHeaderBytes = 8;
constexpr std::size_t HeaderDataBytes = 6;

// Lengths and positions are counted in 32-bit milliseconds.
constexpr std::int64_t LongestMicroseconds = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1000;

[[noreturn]] void refuse(Kind kind, const std::string& why)
{
    throw MidiFileError(kind, why);
}

void checkPlayingTime(std::int64_t microseconds)
{
    if (microseconds > LongestMicroseconds)
        refuse(Kind::Damaged, "the playing time is too long to count in milliseconds");
}

std::uint32_t bigEndian(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t littleEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

bool startsWith(ByteRange bytes, const char* id)
{
    return bytes.size() >= 4 && std::memcmp(bytes.begin, id, 4) == 0;
}

// A RIFF MIDI file ("RIFF", its size, "RMID", then chunks) holds a Standard MIDI File in its
// "data" chunk; a data chunk cut short holds what the file still has.
std::optional<ByteRange> riffMidiData(ByteRange file)
{
    if (!startsWith(file, "RIFF") || file.size() < 12 || std::memcmp(file.begin + 8, "RMID", 4) != 0)
        return std::nullopt;
    const std::uint8_t* at = file.begin + 12;
    while (static_cast<std::size_t>(file.end - at) >= ChunkHeaderBytes) {
        const std::uint8_t* id = at;
        const std::uint32_t length = littleEndian32(at + 4);
        at += ChunkHeaderBytes;
        const auto available = static_cast<std::size_t>(file.end - at);
        if (std::memcmp(id, "data", 4) == 0)
            return ByteRange{at, at + std::min<std::size_t>(length, available)};
        // RIFF chunks are padded to an even length.
        const std::size_t padded = std::size_t{length} + (length & 1u);
        if (padded >= available)
            break;
        at += padded;
    }
    refuse(Kind::NotMidi, "the RIFF file holds no MIDI data");
}

struct Header {
    std::uint32_t format = 0;
    std::uint32_t trackCount = 0;
    std::uint32_t ticksPerUnit = 0;  // per quarter note, or per SMPTE frame
    double framesPerSecond = 0.0;    // 0: metrical time
    ByteRange chunks;                // what follows the header chunk
};

Header readHeader(ByteRange file)
{
    if (!startsWith(file, "MThd"))
        refuse(Kind::NotMidi, "the file is not a Standard MIDI File");
    if (file.size() < ChunkHeaderBytes + HeaderDataBytes)
        refuse(Kind::Damaged, "the header chunk is cut short");
    const std::uint32_t headerLength = bigEndian(file.begin + 4, 4);
    if (headerLength < HeaderDataBytes || headerLength > file.size() - ChunkHeaderBytes)
        refuse(Kind::Damaged, "the header chunk's length does not fit the file");

    Header header;
    const std::uint8_t* fields = file.begin + ChunkHeaderBytes;
    header.format = bigEndian(fields, 2);
    header.trackCount = bigEndian(fields + 2, 2);
    const std::uint32_t division = bigEndian(fields + 4, 2);
    header.chunks = {fields + headerLength, file.end};
    if (header.format > 2)
        refuse(Kind::Damaged, "the file's format is not 0, 1 or 2");
    if (header.trackCount == 0)
        refuse(Kind::Damaged, "the header declares no tracks");

    header.ticksPerUnit = division & 0x7FFFu;
    if (division & 0x8000u) {
        const int frames = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
        header.ticksPerUnit = division & 0xFFu;
        switch (frames) {
        case 24: case 25: case 30: header.framesPerSecond = frames; break;
        case 29: header.framesPerSecond = 30000.0 / 1001.0; break;
        default: refuse(Kind::Damaged, "the SMPTE frame rate is not 24, 25, 29.97 or 30");
        }
    }
    if (header.ticksPerUnit == 0)
        refuse(Kind::Damaged, "the division holds zero ticks");
    return header;
}

// The bodies of the track chunks, as many as the header declares or the file holds. Unknown
// chunks are skipped, a chunk that runs past the end of the file holds what is left of it,
// and whatever follows the last declared track is not looked at.
std::vector<ByteRange> findTracks(const Header& header)
{
    std::vector<ByteRange> tracks;
    const std::uint8_t* at = header.chunks.begin;
    const std::uint8_t* end = header.chunks.end;
    while (tracks.size() < header.trackCount && static_cast<std::size_t>(end - at) >= ChunkHeaderBytes) {
        const bool isTrack = std::memcmp(at, "MTrk", 4) == 0;
        const std::uint32_t length = bigEndian(at + 4, 4);
        at += ChunkHeaderBytes;
        const std::uint8_t* bodyEnd = at + std::min<std::size_t>(length, static_cast<std::size_t>(end - at));
        if (isTrack)
            tracks.push_back({at, bodyEnd});
        at = bodyEnd;
    }
    if (tracks.empty())
        refuse(Kind::Damaged, "the file holds no track");
    return tracks;
}

// What a first reading of the tracks finds: enough to size the song and to build its clocks.
struct TrackSummary {
    std::size_t events = 0;
    std::size_t sysexMessages = 0;
    std::size_t sysexBytes = 0;
    std::int64_t endTick = 0;
    std::vector<TempoChange> tempos;
};

TrackSummary summarize(ByteRange body, bool& anyEvent)
{
    TrackSummary summary;
    MidiTrackDecoder track(body);
    for (auto item = track.next(); item != MidiTrackDecoder::Item::End; item = track.next()) {
        switch (item) {
        case MidiTrackDecoder::Item::Channel: ++summary.events; break;
        case MidiTrackDecoder::Item::Sysex:
            ++summary.events;
            ++summary.sysexMessages;
            summary.sysexBytes += track.sysexBody().size();
            break;
        case MidiTrackDecoder::Item::Tempo:
            summary.tempos.push_back({track.tick(), track.microsecondsPerQuarter()});
            break;
        case MidiTrackDecoder::Item::End: break;
        }
    }
    summary.endTick = track.tick();
    anyEvent = anyEvent || track.heldAnEvent();
    return summary;
}

TempoMap clockFor(const Header& header, std::vector<TempoChange> tempos)
{
    return header.framesPerSecond > 0.0 ? TempoMap::smpte(header.framesPerSecond, header.ticksPerUnit)
                                        : TempoMap::metrical(header.ticksPerUnit, std::move(tempos));
}

// The events of one track as the song keeps them, one at a time, each at its time of playing.
class TrackEvents {
public:
    TrackEvents(ByteRange body, const TempoMap& clock, std::int64_t start)
        : m_track(body), m_clock(clock), m_start(start)
    {
    }

    // Reads the next event to keep; false when the track has none left.
    [[gnu::always_inline]] bool advance()
    {
        MidiTrackDecoder::Item item = m_track.next();
        while (item == MidiTrackDecoder::Item::Tempo)
            item = m_track.next();
        if (item == MidiTrackDecoder::Item::End)
            return false;
        m_microseconds = m_start + m_clock.microseconds(m_track.tick());
        return true;
    }

    std::int64_t microseconds() const { return m_microseconds; }

    [[gnu::always_inline]] void appendTo(MidiSong& song) const
    {
        if (m_track.status() == 0xF0u) {
            appendSysexTo(song);
            return;
        }
        MidiEvent event;
        event.microseconds = m_microseconds;
        event.status = m_track.status();
        event.data1 = m_track.data1();
        event.data2 = m_track.data2();
        song.events.push_back(event);
    }

private:
    [[gnu::noinline]] void appendSysexTo(MidiSong& song) const
    {
        const std::span<const std::uint8_t> body = m_track.sysexBody();
        MidiEvent event;
        event.microseconds = m_microseconds;
        event.status = 0xF0u;
        event.sysex = static_cast<std::uint32_t>(song.sysexMessages.size());
        song.sysexMessages.push_back(
            {static_cast<std::uint32_t>(song.sysexBytes.size()), static_cast<std::uint32_t>(body.size())});
        song.sysexBytes.insert(song.sysexBytes.end(), body.begin(), body.end());
        song.events.push_back(event);
    }

    MidiTrackDecoder m_track;
    TempoMap::Cursor m_clock;
    std::int64_t m_start;
    std::int64_t m_microseconds = 0;
};

// Tracks that play together, merged as they are read: the song is written once, in time
// order, with events of the same time in track order, and nothing else of that size is held.
void mergeTracks(const std::vector<ByteRange>& bodies, const TempoMap& clock, MidiSong& song)
{
    std::vector<TrackEvents> tracks;
    tracks.reserve(bodies.size());
    for (const ByteRange& body : bodies)
        tracks.emplace_back(body, clock, 0);

    // A heap of the tracks that still have events, the one whose next event comes first on
    // top. Each is one number, the time of the track's next event and then the track's index,
    // so that the order is one comparison: the end was checked to fit 41 bits, and a header
    // counts tracks in 16.
    constexpr int TrackBits = 16;
    const auto headOf = [](std::int64_t microseconds, std::uint32_t track) {
        return (static_cast<std::uint64_t>(microseconds) << TrackBits) | track;
    };
    std::vector<std::uint64_t> heap;
    for (std::uint32_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].advance())
            heap.push_back(headOf(tracks[i].microseconds(), i));
    std::make_heap(heap.begin(), heap.end(), std::greater<>());
    while (!heap.empty()) {
        std::uint64_t& top = heap.front();
        const auto track = static_cast<std::uint32_t>(top & ((1u << TrackBits) - 1));
        TrackEvents& first = tracks[track];
        // Its events go in while they come before the next event of any other track.
        std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
        if (heap.size() > 1)
            next = heap.size() > 2 ? std::min(heap[1], heap[2]) : heap[1];
        bool more = false;
        do {
            first.appendTo(song);
            more = first.advance();
            top = headOf(first.microseconds(), track);
        } while (more && top < next);
        if (!more) {
            top = heap.back();
            heap.pop_back();
        }
        // The top sinks to its place.
        std::size_t at = 0;
        for (std::size_t child = 1; child < heap.size(); child = 2 * at + 1) {
            child += child + 1 < heap.size() && heap[child + 1] < heap[child];
            if (heap[at] < heap[child])
                break;
            std::swap(heap[at], heap[child]);
            at = child;
        }
    }
}

MidiSong readStandardMidiFile(ByteRange file)
{
    const Header header = readHeader(file);
    const std::vector<ByteRange> bodies = findTracks(header);

    bool anyEvent = false;
    std::vector<TrackSummary> summaries;
    summaries.reserve(bodies.size());
    for (const ByteRange& body : bodies)
        summaries.push_back(summarize(body, anyEvent));
    if (!anyEvent)
        refuse(Kind::Damaged, "the file holds no complete event");

    MidiSong song;
    std::size_t events = 0;
    std::size_t sysexMessages = 0;
    std::size_t sysexBytes = 0;
    for (const TrackSummary& summary : summaries) {
        events += summary.events;
        sysexMessages += summary.sysexMessages;
        sysexBytes += summary.sysexBytes;
    }
    song.events.reserve(events);
    // Filling the events is most of what Open costs in a long song: they take several times
    // the bytes of the file.
    preferLargePages(song.events.data(), events * sizeof(MidiEvent));
    song.sysexMessages.reserve(sysexMessages);
    song.sysexBytes.reserve(sysexBytes);

    if (header.format == 2) {
        // Each sequence has its own tempo map and starts where the previous one ended.
        std::int64_t start = 0;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const TempoMap clock = clockFor(header, std::move(summaries[i].tempos));
            const std::int64_t length = clock.microseconds(summaries[i].endTick);
            checkPlayingTime(length);
            const std::int64_t end = start + length;
            checkPlayingTime(end);
            TrackEvents track(bodies[i], clock, start);
            while (track.advance())
                track.appendTo(song);
            start = end;
        }
        song.endMicroseconds = start;
        return song;
    }

    // A tempo change in any track applies to all of them.
    std::vector<TempoChange> tempos;
    std::int64_t endTick = 0;
    for (TrackSummary& summary : summaries) {
        tempos.insert(tempos.end(), summary.tempos.begin(), summary.tempos.end());
        summary.tempos = {};
        endTick = std::max(endTick, summary.endTick);
    }
    const TempoMap clock = clockFor(header, std::move(tempos));
    song.endMicroseconds = clock.microseconds(endTick);
    checkPlayingTime(song.endMicroseconds);
    mergeTracks(bodies, clock, song);
    return song;
}

}  // namespace

MidiSong MidiFileReader::readBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        refuse(Kind::NotMidi, "the file is empty");
    if (static_cast<std::int64_t>(bytes.size()) > MaximumFileBytes)
        refuse(Kind::TooLarge, "the file is larger than a MIDI file can sensibly be");
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const ByteRange file{data, data + bytes.size()};
    return readStandardMidiFile(riffMidiData(file).value_or(file));
}

MidiSong MidiFileReader::readFile(const QString& path)
{
    FileStart start;
    try {
        RegularFile file(path);
        if (file.sizeWhenOpened() > MaximumFileBytes)
            refuse(Kind::TooLarge, "the file is larger than a MIDI file can sensibly be");
        start = readAtMost(file, MaximumFileBytes);
    } catch (const FileError& error) {
        refuse(Kind::CannotRead, error.what());
    }
    // It may have grown past the cap since it was measured.
    if (start.longer)
        refuse(Kind::TooLarge, "the file is larger than a MIDI file can sensibly be");
    return readBytes(start.bytes);
}
