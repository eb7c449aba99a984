#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A soundfont installed on the system, as the soundfont menu offers it.
struct FoundSoundfont {
    QString path;  // links resolved
    QString name;  // its INFO name, else its file's name without the extension
};

// The folders soundfonts are installed in, in the order searched: "soundfonts" in the user's
// data folder ($XDG_DATA_HOME, else ~/.local/share), then for each of the system's data
// folders ($XDG_DATA_DIRS, else /usr/local/share and /usr/share) "soundfonts", "sounds/sf2"
// and "sounds/sf3".
QStringList soundfontFolders(const QString& dataHome, const QString& dataDirs, const QString& home);
// The same, from this process's environment.
QStringList soundfontFolders();

// The readable .sf2 and .sf3 files in the folders and their subfolders, each file once however
// many links and folders lead to it, sorted by name (case ignored), then by path.
std::vector<FoundSoundfont> findSoundfonts(const QStringList& folders);
