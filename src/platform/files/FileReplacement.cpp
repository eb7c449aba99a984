#include "FileReplacement.h"

#include "FileNames.h"
#include "FolderEntries.h"
#include "SaveTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString UnfinishedMark = QStringLiteral(".unfinished-");
constexpr int RandomCharacters = 6;
constexpr mode_t NewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

FileSave notWritten(const QString& reason)
{
    return {FileSave::Outcome::NotWritten, reason};
}

FileSave failed(const QString& file, int error)
{
    return notWritten(QStringLiteral("%1: %2").arg(printablePath(file), systemError(error)));
}

bool writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pwrite(descriptor, bytes.constData() + done,
                                       static_cast<std::size_t>(bytes.size() - done), static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        done += count;
    }
    return true;
}

// Every name of the file keeps seeing it, and so do its owner and group, but a kill
// during the write can leave it part old, part new. It is written over from its start
// before it is cut to its new length, so that a kill between the two leaves the new bytes
// whole at its start rather than an empty file.
FileSave writeInPlace(const QString& file, const QByteArray& bytes)
{
    const QByteArray name = bytesOfName(file);
    const int descriptor = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return failed(file, errno);
    struct stat opened { };
    bool written = ::fstat(descriptor, &opened) == 0;
    if (written && !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return notWritten(QStringLiteral("%1 is no longer a regular file").arg(printablePath(file)));
    }
    written = written && writeAll(descriptor, bytes) && ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0
        && ::fsync(descriptor) == 0;
    const int error = errno;
    ::close(descriptor);
    if (!written)
        return failed(file, error);
    return {FileSave::Outcome::WrittenInPlace, QString()};
}

// The new file is made as this user, and can take the old one's owner and group only
// where the user may give a file to them.
bool takeOwnerAndGroup(int descriptor, const struct stat& old)
{
    struct stat made { };
    if (::fstat(descriptor, &made) != 0)
        return false;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid)
        return true;
    return ::fchown(descriptor, old.st_uid, old.st_gid) == 0;
}

// The rename is only an entry of the folder: until the folder is on disk, a power cut can
// bring back the old file, or none.
void syncFolderOf(const QString& file)
{
    const int folder = ::open(bytesOfName(folderOf(file)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

FileSave replace(const QString& file, const QByteArray& bytes)
{
    const QByteArray name = bytesOfName(file);
    struct stat old { };
    const bool exists = ::lstat(name.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // Made for this user alone, its name the file's, the mark and six random letters or digits.
    QByteArray replacement = name + bytesOfName(UnfinishedMark) + QByteArray(RandomCharacters, 'X');
    const int descriptor = ::mkostemp(replacement.data(), O_CLOEXEC);
    if (descriptor < 0)
        return failed(file, errno);
    const auto discard = [&] {
        const int error = errno;
        ::close(descriptor);
        ::unlink(replacement.constData());
        errno = error;
    };
    if (exists && !takeOwnerAndGroup(descriptor, old)) {
        discard();
        return writeInPlace(file, bytes);
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode;
    // A write that stops short shows only once it is synced; without the sync a crash soon
    // after could leave an empty file in the old one's place.
    if (::fchmod(descriptor, mode) != 0 || !writeAll(descriptor, bytes) || ::fsync(descriptor) != 0
        || ::rename(replacement.constData(), name.constData()) != 0) {
        discard();
        return failed(file, errno);
    }
    ::close(descriptor);
    syncFolderOf(file);
    return {FileSave::Outcome::Replaced, QString()};
}

// Only a regular file is removed: a link named like one is no leftover of a save.
void removeUnfinishedReplacementsOf(const QString& file)
{
    const QString start = nameOf(file) + UnfinishedMark;
    const auto isRandomPart = [](QStringView part) {
        return part.size() == RandomCharacters && std::all_of(part.begin(), part.end(), [](QChar c) {
                   return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
               });
    };
    const QString folder = folderOf(file);
    for (const FolderEntry& entry : folderEntries(folder)) {
        if (!entry.isRegularFile || !entry.name.startsWith(start)
            || !isRandomPart(QStringView(entry.name).mid(start.size())))
            continue;
        const QByteArray name = bytesOfName(folder + u'/' + entry.name);
        struct stat info { };
        if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(name.constData());
    }
}

}  // namespace

FileSave saveFile(const QString& path, const QByteArray& bytes)
{
    const SaveTarget target = saveTargetOf(path);
    switch (target.way) {
    case SaveTarget::Way::Replace: return replace(target.file, bytes);
    case SaveTarget::Way::InPlace: return writeInPlace(target.file, bytes);
    case SaveTarget::Way::Refused: break;
    }
    return notWritten(target.reason);
}

void removeUnfinishedReplacements(const QString& path)
{
    const SaveTarget target = saveTargetOf(path);
    removeUnfinishedReplacementsOf(target.name);
    // Where a save writes nothing, it has left nothing either.
    if (target.way != SaveTarget::Way::Refused && target.file != target.name)
        removeUnfinishedReplacementsOf(target.file);
}
