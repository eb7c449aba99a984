#pragma once

#include "FileReplacement.h"

#include <QString>

class SettingsHost;

// "Inital.dat" holds five lines, each ended by CR LF: the window's left and
// top in twips as number text, the folder list's path, and "1" or "0" for
// Repeat and for Random.

// A real file is a few dozen bytes, and a folder's path is at most 4 KiB;
// whatever follows is never read.
inline constexpr qint64 SettingsFileMaximumBytes = 8 * 1024;

// Puts the window, the lists and the boxes back as the file at path says.
// It never fails as a whole and shows nothing: a missing or damaged file
// centres the window on the screen and shows the program's folder, and a
// stored folder that cannot be shown any more shows the program's folder
// under the stored position. The file is open only while this runs; only a
// regular file is read, never blocking, and never more than the cap.
void restoreSettings(SettingsHost& host, const QString& path);

// Saves the host's present settings to the file at path, as saveFile() saves
// a file: a failed save (a folder that cannot be written, a full disk) leaves
// the old file whole, and a name that leads where nothing may be written (a
// device, a read-only file, another user's link) is left alone. The settings
// of this run are then lost, and the result says why.
// A folder whose name holds a CR is saved as its nearest ancestor without
// one, so that the file always reads back as it was written.
FileSave saveSettings(const SettingsHost& host, const QString& path);

// Removes what a save cut short (the program killed during it) left beside
// the file the save writes: the save's own temporary files, and nothing else.
void removeUnfinishedSaves(const QString& path);
