#include "InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lockName()
{
    return QStringLiteral("orvalle.lock");
}

// A folder of the shared temporary folder can have been made by anyone. A link
// there, to a folder of this user's, would put the lock where a file of the
// user's named like it keeps the program from ever starting; a folder of
// another user's would hold a lock of theirs. A folder is used only when it is
// no link, is this user's, and no one else may write to it. A missing one is
// made for this user alone. Why a folder is not used goes to why.
bool isPrivateFolder(const QString& folder, QString& why)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat found { };
    if (::lstat(name.constData(), &found) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(name.constData(), 0700);
    } else if (S_ISLNK(found.st_mode)) {
        why = QStringLiteral("a symbolic link");
        return false;
    }
    // Asked again of the folder that is open, so that what is checked is what is used.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat made { };
    const bool examined = ::fstat(descriptor, &made) == 0;
    const int error = errno;
    ::close(descriptor);
    if (!examined)
        why = QString::fromLocal8Bit(std::strerror(error));
    else if (made.st_uid != ::getuid())
        why = QStringLiteral("another user's folder");
    else if ((made.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = QStringLiteral("others may write to it");
    else
        return true;
    return false;
}

// A lock is made where a lock file can be created; anything but another
// holder's lock means this folder is no place for it.
enum class Attempt { Held, HeldByAnother, NotHere };

Attempt tryLockIn(const QString& folder, std::unique_ptr<QLockFile>& lock, QString& why)
{
    if (folder.isEmpty() || !isPrivateFolder(folder, why))
        return Attempt::NotHere;
    auto candidate = std::make_unique<QLockFile>(QDir(folder).filePath(lockName()));
    // An instance may run for days; only a dead holder makes a lock stale.
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        return Attempt::Held;
    }
    if (candidate->error() == QLockFile::LockFailedError)
        return Attempt::HeldByAnother;
    why = QStringLiteral("no lock file can be made in it");
    return Attempt::NotHere;
}

}  // namespace

QStringList InstanceLock::defaultFolders()
{
    return {QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
            QDir(QDir::tempPath()).filePath(QStringLiteral("orvalle-%1").arg(::getuid()))};
}

InstanceLock::InstanceLock(const QStringList& folders)
    : m_folders(folders)
{
}

InstanceLock::InstanceLock(const QString& folder)
    : m_folders{folder}
{
}

bool InstanceLock::acquire()
{
    if (held())
        return true;
    m_refusals.clear();
    for (const QString& folder : m_folders) {
        QString why;
        const Attempt attempt = tryLockIn(folder, m_lock, why);
        if (attempt == Attempt::Held)
            return true;
        if (attempt == Attempt::HeldByAnother)
            return false;
        if (!folder.isEmpty())
            m_refusals << QStringLiteral("%1: %2").arg(folder, why);
    }
    return true;
}

bool InstanceLock::held() const
{
    return m_lock && m_lock->isLocked();
}
