#include "InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lockName()
{
    return QStringLiteral("orvalle.lock");
}

// A folder of the shared temporary folder can have been made by anyone, with
// a lock in it that keeps this user's program from ever starting: a folder is
// used only when it is this user's and no one else may write to it. A missing
// one is made for this user alone.
bool isPrivateFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(name.constData(), 0700);
    }
    struct stat made {};
    return ::stat(name.constData(), &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == ::getuid()
           && (made.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A lock is made where a lock file can be created; anything but another
// holder's lock means this folder is no place for it.
enum class Attempt { Held, HeldByAnother, NotHere };

Attempt tryLockIn(const QString& folder, std::unique_ptr<QLockFile>& lock)
{
    if (folder.isEmpty() || !isPrivateFolder(folder))
        return Attempt::NotHere;
    auto candidate = std::make_unique<QLockFile>(QDir(folder).filePath(lockName()));
    // An instance may run for days; only a dead holder makes a lock stale.
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        return Attempt::Held;
    }
    return candidate->error() == QLockFile::LockFailedError ? Attempt::HeldByAnother : Attempt::NotHere;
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
    for (const QString& folder : m_folders) {
        switch (tryLockIn(folder, m_lock)) {
        case Attempt::Held:
            return true;
        case Attempt::HeldByAnother:
            return false;
        case Attempt::NotHere:
            break;
        }
    }
    return true;
}

bool InstanceLock::held() const
{
    return m_lock && m_lock->isLocked();
}
