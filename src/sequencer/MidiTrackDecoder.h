#pragma once

#include "MidiFileReader.h"

#include <cstdint>
#include <cstdio>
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
// event; what may not be in a file at all throws a MidiFileError. Running status carries
// across meta and system exclusive events, as the players people use read it.
//
// Defined here, not in a source file of its own: the reader runs it for every event of a
// file, twice, and it has to be inlined there to read at the speed of the disk.
class MidiTrackDecoder {
public:
    // What next() found: a channel message, a complete system exclusive message, a Set Tempo,
    // or the end of the track.
    enum class Item : std::uint8_t { Channel, Sysex, Tempo, End };

    explicit MidiTrackDecoder(ByteRange body) : m_at(body.begin), m_end(body.end) {}

    // The next event that matters to the song. Meta events other than Set Tempo and escape
    // packets are read past. Channel messages, most of any file, take the short way.
    [[gnu::always_inline]] Item next()
    {
        while (m_at != nullptr) {
            const std::uint8_t* at = m_at;
            std::uint32_t delta = 0;
            if (!variableLength(at, delta) || at == m_end)
                return end();
            const std::uint8_t lead = *at++;
            if (lead >= 0xF0u) {
                const Item item = systemEvent(lead, at, delta);
                if (item != Skipped)
                    return item;
                continue;
            }
            if (!channelMessage(lead, at))
                return end();
            complete(at, delta);
            return Item::Channel;
        }
        return Item::End;
    }

    // Of the event next() found last; once the track has ended, the tick is that of its last
    // complete event of any kind, End of Track included.
    std::int64_t tick() const { return m_tick; }
    std::uint8_t status() const { return m_status; }  // 0xF0 for system exclusive
    std::uint8_t data1() const { return m_data1; }
    std::uint8_t data2() const { return m_data2; }
    std::uint32_t microsecondsPerQuarter() const { return m_microsecondsPerQuarter; }
    // Without F0 and F7; valid until the next call of next().
    std::span<const std::uint8_t> sysexBody() const { return m_sysexBody; }

    bool heldAnEvent() const { return m_heldAnEvent; }

private:
    // An event read past: nothing to give, the track goes on.
    static constexpr auto Skipped = static_cast<Item>(0xFF);

    [[noreturn]] static void damaged(const std::string& why)
    {
        throw MidiFileError(MidiFileError::Kind::Damaged, why);
    }

    [[noreturn]] static void illegalStatus(std::uint8_t status)
    {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", status);
        damaged(std::string("the status byte ") + hex + " may not appear in a file");
    }

    Item end()
    {
        m_at = nullptr;
        return Item::End;
    }

    void complete(const std::uint8_t* at, std::uint32_t delta)
    {
        m_at = at;
        m_tick += delta;
        m_heldAnEvent = true;
    }

    // False where the bytes run out before the number ends.
    [[gnu::always_inline]] bool variableLength(const std::uint8_t*& at, std::uint32_t& value) const
    {
        // Most delta times are a byte or two.
        if (m_end - at >= 2) {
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
            if (at == m_end)
                return false;
            const std::uint8_t b = *at++;
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0)
                return true;
        }
        damaged("a variable-length number runs over four bytes");
    }

    [[gnu::always_inline]] bool dataByte(const std::uint8_t*& at, std::uint8_t& value) const
    {
        if (at == m_end)
            return false;
        value = *at++;
        if (value & 0x80u)
            damaged("a channel message holds a status byte where its data belongs");
        return true;
    }

    [[gnu::always_inline]] bool channelMessage(std::uint8_t lead, const std::uint8_t*& at)
    {
        if (lead & 0x80u) {
            m_runningStatus = lead;
            if (!dataByte(at, m_data1))
                return false;
        } else {
            if (m_runningStatus == 0)
                damaged("a data byte comes where no running status is in force");
            m_data1 = lead;
        }
        m_status = m_runningStatus;
        const std::uint8_t kind = m_status & 0xF0u;
        m_data2 = 0;
        return kind == 0xC0u || kind == 0xD0u || dataByte(at, m_data2);
    }

    // Meta events, system exclusive packets, and what may not be in a file: out of the way
    // of the channel messages.
    [[gnu::noinline]] Item systemEvent(std::uint8_t lead, const std::uint8_t* at, std::uint32_t delta)
    {
        Item item = Skipped;
        bool whole = false;
        if (lead == 0xFFu)
            whole = metaEvent(at, item);
        else if (lead == 0xF0u || lead == 0xF7u)
            whole = sysexPacket(lead, at, item);
        else
            illegalStatus(lead);
        if (!whole)
            return end();
        complete(at, delta);
        return item == Item::End ? end() : item;
    }

    // A length and as many bytes as it says; false where the track ends first.
    bool lengthAndBytes(const std::uint8_t*& at, std::span<const std::uint8_t>& bytes) const
    {
        std::uint32_t length = 0;
        if (!variableLength(at, length) || length > static_cast<std::size_t>(m_end - at))
            return false;
        bytes = {at, length};
        at += length;
        return true;
    }

    bool metaEvent(const std::uint8_t*& at, Item& item)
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
            item = Item::Tempo;
        } else if (type == 0x2Fu) {
            item = Item::End;
        }
        return true;
    }

    // A message may come in packets: F0 and its first bytes, then F7 packets, the last one
    // ending in F7. An F7 packet with no message open is an escape of raw bytes, which a
    // synthesizer takes no part of; a message a new F0 interrupts is dropped.
    bool sysexPacket(std::uint8_t lead, const std::uint8_t*& at, Item& item)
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
                m_status = 0xF0u;
                item = Item::Sysex;
            } else {
                m_packets.assign(content.begin(), content.end());
            }
        } else if (m_sysexOpen) {
            m_packets.insert(m_packets.end(), content.begin(), content.end());
            if (last) {
                m_sysexOpen = false;
                m_sysexBody = m_packets;
                m_status = 0xF0u;
                item = Item::Sysex;
            }
        }
        return true;
    }

    const std::uint8_t* m_at;  // null once the track has ended
    const std::uint8_t* m_end;
    std::int64_t m_tick = 0;
    std::uint8_t m_runningStatus = 0;
    std::uint8_t m_status = 0;
    std::uint8_t m_data1 = 0;
    std::uint8_t m_data2 = 0;
    std::uint32_t m_microsecondsPerQuarter = 0;
    bool m_heldAnEvent = false;
    bool m_sysexOpen = false;
    std::span<const std::uint8_t> m_sysexBody;
    std::vector<std::uint8_t> m_packets;  // a message that came in several packets
};
