#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

// Tells whether this program already runs for this user. The lock is a file
// held while this object lives; a lock left by a process that has died is
// taken over. It lives in the first folder of a list where a lock file can be
// made at all, so that a runtime folder that cannot be written does not let
// every start run.
//
// The lock file names the holder by the application name, and a holder whose
// running executable has another name counts as dead: leave the application
// name at its default, the executable's name.
class InstanceLock {
public:
    // The user's runtime folder, then the user's cache folder, then a folder
    // of the temporary folder with the user's id in its name.
    static QStringList defaultFolders();

    explicit InstanceLock(const QStringList& folders = defaultFolders());
    explicit InstanceLock(const QString& folder);

    // True when this process now holds the lock, or when no lock can be made
    // in any of the folders (the program then runs rather than never
    // starting; held() tells which); false only when another running
    // instance holds it.
    bool acquire();
    bool held() const;
    // Why each folder that acquire() passed over was not used, one for each:
    // "/tmp/orvalle-1000: a symbolic link".
    QStringList refusals() const { return m_refusals; }

private:
    QStringList m_folders;
    QStringList m_refusals;
    std::unique_ptr<QLockFile> m_lock;
};
