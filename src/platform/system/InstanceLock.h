#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Tells whether this program already runs for this user. The lock is a file
// in the user's runtime folder, held while this object lives; a lock left
// by a process that has died is taken over.
//
// The lock file names the holder by the application name, and a holder whose
// running executable has another name counts as dead: leave the application
// name at its default, the executable's name.
class InstanceLock {
public:
    // folder: where the lock lives; empty for the user's runtime folder.
    explicit InstanceLock(const QString& folder = QString());

    // True when this process now holds the lock, or when no lock can be
    // made at all (the program then runs rather than never starting);
    // false only when another running instance holds it.
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};
