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
    // Debian's folder too: where a soundfont of higher priority is the default (an SF3 in a
    // folder of its own), the small one is not beside it.
    for (const QString& small :
         {soundfontBeside(QStringLiteral("TimGM6mb.sf2")), QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")})
        if (QFileInfo::exists(small))
            return small;
    return Synthesizer::defaultSoundfont();
}

QString largeSoundfont()
{
    const QString large = soundfontBeside(QStringLiteral("FluidR3_GM.sf2"));
    return QFileInfo::exists(large) ? large : QString();
}
