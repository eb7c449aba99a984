#pragma once

#include <QString>

// The choices of sound, kept in "orvalle.conf" (INI, which a person can read and edit) beside
// "Inital.dat", so that Inital.dat keeps its five lines. Each choice is written when made.
class SoundSettings {
public:
    // The file beside the settings file at settingsFile.
    explicit SoundSettings(const QString& settingsFile);

    QString path() const;
    // The soundfont chosen; empty: the system's default.
    QString soundfont() const;
    void setSoundfont(const QString& path);
    // The output device's id; empty: the system's default.
    QString output() const;
    void setOutput(const QString& id);

private:
    QString value(const char* key) const;
    void setValue(const char* key, const QString& value);

    QString m_path;
};
