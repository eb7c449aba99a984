/*
 * Checks that a file name survives the trip from raw bytes to a QString and back, even where the
 * bytes are not valid UTF-8. The table test feeds single names through nameFromBytes(),
 * bytesOfName() and shownName(). The folder test then makes entries by their bytes on a real disk
 * and lists them through folderEntries(), so that a name from a listing can be used to ask for the
 * same file again.
 */
#include "ByteNames.h"
#include "FileNames.h"
#include "FolderEntries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Names kept by their bytes, whether or not they are valid UTF-8.
class TestFileNames : public QObject {
    Q_OBJECT

private slots:
    void everyNameComesBackByItsBytes_data();
    void everyNameComesBackByItsBytes();
    void foldersAreListedAndAskedByTheBytes();
};

void TestFileNames::everyNameComesBackByItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // Stands in the shown text once for each byte that is part of no valid sequence.
    const QString R(QChar(0xFFFD));
    QTest::newRow("plain") << QByteArray("song.mid") << "song.mid";
    QTest::newRow("UTF-8, two to four bytes")
        << QByteArray("Caf\xC3\xA9 \xE3\x83\x9F \xF0\x9F\x8E\xB9.mid") << QString::fromUtf8("Café ミ 🎹.mid");
    QTest::newRow("Latin-1") << QByteArray("Caf\xE9.mid") << "Caf" + R + ".mid";
    QTest::newRow("Shift-JIS") << ShiftJisName << QString(R + "~" + R + "f" + R + "B");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \x80 escape.
    QTest::newRow("a stray continuation byte") << QByteArray("a\x80"
                                                             "b")
                                               << "a" + R + "b";
    QTest::newRow("an overlong slash") << QByteArray("a\xC0\xAF"
                                                     "b")
                                       << "a" + R + R + "b";
    // These three bytes would decode to U+DCE9, a lone surrogate, so each one is shown as invalid
    // by itself.
    QTest::newRow("a surrogate written as UTF-8") << QByteArray("\xED\xB3\xA9") << R + R + R;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << R + R + R + R;
    // E3 announces three bytes but only two are there, which gives two marks and not one.
    QTest::newRow("cut short at the end") << QByteArray("ok\xE3\x83") << "ok" + R + R;
    QTest::newRow("a valid four bytes beside a stray one")
        << QByteArray("\xF0\x90\x80\x80\xE9") << QString::fromUtf8("\xF0\x90\x80\x80") + R;
}

void TestFileNames::everyNameComesBackByItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = nameFromBytes(bytes);
    QCOMPARE(bytesOfName(name), bytes);
    QCOMPARE(shownName(name), shown);
    // Where the bytes are valid UTF-8, the name is what Qt reads too.
    if (!shown.contains(QChar(0xFFFD))) {
        QCOMPARE(name, QString::fromUtf8(bytes));
        QCOMPARE(bytesOfName(name), QFile::encodeName(name));
    }
}

void TestFileNames::foldersAreListedAndAskedByTheBytes()
{
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first.
    const RemovedByBytes removed(QFile::encodeName(dir.path()));
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    makeFolderByBytes(base + Latin1Name);
    writeFileByBytes(base + Latin1Name + '/' + ShiftJisName + ".mid", "MThd");
    // The names Qt would ask for in their place.
    writeFileByBytes(base + "Caf\xEF\xBF\xBD", "");

    const QString folder = nameFromBytes(base + Latin1Name);
    QVERIFY(isListableFolder(folder));
    QVERIFY(!isRegularFile(folder));
    const std::vector<FolderEntry> entries = folderEntries(folder);
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(bytesOfName(entries[0].name), ShiftJisName + ".mid");
    QVERIFY(entries[0].isRegularFile);
    QVERIFY(!entries[0].isFolder);
    QVERIFY(isRegularFile(folder + '/' + entries[0].name));

    // Here the path ends in a slash; the two entries are the Latin-1 folder and the file whose
    // name holds a real U+FFFD.
    const std::vector<FolderEntry> top = folderEntries(QFile::decodeName(base));
    QCOMPARE(top.size(), std::size_t{2});
    QVERIFY(std::any_of(top.begin(), top.end(),
                        [&](const FolderEntry& e) { return e.isFolder && bytesOfName(e.name) == Latin1Name; }));
    // A missing folder gives an empty list.
    QVERIFY(folderEntries(folder + "/missing").empty());
    QVERIFY(!isListableFolder(folder + "/missing"));
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
