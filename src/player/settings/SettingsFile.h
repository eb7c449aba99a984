#pragma once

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

// Replaces the file at path with the host's present settings. The new file
// takes the old one's place only once it is completely written, so that a
// failed save (a folder that cannot be written, a full disk) leaves the old
// file whole; false then, and the settings of this run are lost.
// A folder whose name holds a CR or an LF is saved as its nearest ancestor
// without them, so that the file always reads back as it was written.
bool saveSettings(const SettingsHost& host, const QString& path);

// Removes what a save cut short (the program killed during it) left beside
// the file at path: the save's own temporary files, and nothing else.
void removeUnfinishedSaves(const QString& path);
