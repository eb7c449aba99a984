/*
 * Finds soundfonts in the folder of the synthesizer's default one, following symbolic links to the
 * real file first. Without its file, the small choice falls back to the default, while the large
 * one gives an empty string.
 */
#include "Soundfonts.h"

#include "Synthesizer.h"

#include <QDir>
#include <QFileInfo>

QString soundfontBeside(const QString& name)
{
    return QFileInfo(QFileInfo(Synthesizer::defaultSoundfont()).canonicalFilePath()).dir().filePath(name);
}

QString smallSoundfont()
{
    const QString small = soundfontBeside(QStringLiteral("TimGM6mb.sf2"));
    return QFileInfo::exists(small) ? small : Synthesizer::defaultSoundfont();
}

QString largeSoundfont()
{
    const QString large = soundfontBeside(QStringLiteral("FluidR3_GM.sf2"));
    return QFileInfo::exists(large) ? large : QString();
}
