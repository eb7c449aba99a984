#include "InstanceLock.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

}  // namespace

InstanceLock::InstanceLock(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? runtimeFolder() : folder);
    m_lock = std::make_unique<QLockFile>(dir.filePath(QStringLiteral("orvalle.lock")));
    // An instance may run for days; only a dead holder makes a lock stale.
    m_lock->setStaleLockTime(0);
}

bool InstanceLock::acquire()
{
    if (m_lock->isLocked() || m_lock->tryLock(0))
        return true;
    return m_lock->error() != QLockFile::LockFailedError;
}
