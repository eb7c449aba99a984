#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

// Large songs for the benchmarks, generated in a folder of their own that goes at exit. Each
// is written a piece at a time, so that making it does not raise the process's peak memory
// above what reading it takes; a song already written under its name is taken as it is.
namespace generatedsongs {

QTemporaryDir& scratch();

// Format 1: sixteen tracks of short notes in running status, one every `ticksApart` ticks
// (480 a beat), each track's notes filling about `trackBytes`.
QString sixteenTracks(const QString& name, qsizetype trackBytes, std::uint32_t ticksApart);

// One format 0 track of about `size` bytes: a first event with its status, then events in
// running status, each a zero delta time and the data bytes of `repeated`, then End of Track.
QString runningStatus(const QString& name, std::uint8_t status, const QByteArray& repeated, qsizetype size);

}  // namespace generatedsongs
