#pragma once

#include "MidiSong.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

// A file the reader refuses: what kind of failure it is, and what() says why, in plain words.
class MidiFileError : public std::runtime_error {
public:
    enum class Kind {
        CannotRead,  // missing, not a regular file, or unreadable
        TooLarge,    // over the size cap
        NotMidi,     // not a Standard MIDI File at all
        Damaged,     // a MIDI file whose content cannot be played as it stands
    };

    MidiFileError(Kind kind, const std::string& why) : std::runtime_error(why), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// A reader of Standard MIDI Files (formats 0, 1 and 2; metrical and SMPTE divisions), also
// inside a RIFF MIDI wrapper. It is as tolerant as the players people use: running status
// carries across meta and system exclusive events, unknown chunks and whatever follows the
// last declared track are skipped, a track cut short ends at its last complete event, a file
// with fewer tracks than declared plays those it has, and a format 0 file of several tracks
// plays them together. It refuses what would make the timing or the bytes ambiguous: status
// bytes a file may not hold, a data byte with no status in force, a variable-length number of
// more than four bytes, a header that does not fit, and a file with no complete event.
class MidiFileReader {
public:
    static constexpr std::int64_t MaximumFileBytes = 32 * 1024 * 1024;

    // Throws MidiFileError when the file is missing, unreadable, not a regular file, over the
    // size cap, or not a file the reader accepts.
    static MidiSong readFile(const QString& path);

    // Throws MidiFileError for anything but a MIDI file the reader accepts.
    static MidiSong readBytes(const QByteArray& bytes);
};
