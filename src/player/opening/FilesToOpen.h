#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The local file that url names, with native separators; empty when it names
// none on this machine (another scheme, another host, no path). Its escapes
// are taken as the name's bytes, whether they are valid UTF-8 or not
// (FileNames.h).
QString localFileOf(const QUrl& url);

// The file:// address of a local file, each byte of its name escaped as an
// address needs it: what a desktop and a media player's listeners read.
QString addressOf(const QString& file);

// The arguments after the program's name, each by its bytes (FileNames.h):
// the system hands them over as bytes, which need not be valid UTF-8.
QStringList argumentsOf(int argc, const char* const argv[]);

// The local files named on the command line, in their order: paths, relative
// ones taken from workingFolder, and file:// addresses as launchers pass
// them. Addresses of anything else, and empty arguments, are left out; a lone
// "--" ends nothing and names nothing. Whether a file can be played is for
// the player to find out.
QStringList filesFromArguments(const QStringList& arguments, const QString& workingFolder);
