#pragma once

#include <QString>

// Where desktops and tools such as playerctl look for a media player.
namespace MprisNames {
inline const QString Service = QStringLiteral("org.mpris.MediaPlayer2.orvalle");
inline const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
}  // namespace MprisNames
