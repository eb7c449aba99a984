#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The local file that url names, with native separators; empty when it names
// none on this machine (another scheme, another host, no path).
QString localFileOf(const QUrl& url);

// The local files named on the command line, in their order: paths, relative
// ones taken from workingFolder, and file:// addresses as launchers pass
// them. Addresses of anything else, and empty arguments, are left out; a lone
// "--" ends nothing and names nothing. Whether a file can be played is for
// the player to find out.
QStringList filesFromArguments(const QStringList& arguments, const QString& workingFolder);
