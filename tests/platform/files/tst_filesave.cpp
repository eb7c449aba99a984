/*
 * Runs saveFile() against every kind of entry a settings name can lead to and compares the whole
 * folder before and after. Each table row names a setup that build() creates in a fresh folder;
 * snapshot() records it, the save runs either directly or in an unprivileged child process, and a
 * second snapshot must equal the first except for the names the row lists as written. Two further
 * tests cover the removal of unfinished saves and the text of a refusal. Rows that need another
 * owner are skipped unless the test runs as root.
 */
#include "ByteNames.h"
#include "FileNames.h"
#include "FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FileSave::Outcome)

namespace {

const QByteArray OldBytes(" 100\r\n 200\r\n/music\r\n1\r\n1\r\n");
// Longer than the old bytes, 38 against 26, so neither a kept file nor a half-written one can pass
// for a finished save.
const QByteArray NewBytes(" 1920\r\n 1560\r\n/media/usb/songs\r\n0\r\n1\r\n");
const QString Latin1File = nameFromBytes(Latin1Name);

// Whom a root test gives the files and links that are not its own, and as whom it saves
// where the file's mode must count.
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

// What lstat() and a read show of one entry.
struct Entry {
    mode_t mode = 0;  // type and permissions
    // Tells a replaced file, which has a new inode, from one written in place.
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t owner = 0;
    gid_t group = 0;
    // The device a node stands for (st_rdev), not the one that holds the entry.
    dev_t device = 0;
    // Stays empty for folders, sockets, devices and FIFOs, which are never opened here; opening a
    // FIFO to read would wait for a writer.
    QByteArray content;  // a regular file's bytes, a link's target

    // Compares every field, so one added to Entry takes part in the test without further code.
    bool operator==(const Entry&) const = default;
};

QByteArray describe(const Entry& entry)
{
    // The content goes in last, because its percent signs (a line end becomes %0D%0A) would be
    // taken for placeholders by a later arg(). The mode is octal: a regular file with 0640 reads
    // 100640.
    return QStringLiteral("mode %1 inode %2 links %3 owner %4:%5 device %6:%7 content \"%8\"")
        .arg(entry.mode, 0, 8)
        .arg(entry.inode)
        .arg(entry.links)
        .arg(entry.owner)
        .arg(entry.group)
        .arg(major(entry.device))
        .arg(minor(entry.device))
        .arg(QString::fromLatin1(entry.content.toPercentEncoding(" /")))
        .toLatin1();
}

// Every entry under a folder by its path from there, links not followed; names by
// their bytes, as the program holds them.
using Snapshot = std::map<QString, Entry>;

// Calls itself for each folder, with under growing by the folder's name and a slash, so middle
// inside sub gets the key "sub/middle". Any failure ends the test program, since a snapshot with
// gaps could hide a change.
void addEntries(Snapshot& entries, const QByteArray& folder, const QString& under)
{
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        qFatal("cannot list %s", folder.constData());
    while (const dirent* found = ::readdir(listing)) {
        const QByteArray name(found->d_name);
        // Following these two would list the same folder again without end, or climb out of it.
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        const QString key = under + nameFromBytes(name);
        struct stat info { };
        if (::lstat(path.constData(), &info) != 0)
            qFatal("cannot examine %s", path.constData());
        Entry entry{info.st_mode, info.st_ino, info.st_nlink, info.st_uid, info.st_gid, info.st_rdev, {}};
        if (S_ISREG(info.st_mode)) {
            QFile file;
            const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            // The file is opened by its bytes and the descriptor handed to QFile, which closes it,
            // so the name never passes through Qt's own encoding.
            if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                qFatal("cannot read %s", path.constData());
            entry.content = file.readAll();
        } else if (S_ISLNK(info.st_mode)) {
            QByteArray target(4096, '\0');
            // readlink() adds no terminating zero; the length it returns is what cuts the buffer
            // down to the target.
            target.truncate(::readlink(path.constData(), target.data(), static_cast<std::size_t>(target.size())));
            entry.content = target;
        } else if (S_ISDIR(info.st_mode)) {
            addEntries(entries, path, key + u'/');
        }
        entries[key] = entry;
    }
    ::closedir(listing);
}

// The folder itself gets no entry, only what lies under it.
Snapshot snapshot(const QString& folder)
{
    Snapshot entries;
    addEntries(entries, bytesOfName(folder), QString());
    return entries;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

// The file is created with 0600 and given its mode only after the write, so that 0444 works too
// and the umask takes nothing away from the mode asked for.
bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    const QByteArray name = bytesOfName(path);
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const bool written = ::write(descriptor, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    // close() comes first in the chain so that the descriptor is released even after a short
    // write.
    return ::close(descriptor) == 0 && written && ::chmod(name.constData(), mode) == 0;
}

// Makes a symbolic link and stores target as it stands, relative to the link's own folder; it need
// not exist. At least one argument must be a QString: two plain literals would pick the system's
// link(), which makes a hard link.
bool link(const QString& target, const QString& name)
{
    return ::symlink(bytesOfName(target).constData(), bytesOfName(name).constData()) == 0;
}

bool giveTo(const QString& path, uid_t owner, gid_t group)
{
    // lchown() changes a link itself, where chown() would change the file behind it.
    return ::lchown(bytesOfName(path).constData(), owner, group) == 0;
}

// bind() is what creates the entry, and the entry stays after the socket is closed.
bool makeSocket(const QString& path)
{
    const QByteArray name = bytesOfName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name that fills sun_path exactly is refused as well, which leaves room for the terminating
    // zero.
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (socket >= 0)
        ::close(socket);
    return bound;
}

// The save in a child process that has given up root for the other user, for whom the
// file modes count as they do for any user.
FileSave saveAsOtherUser(const QString& path, const QByteArray& bytes)
{
    int channel[2];
    if (::pipe(channel) != 0)
        qFatal("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Sent unchanged if root could not be given up; the parent accepts only a leading digit
        // from 0 to 2 and so stops the test.
        QByteArray answer("x");
        // The user goes last: after setuid() the process would no longer have the right to change
        // its groups.
        if (::setgroups(0, nullptr) == 0 && ::setgid(OtherGroup) == 0 && ::setuid(OtherUser) == 0) {
            const FileSave saved = saveFile(path, bytes);
            // One digit for the outcome, then the reason, which may be empty.
            answer = QByteArray::number(static_cast<int>(saved.outcome)) + saved.reason.toUtf8();
        }
        // The child leaves by _exit() right after this, so that it does not run the cleanup that
        // belongs to the parent, such as removing the temporary folder.
        [[maybe_unused]] const ssize_t written =
            ::write(channel[1], answer.constData(), static_cast<std::size_t>(answer.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
    // Reads to the end of the pipe, which comes only because the parent has closed its own writing
    // end. Waiting for the child follows afterwards, so a long answer cannot leave both processes
    // waiting for each other.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof(buffer))) > 0;)
        answer.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.isEmpty() || answer[0] < '0' || answer[0] > '2')
        qFatal("the save as another user did not run");
    return {static_cast<FileSave::Outcome>(answer[0] - '0'), QString::fromUtf8(answer.mid(1))};
}

}  // namespace

// A save to a name writes only where the user meant it to be written, and leaves every
// other entry of the folder as it was: its type, its inode, its bytes, its owner.
class TestFileSave : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each row, so no row sees what another left behind.
    void init();

    void saveLeavesOnDiskWhatTheNameLeadsTo_data();
    void saveLeavesOnDiskWhatTheNameLeadsTo();
    void unfinishedSavesAreLookedForBesideTheNameAndItsTarget();
    void reasonShowsNoControlCharacter();

private:
    // Builds the row's entries in folder; false when this machine cannot.
    bool build(const QString& setup, const QString& folder);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir so that it is destroyed first; init() keeps the same order when it
    // renews the two.
    std::unique_ptr<RemovedByBytes> m_removed;
};

void TestFileSave::init()
{
    // Must go before m_dir is replaced, while the previous folder is still there.
    m_removed.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_removed = std::make_unique<RemovedByBytes>(bytesOfName(m_dir->path()));
    // The other user must reach the rows that save as that user.
    QVERIFY(::chmod(bytesOfName(m_dir->path()).constData(), 0755) == 0);
}

// The setup is chosen by its exact text, which is also the row's title. A failing system call
// leaves its errno for the caller's message.
bool TestFileSave::build(const QString& setup, const QString& folder)
{
    const QString settings = folder + "/Inital.dat";
    const QString target = folder + "/target";
    const QByteArray settingsName = bytesOfName(settings);
    if (setup == "nothing")
        return true;
    if (setup == "regular file")
        return writeFile(settings, OldBytes, 0640);
    if (setup == "link to a file")
        return writeFile(target, OldBytes) && link("target", settings);
    if (setup == "link to a file whose name is not UTF-8")
        return writeFile(folder + '/' + Latin1File, OldBytes) && link(Latin1File, settings);
    // Inital.dat leads to sub/middle, and that to ../target, which is the row's target only when
    // read from sub. Read from the row's folder it would point outside it.
    if (setup == "links to a file, each relative to its own folder")
        return QDir(folder).mkdir("sub") && writeFile(target, OldBytes) && link("sub/middle", settings)
            && link("../target", folder + "/sub/middle");
    if (setup == "link to nothing yet")
        return link("target", settings);
    if (setup == "FIFO")
        return ::mkfifo(settingsName.constData(), 0644) == 0;
    if (setup == "link to a FIFO")
        return ::mkfifo(bytesOfName(target).constData(), 0644) == 0 && link("target", settings);
    // A node of its own, in the row's folder, for what /dev/null is.
    if (setup == "device")
        return ::mknod(settingsName.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (setup == "link to a device")
        return ::mknod(bytesOfName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 && link("target", settings);
    if (setup == "socket")
        return makeSocket(settings);
    if (setup == "folder")
        return QDir(folder).mkdir("Inital.dat");
    if (setup == "link to a folder")
        return QDir(folder).mkdir("target") && link("target", settings);
    if (setup == "read-only file")
        return writeFile(settings, OldBytes, 0444);
    if (setup == "link to a read-only file")
        return writeFile(target, OldBytes, 0444) && link("target", settings);
    if (setup == "second hard link")
        return writeFile(settings, OldBytes)
            && ::link(settingsName.constData(), bytesOfName(folder + "/other").constData()) == 0;
    if (setup == "second hard link, in a folder others can write")
        return ::chmod(bytesOfName(folder).constData(), 0777) == 0 && writeFile(settings, OldBytes)
            && ::link(settingsName.constData(), bytesOfName(folder + "/other").constData()) == 0;
    // The folder has the sticky bit and is open to all, as /tmp is; the link in it belongs to the
    // other user, while the target is the tester's own.
    if (setup == "other user's link in a folder others can write")
        return writeFile(target, OldBytes) && QDir(folder).mkdir("shared")
            && ::chmod(bytesOfName(folder + "/shared").constData(), 01777) == 0
            && link("../target", folder + "/shared/Inital.dat")
            && giveTo(folder + "/shared/Inital.dat", OtherUser, OtherGroup);
    // Differs from the setup above in that the link lies directly in the row's folder, which is
    // not opened to others.
    if (setup == "other user's link in a folder only its owner can write")
        return writeFile(target, OldBytes) && link("target", settings) && giveTo(settings, OtherUser, OtherGroup);
    if (setup == "other user's file")
        return writeFile(settings, OldBytes, 0600) && giveTo(settings, OtherUser, OtherGroup);
    // The rows below save as the other user, in a folder of that user's.
    if (!giveTo(folder, OtherUser, OtherGroup))
        return false;
    if (setup == "read-only file of the user's")
        return writeFile(settings, OldBytes, 0444) && giveTo(settings, OtherUser, OtherGroup);
    // The file keeps its owner, root. The user owns the folder and could swap the file for
    // another, but the new one would then belong to the user.
    if (setup == "file that the user may write, of another owner")
        return writeFile(settings, OldBytes, 0666);
    // Group 0 is one the child has given up, so it could not pass that group on to a new file.
    if (setup == "file of the user's, of a group the user is not in")
        return writeFile(settings, OldBytes, 0644) && giveTo(settings, OtherUser, 0);
    qFatal("no such setup: %s", qPrintable(setup));
}

void TestFileSave::saveLeavesOnDiskWhatTheNameLeadsTo_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("name");  // what the save is given
    QTest::addColumn<bool>("asRoot");  // the setup needs root
    QTest::addColumn<bool>("asOtherUser");  // saved by an unprivileged user
    QTest::addColumn<FileSave::Outcome>("outcome");
    // Paths from the row's folder, written like the keys of a Snapshot.
    QTest::addColumn<QStringList>("written");  // the names that hold the new bytes afterwards
    QTest::addColumn<QString>("reason");  // a part of the reason, where nothing is written

    using O = FileSave::Outcome;
    const QString settings("Inital.dat");
    // The defaults fit a row that is saved directly, without need of root, to Inital.dat.
    const auto row = [](const char* setup, O outcome, const QStringList& written, const char* reason = "",
                        bool asRoot = false, bool asOtherUser = false, const char* name = "Inital.dat") {
        QTest::newRow(setup) << QString(setup) << QString(name) << asRoot << asOtherUser << outcome << written
                             << QString(reason);
    };
    row("nothing", O::Replaced, {settings});
    row("regular file", O::Replaced, {settings});
    // The link must survive and go on leading to target; only target gets new bytes.
    row("link to a file", O::Replaced, {"target"});
    row("link to a file whose name is not UTF-8", O::Replaced, {Latin1File});
    row("links to a file, each relative to its own folder", O::Replaced, {"target"});
    row("link to nothing yet", O::Replaced, {"target"});
    row("FIFO", O::NotWritten, {}, "is a FIFO");
    row("link to a FIFO", O::NotWritten, {}, "target is a FIFO");
    row("device", O::NotWritten, {}, "is a device");
    row("link to a device", O::NotWritten, {}, "target is a device");
    row("socket", O::NotWritten, {}, "is a socket");
    row("folder", O::NotWritten, {}, "is a folder");
    row("link to a folder", O::NotWritten, {}, "target is a folder");
    // Holds for root too, whom the file's mode would not stop from writing.
    row("read-only file", O::NotWritten, {}, "is read-only");
    row("link to a read-only file", O::NotWritten, {}, "target is read-only");
    // Both names are listed because they share one inode, and the link between them must not be
    // broken.
    row("second hard link", O::WrittenInPlace, {settings, "other"});
    row("second hard link, in a folder others can write", O::NotWritten, {}, "has other names");
    row("other user's link in a folder others can write", O::NotWritten, {}, "a link of another user", true, false,
        "shared/Inital.dat");
    row("other user's link in a folder only its owner can write", O::Replaced, {"target"}, "", true);
    // The new file must still belong to the other user and keep the mode 0600, as the comparison
    // excuses only the inode.
    row("other user's file", O::Replaced, {settings}, "", true);
    row("read-only file of the user's", O::NotWritten, {}, "is read-only", true, true);
    row("file that the user may write, of another owner", O::WrittenInPlace, {settings}, "", true, true);
    row("file of the user's, of a group the user is not in", O::WrittenInPlace, {settings}, "", true, true);
}

void TestFileSave::saveLeavesOnDiskWhatTheNameLeadsTo()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(bool, asRoot);
    QFETCH(bool, asOtherUser);
    QFETCH(FileSave::Outcome, outcome);
    QFETCH(QStringList, written);
    QFETCH(QString, reason);

    if (asRoot && !isRoot())
        QSKIP("only root can give a file or a link to another user");
    // A folder of its own inside the temporary one, because some setups change its mode or its
    // owner.
    const QString folder = m_dir->filePath("row");
    QVERIFY(QDir(m_dir->path()).mkdir("row"));
    if (!build(setup, folder)) {
        // Only a refusal to make a device node counts as a limit of the machine; any other failure
        // to build is a failed test.
        if (setup.contains("device") && errno == EPERM)
            QSKIP("device nodes cannot be made here");
        QFAIL(qPrintable("cannot build the row: " + QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Taken after the setup and right before the save, so that every difference comes from the
    // save.
    const Snapshot before = snapshot(folder);

    const QString path = folder + '/' + name;
    const FileSave saved = asOtherUser ? saveAsOtherUser(path, NewBytes) : saveFile(path, NewBytes);
    const Snapshot after = snapshot(folder);

    QCOMPARE(saved.outcome, outcome);
    QCOMPARE(saved.written(), outcome != FileSave::Outcome::NotWritten);
    if (reason.isEmpty())
        QCOMPARE(saved.reason, QString());
    else
        QVERIFY2(saved.reason.contains(reason), qPrintable(saved.reason));

    // Starts as a copy of the state before, so whatever the row does not list as written must come
    // out unchanged.
    Snapshot expected = before;
    for (const QString& changed : written) {
        const auto old = before.find(changed);
        Entry& entry = expected[changed];
        // For a file that was not there before. The inode and the group are placeholders, filled
        // in from the real entry below.
        if (old == before.end())
            entry = {S_IFREG | 0644, 0, 1, asOtherUser ? OtherUser : ::geteuid(), 0, 0, {}};
        entry.content = NewBytes;
    }
    // Equal counts, together with the check that each name found is an expected one, mean that
    // nothing vanished and no temporary file stayed behind.
    QCOMPARE(after.size(), expected.size());
    for (const auto& [entryName, entry] : after) {
        QVERIFY2(expected.count(entryName), qPrintable("a new entry: " + entryName));
        Entry wanted = expected.at(entryName);
        const auto old = before.find(entryName);
        if (written.contains(entryName)) {
            // Replaced: a new inode; in place: the same one, which every name shares.
            if (old == before.end() || outcome == FileSave::Outcome::Replaced) {
                // A replaced file must not have its old inode; which new one it got cannot be
                // foreseen, so it is then taken as found.
                QVERIFY2(old == before.end() || entry.inode != old->second.inode, qPrintable(entryName));
                wanted.inode = entry.inode;
            }
            // The group of a new file can come from the process or from the folder, so it is not
            // prescribed.
            if (old == before.end())
                wanted.group = entry.group;
        }
        // For a file written in place nothing has been excused, so its old inode, owner, group,
        // mode and link count must all still be there.
        QVERIFY2(entry == wanted, qPrintable(entryName + ": " + describe(entry) + "\n   wanted " + describe(wanted)));
    }
}

void TestFileSave::unfinishedSavesAreLookedForBesideTheNameAndItsTarget()
{
    QDir folder(m_dir->path());
    QVERIFY(folder.mkdir("own") && folder.mkdir("elsewhere"));
    // Each carries the name that belongs in its folder: the link's name beside the link, the
    // target's name beside the target.
    const QStringList leftovers{"own/Inital.dat.unfinished-AbCdEf", "elsewhere/target.unfinished-zz09Za"};
    // Near misses that must stay: the right ending on a name from the other folder, the target
    // itself, and another ending.
    const QStringList kept{"elsewhere/Inital.dat.unfinished-AbCdEf", "elsewhere/target", "elsewhere/target.backup",
                           "own/target.unfinished-AbCdEf"};
    for (const QString& name : leftovers + kept)
        QVERIFY(writeFile(folder.filePath(name), OldBytes));
    QVERIFY(link("../elsewhere/target", folder.filePath("own/Inital.dat")));

    removeUnfinishedReplacements(folder.filePath("own/Inital.dat"));
    for (const QString& name : leftovers)
        QVERIFY2(!QFile::exists(folder.filePath(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(folder.filePath(name)), qPrintable(name));
    // Asks about the link itself; the exists() checks above follow links and would not notice it
    // turning into a file.
    QVERIFY(QFileInfo(folder.filePath("own/Inital.dat")).isSymLink());
}

// A link's target can be any text, and the reason goes to a terminal.
void TestFileSave::reasonShowsNoControlCharacter()
{
    // Holds an escape, a bell and a line feed, which a terminal would act on if they were printed
    // raw.
    const QString target = m_dir->filePath("a\x1b]0;title\x07\nb");
    // A FIFO is sure to be refused, and the reason for that names the link's target.
    QVERIFY(::mkfifo(bytesOfName(target).constData(), 0644) == 0);
    QVERIFY(link(target, m_dir->filePath("Inital.dat")));
    const FileSave saved = saveFile(m_dir->filePath("Inital.dat"), NewBytes);
    QVERIFY(!saved.written());
    // Each control character must appear as four printable ones, the line feed as \x0a; the b
    // after it is already the next letter of the name.
    QVERIFY2(saved.reason.contains("a\\x1b]0;title\\x07\\x0ab is a FIFO"), qPrintable(saved.reason));
}

QTEST_GUILESS_MAIN(TestFileSave)
#include "tst_filesave.moc"
