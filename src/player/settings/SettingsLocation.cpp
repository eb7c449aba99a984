/*
 * Decides where the program's folder and its settings file are. programPlace() looks for the
 * installed data folder first; without it, the settingsFilePath() overloads choose by whether the
 * program's folder can be written.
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

QString inConfigFolder()
{
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir::toNativeSeparators(QDir(configFolder).filePath(fileName()));
}

// Relative to the folder of the program, as the install puts it.
QString installedDataFolder()
{
    return QStringLiteral(ORVALLE_INSTALLED_DATA);
}

QString withSeparator(const QString& folder)
{
    // A root such as "/" already ends in one and must not get a second.
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

} // namespace

QString settingsFilePath(const QString& programFolder, bool programFolderWritable)
{
    if (programFolderWritable)
        return programFolder + fileName();
    return inConfigFolder();
}

QString settingsFilePath(const QString& programFolder)
{
    const QFileInfo folder(programFolder);
    return settingsFilePath(programFolder, folder.isDir() && folder.isWritable());
}

ProgramPlace programPlace(const QString& executableFolder)
{
    const QDir data(QDir(executableFolder).filePath(installedDataFolder()));
    // This folder's existence alone marks an installed copy; the samples folder inside it is not
    // checked.
    if (data.exists()) {
        const QString samples = QDir::toNativeSeparators(QDir::cleanPath(data.filePath(QStringLiteral("samples"))));
        return {samples, inConfigFolder()};
    }
    // settingsFilePath() joins folder and name directly, so the separator is added for it, while
    // the folder itself is returned as given.
    return {executableFolder, settingsFilePath(withSeparator(executableFolder))};
}
