#pragma once

#include <QByteArray>
#include <QString>

// What a save did with its bytes.
struct FileSave {
    enum class Outcome {
        // A new file, written and synced beside the old one, took its place, and the folder
        // was synced so that the change survives a power cut.
        Replaced,
        // The file was written over where it stands, and synced.
        WrittenInPlace,
        // Nothing was written, by choice (the name leads to no file that may be written)
        // or by a failure (a full disk); the old file is as it was.
        NotWritten,
    };

    Outcome outcome = Outcome::NotWritten;
    // Why nothing was written, in words for the user.
    QString reason;

    bool written() const { return outcome != Outcome::NotWritten; }
};

// Puts bytes in the place of the file at path, where saveTargetOf() says it may. A file is
// replaced in one step: the bytes go first, synced, into a file of their own beside it,
// which takes the file's place only once it is whole, so that a failed write (a full disk)
// or a kill leaves the old file as it was. The new file keeps the old one's permissions,
// owner and group; where it could not keep them, or where the file has other names, the
// file is written over in place instead. A link at path stays a link, and the file it leads
// to gets the bytes. A new file is made readable by all and writable by the user.
FileSave saveFile(const QString& path, const QByteArray& bytes);

// Removes what a save to path that was cut short (the program killed during it) left beside
// the file the save writes (beside a link's target, where path is a link): the save's own
// temporary files, and nothing else. Their names carry a word of their own, so that no file
// a user keeps beside it ("Inital.dat.backup") is ever taken for one.
void removeUnfinishedReplacements(const QString& path);
