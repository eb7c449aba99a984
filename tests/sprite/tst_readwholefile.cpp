/*
 * Runs ReadWholeFile on real files in a temporary folder and checks both of its results: the
 * return value, -1 for success and 0 for failure, and the text handed back. The text usually
 * starts as "left over", so a call that leaves old content in place is caught. The tests share one
 * folder that lives as long as the test object, so they use separate names or clear a name before
 * using it again.
 */
#include "modSprite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestReadWholeFile : public QObject {
    Q_OBJECT

private slots:
    void readsTheBytesWithoutSpacesAtTheEnds_data();
    void readsTheBytesWithoutSpacesAtTheEnds();
    void readsAReadOnlyFile();
    void missingFolderFails();
    void missingFileInAnExistingFolderIsCreatedEmpty();
    void folderNamedAsTheFileFails();
    void whatIsNoRegularFileOrTooLargeFailsAtOnce_data();
    void whatIsNoRegularFileOrTooLargeFailsAtOnce();

private:
    QString write(const QByteArray& content);
    QTemporaryDir m_dir;
};

namespace {

// Bytes of every value, NUL and spaces among them, but neither first nor last a space.
QByteArray binary(int size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        // The unsigned product wraps modulo 2 to the 32nd, which is well defined, and the top 8
        // bits become the byte.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    // Fixed ends keep the stripping of spaces from shortening the data, whatever the generator
    // gave there.
    bytes.front() = '\x01';
    bytes.back() = '\xFE';
    return bytes;
}

} // namespace

QString TestReadWholeFile::write(const QByteArray& content)
{
    const QString path = m_dir.filePath(QStringLiteral("content.bin"));
    QFile file(path);
    // A file left read-only by an earlier test would refuse to open for writing. When no file
    // exists yet this call fails harmlessly and open creates one.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the test file");
    // The QFile destructor closes and flushes the file on return, so the bytes are there before
    // the caller reads the path.
    return path;
}

void TestReadWholeFile::readsTheBytesWithoutSpacesAtTheEnds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("a word with two spaces around it") << QByteArray("  word  ") << QByteArray("word");
    QTest::newRow("spaces inside stay") << QByteArray("  two  words ") << QByteArray("two  words");
    QTest::newRow("only spaces") << QByteArray("    ") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("tabs and line ends are not spaces") << QByteArray("\tline\r\n") << QByteArray("\tline\r\n");
    // The explicit length of 4 keeps the NUL bytes; without it the array would end at the first
    // one and hold just "a".
    QTest::newRow("NUL bytes survive") << QByteArray("a\0b\0", 4) << QByteArray("a\0b\0", 4);
    QTest::newRow("one whole piece") << binary(1024) << binary(1024);
    QTest::newRow("a piece and one byte") << binary(1025) << binary(1025);
    QTest::newRow("a short last piece after whole ones") << binary(3000) << binary(3000);
    // These 2053 bytes make two pieces of 1024 and a last one of 5, whose final 3 bytes are the
    // spaces to drop.
    QTest::newRow("short last piece ending in spaces") << binary(2050) + "   " << binary(2050);
}

void TestReadWholeFile::readsTheBytesWithoutSpacesAtTheEnds()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);

    QByteArray text("left over");
    QCOMPARE(ReadWholeFile(write(content), text), std::int16_t(-1));
    QCOMPARE(text.size(), expected.size());
    QCOMPARE(text, expected);
}

void TestReadWholeFile::readsAReadOnlyFile()
{
    const QString path = write(binary(1500));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QByteArray text;
    QCOMPARE(ReadWholeFile(path, text), std::int16_t(-1));
    QCOMPARE(text, binary(1500));

    // Permissions do not bind the superuser, but nobody may write to a program while it runs.
    const QString program = QCoreApplication::applicationFilePath();
    QFile running(program);
    QVERIFY(running.open(QIODevice::ReadOnly));
    const QByteArray content = running.readAll();
    // The program must really refuse writing, or the read below would prove nothing about files
    // without write access.
    QVERIFY(!QFile(program).open(QIODevice::ReadWrite));
    // A space at either end would be stripped by ReadWholeFile and make the comparison with the
    // raw content fail.
    QVERIFY(!content.startsWith(' ') && !content.endsWith(' '));
    QCOMPARE(ReadWholeFile(program, text), std::int16_t(-1));
    QCOMPARE(text.size(), content.size());
    QVERIFY(text == content);
}

void TestReadWholeFile::missingFolderFails()
{
    QByteArray text("left over");
    QCOMPARE(ReadWholeFile(m_dir.filePath(QStringLiteral("no such folder/file.wav")), text), std::int16_t(0));
    QVERIFY(text.isEmpty());
    // The failed call must not have created the folder on its way.
    QVERIFY(!QDir(m_dir.filePath(QStringLiteral("no such folder"))).exists());
}

// Success with an empty text is the expected outcome here, so a caller cannot tell a missing file
// from an empty one by the return value.
void TestReadWholeFile::missingFileInAnExistingFolderIsCreatedEmpty()
{
    const QString path = m_dir.filePath(QStringLiteral("new.wav"));
    QByteArray text("left over");
    QCOMPARE(ReadWholeFile(path, text), std::int16_t(-1));
    QVERIFY(text.isEmpty());
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestReadWholeFile::folderNamedAsTheFileFails()
{
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.wav")));
    QByteArray text("left over");
    QCOMPARE(ReadWholeFile(m_dir.filePath(QStringLiteral("folder.wav")), text), std::int16_t(0));
    QVERIFY(text.isEmpty());
}

void TestReadWholeFile::whatIsNoRegularFileOrTooLargeFailsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO, which would block the open") << "fifo";
    QTest::newRow("a link to /dev/zero, which never ends") << "/dev/zero";
    QTest::newRow("a file one byte over the cap") << "sparse";
}

void TestReadWholeFile::whatIsNoRegularFileOrTooLargeFailsAtOnce()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(QStringLiteral("sound.wav"));
    // All rows use the same name, and mkfifo and link fail on a path that exists. This also clears
    // up after a row whose failed check returned before the removal at the end.
    QFile::remove(path);
    if (kind == "fifo") {
        // Nothing opens the other end of the FIFO, so a plain blocking open for reading would hang
        // the test.
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == "sparse") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the file by resize gives it the length without writing that much data.
        QVERIFY(file.resize(ReadWholeFileMaximumBytes + 1));
    } else {
        // For this row the kind is itself the target of the link.
        QVERIFY(QFile::link(kind, path));
    }
    QByteArray text("left over");
    QCOMPARE(ReadWholeFile(path, text), std::int16_t(0));
    QVERIFY(text.isEmpty());
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestReadWholeFile)
#include "tst_readwholefile.moc"
