#pragma once

#include <QString>

// What a save under a name may do, decided before anything is written, so that the save
// respects what the user set up there: a link keeps leading where it led, every name of a
// file keeps seeing it, and a read-only file or anything that is not a regular file is left
// alone. Careful editors decide the same way.
struct SaveTarget {
    enum class Way {
        // A new file takes the place of file (or is made there, where nothing is yet).
        Replace,
        // file is written over where it stands: it has other names that a new file would
        // leave with the old bytes.
        InPlace,
        // Nothing may be written; reason says why, in words for the user.
        Refused,
    };

    Way way = Way::Refused;
    // The name itself, absolute.
    QString name;
    // The file a save writes: the name itself, or what its links lead to.
    QString file;
    QString reason;
};

// Links are followed one at a time, each read from the folder it stands in. A link that
// another user owns, in a folder that others can write, is followed no further: whoever
// can write there could have pointed it at any file of this user's.
SaveTarget saveTargetOf(const QString& path);

// The folder that the last name of an absolute path stands in, and that name, from the
// path's text alone, as the kernel takes them: nothing is tidied, no link is followed.
QString folderOf(const QString& path);
QString nameOf(const QString& path);

// The path as it can go into a line of text: as a person reads it (FileNames.h), with
// control characters (a link's target can hold any, a terminal acts on some) as \xNN.
QString printablePath(const QString& path);

// The system's words for an errno value.
QString systemError(int error);
