#pragma once

#include <QByteArray>
#include <QString>

// Puts bytes in the place of the file at path in one step: they are first written, and
// synced to disk, into a file of their own beside it, which takes the file's place only once
// it is whole, so that a failed write (a full disk) or a kill leaves the old file as it was.
// A link at path is followed, and the file it leads to is replaced. The new file keeps the
// old one's permissions. False when the bytes could not be put in place; the old file is then
// untouched and nothing is left beside it.
bool replaceFile(const QString& path, const QByteArray& bytes);

// Whether fileName, in the folder of the file at path, is one that replaceFile gives the
// file's new bytes before they take its place: what a kill during the write leaves behind
// (beside a link's target, where path is a link).
// The names carry a word of their own, so that no file a user keeps beside it
// ("Inital.dat.backup") is ever taken for one.
bool isUnfinishedReplacement(const QString& fileName, const QString& path);
