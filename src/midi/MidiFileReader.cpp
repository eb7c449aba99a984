#include "MidiFileReader.h"

#include "LargePages.h"
#include "MidiTrackDecoder.h"
#include "RegularFile.h"
#include "TempoMap.h"

#include <algorithm>
#include <cstring>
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

// A Set Tempo starts FF 51, two bytes that a track without one seldom holds side by side:
// the tracks that do not are not read for their tempo changes.
bool mayChangeTempo(ByteRange body)
{
    for (const std::uint8_t* at = body.begin; at != body.end;) {
        const void* found = std::memchr(at, 0xFF, static_cast<std::size_t>(body.end - at));
        if (found == nullptr)
            return false;
        at = static_cast<const std::uint8_t*>(found) + 1;
        if (at != body.end && *at == 0x51u)
            return true;
    }
    return false;
}

struct TempoCollector {
    std::vector<TempoChange>& tempos;

    bool channel(std::int64_t, std::uint8_t, std::uint8_t, std::uint8_t) { return true; }
    bool sysex(std::int64_t, std::span<const std::uint8_t>) { return true; }
    bool tempo(std::int64_t tick, std::uint32_t microsecondsPerQuarter)
    {
        tempos.push_back({tick, microsecondsPerQuarter});
        return true;
    }
};

// The clock of tracks that play together. Tempo changes count in metrical time alone. One
// track builds its tempo map as it is read, as it finds its changes in order; tracks that
// play together are first read for theirs, as a change in any of them applies to all.
struct Clock {
    TempoMap map;
    bool growsAsRead = false;
};

Clock clockFor(const Header& header, const std::vector<ByteRange>& bodies)
{
    if (header.framesPerSecond > 0.0)
        return {TempoMap::smpte(header.framesPerSecond, header.ticksPerUnit)};
    if (bodies.size() == 1)
        return {TempoMap::metrical(header.ticksPerUnit, {}), true};
    std::vector<TempoChange> tempos;
    for (const ByteRange& body : bodies) {
        if (!mayChangeTempo(body))
            continue;
        MidiTrackDecoder track(body);
        TempoCollector collector{tempos};
        track.read(collector);
    }
    return {TempoMap::metrical(header.ticksPerUnit, std::move(tempos))};
}

// Writes a track's events, each at its time of playing, into a buffer until it is full. A
// system exclusive event ends the buffer, as its body lasts only until the track reads on.
// A time past what can be counted stops there: the song is refused once its end is known.
struct EventWriter {
    MidiEvent* at;
    MidiEvent* end;
    TempoMap::Cursor clock;
    TempoMap* growing;  // the clock, where the track builds it as it is read
    std::int64_t start;
    std::span<const std::uint8_t> sysexBody;

    bool channel(std::int64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        MidiEvent event;
        event.microseconds = timeOf(tick);
        event.status = status;
        event.data1 = data1;
        event.data2 = data2;
        *at++ = event;
        return at != end;
    }
    bool sysex(std::int64_t tick, std::span<const std::uint8_t> body)
    {
        MidiEvent event;
        event.microseconds = timeOf(tick);
        event.status = 0xF0u;
        *at++ = event;
        sysexBody = body;
        return false;
    }
    bool tempo(std::int64_t tick, std::uint32_t microsecondsPerQuarter)
    {
        if (growing != nullptr)
            growing->change({tick, microsecondsPerQuarter});
        return true;
    }

    std::int64_t timeOf(std::int64_t tick)
    {
        return start + std::min(clock.microseconds(tick), LongestMicroseconds + 1);
    }
};

// The events of one track as the song keeps them, read ahead a buffer at a time.
class TrackEvents {
public:
    TrackEvents(ByteRange body, TempoMap::Cursor clock, TempoMap* growing, std::int64_t start,
                std::span<MidiEvent> buffer)
        : m_track(body), m_clock(clock), m_growing(growing), m_start(start), m_buffer(buffer)
    {
    }

    // The events read ahead and not yet taken; empty once the track has none left.
    const MidiEvent* next() const { return m_next; }
    const MidiEvent* last() const { return m_last; }

    // Reads the events that follow those read ahead; false when the track has none left.
    bool refill()
    {
        EventWriter writer{m_buffer.data(), m_buffer.data() + m_buffer.size(), m_clock, m_growing, m_start, {}};
        m_track.read(writer);
        m_clock = writer.clock;
        m_sysexBody = writer.sysexBody;
        m_next = m_buffer.data();
        m_last = writer.at;
        return m_next != m_last;
    }

    // The events before `upTo` are in the song.
    void take(const MidiEvent* upTo) { m_next = upTo; }

    // The body of the system exclusive event read ahead last, which ends the buffer.
    std::span<const std::uint8_t> sysexBody() const { return m_sysexBody; }

    // Once the track has ended: the tick of its last complete event of any kind, and whether
    // it had one.
    std::int64_t endTick() const { return m_track.tick(); }
    bool heldAnEvent() const { return m_track.heldAnEvent(); }

private:
    MidiTrackDecoder m_track;
    TempoMap::Cursor m_clock;
    TempoMap* m_growing;
    std::int64_t m_start;
    std::span<MidiEvent> m_buffer;
    std::span<const std::uint8_t> m_sysexBody;
    const MidiEvent* m_next = nullptr;
    const MidiEvent* m_last = nullptr;
};

// Events go into the song a buffer at a time: a vector grown an event at a time checks its
// room at each, and one grown to its size first writes every event twice.
class SongEvents {
public:
    // Room for `events` at a time, and no more than a short song holds.
    SongEvents(MidiSong& song, std::size_t events) : m_song(song), m_buffer(std::clamp<std::size_t>(events, 1, 256)) {}

    MidiEvent* begin() { return m_buffer.data(); }
    MidiEvent* end() { return m_buffer.data() + m_buffer.size(); }

    // The events up to `upTo` go into the song; returns where the next ones go.
    MidiEvent* flush(const MidiEvent* upTo)
    {
        const MidiEvent* first = m_buffer.data();
        m_song.events.insert(m_song.events.end(), first, upTo);
        return m_buffer.data();
    }

    // The events from `first` up to `last`, of which only the last may be a system exclusive
    // message: `sysexBody` is its body.
    void append(const MidiEvent* first, const MidiEvent* last, std::span<const std::uint8_t> sysexBody)
    {
        m_song.events.insert(m_song.events.end(), first, last);
        if (MidiEvent& appended = m_song.events.back(); appended.status == 0xF0u)
            appended.sysex = addSysex(sysexBody);
    }

    // The body's index in the song.
    std::uint32_t addSysex(std::span<const std::uint8_t> body)
    {
        const auto index = static_cast<std::uint32_t>(m_song.sysexMessages.size());
        m_song.sysexMessages.push_back(
            {static_cast<std::uint32_t>(m_song.sysexBytes.size()), static_cast<std::uint32_t>(body.size())});
        m_song.sysexBytes.insert(m_song.sysexBytes.end(), body.begin(), body.end());
        return index;
    }

private:
    MidiSong& m_song;
    std::vector<MidiEvent> m_buffer;
};

// Which of the tracks that play together has the next event, kept as a tree of matches
// between them, each node holding the one that lost there: a loser tree. When the winner's
// next event is known it plays its way back up its branch alone, one comparison a level, and
// the one it has to beat to stay on top is among those it met. Each player is one number, the time of
// the track's next event and then the track's index, so that the order is one comparison:
// the times are kept under 42 bits (a song that goes on longer is refused), and a header
// counts tracks in 16.
class Tournament {
public:
    static constexpr int TrackBits = 16;
    static constexpr std::uint64_t TrackMask = (std::uint64_t{1} << TrackBits) - 1;
    // A track with no events left; no event's time reaches it.
    static constexpr std::uint64_t Done = std::numeric_limits<std::uint64_t>::max();

    static std::uint64_t headOf(std::int64_t microseconds, std::uint32_t track)
    {
        return (static_cast<std::uint64_t>(microseconds) << TrackBits) | track;
    }

    explicit Tournament(std::size_t tracks) : m_tracks(tracks), m_nodes(2 * tracks, Done) {}

    void enter(std::uint32_t track, std::uint64_t head) { m_nodes[m_tracks + track] = head; }

    // Plays every match once the tracks are entered.
    void start()
    {
        if (m_tracks == 1) {
            m_nodes[0] = m_nodes[1];
            return;
        }
        // The winners of the matches below each node, while they are played.
        std::vector<std::uint64_t> winners(m_nodes);
        for (std::size_t node = m_tracks - 1; node >= 1; --node) {
            const std::uint64_t left = winners[2 * node];
            const std::uint64_t right = winners[2 * node + 1];
            winners[node] = std::min(left, right);
            m_nodes[node] = std::max(left, right);
        }
        m_nodes[0] = winners[1];
    }

    // The head of the track whose event comes first; Done when no track has events left.
    std::uint64_t winner() const { return m_nodes[0]; }

    // The head that comes first among the other tracks.
    std::uint64_t runnerUp() const
    {
        std::uint64_t best = Done;
        for (std::size_t node = (m_tracks + (m_nodes[0] & TrackMask)) / 2; node >= 1; node /= 2)
            best = std::min(best, m_nodes[node]);
        return best;
    }

    // The winner, `track`, has a new head.
    void replay(std::uint32_t track, std::uint64_t head)
    {
        for (std::size_t node = (m_tracks + track) / 2; node >= 1; node /= 2) {
            const std::uint64_t loser = m_nodes[node];
            m_nodes[node] = std::max(loser, head);
            head = std::min(loser, head);
        }
        m_nodes[0] = head;
    }

private:
    std::size_t m_tracks;
    // 0: the winner; 1 to tracks - 1: the loser of each match; tracks on: each track's head.
    std::vector<std::uint64_t> m_nodes;
};

// A track's events take two bytes each at the least.
std::size_t mostEventsIn(ByteRange body)
{
    return body.size() / 2;
}

// Where tracks that were read end: the tick of the last complete event of any kind, End of
// Track included, and whether there was one.
struct TracksEnd {
    std::int64_t tick = 0;
    bool anyEvent = false;
};

// Tracks that play together, merged as they are read: the song is written once, in time
// order, with events of the same time in track order, and nothing else of its size is held.
// Each track reads ahead a buffer of events.
TracksEnd mergeTracks(const std::vector<ByteRange>& bodies, Clock& clock, std::int64_t start, MidiSong& song)
{
    // Each track reads ahead a stretch of its events: long enough that reading on is seldom,
    // short enough that the stretches of a few tracks stay in the nearest cache, and those of
    // many tracks together no more than a few hundred kilobytes.
    constexpr std::size_t MostReadAhead = 256;
    constexpr std::size_t LeastReadAhead = 32;
    constexpr std::size_t ReadAheadInCache = 1024;
    constexpr std::size_t MostReadAheadOfAllTracks = 16384;
    const std::size_t count = bodies.size();
    const std::size_t inCache = std::clamp(ReadAheadInCache / count, LeastReadAhead, MostReadAhead);
    const std::size_t readAhead = std::max<std::size_t>(std::min(inCache, MostReadAheadOfAllTracks / count), 1);
    const auto roomFor = [readAhead](ByteRange body) {
        return std::clamp<std::size_t>(mostEventsIn(body), 1, readAhead);
    };
    std::size_t rooms = 0;
    for (const ByteRange& body : bodies)
        rooms += roomFor(body);
    std::vector<MidiEvent> readAheads(rooms);
    TempoMap::Recent recent;
    TempoMap::Recent* const shared = bodies.size() > 1 ? &recent : nullptr;
    std::vector<TrackEvents> tracks;
    tracks.reserve(bodies.size());
    MidiEvent* room = readAheads.data();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        tracks.emplace_back(bodies[i], TempoMap::Cursor(clock.map, shared), clock.growsAsRead ? &clock.map : nullptr,
                            start, std::span<MidiEvent>(room, roomFor(bodies[i])));
        room += roomFor(bodies[i]);
    }

    Tournament tournament(tracks.size());
    for (std::uint32_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].refill())
            tournament.enter(i, Tournament::headOf(tracks[i].next()->microseconds, i));
    tournament.start();

    SongEvents out(song, rooms);
    MidiEvent* written = out.begin();
    MidiEvent* const writable = out.end();
    for (std::uint64_t winner = tournament.winner(); winner != Tournament::Done; winner = tournament.winner()) {
        const auto index = static_cast<std::uint32_t>(winner & Tournament::TrackMask);
        TrackEvents& track = tracks[index];
        // Its events go in while they come before the next event of any other track.
        const std::uint64_t next = tournament.runnerUp();
        if (next == Tournament::Done) {
            // A track that plays alone goes into the song a buffer at a time.
            written = out.flush(written);
            do
                out.append(track.next(), track.last(), track.sysexBody());
            while (track.refill());
            break;
        }
        std::uint64_t head = Tournament::Done;
        for (;;) {
            const MidiEvent* event = track.next();
            const MidiEvent* const last = track.last();
            do {
                if (written == writable)
                    written = out.flush(written);
                *written = *event;
                if (event->status == 0xF0u)
                    written->sysex = out.addSysex(track.sysexBody());
                ++written;
                ++event;
            } while (event != last && (head = Tournament::headOf(event->microseconds, index)) < next);
            if (event != last) {
                track.take(event);
                break;
            }
            if (!track.refill()) {
                head = Tournament::Done;
                break;
            }
            head = Tournament::headOf(track.next()->microseconds, index);
            if (head >= next)
                break;
        }
        tournament.replay(index, head);
    }
    out.flush(written);

    TracksEnd end;
    for (const TrackEvents& track : tracks) {
        end.tick = std::max(end.tick, track.endTick());
        end.anyEvent = end.anyEvent || track.heldAnEvent();
    }
    return end;
}

MidiSong readStandardMidiFile(ByteRange file)
{
    const Header header = readHeader(file);
    const std::vector<ByteRange> bodies = findTracks(header);

    // Room for as many events as the tracks could hold, so that they are read once: what is
    // not filled is never touched and costs no memory.
    std::size_t mostEvents = 0;
    for (const ByteRange& body : bodies)
        mostEvents += mostEventsIn(body);
    MidiSong song;
    song.events.reserve(mostEvents);
    // Filling the events is most of what Open costs in a long song: they take several times
    // the bytes of the file.
    preferLargePages(song.events.data(), mostEvents * sizeof(MidiEvent));

    if (header.format == 2) {
        // Each sequence has its own tempo map and starts where the previous one ended.
        std::int64_t start = 0;
        bool anyEvent = false;
        for (const ByteRange& body : bodies) {
            const std::vector<ByteRange> sequence{body};
            Clock clock = clockFor(header, sequence);
            const TracksEnd end = mergeTracks(sequence, clock, start, song);
            anyEvent = anyEvent || end.anyEvent;
            const std::int64_t length = clock.map.microseconds(end.tick);
            checkPlayingTime(length);
            checkPlayingTime(start + length);
            start += length;
        }
        if (!anyEvent)
            refuse(Kind::Damaged, "the file holds no complete event");
        song.endMicroseconds = start;
        return song;
    }

    Clock clock = clockFor(header, bodies);
    const TracksEnd end = mergeTracks(bodies, clock, 0, song);
    if (!end.anyEvent)
        refuse(Kind::Damaged, "the file holds no complete event");
    song.endMicroseconds = clock.map.microseconds(end.tick);
    checkPlayingTime(song.endMicroseconds);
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
