/*
 * Lists the mounted volumes a user may want to browse and tells which of them a path lies on. On
 * Windows the list comes from Qt and is cut down to drive letters. Elsewhere the kernel's mount
 * table is parsed, stripped of system mounts, given labels from /dev/disk/by-label and cached
 * until a poll of the table reports a change. Both branches give one entry per root, sorted by
 * root, and share the same path comparison.
 */
#include "Volumes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#ifdef Q_OS_WIN
#include <QStorageInfo>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;

// The whole type field must match, so a FUSE file system is caught only if listed with its
// subtype: "fuse.portal" is dropped, "fuse.sshfs" stays.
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
    // Whole path components are compared: "/dev" and "/dev/shm" match, "/development" does not.
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& f) { return folderContains(f, root); });
}

int octalDigit(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// Like octalDigit, gives -1 for a character that is no digit, so a caller must test for that
// before computing with the result.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The mount table writes a space, tab, newline or backslash of a name as "\ooo", in octal.
QString mountTableName(const QByteArray& field)
{
    QByteArray name;
    name.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const bool escaped = field[i] == '\\' && i + 3 < field.size() && octalDigit(field[i + 1]) >= 0
            && octalDigit(field[i + 2]) >= 0 && octalDigit(field[i + 3]) >= 0;
        if (!escaped) {
            name += field[i];
            continue;
        }
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The bytes are gathered first and decoded
        // together at the end, since one character may span several of them.
        name += char(octalDigit(field[i + 1]) * 64 + octalDigit(field[i + 2]) * 8 + octalDigit(field[i + 3]));
        i += 3;
    }
    return QFile::decodeName(name);
}

// The names in /dev/disk/by-label write a byte that a name may not hold as "\xhh".
QString labelName(const QByteArray& name)
{
    QByteArray label;
    label.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool escaped = name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexDigit(name[i + 2]) >= 0
            && hexDigit(name[i + 3]) >= 0;
        if (!escaped) {
            label += name[i];
            continue;
        }
        label += char(hexDigit(name[i + 2]) * 16 + hexDigit(name[i + 3]));
        i += 3;
    }
    return QString::fromUtf8(label);
}

// Labels keyed by the device's canonical path, because the entries are links; a lookup must
// resolve its device name the same way. A link that leads nowhere is left out.
QHash<QString, QString> deviceLabels()
{
    QHash<QString, QString> labels;
    QDirIterator it(QStringLiteral("/dev/disk/by-label"), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo link(it.next());
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty())
            labels.insert(device, labelName(QFile::encodeName(link.fileName())));
    }
    return labels;
}
#endif

}  // namespace

// True for the root itself and for what lies below it: "/mnt/a" contains "/mnt/a" and "/mnt/a/b",
// but not "/mnt/ab". Paths must use native separators. An empty root contains nothing.
bool folderContains(const QString& root, const QString& path)
{
    if (root.isEmpty() || !path.startsWith(root, pathCase))
        return false;
    const QChar sep = QDir::separator();
    return path.size() == root.size() || root.endsWith(sep) || path.at(root.size()) == sep;
}

QString driveOf(const QString& path, const std::vector<Volume>& volumes)
{
#ifdef Q_OS_WIN
    (void)volumes;
    return path.left(2);
#else
    // The longest root wins, as mounts nest: with "/" and "/home" mounted, "/home/x" belongs to
    // "/home". Empty when no root contains the path.
    QString best;
    for (const Volume& v : volumes) {
        if (v.root.size() > best.size() && folderContains(v.root, path))
            best = v.root;
    }
    return best;
#endif
}

#ifdef Q_OS_WIN
MountedVolumes::MountedVolumes() = default;
MountedVolumes::~MountedVolumes() = default;

bool MountedVolumes::tableChanged() const
{
    return true;
}

std::vector<Volume> MountedVolumes::volumes() const
{
    std::vector<Volume> found;
    QSet<QString> seen;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid())
            continue;
        // "C:/" becomes "C:", the same form driveOf() returns. The first volume with a given
        // letter keeps the entry.
        const QString root = QDir::toNativeSeparators(info.rootPath()).left(2);
        if (seen.contains(root))
            continue;
        seen.insert(root);
        found.push_back({root, info.name()});
    }
    std::sort(found.begin(), found.end(),
              [](const Volume& a, const Volume& b) { return a.root.compare(b.root, pathCase) < 0; });
    return found;
}
#else
// The mount table signals a change of itself as an exceptional condition on a
// descriptor that is open on it, once per change seen.
MountedVolumes::MountedVolumes() : m_mountTable(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC))
{ }

MountedVolumes::~MountedVolumes()
{
    if (m_mountTable >= 0)
        ::close(m_mountTable);
}

bool MountedVolumes::tableChanged() const
{
    // Without a descriptor no change can be noticed, so the table counts as changed and volumes()
    // reads it at each call.
    if (m_mountTable < 0)
        return true;
    // A timeout of 0 makes this a mere query that never waits.
    pollfd table{m_mountTable, POLLPRI, 0};
    return ::poll(&table, 1, 0) > 0 && (table.revents & (POLLPRI | POLLERR)) != 0;
}

std::vector<Volume> MountedVolumes::volumes() const
{
    // Asked first, so that a change made while the table is read is seen next time.
    if (tableChanged() || !m_read) {
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        // A table that cannot be read counts as empty, which still yields "/".
        const QByteArray text = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
        const bool anyLabel = QFileInfo::exists(QStringLiteral("/dev/disk/by-label"));
        m_volumes = volumesOfMountTable(text, anyLabel ? deviceLabels() : QHash<QString, QString>());
        m_read = true;
    }
    return m_volumes;
}

std::vector<Volume> volumesOfMountTable(const QByteArray& table, const QHash<QString, QString>& labelOfDevice)
{
    std::vector<Volume> found;
    // Index in found of each root. The indexes hold only while found is appended to, so sorting
    // waits until the loop is over.
    QHash<QString, std::size_t> at;
    QHash<QString, QString> canonicalDevice;
    for (const QByteArray& line : table.split('\n')) {
        // Its id, parent, device number, root within the file system, mount point, options,
        // optional fields up to "-", then the type and the source.
        const QList<QByteArray> fields = line.split(' ');
        // In "36 35 98:0 / /mnt rw shared:1 - ext4 /dev/sda1 rw" the separator is field 7, the
        // type 8 and the source 9. The search starts at field 6, where the optional fields begin,
        // and the minimum keeps it inside a shorter line, such as the empty one after the last
        // newline.
        const auto separator = std::find(fields.begin() + std::min<qsizetype>(6, fields.size()), fields.end(), "-");
        if (fields.size() < 5 || fields.end() - separator < 3)
            continue;
        const QString root = QDir::cleanPath(mountTableName(fields[4]));
        const QByteArray type = *(separator + 1);
        // The root file system is kept whatever its type, as in a container, where "/" is often an
        // overlay.
        if (root != QStringLiteral("/") && (isMemoryOrKernelFileSystem(type) || isSystemFolder(root)))
            continue;
        // Containers bind single files (hosts, resolv.conf) as mounts.
        if (!QFileInfo(root).isDir())
            continue;
        QString label;
        const QString device = mountTableName(*(separator + 2));
        // Only a source that is a path can have a label; "tmpfs" or "server:/share" cannot.
        // Resolved paths are remembered, since several mounts may share a device.
        if (!labelOfDevice.isEmpty() && device.startsWith(u'/')) {
            auto known = canonicalDevice.constFind(device);
            if (known == canonicalDevice.constEnd())
                known = canonicalDevice.insert(device, QFileInfo(device).canonicalFilePath());
            label = labelOfDevice.value(*known);
        }
        // A file system mounted over another hides it.
        if (const auto seen = at.constFind(root); seen != at.constEnd()) {
            // The later line is the mount on top, so its label replaces the earlier one, even with
            // an empty label.
            found[*seen].label = label;
            continue;
        }
        at.insert(root, found.size());
        found.push_back({root, label});
    }
    std::sort(found.begin(), found.end(), [](const Volume& a, const Volume& b) {
        return a.root.compare(b.root, pathCase) < 0;
    });
    // "/" is in the result even if the table lacks it, so driveOf() finds a root for any absolute
    // path. It sorts before every longer path, so putting it in front keeps the order.
    if (!at.contains(QStringLiteral("/")))
        found.insert(found.begin(), Volume{QStringLiteral("/"), QString()});
    return found;
}
#endif
