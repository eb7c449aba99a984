/*
 * Checks how a Linux mount table becomes the list of volumes a user sees, and that a live reader
 * notices mounts coming and going. The first test feeds written tables to volumesOfMountTable
 * together with device labels, and compares roots and labels as text. The second makes real mounts
 * in a child process with its own mount namespace and reports back through the exit status. It
 * needs root and is skipped where the namespace or the mounts cannot be made.
 */
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Turns each volume into one string, the root followed by its label in brackets if it has one, so
// that a failed comparison shows readable lists.
QStringList shown(const std::vector<Volume>& volumes)
{
    QStringList out;
    for (const Volume& v : volumes)
        out << (v.label.isEmpty() ? v.root : v.root + " [" + v.label + "]");
    return out;
}

}  // namespace

// The mount table as the drive list is given it, and how often it is read.
class TestVolumes : public QObject {
    Q_OBJECT
private slots:
    void theMountTableGivesTheUsersFileSystems_data();
    void theMountTableGivesTheUsersFileSystems();
    void aMountIsSeenOnceTheTableHasChanged();
};

void TestVolumes::theMountTableGivesTheUsersFileSystems_data()
{
    // "@" stands for a folder of the test's own, where the mount points are real folders.
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("expected");
    // The lines carry none, one or two optional fields before the lone "-", so the file system's
    // type and source cannot be found by counting from the start of the line.
    QTest::newRow("root, a disk and a share; kernel, memory and system mounts left out")
        << QByteArray("22 1 254:0 / / rw - ext4 /dev/vda rw\n"
                      "26 22 0:24 / /proc rw - proc proc rw\n"
                      "30 22 0:27 / @/ram rw,nosuid shared:5 - tmpfs tmpfs rw\n"
                      "31 22 0:28 / /run/user/1000 rw - ext4 /dev/vdb rw\n"
                      "32 22 8:17 / @/disk rw shared:7 master:1 - ext4 @/sdb1 rw\n"
                      "33 22 0:50 / @/share rw - nfs4 server:/export rw,vers=4.2\n")
        << QStringList{"/", "@/disk [STICK ONE]", "@/share"};
    // The doubled backslash puts the octal code itself into the table: \040 is a blank and \134 a
    // backslash. The expected list does not follow the table's order, as back\slash comes before
    // my music.
    QTest::newRow("names with spaces and backslashes, written in octal")
        << QByteArray("22 1 254:0 / / rw - ext4 /dev/vda rw\n"
                      "40 22 8:1 / @/my\\040music rw - vfat /dev/sdc1 rw\n"
                      "41 22 8:2 / @/back\\134slash rw - vfat /dev/sdc2 rw\n")
        << QStringList{"/", "@/back\\slash", "@/my music"};
    // Each line fails for its own reason: hosts is a file, gone is never created, and the disk
    // line ends before its type although that folder exists.
    QTest::newRow("a file bound as a mount, a folder that is not there, lines cut short")
        << QByteArray("22 1 254:0 / / rw - ext4 /dev/vda rw\n"
                      "50 22 254:0 /etc/hosts @/hosts rw - ext4 /dev/vda rw\n"
                      "51 22 254:0 / @/gone rw - ext4 /dev/vda rw\n"
                      "52 22 254:0 / @/disk\n"
                      "\n")
        << QStringList{"/"};
    // Only sdb1 has a label, so the label in the result proves that the later of the two mounts on
    // the same folder was taken.
    QTest::newRow("mounted over: the last one shows; the root comes first though not listed")
        << QByteArray("32 22 8:17 / @/disk rw - ext4 /dev/vdb rw\n"
                      "60 32 8:18 / @/disk rw - ext4 @/sdb1 rw\n")
        << QStringList{"/", "@/disk [STICK ONE]"};
}

void TestVolumes::theMountTableGivesTheUsersFileSystems()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* folder : {"ram", "disk", "share", "my music", "back\\slash"})
        QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
    // Plain files are enough here: hosts is a mount point that is no folder, and sdb1 stands for a
    // device whose path can be resolved.
    for (const char* file : {"hosts", "sdb1"}) {
        QFile made(QDir(dir.path()).filePath(QString::fromLatin1(file)));
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    // A label names a device by the path that its link resolves to.
    const QHash<QString, QString> labels{
        {QDir(dir.path()).filePath(QStringLiteral("sdb1")), QStringLiteral("STICK ONE")}};
    // The folder's path replaces "@" in the table as encoded bytes and in the expected list as a
    // QString, so both sides name the same places.
    const std::vector<Volume> volumes = volumesOfMountTable(table.replace('@', QFile::encodeName(dir.path())), labels);
    QCOMPARE(shown(volumes), expected.replaceInStrings(QStringLiteral("@"), dir.path()));
}

void TestVolumes::aMountIsSeenOnceTheTableHasChanged()
{
    if (geteuid() != 0)
        QSKIP("mounting needs root, in a mount namespace of the test's own");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray source = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("source")));
    const QByteArray target = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("target")));
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(source)) && QDir().mkpath(QString::fromLocal8Bit(target)));
    // The mounts are made in a child of its own namespace, where they touch nothing of the machine's.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Mounts can spread between namespaces where they are shared, so everything from the root
        // down is made private first; otherwise the bind mount below could show up outside the
        // child. Status 77 tells the parent that the setup was impossible, not that the check
        // failed. The child leaves by _exit, which runs no destructors, so the temporary folder is
        // left for the parent to remove.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(77);
        // One object answers every count, so it has to notice the changes itself. It is made after
        // the namespace is in place, so what it reads belongs to the child.
        const MountedVolumes volumes;
        const auto count = [&] { return volumes.volumes().size(); };
        const std::size_t before = count();
        if (mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        const std::size_t mounted = count();
        // Nothing changes between these two readings, so the second must give the same count as
        // the first.
        const std::size_t again = count();
        if (umount(target.constData()) != 0)
            _exit(77);
        const std::size_t after = count();
        // With 5 volumes before, the counts must be 6, 6 and then 5 again. The child cannot use
        // QTest's checks for this, as a return from here would let it run on as a second copy of
        // the test program.
        _exit(mounted == before + 1 && again == mounted && after == before ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this is checked before the status is read.
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QSKIP("no mount namespace of the test's own can be made here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
