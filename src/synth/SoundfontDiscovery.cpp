/*
 * Works out which folders may hold soundfonts and lists the files found there, ready for a menu.
 * The folder list comes from the environment or from given strings, and findSoundfonts() walks it
 * in order, telling files apart by their resolved path.
 */
#include "SoundfontDiscovery.h"

#include "SoundfontInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

QStringList soundfontFolders(const QString& dataHome, const QString& dataDirs, const QString& home)
{
    // A relative entry counts for nothing, as the XDG base directories have it.
    QStringList folders;
    // An empty string is not an absolute path, so an unset variable takes the fallback as well.
    const QString userData =
        QDir::isAbsolutePath(dataHome) ? dataHome : QDir(home).filePath(QStringLiteral(".local/share"));
    folders.append(QDir(userData).filePath(QStringLiteral("soundfonts")));
    QStringList systemData;
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            systemData.append(folder);
    // The defaults come in only when no absolute entry is left; one valid entry replaces them
    // both.
    if (systemData.isEmpty())
        systemData = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString& folder : systemData)
        for (const char* sub : {"soundfonts", "sounds/sf2", "sounds/sf3"})
            folders.append(QDir(folder).filePath(QLatin1String(sub)));
    return folders;
}

QStringList soundfontFolders()
{
    return soundfontFolders(qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_DATA_DIRS"),
                            QDir::homePath());
}

std::vector<FoundSoundfont> findSoundfonts(const QStringList& folders)
{
    std::vector<FoundSoundfont> found;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator files(folder, {QStringLiteral("*.sf2"), QStringLiteral("*.sf3")}, QDir::Files | QDir::Readable,
                           QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            const QString path = file.canonicalFilePath();
            // The canonical path is empty for a link that leads nowhere. A path already seen is
            // skipped before its INFO chunk is read, so a file linked twice is opened once.
            if (path.isEmpty() || seen.contains(path) || !QFileInfo(path).isReadable())
                continue;
            seen.insert(path);
            QString name = SoundfontInfo::read(path).name;
            if (name.isEmpty())
                name = QFileInfo(path).completeBaseName();
            found.push_back({path, name});
        }
    }
    std::sort(found.begin(), found.end(), [](const FoundSoundfont& a, const FoundSoundfont& b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        // Paths are unique here, so equal names still have a fixed order.
        return byName != 0 ? byName < 0 : a.path < b.path;
    });
    return found;
}
