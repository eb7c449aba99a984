/*
 * Builds paths with native separators, starting from the executable's folder; Qt needs the
 * application object to exist before programFolder() is called.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

QString programFolder()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString withTrailingSeparator(const QString& folder)
{
    const QChar sep = QDir::separator();
    return folder.endsWith(sep) ? folder : folder + sep;
}

QString joinPath(const QString& folder, const QString& name)
{
    return withTrailingSeparator(folder) + name;
}
