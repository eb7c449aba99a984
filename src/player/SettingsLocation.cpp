/*
 * Chooses the settings file's full path: one overload tests the program's folder and passes the
 * answer to the other, which picks between the two places.
 */
#include "SettingsLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString fileName()
{
    return QStringLiteral("Inital.dat");
}

} // namespace

QString settingsFilePath(const QString& programFolder, bool programFolderWritable)
{
    // Joined as they stand, so the folder must already end in its separator.
    if (programFolderWritable)
        return programFolder + fileName();
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir::toNativeSeparators(QDir(configFolder).filePath(fileName()));
}

QString settingsFilePath(const QString& programFolder)
{
    const QFileInfo folder(programFolder);
    return settingsFilePath(programFolder, folder.isDir() && folder.isWritable());
}
