/*
 * Swaps new bytes in for a file by renaming a finished temporary file over it, and recognises such
 * temporary files by name. Both functions use the same mark and number of random characters, so
 * they must change together.
 */
#include "FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

namespace {

const QString UnfinishedMark = QStringLiteral(".unfinished-");
constexpr int RandomCharacters = 6;

QString replacedFile(const QString& path)
{
    const QFileInfo info(path);
    // Renaming onto a link would replace the link itself, so the file it leads to becomes the
    // target.
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

}  // namespace

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QString target = replacedFile(path);
    // Placed in the target's own folder because a rename cannot cross file systems.
    QTemporaryFile file(target + UnfinishedMark + QString(RandomCharacters, QLatin1Char('X')));
    if (!file.open())
        return false;
    const QFileDevice::Permissions kept = QFile::exists(target)
                                              ? QFile::permissions(target)
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // A write that stops short shows only once the buffer is emptied; without the sync a
    // crash soon after could leave an empty file in the old one's place.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0 ||
        !file.setPermissions(kept))
        return false;
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // Until this point each early return lets the destructor delete the temporary file.
    file.setAutoRemove(false);
    return true;
}

bool isUnfinishedReplacement(const QString& fileName, const QString& path)
{
    // For a path ending in a.dat this matches a.dat.unfinished-Ab12Cd, but not
    // a.dat.unfinished-Ab12.
    const QRegularExpression pattern(QStringLiteral("\\A%1%2[A-Za-z0-9]{%3}\\z")
                                         .arg(QRegularExpression::escape(QFileInfo(path).fileName()),
                                              QRegularExpression::escape(UnfinishedMark))
                                         .arg(RandomCharacters));
    return pattern.match(fileName).hasMatch();
}
