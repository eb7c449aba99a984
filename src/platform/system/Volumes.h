#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

// A volume is what the drive list offers: on Windows a drive letter and
// colon, elsewhere the root folder of a mounted file system.
struct Volume {
    QString root;   // native separators
    QString label;  // empty where the volume has none
};

class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // The volumes as they are now; on Linux "/" comes first.
    virtual std::vector<Volume> volumes() const = 0;
};

// The file systems mounted on this machine that hold a user's files: the
// root, home, removable media and network shares. Kernel and memory file
// systems, runtime folders and package-image mounts are left out.
// The mount table is read at the first call and again only after it has
// changed, so that a machine of thousands of mounts (containers, snaps)
// costs a look at it only when something was mounted or unmounted. Not
// thread safe: one thread asks.
class MountedVolumes final : public VolumeSource {
public:
    MountedVolumes();
    ~MountedVolumes() override;
    MountedVolumes(const MountedVolumes&) = delete;
    MountedVolumes& operator=(const MountedVolumes&) = delete;

    std::vector<Volume> volumes() const override;

private:
    bool tableChanged() const;

    int m_mountTable = -1;  // watched for changes; -1 where it cannot be
    mutable std::vector<Volume> m_volumes;
    mutable bool m_read = false;
};

#ifndef Q_OS_WIN
// The volumes that a mount table in the form of /proc/self/mountinfo holds,
// with the labels of devices (by their full path) where they have one.
std::vector<Volume> volumesOfMountTable(const QByteArray& table, const QHash<QString, QString>& labelOfDevice);
#endif

// The drive a path lies on: on Windows its first two characters, elsewhere
// the longest volume root that contains it; empty when none does.
QString driveOf(const QString& path, const std::vector<Volume>& volumes);

// Whether path is the folder root or lies below it (whole names only:
// "/media/usb" does not contain "/media/usb2").
bool folderContains(const QString& root, const QString& path);
