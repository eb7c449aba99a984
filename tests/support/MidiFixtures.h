#pragma once

#include "MidiBytes.h"

#include <QByteArray>

// Files that the tests write themselves, so that they need nothing from
// outside the tree.
struct Fixture {
    QByteArray bytes;
};

// Half a second with no notes: a GM System On, then the end.
inline const Fixture ShortFile{midibytes::file(0, 96, {midibytes::track("00F0057E7F0901F7" "60FF0103656E64")})};

// Four seconds at 120 beats a minute: a C major scale of eight quarter notes.
inline const Fixture ScaleFile{midibytes::file(0, 96, {midibytes::track(
    "00903C40" "60803C00" "00903E40" "60803E00" "00904040" "60804000" "00904140" "60804100"
    "00904340" "60804300" "00904540" "60804500" "00904740" "60804700" "00904840" "60804800")})};

// No playing time at all: a track that holds only its end.
inline const Fixture EmptySongFile{midibytes::file(0, 96, {midibytes::track("")})};

// Refused by the device: text, and a header whose magic is wrong.
inline const Fixture NotMidiFile{QByteArrayLiteral("This is not a MIDI file.\n")};
inline const Fixture BadMagicFile{QByteArray("MT0d") + ShortFile.bytes.mid(4)};
