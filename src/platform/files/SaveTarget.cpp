/*
 * Walks from a name through its links, one lstat() and readlink() at a time, until it meets
 * something that settles what a save may do. saveTargetOf() drives the walk and passes a regular
 * file on to regularFile(), which weighs permissions and other names. A result carries the
 * absolute name the walk began with and, unless refused, the file it ended at. The path helpers
 * work on text alone, so that each step names exactly what the kernel would open.
 */
#include "SaveTarget.h"

#include "FileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links in a row as the kernel follows before it gives up.
constexpr int MostLinksInARow = 40;

SaveTarget refused(const QString& name, const QString& reason)
{
    return {SaveTarget::Way::Refused, name, QString(), reason};
}

// Joins by text: "b.dat" in "/home/a" becomes "/home/a/b.dat". An empty path becomes "/home/a/",
// which saveTargetOf() then refuses as a folder. If the working folder cannot be had, the path
// comes back relative.
QString absolute(const QString& path)
{
    if (path.startsWith(u'/'))
        return path;
    QByteArray folder(4096, Qt::Uninitialized);
    if (::getcwd(folder.data(), static_cast<std::size_t>(folder.size())) == nullptr)
        return path;
    folder.truncate(static_cast<qsizetype>(std::strlen(folder.constData())));
    return nameFromBytes(folder) + u'/' + path;
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

// A folder that cannot be examined counts as writable by others, so doubt leads to refusal. Mode
// 0755 gives false, 0775 true; the sticky bit makes no difference.
bool othersCanWrite(const QString& folder)
{
    struct stat info { };
    return ::stat(bytesOfName(folder).constData(), &info) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The user may write the file. Root passes every access check, yet a file that no one may
// write was made read-only on purpose, so the mode alone refuses too.
bool userMayWrite(const QByteArray& name, const struct stat& info)
{
    // AT_EACCESS checks with the effective user, the same identity that link owners are compared
    // with below.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
        && ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
}

QString linkTarget(const QByteArray& name, qint64 size)
{
    // readlink() cuts a long target without saying so and adds no terminator. The spare byte
    // reveals a cut: for a size of 10 the buffer holds 11, and a length of 11 means the link has
    // grown since lstat(). Some file systems report a size of 0 for links, hence the fallback.
    QByteArray target(static_cast<qsizetype>(size > 0 ? size : 4096) + 1, Qt::Uninitialized);
    const ssize_t length = ::readlink(name.constData(), target.data(), static_cast<std::size_t>(target.size()));
    if (length < 0 || length >= target.size())
        return QString();
    target.truncate(length);
    return nameFromBytes(target);
}

SaveTarget regularFile(const QString& own, const QString& file, const QByteArray& name, const struct stat& info)
{
    if (!userMayWrite(name, info))
        return refused(own, QStringLiteral("%1 is read-only").arg(printablePath(file)));
    // Whoever can write into the folder could have given any file of this user's a second
    // name there, which a write in place would overwrite.
    if (info.st_nlink > 1 && othersCanWrite(folderOf(file)))
        return refused(
            own, QStringLiteral("%1 has other names, in a folder that others can write").arg(printablePath(file)));
    if (info.st_nlink > 1)
        return {SaveTarget::Way::InPlace, own, file, QString()};
    return {SaveTarget::Way::Replace, own, file, QString()};
}

}  // namespace

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

SaveTarget saveTargetOf(const QString& path)
{
    const QString own = absolute(path);
    QString current = own;
    // The round numbered n looks at what n links led to, so a file behind 40 links is still
    // accepted and a 41st link is refused.
    for (int links = 0; links <= MostLinksInARow; ++links) {
        const QByteArray name = bytesOfName(current);
        struct stat info { };
        if (::lstat(name.constData(), &info) != 0) {
            // Kept at once, since later calls may overwrite errno.
            const int error = errno;
            // Nothing is there yet, either under the name itself or where its last link points;
            // the new file then belongs at current, and the link stays.
            if (error == ENOENT)
                return {SaveTarget::Way::Replace, own, current, QString()};
            // Both arguments go in one call, so a "%2" within the path is not taken for a place to
            // fill.
            return refused(own, QStringLiteral("%1: %2").arg(printablePath(current), systemError(error)));
        }
        if (S_ISREG(info.st_mode))
            return regularFile(own, current, name, info);
        if (!S_ISLNK(info.st_mode))
            return refused(
                own, QStringLiteral("%1 is %2, not a regular file").arg(printablePath(current), kindOf(info.st_mode)));
        // The path is never tidied: where a ".." leads depends on the links before it,
        // which the kernel alone follows.
        const QString folder = folderOf(current);
        // Both conditions must hold: the user's own links are followed anywhere, and another
        // user's link is followed in a folder that only its owner can write.
        if (info.st_uid != ::geteuid() && othersCanWrite(folder))
            return refused(own,
                           QStringLiteral("%1 is a link of another user in a folder that others can write")
                               .arg(printablePath(current)));
        const QString target = linkTarget(name, info.st_size);
        if (target.isEmpty())
            return refused(own, QStringLiteral("%1 is a link that cannot be read").arg(printablePath(current)));
        // A relative target starts from the link's folder: "../b" read from "/home/a/link" gives
        // "/home/a/../b".
        current = target.startsWith(u'/') ? target : folder + u'/' + target;
    }
    return refused(own, QStringLiteral("%1 leads through too many links").arg(printablePath(own)));
}

QString folderOf(const QString& path)
{
    // At least one character is kept, so "/a" gives "/" rather than nothing, while "/a/b" gives
    // "/a".
    return path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 1));
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString printablePath(const QString& path)
{
    QString shown;
    for (const QChar c : shownName(path)) {
        // Two hex digits, padded with a zero: a tab becomes \x09.
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
