/*
 * Turns command-line arguments and file addresses into local paths, and paths back into addresses.
 * Names pass through as bytes in both directions, so one that is not valid UTF-8 survives the
 * trip.
 */
#include "FilesToOpen.h"

#include "FileNames.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// "scheme:" as RFC 3986 spells a scheme, of two letters or more, so that a
// path such as "C:/music/a.mid" stays a path where drives have letters.
bool hasScheme(const QString& argument)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(argument).hasMatch();
}

}  // namespace

QString localFileOf(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return {};
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return {};
    // Taken still escaped and decoded to bytes here, so "%FF" arrives as that single byte and not
    // through QUrl's own text decoding.
    const QString path = nameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// Escaped as a path's characters are (RFC 3986), "/" kept.
QString addressOf(const QString& file)
{
    const QByteArray path = bytesOfName(QDir::fromNativeSeparators(file));
    // "%" is not among the kept characters: "a%20b" becomes "a%2520b" and reads back unchanged.
    return QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/!$&'()*+,;=:@"));
}

QStringList argumentsOf(int argc, const char* const argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << nameFromBytes(argv[i]);
    return arguments;
}

QStringList filesFromArguments(const QStringList& arguments, const QString& workingFolder)
{
    QStringList files;
    const QDir working(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument == QLatin1String("--"))
            continue;
        // A relative name such as "ab:c.mid" counts as an address too; "./ab:c.mid" is taken as a
        // path.
        if (hasScheme(argument)) {
            const QString file = localFileOf(QUrl(argument, QUrl::StrictMode));
            if (!file.isEmpty())
                files << file;
            continue;
        }
        // Resolved as text: "../a.mid" from "/home/u" gives "/home/a.mid".
        files << QDir::toNativeSeparators(QDir::cleanPath(working.absoluteFilePath(argument)));
    }
    return files;
}
