/*
 * Builds the lists, the message box and the instance lock as real objects and checks what they
 * show, report and refuse. The typical path is to fill a scratch folder or an in-memory volume
 * list, call a setter or send a key or mouse event, then compare entries, path and signal count. A
 * signal spy is attached only after the set-up calls, so that it counts just the changes under
 * test. The test class has no fields, so no state passes from one test to the next. Lists that
 * receive key or mouse events are first shown and waited for.
 */
#include "DriveList.h"
#include "FileList.h"
#include "FixedVolumes.h"
#include "FolderList.h"
#include "InstanceLock.h"
#include "MessageDialog.h"
#include "NaturalOrder.h"
#include "Volumes.h"

#include <QDir>
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

namespace {

void touch(const QString& path)
{
    QFile f(path);
    // QVERIFY returns from this helper only: after a failure here the calling test is marked
    // failed but still runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Reads through listCount() and entry() in index order, so comparing the result checks the sorting
// as well as the content.
QStringList entriesOf(const FileList& list)
{
    QStringList names;
    for (std::int16_t i = 0; i < list.listCount(); ++i)
        names << list.entry(i);
    return names;
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is no
// test itself; it supplies the rows for the slot of the same name.
class TestBrowsingLists : public QObject {
    Q_OBJECT

private slots:
    void naturalOrder_data();
    void naturalOrder();
    void driveOfPath_data();
    void driveOfPath();

    void fileListMatchesPatternIgnoringCase();
    void fileListFollowsLinksAndSkipsBrokenOnes();
    void fileListHoldsRegularFilesOnly();
    void fileListOfEmptyOrMissingFolderIsEmpty();
    void fileListReportsOnlyUserSelections();

    void folderListShowsAncestorsAndVisibleSubfolders();
    void folderListRefusesUnlistableFolderAndKeepsPath();
    void folderListOpensByEnterAndDoubleClick();
    void folderListSetToDriveReturnsToLastFolderThere();

    void driveListStartsEmptyAndReportsChanges();
    void driveListRefusesUnknownDrive();
    void driveListKeepsChosenDriveThatHasGone();

    void messageHasOkOnlyAndNoIcon();

    void lockHeldByLiveInstanceRefusesSecond();
    void lockOfDeadProcessIsTakenOver();
    void lockIsMadeInTheFirstFolderThatCanHoldIt_data();
    void lockIsMadeInTheFirstFolderThatCanHoldIt();
    void withNoFolderForALockTheProgramRunsWithout();
};

void TestBrowsingLists::naturalOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Compared character by character, "10" would come before "2" because '1' is below '2'; as
    // numbers the order is 1, 2, 10.
    QTest::newRow("numbers by value")
        << QStringList{"10 Song.mid", "2 Song.mid", "1 Song.mid"}
        << QStringList{"1 Song.mid", "2 Song.mid", "10 Song.mid"};
    // The first five letters are equal once case is ignored, then '.' sorts before '2'. Plain byte
    // order would put ALPHA2 first, as 'L' is below 'l'.
    QTest::newRow("case ignored") << QStringList{"beta.mid", "Alpha.mid", "ALPHA2.mid"}
                                  << QStringList{"Alpha.mid", "ALPHA2.mid", "beta.mid"};
    // The leading zero does not count: 010 is 10 and so falls between 9 and 12.
    QTest::newRow("numbers inside names") << QStringList{"track12.mid", "track9.mid", "track010.mid"}
                                          << QStringList{"track9.mid", "track010.mid", "track12.mid"};
    QTest::newRow("prefix first") << QStringList{"ab.mid", "a.mid"} << QStringList{"a.mid", "ab.mid"};
    QTest::newRow("equal but case: fixed order") << QStringList{"b.mid", "B.mid"}
                                                  << QStringList{"B.mid", "b.mid"};
}

void TestBrowsingLists::naturalOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    // std::sort needs a strict weak ordering and may swap elements that compare equal. naturalLess
    // must therefore still rank names that differ in case alone, or the last data row could come
    // out either way.
    std::sort(names.begin(), names.end(), naturalLess);
    QCOMPARE(names, sorted);
}

void TestBrowsingLists::driveOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("root folder") << "/usr/share" << "/";
    QTest::newRow("mounted volume") << "/media/usb/music" << "/media/usb";
    QTest::newRow("volume root itself") << "/media/usb" << "/media/usb";
    // The text starts with "/media/usb", but the next character is '2' and not a separator, so
    // only "/" contains it.
    QTest::newRow("name that only begins alike") << "/media/usb2/x" << "/";
    // "/", "/home" and "/home/u/net" all contain this path; the longest root is the answer.
    QTest::newRow("nested volume wins") << "/home/u/net/share" << "/home/u/net";
    // An empty path belongs to no volume, not even to "/".
    QTest::newRow("empty path") << "" << "";
}

void TestBrowsingLists::driveOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    // Shorter roots stand before the longer ones inside them, so taking the first match would give
    // "/" for every non-empty path here.
    const std::vector<Volume> volumes = {{"/", ""}, {"/home", ""}, {"/home/u/net", "share"},
                                         {"/media/usb", "STICK"}};
    QCOMPARE(driveOf(path, volumes), drive);
}

void TestBrowsingLists::fileListMatchesPatternIgnoringCase()
{
    QTemporaryDir dir;
    // ".mid" is expected although its name makes it hidden, since the star also matches nothing.
    // "d.midi" is not, because the pattern has to cover the whole name.
    for (const char* name : {"b.mid", "A.MID", "c.Mid", "d.midi", "e.kar", ".mid", "10 x.mid", "9 x.mid"})
        touch(dir.filePath(name));
    // A folder is left out even when its name fits the pattern.
    QVERIFY(QDir(dir.path()).mkdir("folder.mid"));

    FileList list;
    list.setPattern("*.mid");
    list.setPath(dir.path());
    QCOMPARE(entriesOf(list), (QStringList{".mid", "9 x.mid", "10 x.mid", "A.MID", "b.mid", "c.Mid"}));
    // Filling the list selects nothing: the index is -1 and the file name empty.
    QCOMPARE(list.listIndex(), std::int16_t{-1});
    QCOMPARE(list.fileName(), QString());
}

void TestBrowsingLists::fileListFollowsLinksAndSkipsBrokenOnes()
{
    QTemporaryDir dir;
    touch(dir.filePath("real.mid"));
    QVERIFY(QFile::link(dir.filePath("real.mid"), dir.filePath("link.mid")));
    // The link is made although its target never existed, which gives an entry that matches by
    // name but leads nowhere.
    QVERIFY(QFile::link(dir.filePath("gone.mid"), dir.filePath("broken.mid")));

    FileList list;
    list.setPattern("*.mid");
    list.setPath(dir.path());
    QCOMPARE(entriesOf(list), (QStringList{"link.mid", "real.mid"}));
}

// Played, a device or a FIFO would block the window or never end.
void TestBrowsingLists::fileListHoldsRegularFilesOnly()
{
    QTemporaryDir dir;
    touch(dir.filePath("real.mid"));
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"})
        QVERIFY(QFile::link(device, dir.filePath(QFileInfo(device).fileName() + ".mid")));
    QVERIFY(mkfifo(QFile::encodeName(dir.filePath("pipe.mid")).constData(), 0600) == 0);
    // The link is judged by what it points to, so a FIFO behind a link is left out just like the
    // FIFO itself.
    QVERIFY(QFile::link(dir.filePath("pipe.mid"), dir.filePath("link to pipe.mid")));

    FileList list;
    list.setPattern("*.mid");
    list.setPath(dir.path());
    QCOMPARE(entriesOf(list), QStringList{"real.mid"});
}

void TestBrowsingLists::fileListOfEmptyOrMissingFolderIsEmpty()
{
    QTemporaryDir dir;
    FileList list;
    list.setPattern("*.mid");
    list.setPath(dir.path());
    QCOMPARE(list.listCount(), std::int16_t{0});
    // A missing folder only empties this list; the folder list answers the same case with
    // PathRefused.
    list.setPath(dir.filePath("missing"));
    QCOMPARE(list.listCount(), std::int16_t{0});
}

void TestBrowsingLists::fileListReportsOnlyUserSelections()
{
    QTemporaryDir dir;
    for (const char* name : {"a.mid", "b.mid", "c.mid"})
        touch(dir.filePath(name));
    FileList list;
    list.setPattern("*.mid");
    list.setPath(dir.path());
    list.resize(200, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &FileList::userSelected);

    // Selection from code changes the index and file name but stays silent; only keys and clicks
    // emit userSelected.
    list.setListIndex(1);
    QCOMPARE(list.fileName(), QString("b.mid"));
    QCOMPARE(clicks.count(), 0);

    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.listIndex(), std::int16_t{2});
    QCOMPARE(clicks.count(), 1);

    // visualItemRect() gives viewport coordinates, so the clicks must go to the viewport and not
    // to the list widget.
    const QRect first = list.visualItemRect(list.item(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(list.listIndex(), std::int16_t{0});
    QCOMPARE(clicks.count(), 2);

    // Choosing the selected entry again is a selection too.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(clicks.count(), 3);

    // Arrow key at the top moves nothing and reports nothing.
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(clicks.count(), 3);

    list.setListIndex(-1);
    QCOMPARE(list.listIndex(), std::int16_t{-1});
    // With three entries the valid range is -1 to 2, where -1 clears the selection. 3 is the first
    // index past the end.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setListIndex(3));
    QCOMPARE(clicks.count(), 3);
}

void TestBrowsingLists::folderListShowsAncestorsAndVisibleSubfolders()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    for (const char* name : {"10 b", "2 a", ".hidden", "C"})
        QVERIFY(root.mkdir(name));
    touch(dir.filePath("file.mid"));

    auto volumes = std::make_shared<FixedVolumes>();
    volumes->list = {{"/", ""}};
    FolderList list(volumes);
    QCOMPARE(list.path(), QString());
    list.setPath(dir.path());
    QCOMPARE(list.path(), QDir::toNativeSeparators(dir.path()));

    // One row for each folder from "/" down to the one shown: "/tmp/x" has two slashes and gives
    // three rows, with x as current row 2 and its subfolders from row 3. cleanPath() removes
    // doubled or trailing slashes that would spoil the count.
    const int ancestors = QDir::cleanPath(dir.path()).count('/') + 1;
    // The three extra rows are "2 a", "10 b" and "C"; the hidden folder and the file get none.
    QCOMPARE(list.count(), ancestors + 3);
    QCOMPARE(list.item(0)->text(), QString("/"));
    QCOMPARE(list.currentRow(), ancestors - 1);
    QCOMPARE(list.item(ancestors)->text().trimmed(), QString("2 a"));
    QCOMPARE(list.item(ancestors + 1)->text().trimmed(), QString("10 b"));
    QCOMPARE(list.item(ancestors + 2)->text().trimmed(), QString("C"));

    // Open folders down to the one shown, closed ones below it.
    const QImage open = list.item(0)->icon().pixmap(16).toImage();
    const QImage closed = list.item(ancestors)->icon().pixmap(16).toImage();
    QCOMPARE(open.size(), QSize(16, 16));
    QCOMPARE(closed.size(), QSize(16, 16));
    QVERIFY(open != closed);
    QCOMPARE(list.item(ancestors - 1)->icon().pixmap(16).toImage(), open);
    QCOMPARE(list.item(ancestors + 2)->icon().pixmap(16).toImage(), closed);
}

void TestBrowsingLists::folderListRefusesUnlistableFolderAndKeepsPath()
{
    QTemporaryDir dir;
    auto volumes = std::make_shared<FixedVolumes>();
    volumes->list = {{"/", ""}};
    FolderList list(volumes);
    list.setPath(dir.path());
    QSignalSpy changes(&list, &FolderList::pathChanged);

    // A missing folder, a plain file and an empty path all throw, and none may leave a trace: the
    // old path stays and pathChanged is not emitted.
    QVERIFY_THROWS_EXCEPTION(PathRefused, list.setPath(dir.filePath("missing")));
    touch(dir.filePath("plain"));
    QVERIFY_THROWS_EXCEPTION(PathRefused, list.setPath(dir.filePath("plain")));
    QVERIFY_THROWS_EXCEPTION(PathRefused, list.setPath(QString()));
    QCOMPARE(list.path(), QDir::toNativeSeparators(dir.path()));
    QCOMPARE(changes.count(), 0);

    // The same path again is no change.
    list.setPath(dir.path());
    QCOMPARE(changes.count(), 0);
}

void TestBrowsingLists::folderListOpensByEnterAndDoubleClick()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub/deeper"));
    auto volumes = std::make_shared<FixedVolumes>();
    volumes->list = {{"/", ""}};
    FolderList list(volumes);
    list.setPath(dir.path());
    list.resize(300, 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changes(&list, &FolderList::pathChanged);

    // Moving the selection does not open anything.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(list.currentItem()->text().trimmed(), QString("sub"));
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list.path(), QDir::toNativeSeparators(dir.filePath("sub")));

    // Double-click on an ancestor goes up.
    const int parentRow = list.currentRow() - 1;
    const QRect parentRect = list.visualItemRect(list.item(parentRow));
    // A single click only selects. The path is unchanged, so the rectangle still fits the
    // double-click that follows.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, parentRect.center());
    QCOMPARE(changes.count(), 1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, parentRect.center());
    QCOMPARE(changes.count(), 2);
    QCOMPARE(list.path(), QDir::toNativeSeparators(dir.path()));
}

void TestBrowsingLists::folderListSetToDriveReturnsToLastFolderThere()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath("a/music"));
    QVERIFY(root.mkpath("b/songs"));
    const QString a = QDir::toNativeSeparators(root.filePath("a"));
    const QString b = QDir::toNativeSeparators(root.filePath("b"));
    auto volumes = std::make_shared<FixedVolumes>();
    // Two scratch folders act as drives inside "/". Each path under them belongs to the longer
    // root, so a and b keep separate last folders.
    volumes->list = {{"/", ""}, {a, ""}, {b, ""}};
    FolderList list(volumes);

    list.setPath(a);
    QCOMPARE(list.path(), a);
    list.setPath(root.filePath("a/music"));
    list.setPath(b);
    QCOMPARE(list.path(), b);
    // A path equal to a drive's root means "go to that drive", so this opens a/music, the folder
    // last shown there. On the first visit, with nothing remembered, the same call showed the
    // root.
    list.setPath(a);
    QCOMPARE(list.path(), QDir::toNativeSeparators(root.filePath("a/music")));

    // When the folder last shown there has gone, the drive's root is shown.
    QVERIFY(QDir(root.filePath("a/music")).removeRecursively());
    list.setPath(b);
    list.setPath(a);
    QCOMPARE(list.path(), a);

    // A drive whose root has gone is refused.
    QVERIFY(QDir(b).removeRecursively());
    QVERIFY_THROWS_EXCEPTION(PathRefused, list.setPath(b));
    QCOMPARE(list.path(), a);
}

void TestBrowsingLists::driveListStartsEmptyAndReportsChanges()
{
    auto volumes = std::make_shared<FixedVolumes>();
    volumes->list = {{"/", ""}, {"/media/usb", "STICK"}};
    DriveList list(volumes);
    QCOMPARE(list.drive(), QString());
    // Two drives are listed but none is chosen until setDrive() or a pick.
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.itemText(1), QString("/media/usb [STICK]"));

    QSignalSpy changes(&list, &DriveList::driveChanged);
    list.setDrive("/");
    QCOMPARE(changes.count(), 1);
    list.setDrive("/");
    QCOMPARE(changes.count(), 1);
    // The displayed text is accepted as well as the bare root; drive() returns the root without
    // the label.
    list.setDrive("/media/usb [STICK]");
    QCOMPARE(list.drive(), QString("/media/usb"));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(list.driveOf("/media/usb/x"), QString("/media/usb"));

    // The user's pick is reported the same way.
    list.setCurrentIndex(0);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(list.drive(), QString("/"));
}

void TestBrowsingLists::driveListRefusesUnknownDrive()
{
    auto volumes = std::make_shared<FixedVolumes>();
    volumes->list = {{"/", ""}};
    DriveList list(volumes);
    list.setDrive("/");
    QSignalSpy changes(&list, &DriveList::driveChanged);
    QVERIFY_THROWS_EXCEPTION(DriveRefused, list.setDrive("/media/none"));
    QVERIFY_THROWS_EXCEPTION(DriveRefused, list.setDrive(QString()));
    QCOMPARE(list.drive(), QString("/"));
    QCOMPARE(changes.count(), 0);
}

void TestBrowsingLists::driveListKeepsChosenDriveThatHasGone()
{
    auto volumes = std::make_shared<FixedVolumes>();
    volumes->list = {{"/", ""}, {"/media/usb", ""}};
    DriveList list(volumes);
    list.setDrive("/media/usb");
    QSignalSpy changes(&list, &DriveList::driveChanged);

    volumes->list = {{"/", ""}, {"/media/cd", ""}};
    // The chosen drive is missing from the new volumes, yet it stays as an extra entry: "/",
    // "/media/cd" and the kept "/media/usb" make three. As the choice is the same, nothing is
    // reported.
    list.refresh();
    QCOMPARE(list.drive(), QString("/media/usb"));
    QCOMPARE(list.currentText(), QString("/media/usb"));
    QCOMPARE(list.count(), 3);
    QCOMPARE(changes.count(), 0);
}

void TestBrowsingLists::messageHasOkOnlyAndNoIcon()
{
    struct Seen {
        bool found = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // Counted apart from the standard buttons, whose flags would not reveal an additional
        // custom button.
        qsizetype buttonCount = 0;
        QString title;
        QString text;
    } seen;
    // Runs inside the box's own event loop, then closes it as the user would.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Everything is copied before the click, since the box is not available to the checks
        // after show() returns.
        seen = {true, box->icon(), box->standardButtons(), box->buttons().size(), box->windowTitle(), box->text()};
        box->button(QMessageBox::Ok)->click();
    });
    QWidget owner;
    ModalMessageDialog().show(&owner, "Orvalle", QStringLiteral("指定したドライブが見つかりません"));

    QVERIFY(seen.found);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.buttonCount, qsizetype{1});
    QCOMPARE(seen.title, QString("Orvalle"));
    QCOMPARE(seen.text, QStringLiteral("指定したドライブが見つかりません"));
}

void TestBrowsingLists::lockHeldByLiveInstanceRefusesSecond()
{
    QTemporaryDir dir;
    InstanceLock first(dir.path());
    QVERIFY(first.acquire());
    InstanceLock second(dir.path());
    QVERIFY(!second.acquire());

    // However long the first has run, its lock holds.
    QFile lockFile(dir.filePath("orvalle.lock"));
    // ReadWrite keeps the contents; WriteOnly would truncate the file and wipe what the first lock
    // wrote there.
    QVERIFY(lockFile.open(QIODevice::ReadWrite));
    QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                 QFileDevice::FileModificationTime));
    lockFile.close();
    QVERIFY(!second.acquire());
}

void TestBrowsingLists::lockOfDeadProcessIsTakenOver()
{
    QProcess shortLived;
    shortLived.start("true", {});
    QVERIFY(shortLived.waitForStarted());
    // Read while the process is still known to QProcess, as processId() returns 0 once it has
    // finished. Waiting for the end then makes sure that the id belongs to a process that is gone.
    const qint64 deadPid = shortLived.processId();
    QVERIFY(shortLived.waitForFinished());

    QTemporaryDir dir;
    QFile lockFile(dir.filePath("orvalle.lock"));
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    // The id stands on the first line, a name on the second, and the third is empty.
    lockFile.write(QByteArray::number(deadPid) + "\norvalle\n\n");
    // Closing flushes the buffered text, so that acquire() finds it on disk.
    lockFile.close();

    InstanceLock lock(dir.path());
    QVERIFY(lock.acquire());
}

// Where the runtime folder cannot hold the lock, every start used to run.
void TestBrowsingLists::lockIsMadeInTheFirstFolderThatCanHoldIt_data()
{
    QTest::addColumn<QString>("unusable");
    QTest::newRow("a folder that cannot be made") << "under a file";
    QTest::newRow("a folder that others may write") << "open to all";
    // This label matches no branch in the test, so the first folder stays an empty string.
    QTest::newRow("no folder given") << "empty";
}

void TestBrowsingLists::lockIsMadeInTheFirstFolderThatCanHoldIt()
{
    QFETCH(QString, unusable);
    QTemporaryDir dir;
    QString first;
    if (unusable == "under a file") {
        touch(dir.filePath("plain"));
        // "plain" is a file, so no folder can be created below it.
        first = dir.filePath("plain/runtime");
    } else if (unusable == "open to all") {
        first = dir.filePath("shared");
        QVERIFY(QDir(dir.path()).mkdir("shared"));
        // Each hex digit is read, write and execute for one class of user. Set explicitly because
        // the umask limits what mkdir() grants.
        QVERIFY(QFile::setPermissions(first, QFileDevice::Permissions(0x7777)));
    }
    const QString fallback = dir.filePath("cache");
    const QStringList folders{first, fallback, dir.filePath("last")};

    InstanceLock running(folders);
    QVERIFY(running.acquire());
    QVERIFY(running.held());
    QVERIFY(QFile::exists(fallback + "/orvalle.lock"));
    QVERIFY(!QFile::exists(first + "/orvalle.lock"));
    // acquire() created this folder itself, open to its owner alone. Qt reports the owner's rights
    // a second time as those of the current user, hence both sets of flags.
    QVERIFY(QFileInfo(fallback).permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));

    InstanceLock second(folders);
    // A lock held by another instance ends the search. Were that folder passed over like an
    // unusable one, the second instance would get its lock in "last" and both would run.
    QVERIFY(!second.acquire());
    QVERIFY(!second.held());
}

void TestBrowsingLists::withNoFolderForALockTheProgramRunsWithout()
{
    QTemporaryDir dir;
    touch(dir.filePath("plain"));
    InstanceLock lock(QStringList{QString(), dir.filePath("plain/a"), dir.filePath("plain/b")});
    // True from acquire() means that the program may run, not that a lock exists; held() tells the
    // two apart.
    QVERIFY(lock.acquire());
    QVERIFY(!lock.held());
}

// Supplies main() with the application object that the widgets need. The moc file has to be
// included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestBrowsingLists)
#include "tst_browsinglists.moc"
