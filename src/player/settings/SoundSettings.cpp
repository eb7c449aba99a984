/*
 * Keeps the sound choices in an INI file that is opened afresh for each read and write, so the
 * object holds nothing but the path.
 */
#include "SoundSettings.h"

#include "Diagnostics.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

// Only the folder of settingsFile counts: "/a/Inital.dat" gives "/a/orvalle.conf".
SoundSettings::SoundSettings(const QString& settingsFile)
    : m_path(QFileInfo(settingsFile).dir().filePath(QStringLiteral("orvalle.conf")))
{ }

QString SoundSettings::path() const
{
    return m_path;
}

QString SoundSettings::soundfont() const
{
    return value("sound/soundfont");
}

void SoundSettings::setSoundfont(const QString& path)
{
    setValue("sound/soundfont", path);
}

QString SoundSettings::output() const
{
    return value("sound/output");
}

void SoundSettings::setOutput(const QString& id)
{
    setValue("sound/output", id);
}

QString SoundSettings::value(const char* key) const
{
    // A missing key reads as an empty string, the same as a choice that was cleared.
    return QSettings(m_path, QSettings::IniFormat).value(QLatin1String(key)).toString();
}

void SoundSettings::setValue(const char* key, const QString& value)
{
    QSettings settings(m_path, QSettings::IniFormat);
    if (value.isEmpty())
        settings.remove(QLatin1String(key));
    else
        settings.setValue(QLatin1String(key), value);
    // Writes now, because status() below can report a failed write only once it has been tried.
    settings.sync();
    // The choice holds for this run all the same; only the next start will not know it.
    if (settings.status() != QSettings::NoError)
        logFailureOnce(Subsystem::Settings,
                       m_path.toStdString() + " could not be written, so " + key + " is not kept for the next start");
}
