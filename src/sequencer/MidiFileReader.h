#pragma once

#include "MidiSong.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

// A file the reader refuses; what() says why, in plain words.
class MidiFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A strict reader of Standard MIDI Files (formats 0, 1 and 2; metrical and SMPTE divisions).
// It accepts what most players accept beyond the letter of the format (unknown chunks, a few
// stray bytes after the last chunk, a track without End of Track) and refuses everything that
// would make the timing or the bytes ambiguous.
class MidiFileReader {
public:
    static constexpr std::int64_t MaximumFileBytes = 32 * 1024 * 1024;

    // Throws MidiFileError when the file is missing, unreadable, not a regular file, over the
    // size cap, or not a file the reader accepts.
    static MidiSong readFile(const QString& path);

    // Throws MidiFileError for anything but a Standard MIDI File the reader accepts.
    static MidiSong readBytes(const QByteArray& bytes);
};
