#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// Small Standard MIDI Files built byte by byte, for what the shared corpus lacks.
namespace midibytes {

inline QByteArray bigEndian(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline QByteArray chunk(const char* id, const QByteArray& body)
{
    return QByteArray(id, 4) + bigEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// A track from its events written in hex (delta times included), End of Track appended.
inline QByteArray track(const char* hexEvents)
{
    return chunk("MTrk", QByteArray::fromHex(hexEvents) + QByteArray::fromHex("00FF2F00"));
}

inline QByteArray header(int format, int trackCount, std::uint16_t division)
{
    return chunk("MThd", bigEndian(format, 2) + bigEndian(trackCount, 2) + bigEndian(division, 2));
}

inline QByteArray file(int format, std::uint16_t division, const QList<QByteArray>& tracks)
{
    QByteArray out = header(format, static_cast<int>(tracks.size()), division);
    for (const QByteArray& t : tracks)
        out += t;
    return out;
}

}  // namespace midibytes
