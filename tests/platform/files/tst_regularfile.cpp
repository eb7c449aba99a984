/*
 * Opens names in a temporary folder through RegularFile and reads them with readAtMost, checking
 * the kind of FileError thrown or the bytes and the longer flag returned. Qt Test calls init()
 * before each test function and each data row, so rows can reuse "song.mid" without meeting what
 * an earlier row left there. Opening happens in the constructor and reading in a separate call,
 * which lets the last test change the file between the two.
 */
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Names that stand for something other than a regular file are refused at
// once, without blocking and without reading; a regular file is read up to a
// cap, whatever it holds beyond.
class TestRegularFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void missingFileFailsOrIsCreated();
    void readsAReadOnlyFileAndLinksToFiles();
    void readsAtMostTheCap_data();
    void readsAtMostTheCap();
    void aFileThatGrowsAfterTheOpenIsStillCapped();

private:
    QString write(const QString& name, const QByteArray& bytes);
    // Assigning a new folder in init() destroys the old QTemporaryDir, which removes that folder
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRegularFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The QFile closes when it goes out of scope, so the bytes are flushed before the caller opens the
// returned path. A failure ends the run through qFatal, since QVERIFY returns without a value and
// so fits only void functions.
QString TestRegularFile::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

void TestRegularFile::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");

    const int notRegular = int(FileError::Kind::NotRegular);
    // A plain open for reading waits on a FIFO until some process opens it for writing, and no
    // test does.
    QTest::newRow("a FIFO, which would block the open") << "fifo" << notRegular;
    QTest::newRow("a link to a FIFO") << "link to fifo" << notRegular;
    QTest::newRow("a link to /dev/zero, which never ends") << "/dev/zero" << notRegular;
    QTest::newRow("a link to /dev/urandom") << "/dev/urandom" << notRegular;
    QTest::newRow("a link to /dev/null") << "/dev/null" << notRegular;
    QTest::newRow("a folder") << "folder" << notRegular;
    QTest::newRow("a socket") << "socket" << notRegular;
    // A link whose target is gone leads to nothing, so it counts as Missing, as the empty path
    // does.
    QTest::newRow("a broken link") << "broken link" << int(FileError::Kind::Missing);
    QTest::newRow("no name") << "no name" << int(FileError::Kind::Missing);
}

void TestRegularFile::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);

    QString path = m_dir->filePath("song.mid");
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo") {
        QVERIFY(mkfifo(name.constData(), 0600) == 0);
    } else if (kind == "link to fifo") {
        QVERIFY(mkfifo(QFile::encodeName(m_dir->filePath("pipe")).constData(), 0600) == 0);
        // QFile::link takes the target first and the name of the new link second.
        QVERIFY(QFile::link(m_dir->filePath("pipe"), path));
    } else if (kind.startsWith("/dev/")) {
        QVERIFY(QFile::link(kind, path));
    } else if (kind == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("song.mid"));
    } else if (kind == "socket") {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed array. The strict comparison leaves room for the closing zero, which
        // the zeroed address already holds; a longer temporary path stops the row here instead of
        // being copied past the end.
        QVERIFY(std::size_t(name.size()) < sizeof(address.sun_path));
        std::copy(name.begin(), name.end(), address.sun_path);
        // Binding creates the socket's entry in the folder, and closing the descriptor afterwards
        // does not remove it.
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
        ::close(listener);
    } else if (kind == "broken link") {
        QVERIFY(QFile::link(m_dir->filePath("gone.mid"), path));
    } else {
        path.clear();
    }

    for (const auto ifMissing : {RegularFile::IfMissing::Fails, RegularFile::IfMissing::IsCreated}) {
        // The row expects Missing, which holds for the mode that fails; the empty path is tried in
        // both modes.
        if (kind == "broken link" && ifMissing == RegularFile::IfMissing::IsCreated)
            continue;
        try {
            RegularFile file(path, ifMissing);
            QFAIL("the name was opened");
        } catch (const FileError& error) {
            QCOMPARE(int(error.kind()), expected);
        }
    }
}

void TestRegularFile::missingFileFailsOrIsCreated()
{
    const QString path = m_dir->filePath("new.wav");
    try {
        RegularFile file(path);
        QFAIL("a missing file was opened");
    } catch (const FileError& error) {
        QCOMPARE(error.kind(), FileError::Kind::Missing);
    }
    // The failed open must not have created the file as a side effect.
    QVERIFY(!QFileInfo::exists(path));

    RegularFile created(path, RegularFile::IfMissing::IsCreated);
    QCOMPARE(created.sizeWhenOpened(), 0);
    QVERIFY(QFileInfo(path).isFile());

    // IsCreated makes the file itself but not the folder it would lie in.
    QVERIFY_THROWS_EXCEPTION(FileError, RegularFile(m_dir->filePath("no folder/new.wav"), RegularFile::IfMissing::IsCreated));
}

void TestRegularFile::readsAReadOnlyFileAndLinksToFiles()
{
    const QString path = write("song.mid", "MThd");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    QVERIFY(QFile::link(path, m_dir->filePath("link.mid")));
    for (const QString& name : {path, m_dir->filePath("link.mid")}) {
        // IsCreated must not demand more than an existing file allows: this one grants its owner
        // reading only.
        RegularFile file(name, RegularFile::IfMissing::IsCreated);
        QCOMPARE(file.sizeWhenOpened(), 4);
        const FileStart start = readAtMost(file, 100);
        QCOMPARE(start.bytes, QByteArray("MThd"));
        QVERIFY(!start.longer);
    }
}

void TestRegularFile::readsAtMostTheCap_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("cap");
    QTest::addColumn<bool>("longer");

    QTest::newRow("empty") << 0 << 10 << false;
    QTest::newRow("shorter than the cap") << 9 << 10 << false;
    // The boundary lies between this row and the next: 10 bytes under a cap of 10 are complete,
    // while 11 give the first 10 and set longer.
    QTest::newRow("exactly the cap") << 10 << 10 << false;
    QTest::newRow("one byte over") << 11 << 10 << true;
    QTest::newRow("far over") << 100000 << 10 << true;
    QTest::newRow("a cap of nothing") << 5 << 0 << true;
}

void TestRegularFile::readsAtMostTheCap()
{
    QFETCH(int, size);
    QFETCH(int, cap);
    QFETCH(bool, longer);

    // The letters run from a to z and start again at index 26, so bytes taken from a wrong offset
    // show up in the comparison.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    RegularFile file(write("data", bytes));
    const FileStart start = readAtMost(file, cap);
    QCOMPARE(start.bytes, bytes.left(cap));
    QCOMPARE(start.longer, longer);
}

void TestRegularFile::aFileThatGrowsAfterTheOpenIsStillCapped()
{
    const QString path = write("growing", "abc");
    // The file holds 3 bytes now and 5003 after the append. A reader that trusted the size at
    // opening would stop after "abc"; one without a cap would return everything.
    RegularFile file(path);
    QFile more(path);
    QVERIFY(more.open(QIODevice::Append));
    QVERIFY(more.write(QByteArray(5000, 'z')) == 5000);
    more.close();

    const FileStart start = readAtMost(file, 4000);
    QCOMPARE(start.bytes.size(), 4000);
    QVERIFY(start.bytes.startsWith("abczz"));
    QVERIFY(start.longer);
}

// This main creates a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
