#pragma once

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
class MountedVolumes final : public VolumeSource {
public:
    std::vector<Volume> volumes() const override;
};

// The drive a path lies on: on Windows its first two characters, elsewhere
// the longest volume root that contains it; empty when none does.
QString driveOf(const QString& path, const std::vector<Volume>& volumes);

// Whether path is the folder root or lies below it (whole names only:
// "/media/usb" does not contain "/media/usb2").
bool folderContains(const QString& root, const QString& path);
