#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names and paths as the program holds them: a QString that keeps every
// byte of the name the system gave. Valid UTF-8 reads as its characters; a
// byte that fits nothing is held as the lone surrogate U+DC80 + byte, which no
// valid name can contain, so the way back gives the same bytes. Old
// collections unpacked from Shift-JIS or Latin-1 archives have such names, and
// Qt's own conversions turn their bytes into U+FFFD and so name another file,
// or none. Every name that reaches the system goes through bytesOfName().

QString nameFromBytes(QByteArrayView bytes);
QByteArray bytesOfName(QStringView name);

// The name as a person reads it: each byte that fits nothing is U+FFFD.
QString shownName(QStringView name);
