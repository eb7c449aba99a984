#include "SoundfontCheck.h"

#include "SoundfontPresets.h"

#include <QFileInfo>

QString soundfontProblem(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("no such file");
    if (!file.isFile())
        return QStringLiteral("not a file");
    if (!file.isReadable())
        return QStringLiteral("permission denied");
    // The synthesizer cuts each song's soundfont from this preset data, so a soundfont whose
    // preset data cannot be read would play nothing.
    if (!SoundfontPresets::read(QFile::encodeName(path).toStdString()))
        return QStringLiteral("not a soundfont, or damaged");
    return {};
}
