#include "FilesToOpen.h"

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
    const QString path = url.path();
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QStringList filesFromArguments(const QStringList& arguments, const QString& workingFolder)
{
    QStringList files;
    const QDir working(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument == QLatin1String("--"))
            continue;
        if (hasScheme(argument)) {
            const QString file = localFileOf(QUrl(argument, QUrl::StrictMode));
            if (!file.isEmpty())
                files << file;
            continue;
        }
        files << QDir::toNativeSeparators(QDir::cleanPath(working.absoluteFilePath(argument)));
    }
    return files;
}
