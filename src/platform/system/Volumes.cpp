/*
 * Turns the system's mount table into the volumes offered to the user and maps a path back to one
 * of them. MountedVolumes::volumes() filters the mounts, drops repeated roots and sorts the rest;
 * outside Windows, driveOf() picks from such a list. Both rely on folderContains(), which compares
 * paths as text only, so they must already be clean and use native separators.
 */
#include "Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;

bool isMemoryOrKernelFileSystem(const QByteArray& type)
{
    static const QSet<QByteArray> types = {
        "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "ramfs", "cgroup", "cgroup2",
        "securityfs", "pstore", "bpf", "debugfs", "tracefs", "configfs", "fusectl",
        "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "nsfs", "efivarfs",
        "rpc_pipefs", "selinuxfs", "overlay", "squashfs", "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.snapfuse",
    };
    return types.contains(type);
}

bool isSystemFolder(const QString& root)
{
    static const QStringList folders = {"/proc", "/sys", "/dev", "/run", "/snap", "/var/snap",
                                        "/var/lib/docker", "/var/lib/snapd"};
    // Removable media of the desktop are mounted below /run/media.
    if (folderContains(QStringLiteral("/run/media"), root))
        return false;
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& f) { return folderContains(f, root); });
}
#endif

}  // namespace

bool folderContains(const QString& root, const QString& path)
{
    if (root.isEmpty() || !path.startsWith(root, pathCase))
        return false;
    const QChar sep = QDir::separator();
    // Once the prefix matches, the next character decides: "/media/usb" against "/media/usb2"
    // meets "2" and fails. A root that itself ends in a separator, such as "/", needs no further
    // one.
    return path.size() == root.size() || root.endsWith(sep) || path.at(root.size()) == sep;
}

QString driveOf(const QString& path, const std::vector<Volume>& volumes)
{
#ifdef Q_OS_WIN
    (void)volumes;
    return path.left(2);
#else
    QString best;
    for (const Volume& v : volumes) {
        // Only a longer root replaces the best so far, so with "/" and "/home" the path "/home/a"
        // gives "/home" in whatever order the list comes.
        if (v.root.size() > best.size() && folderContains(v.root, path))
            best = v.root;
    }
    return best;
#endif
}

std::vector<Volume> MountedVolumes::volumes() const
{
    std::vector<Volume> found;
    QSet<QString> seen;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid())
            continue;
#ifdef Q_OS_WIN
        const QString root = QDir::toNativeSeparators(info.rootPath()).left(2);
#else
        const QString root = QDir::cleanPath(info.rootPath());
        // The root is kept whatever its type: in a container it is often an overlay, which the
        // type list would drop.
        if (root != QStringLiteral("/")
            && (isMemoryOrKernelFileSystem(info.fileSystemType()) || isSystemFolder(root)))
            continue;
        // Containers bind single files (hosts, resolv.conf) as mounts.
        if (!QFileInfo(root).isDir())
            continue;
#endif
        // The same root can be listed more than once, as when one mount covers another; the first
        // entry kept supplies the label.
        if (seen.contains(root))
            continue;
        seen.insert(root);
        found.push_back({root, info.name()});
    }
    std::sort(found.begin(), found.end(), [](const Volume& a, const Volume& b) {
        return a.root.compare(b.root, pathCase) < 0;
    });
#ifndef Q_OS_WIN
    // When present, "/" sorts first by itself, being a prefix of every other root. Adding it when
    // it was not found lets driveOf() name a volume for any absolute path.
    if (!seen.contains(QStringLiteral("/")))
        found.insert(found.begin(), Volume{QStringLiteral("/"), QString()});
#endif
    return found;
}
