#pragma once

#include "MidiFileReader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Bytes of a file in memory, not owned.
struct ByteRange {
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;

    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// Reads the events of one track chunk in order, with their times in ticks from the track's
// start. The track ends at End of Track or where its bytes run out, after its last complete
// event; what would play garbage throws a MidiFileError. Running status carries across meta,
// system exclusive and system common and real-time events, as the players people use read it.
//
// Defined here, not in a source file of its own: the reader runs it for every event of a
// file, twice, and it has to be inlined there to read at the speed of the disk.
class MidiTrackDecoder {
public:
    explicit MidiTrackDecoder(ByteRange body) : m_at(body.begin), m_end(body.end) {}

    // Hands the events that matter to the song to `events`, in order, until one of its calls
    // returns false or the track ends:
    //   bool channel(std::int64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    //   bool sysex(std::int64_t tick, std::span<const std::uint8_t> body)  // without F0 and F7
    //   bool tempo(std::int64_t tick, std::uint32_t microsecondsPerQuarter)
    // A body stays valid until read() is called again. Meta events other than Set Tempo and
    // escape packets are read past. Returns false once the track has ended.
    //
    // Where the track is held in locals, not members: a channel message, most of any file,
    // then costs no more than its bytes.
    template <typename Events>
    [[gnu::always_inline]] bool read(Events& events)
    {
        const std::uint8_t* at = m_at;
        if (at == nullptr)
            return false;
        const std::uint8_t* const end = m_end;
        std::int64_t tick = m_tick;
        std::uint8_t running = m_runningStatus;
        bool held = m_heldAnEvent;
        bool more = true;
        while (more) {
            std::uint32_t delta = 0;
            if (!variableLength(at, end, delta) || at == end) {
                at = nullptr;
                break;
            }
            const std::uint8_t lead = *at++;
            if (lead >= 0xF0u) [[unlikely]] {
                const SystemEvent event = systemEvent(lead, at);
                if (event.kind == SystemEvent::CutShort) {
                    at = nullptr;
                    break;
                }
                at = event.after;
                tick += delta;
                held = true;
                if (event.kind == SystemEvent::EndOfTrack) {
                    at = nullptr;
                    break;
                }
                if (event.kind == SystemEvent::Tempo)
                    more = events.tempo(tick, m_microsecondsPerQuarter);
                else if (event.kind == SystemEvent::Sysex)
                    more = events.sysex(tick, m_sysexBody);
                continue;
            }
            std::uint8_t data1 = lead;
            std::uint8_t data2 = 0;
            if (lead & 0x80u) {
                running = lead;
                if (at == end) {
                    at = nullptr;
                    break;
                }
                data1 = *at++;
                if (data1 & 0x80u)
                    statusInData();
            } else if (running == 0) {
                noRunningStatus();
            }
            const std::uint8_t kind = running & 0xF0u;
            if (kind != 0xC0u && kind != 0xD0u) {
                if (at == end) {
                    at = nullptr;
                    break;
                }
                data2 = *at++;
                if (data2 & 0x80u)
                    statusInData();
            }
            tick += delta;
            held = true;
            more = events.channel(tick, running, data1, data2);
        }
        m_at = at;
        m_tick = tick;
        m_runningStatus = running;
        m_heldAnEvent = held;
        return at != nullptr;
    }

    // Of the last event handed on; once the track has ended, the tick is that of its last
    // complete event of any kind, End of Track included.
    std::int64_t tick() const { return m_tick; }
    bool heldAnEvent() const { return m_heldAnEvent; }

private:
    // Of an event that is not a channel message: what it was, and where the next one starts.
    struct SystemEvent {
        enum Kind : std::uint8_t { Skipped, Tempo, Sysex, EndOfTrack, CutShort };
        const std::uint8_t* after;
        Kind kind;
    };

    [[noreturn]] static void damaged(const std::string& why)
    {
        throw MidiFileError(MidiFileError::Kind::Damaged, why);
    }

    [[gnu::noinline, noreturn]] static void statusInData()
    {
        damaged("a channel message holds a status byte where its data belongs");
    }

    [[gnu::noinline, noreturn]] static void noRunningStatus()
    {
        damaged("a data byte comes where no running status is in force");
    }

    // False where the bytes run out before the number ends.
    [[gnu::always_inline]] static bool variableLength(const std::uint8_t*& at, const std::uint8_t* end,
                                                      std::uint32_t& value)
    {
        // Most delta times are a byte or two.
        if (end - at >= 2) {
            if ((at[0] & 0x80u) == 0) {
                value = *at++;
                return true;
            }
            if ((at[1] & 0x80u) == 0) {
                value = ((at[0] & 0x7Fu) << 7) | at[1];
                at += 2;
                return true;
            }
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at == end)
                return false;
            const std::uint8_t b = *at++;
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0)
                return true;
        }
        damaged("a variable-length number runs over four bytes");
    }

    // Meta events, system exclusive packets, and what may not be in a file: out of the way
    // of the channel messages. `at` is just past the event's first byte.
    [[gnu::noinline]] SystemEvent systemEvent(std::uint8_t lead, const std::uint8_t* at)
    {
        SystemEvent::Kind kind = SystemEvent::Skipped;
        bool whole = false;
        if (lead == 0xFFu)
            whole = metaEvent(at, kind);
        else if (lead == 0xF0u || lead == 0xF7u)
            whole = sysexPacket(lead, at, kind);
        else
            whole = systemMessage(lead, at);
        return {at, whole ? kind : SystemEvent::CutShort};
    }

    // A system common or real-time message, which a file may not hold but some do: passed
    // over with its data bytes (MIDI time code and song select one, song position two, the
    // others none), as the players people use pass over it, running status kept.
    bool systemMessage(std::uint8_t status, const std::uint8_t*& at) const
    {
        const std::size_t data = status == 0xF2u ? 2 : (status == 0xF1u || status == 0xF3u) ? 1 : 0;
        if (data > static_cast<std::size_t>(m_end - at))
            return false;
        at += data;
        return true;
    }

    // A length and as many bytes as it says; false where the track ends first.
    bool lengthAndBytes(const std::uint8_t*& at, std::span<const std::uint8_t>& bytes) const
    {
        std::uint32_t length = 0;
        if (!variableLength(at, m_end, length) || length > static_cast<std::size_t>(m_end - at))
            return false;
        bytes = {at, length};
        at += length;
        return true;
    }

    bool metaEvent(const std::uint8_t*& at, SystemEvent::Kind& kind)
    {
        if (at == m_end)
            return false;
        const std::uint8_t type = *at++;
        std::span<const std::uint8_t> data;
        if (!lengthAndBytes(at, data))
            return false;
        if (type == 0x51u) {
            if (data.size() != 3)
                damaged("a Set Tempo event is not three bytes long");
            m_microsecondsPerQuarter = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
            kind = SystemEvent::Tempo;
        } else if (type == 0x2Fu) {
            kind = SystemEvent::EndOfTrack;
        }
        return true;
    }

    // A message may come in packets: F0 and its first bytes, then F7 packets, the last one
    // ending in F7. An F7 packet with no message open is an escape of raw bytes, which a
    // synthesizer takes no part of; a message a new F0 interrupts is dropped.
    bool sysexPacket(std::uint8_t lead, const std::uint8_t*& at, SystemEvent::Kind& kind)
    {
        std::span<const std::uint8_t> bytes;
        if (!lengthAndBytes(at, bytes))
            return false;
        const bool last = !bytes.empty() && bytes.back() == 0xF7u;
        const std::span<const std::uint8_t> content = last ? bytes.first(bytes.size() - 1) : bytes;
        if (lead == 0xF0u) {
            m_packets.clear();
            m_sysexOpen = !last;
            if (last) {
                m_sysexBody = content;
                kind = SystemEvent::Sysex;
            } else {
                m_packets.assign(content.begin(), content.end());
            }
        } else if (m_sysexOpen) {
            m_packets.insert(m_packets.end(), content.begin(), content.end());
            if (last) {
                m_sysexOpen = false;
                m_sysexBody = m_packets;
                kind = SystemEvent::Sysex;
            }
        }
        return true;
    }

    const std::uint8_t* m_at;  // null once the track has ended
    const std::uint8_t* m_end;
    std::int64_t m_tick = 0;
    std::uint8_t m_runningStatus = 0;
    std::uint32_t m_microsecondsPerQuarter = 0;
    bool m_heldAnEvent = false;
    bool m_sysexOpen = false;
    std::span<const std::uint8_t> m_sysexBody;
    std::vector<std::uint8_t> m_packets;  // a message that came in several packets
};
