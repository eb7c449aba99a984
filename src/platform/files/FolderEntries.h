#pragma once

#include <QString>

#include <vector>

// What a folder holds, read from the system by the names' bytes (FileNames.h),
// so that a name that is not valid UTF-8 is listed and can be opened again;
// Qt's own listing leaves such names out. Links count as what they lead to,
// broken ones as neither kind.
struct FolderEntry {
    QString name;
    bool isFolder = false;
    bool isRegularFile = false;
};

// The entries of folder other than "." and "..", in the system's order;
// nothing when it cannot be listed.
std::vector<FolderEntry> folderEntries(const QString& folder);

// Whether path names a regular file, after following links.
bool isRegularFile(const QString& path);
// Whether path names a folder whose entries this user may list and open.
bool isListableFolder(const QString& path);
