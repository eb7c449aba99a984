#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// Small Standard MIDI Files built byte by byte, for what the shared corpus lacks.
namespace midibytes {

// value in its last `bytes` bytes, most significant first.
QByteArray bigEndian(std::uint32_t value, int bytes);

QByteArray chunk(const char* id, const QByteArray& body);

// A track from its events written in hex (delta times included), End of Track appended.
QByteArray track(const char* hexEvents);

QByteArray header(int format, int trackCount, std::uint16_t division);

QByteArray file(int format, std::uint16_t division, const QList<QByteArray>& tracks);

}  // namespace midibytes
