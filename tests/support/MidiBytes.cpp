/*
 * Assembles MIDI files from nested byte strings: track and header both go through chunk, which
 * puts the length in front, and file joins the results. The track count in the header comes from
 * the list itself, so the two agree.
 */
#include "MidiBytes.h"

namespace midibytes {

QByteArray bigEndian(std::uint32_t value, int bytes)
{
    // Higher bits that do not fit are dropped. 480 in two bytes gives 01 E0.
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    return QByteArray(id, 4) + bigEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

QByteArray track(const char* hexEvents)
{
    return chunk("MTrk", QByteArray::fromHex(hexEvents) + QByteArray::fromHex("00FF2F00"));
}

QByteArray header(int format, int trackCount, std::uint16_t division)
{
    return chunk("MThd", bigEndian(format, 2) + bigEndian(trackCount, 2) + bigEndian(division, 2));
}

QByteArray file(int format, std::uint16_t division, const QList<QByteArray>& tracks)
{
    QByteArray out = header(format, static_cast<int>(tracks.size()), division);
    for (const QByteArray& t : tracks)
        out += t;
    return out;
}

}  // namespace midibytes
