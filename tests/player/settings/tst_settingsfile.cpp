/*
 * Checks how the player's five-line settings file (left, top, folder, Repeat, Random) is split
 * into lines, applied to a window, written back and located on disk. A fake host stands in for the
 * window: restoring fills its fields and logs each setter call, and saving reads the same fields.
 * Tests share one temporary folder and mostly one path in it, which is emptied before each test
 * and data row. The expected values also record the failure policy: restoring runs in stages, and
 * a failure falls back to a centred window, the program's folder or both, depending on the stage.
 */
#include "FakeSettingsHost.h"
#include "SettingsFile.h"
#include "SettingsLines.h"
#include "SettingsLocation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Qt Test runs the private slots in order and calls a slot ending in _data first, to supply the
// rows for its namesake. The other private functions are plain helpers and are not run as tests.
class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void lines_data();
    void lines();

    void restore_data();
    void restore();
    void restoreStepsInOrder_data();
    void restoreStepsInOrder();
    void restoreGoesOnWhenEvenTheProgramFolderIsRefused();
    void restoreReadsOnlyTheStartOfARegularFile_data();
    void restoreReadsOnlyTheStartOfARegularFile();

    void save_data();
    void save();
    void saveReplacesTheOldFile();
    void saveThenRestoreGivesBackTheSettings_data();
    void saveThenRestoreGivesBackTheSettings();
    void failedWriteLeavesTheOldFileWhole();
    void saveWhereNoFolderCanBeMadeFails();
    void unfinishedSavesAreRemovedAndNothingElse();
    void saveKeepsThePermissionsOfTheFileItReplaces();

    void location_data();
    void location();

private:
    QString writeSettings(const QByteArray& bytes);
    static QByteArray contents(const QString& path);

    // Lives as long as the test object, so files made by one test stay until init() clears the
    // shared path or this folder is deleted at the end.
    QTemporaryDir m_dir;
};

void TestSettingsFile::initTestCase()
{
    // Redirects the standard paths to test locations, so location() does not resolve to the user's
    // real configuration folder. It has to precede location_data(), which asks for that path while
    // building its rows.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// Runs before each test and each data row. The path may hold a folder, a regular file, a FIFO or a
// link: the first call handles a folder, the second the rest. Removing a link leaves its target
// alone, which matters for the one to /dev/zero.
void TestSettingsFile::init()
{
    QDir(m_dir.filePath("Inital.dat")).removeRecursively();
    QFile::remove(m_dir.filePath("Inital.dat"));
}

QString TestSettingsFile::writeSettings(const QByteArray& bytes)
{
    const QString path = m_dir.filePath("Inital.dat");
    QFile file(path);
    // QVERIFY returns without a value on failure, so it cannot be used in a function that returns
    // a path; qFatal ends the run instead. The data reaches the disk when the file object closes
    // on return.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the settings fixture");
    return path;
}

QByteArray TestSettingsFile::contents(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened distinct from an empty one, so a failed save
    // does not pass for an empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void TestSettingsFile::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("empty file has no line") << QByteArray() << QByteArrayList{};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArrayList{"a", "b"};
    QTest::newRow("last line without ending") << QByteArray("a\r\nb") << QByteArrayList{"a", "b"};
    // Three endings in a row: CR LF, then a CR alone because another CR follows it, then CR LF.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\r\n") << QByteArrayList{"", "", ""};
    // The final CR LF is the only ending here; both earlier line feeds stay in the content.
    QTest::newRow("LF alone belongs to the line") << QByteArray("a\nb\n\r\n") << QByteArrayList{"a\nb\n"};
    QTest::newRow("LF CR is a line feed, then an ending") << QByteArray("a\n\rb") << QByteArrayList{"a\n", "b"};
    // The explicit lengths are needed because a QByteArray built from a bare literal stops at the
    // first nul. Five counts a, nul, b, CR and LF.
    QTest::newRow("nul bytes kept") << QByteArray("a\0b\r\n", 5) << QByteArrayList{QByteArray("a\0b", 3)};
}

void TestSettingsFile::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SettingsLineReader reader(buffer);
    QByteArrayList read;
    // The loop ends on an empty optional, not on an empty array, so blank lines are collected like
    // others.
    while (const std::optional<QByteArray> line = reader.nextLine())
        read << *line;
    QCOMPARE(read, expected);
}

// The fake's window is 6840 x 4980 twips on a screen of 15360 x 11520 unless
// a row says otherwise; centred, it stands at 4260, 3270.
void TestSettingsFile::restore_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("screenWidth");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("random");

    const QString own = QStringLiteral("/opt/orvalle/");
    // Builds a five-line file around a chosen first line. By default the rest is top 1560, folder
    // /music, Repeat on and Random off, so a row spells out only what it varies.
    const auto file = [](const char* line1, const char* rest = " 1560\r\n/music\r\n1\r\n0\r\n") {
        return QByteArray(line1) + "\r\n" + rest;
    };

    QTest::newRow("no file") << false << QByteArray() << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own << false << false;
    // (15360 - 6855) / 2 = 4252.5: the centred position is not rounded, unlike a fitted one.
    QTest::newRow("no file, centred by exact halves")
        << false << QByteArray() << 6855.0 << 15360.0 << 4252.5 << 3270.0 << own << false << false;
    // (15360 - 16000) / 2 = -320. Centring does not clamp to the screen, whereas a stored position
    // is raised to 0.
    QTest::newRow("no file, window wider than the screen centres negative")
        << false << QByteArray() << 16000.0 << 15360.0 << -320.0 << 3270.0 << own << false << false;
    QTest::newRow("empty file") << true << QByteArray() << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own << false << false;

    QTest::newRow("complete") << true << file(" 1920") << 6840.0 << 15360.0 << 1920.0 << 1560.0 << "/music" << true
                              << false;
    QTest::newRow("folder on another drive")
        << true << file(" 1920", " 1560\r\n/media/usb/songs\r\n0\r\n1\r\n") << 6840.0 << 15360.0 << 1920.0 << 1560.0
        << "/media/usb/songs" << false << true;

    // 9000 + 6840 would end at 15840, beyond 15360, so the left becomes 15360 - 6840 = 8520. The
    // other settings still apply.
    QTest::newRow("left past the right edge") << true << file(" 9000") << 6840.0 << 15360.0 << 8520.0 << 1560.0
                                              << "/music" << true << false;
    // 15361 - 6840.5 = 8520.5, which goes down to the even 8520; the next row has 8521.5, which
    // goes up to 8522. Together they tell rounding to even from plain rounding up or down.
    QTest::newRow("fitted left, a half to the even below")
        << true << file(" 9000") << 6840.5 << 15361.0 << 8520.0 << 1560.0 << "/music" << true << false;
    QTest::newRow("fitted left, a half to the even above")
        << true << file(" 9000") << 6839.5 << 15361.0 << 8522.0 << 1560.0 << "/music" << true << false;
    // The same fit vertically: 11520 - 4980 = 6540 is the largest top that keeps the window on the
    // screen.
    QTest::newRow("top past the bottom edge")
        << true << file(" 1920", " 7000\r\n/music\r\n1\r\n0\r\n") << 6840.0 << 15360.0 << 1920.0 << 6540.0 << "/music"
        << true << false;
    QTest::newRow("negative left and top") << true << file("-300", "-20\r\n/music\r\n1\r\n0\r\n") << 6840.0 << 15360.0
                                           << 0.0 << 0.0 << "/music" << true << false;
    // The fit gives 10000 - 50000 = -40000, below the 16-bit minimum of -32768. That counts as a
    // failure before any raising to 0, so the window is centred at (10000 - 50000) / 2 = -20000.
    QTest::newRow("fitted left beyond 16 bits falls back")
        << true << file(" 0") << 50000.0 << 10000.0 << -20000.0 << 3270.0 << own << false << false;
    // The fit gives 15360 - 16000 = -640, which is within 16 bits and is then raised to 0. The
    // right edge is therefore fitted first and the left edge wins.
    QTest::newRow("window wider than the screen starts at 0")
        << true << file(" 500") << 16000.0 << 15360.0 << 0.0 << 1560.0 << "/music" << true << false;

    QTest::newRow("line 1 empty") << true << file("") << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own << false << false;
    QTest::newRow("line 1 not a number")
        << true << file("left") << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own << false << false;
    // 32767 is the largest 16-bit value, so one more is rejected and the position falls back, not
    // clamped to the limit.
    QTest::newRow("line 1 above 32767")
        << true << file(" 32768") << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own << false << false;
    QTest::newRow("line 1 with a fraction floors")
        << true << file(" 1920.75") << 6840.0 << 15360.0 << 1920.0 << 1560.0 << "/music" << true << false;
    QTest::newRow("line 1 with an exponent")
        << true << file(" 1.92E3") << 6840.0 << 15360.0 << 1920.0 << 1560.0 << "/music" << true << false;
    QTest::newRow("line 2 bad overwrites the left")
        << true << file(" 1920", "top\r\n/music\r\n1\r\n0\r\n") << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own
        << false << false;

    QTest::newRow("stored folder no longer exists")
        << true << file(" 1920", " 1560\r\n/gone\r\n1\r\n1\r\n") << 6840.0 << 15360.0 << 1920.0 << 1560.0 << own
        << false << false;
    QTest::newRow("drive not offered")
        << true << file(" 1920", " 1560\r\nC:\\Music\r\n1\r\n1\r\n") << 6840.0 << 15360.0 << 1920.0 << 1560.0 << own
        << false << false;
    QTest::newRow("folder line not text")
        << true << file(" 1920", " 1560\r\n\xff\xfe\x01\r\n1\r\n1\r\n") << 6840.0 << 15360.0 << 1920.0 << 1560.0
        << own << false << false;

    QTest::newRow("three lines") << true << file(" 1920", " 1560\r\n/music\r\n") << 6840.0 << 15360.0 << 4260.0
                                 << 3270.0 << own << false << false;
    QTest::newRow("four lines: Repeat follows line 4")
        << true << file(" 1920", " 1560\r\n/music\r\n1\r\n") << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own << true
        << false;
    QTest::newRow("\"1 \" on line 4 is off")
        << true << file(" 1920", " 1560\r\n/music\r\n1 \r\n1\r\n") << 6840.0 << 15360.0 << 1920.0 << 1560.0
        << "/music" << false << true;
    QTest::newRow("\" 1\" on line 5 is off")
        << true << file(" 1920", " 1560\r\n/music\r\n1\r\n 1\r\n") << 6840.0 << 15360.0 << 1920.0 << 1560.0
        << "/music" << true << false;

    QTest::newRow("lone CR as line end")
        << true << QByteArray(" 1920\r 1560\r/music\r1\r1\r") << 6840.0 << 15360.0 << 1920.0 << 1560.0 << "/music"
        << true << true;
    QTest::newRow("no final line end")
        << true << QByteArray(" 1920\r\n 1560\r\n/music\r\n0\r\n1") << 6840.0 << 15360.0 << 1920.0 << 1560.0
        << "/music" << false << true;
    // With no CR the whole file is one line, so there is no second line to take the top from.
    QTest::newRow("line feeds alone end no line")
        << true << QByteArray(" 1920\n 1560\n/music\n1\n1\n") << 6840.0 << 15360.0 << 4260.0 << 3270.0 << own
        << false << false;
    // The length of 11 is given because the data contains nul bytes, the first of them at the very
    // start.
    QTest::newRow("bytes that are not text")
        << true << QByteArray("\x00\xff\xfe\x01\x80\r\n\x7f\x00\r\n", 11) << 6840.0 << 15360.0 << 4260.0 << 3270.0
        << own << false << false;
}

void TestSettingsFile::restore()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(double, width);
    QFETCH(double, screenWidth);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QString, folder);
    QFETCH(bool, repeat);
    QFETCH(bool, random);

    // For a missing file only the path is passed; init() has already removed anything that stood
    // there.
    const QString path = exists ? writeSettings(bytes) : m_dir.filePath("Inital.dat");
    FakeSettingsHost host;
    host.width = width;
    host.screenW = screenWidth;
    restoreSettings(host, path);

    QCOMPARE(host.left, left);
    QCOMPARE(host.top, top);
    QCOMPARE(host.path, folder);
    // The drive is compared with the one the fake derives from the expected folder, so drive and
    // folder have to agree after a fallback as well.
    QCOMPARE(host.drive, host.driveOf(folder));
    QCOMPARE(host.boxes[0], repeat);
    QCOMPARE(host.boxes[1], random);
    // The flags are 16-bit with -1 for on, so the expected value is cast to the same type:
    // QCOMPARE needs matching types.
    QCOMPARE(host.repeatFlag(), std::int16_t(repeat ? -1 : 0));
    QCOMPARE(host.randomFlag(), std::int16_t(random ? -1 : 0));
}

// Compares the log of setter calls, since end values alone cannot show that a setting was applied
// and then overwritten, or in which order. An entry is logged even when the fake refuses the
// value.
void TestSettingsFile::restoreStepsInOrder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("calls");

    const QStringList fallback{"left 4260", "top 3270", "drive /", "folder /opt/orvalle/"};

    QTest::newRow("all stages") << QByteArray(" 1920\r\n 1560\r\n/media/usb/songs\r\n1\r\n0\r\n")
                                << QStringList{"left 1920", "top 1560", "drive /media/usb", "folder /media/usb/songs",
                                               "box 0 1", "box 1 0"};
    QTest::newRow("stage 1 fails after the left was set")
        << QByteArray(" 1920\r\n") << QStringList{"left 1920"} + fallback;
    // Drive and folder are tried before the refusal shows. The recovery then sets only those two
    // again and leaves the window where it is.
    QTest::newRow("stage 2 fails on the folder")
        << QByteArray(" 1920\r\n 1560\r\n/gone\r\n1\r\n0\r\n")
        << QStringList{"left 1920", "top 1560", "drive /", "folder /gone", "drive /", "folder /opt/orvalle/"};
    // The empty drive entry is the refused C: drive. No folder call follows it, so a failed drive
    // ends the stage at once.
    QTest::newRow("stage 2 fails on the drive and leaves the folder alone")
        << QByteArray(" 1920\r\n 1560\r\nC:\\Music\r\n1\r\n0\r\n")
        << QStringList{"left 1920", "top 1560", "drive ", "drive /", "folder /opt/orvalle/"};
    // The box call comes before the full fallback and is not undone by it.
    QTest::newRow("stage 3 fails on line 5")
        << QByteArray(" 1920\r\n 1560\r\n/music\r\n1\r\n")
        << QStringList{"left 1920", "top 1560", "drive /", "folder /music", "box 0 1"} + fallback;
}

void TestSettingsFile::restoreStepsInOrder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, calls);
    FakeSettingsHost host;
    restoreSettings(host, writeSettings(bytes));
    QCOMPARE(host.calls, calls);
}

void TestSettingsFile::restoreGoesOnWhenEvenTheProgramFolderIsRefused()
{
    FakeSettingsHost host;
    // With no drives and no folders known, the fake refuses even the last resort. Restoring has to
    // return normally with the path left empty, not try again or fail.
    host.drives.clear();
    host.folders.clear();
    restoreSettings(host, m_dir.filePath("Inital.dat"));
    QCOMPARE(host.calls, (QStringList{"left 4260", "top 3270", "drive ", "folder /opt/orvalle/"}));
    QCOMPARE(host.path, QString());
}

// Each of these stood for "Inital.dat" and kept the window from showing: a
// FIFO blocked the open, /dev/zero and a long file without line ends were
// read to the end, however long that took.
void TestSettingsFile::restoreReadsOnlyTheStartOfARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("calls");

    const QStringList fallback{"left 4260", "top 3270", "drive /", "folder /opt/orvalle/"};
    const QByteArray fiveLines(" 1920\r\n 1560\r\n/music\r\n1\r\n0\r\n");
    const QStringList allStages{"left 1920", "top 1560", "drive /", "folder /music", "box 0 1", "box 1 0"};
    // One byte over the limit, so this filler exceeds the cap whatever precedes it.
    const QByteArray overCap(SettingsFileMaximumBytes + 1, 'x');

    QTest::newRow("a FIFO") << "fifo" << QByteArray() << fallback;
    QTest::newRow("a link to /dev/zero") << "link to /dev/zero" << QByteArray() << fallback;
    QTest::newRow("a folder") << "folder" << QByteArray() << fallback;
    QTest::newRow("10 MB without a line end") << "file" << QByteArray(10'000'000, '7') << fallback;
    // The five lines lie within the cap, so they are applied as usual and the excess is ignored.
    QTest::newRow("five lines, then more than the cap") << "file" << fiveLines + overCap << allStages;
    QTest::newRow("a folder line that the cap cuts short")
        << "file" << " 1920\r\n 1560\r\n/music/" + overCap + "\r\n1\r\n0\r\n"
        << QStringList{"left 1920", "top 1560", "drive /", "folder /opt/orvalle/"};
}

void TestSettingsFile::restoreReadsOnlyTheStartOfARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, calls);

    const QString path = m_dir.filePath("Inital.dat");
    // Nothing opens the FIFO for writing, so a plain blocking open for reading would hang here
    // rather than fail a comparison.
    if (kind == "fifo")
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == "link to /dev/zero")
        QVERIFY(QFile::link("/dev/zero", path));
    else if (kind == "folder")
        QVERIFY(QDir(m_dir.path()).mkdir("Inital.dat"));
    else
        writeSettings(bytes);

    FakeSettingsHost host;
    restoreSettings(host, path);
    QCOMPARE(host.calls, calls);
}

void TestSettingsFile::save_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("random");
    QTest::addColumn<QByteArray>("bytes");

    // A number that is not negative starts with a space where a negative one has its minus sign.
    // The flags -1 and 0 are written as 1 and 0.
    QTest::newRow("whole") << 1920.0 << 1560.0 << "/music" << -1 << 0
                           << QByteArray(" 1920\r\n 1560\r\n/music\r\n1\r\n0\r\n");
    QTest::newRow("negative") << -300.0 << -15.0 << "/" << 0 << -1 << QByteArray("-300\r\n-15\r\n/\r\n0\r\n1\r\n");
    QTest::newRow("fractional") << 1309.0909 << 2618.1818 << "/music" << 0 << 0
                                << QByteArray(" 1309.091\r\n 2618.182\r\n/music\r\n0\r\n0\r\n");
    QTest::newRow("a folder named with CR LF is saved as its parent")
        << 0.0 << 0.0 << "/music/inj\r\n1\r\n1" << 0 << 0 << QByteArray(" 0\r\n 0\r\n/music\r\n0\r\n0\r\n");
    // The CR is in a folder above the current one, so cutting only the last part is not enough:
    // the path shrinks until no CR is left, here to /music.
    QTest::newRow("a lone CR in a folder deeper down")
        << 0.0 << 0.0 << "/music/a\rb/c/d" << 0 << -1 << QByteArray(" 0\r\n 0\r\n/music\r\n0\r\n1\r\n");
    QTest::newRow("an LF alone ends no line and is kept")
        << 0.0 << 0.0 << "/a\nb/c\n"
        << -1 << 0 << QByteArray(" 0\r\n 0\r\n/a\nb/c\n\r\n1\r\n0\r\n");
    // The bytes are the UTF-8 form of the name, so this row expects UTF-8 as the narrow encoding.
    QTest::newRow("folder in the system's narrow encoding")
        << 0.0 << 0.0 << QString::fromUtf8("/音楽/Café") << -1 << -1
        << QByteArray(" 0\r\n 0\r\n/\xe9\x9f\xb3\xe6\xa5\xbd/Caf\xc3\xa9\r\n1\r\n1\r\n");
}

void TestSettingsFile::save()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QString, folder);
    QFETCH(int, repeat);
    QFETCH(int, random);
    QFETCH(QByteArray, bytes);

    FakeSettingsHost host;
    host.left = left;
    host.top = top;
    host.path = folder;
    host.flags[0] = std::int16_t(repeat);
    host.flags[1] = std::int16_t(random);
    const QString path = m_dir.filePath("Inital.dat");
    QVERIFY(saveSettings(host, path).written());
    QCOMPARE(contents(path), bytes);
}

void TestSettingsFile::saveReplacesTheOldFile()
{
    // The old content is far longer than the new, so writing over it without truncating or
    // replacing would leave a tail of x behind.
    const QString path = writeSettings(QByteArray(1000, 'x'));
    FakeSettingsHost host;
    host.path = QStringLiteral("/music");
    QVERIFY(saveSettings(host, path).written());
    QCOMPARE(contents(path), QByteArray(" 1920\r\n 1560\r\n/music\r\n0\r\n0\r\n"));
}

void TestSettingsFile::saveThenRestoreGivesBackTheSettings_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain folder") << "/media/usb/songs";
    // Only a CR ends a line, so a name with line feeds was never one to give up.
    QTest::newRow("folder named with line feeds") << "/media/usb/a\nb\n\n";
}

void TestSettingsFile::saveThenRestoreGivesBackTheSettings()
{
    QFETCH(QString, folder);
    FakeSettingsHost saved;
    // 3000 and 45 leave the window inside the fake's screen, so restoring does not refit them and
    // they can be compared exactly.
    saved.left = 3000;
    saved.top = 45;
    saved.path = folder;
    saved.flags[0] = -1;
    saved.flags[1] = -1;
    const QString path = m_dir.filePath("Inital.dat");
    QVERIFY(saveSettings(saved, path).written());

    FakeSettingsHost restored;
    // The fake accepts only folders it knows, so the saved one is registered first; otherwise the
    // program's folder would come back.
    restored.folders.insert(folder);
    restoreSettings(restored, path);
    QCOMPARE(restored.left, saved.left);
    QCOMPARE(restored.top, saved.top);
    QCOMPARE(restored.path, saved.path);
    QCOMPARE(restored.drive, QStringLiteral("/media/usb"));
    QCOMPARE(restored.repeatFlag(), saved.repeatFlag());
    QCOMPARE(restored.randomFlag(), saved.randomFlag());
}

// A file-size limit makes every write fail as a full disk does, even for a
// user whom no folder permission stops.
void TestSettingsFile::failedWriteLeavesTheOldFileWhole()
{
    const QByteArray old(" 100\r\n 200\r\n/music\r\n1\r\n1\r\n");
    const QString path = writeSettings(old);
    FakeSettingsHost host;
    host.path = QStringLiteral("/media/usb/songs");

    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit tiny = limit;
    tiny.rlim_cur = 4;
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignoring it first
    // makes the write return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &tiny) == 0);
    // The result is stored and checked only after the limit is back: a failing QVERIFY here would
    // return early and leave every later write limited to 4 bytes.
    const bool saved = saveSettings(host, path).written();
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved);
    QCOMPARE(contents(path), old);
    // Hidden files are listed too, so a temporary file left by the failed save would show up.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Inital.dat"});
}

void TestSettingsFile::saveWhereNoFolderCanBeMadeFails()
{
    // A path below a regular file cannot be created by any user, so the failure does not depend on
    // permissions.
    const QString plainFile = writeSettings("not a folder");
    FakeSettingsHost host;
    QVERIFY(!saveSettings(host, plainFile + "/Inital.dat").written());
    QCOMPARE(contents(plainFile), QByteArray("not a folder"));
}

void TestSettingsFile::unfinishedSavesAreRemovedAndNothingElse()
{
    QTemporaryDir dir;
    const QStringList leftovers{"Inital.dat.unfinished-AbCdEf", "Inital.dat.unfinished-zz09Za"};
    // Each name misses the pattern in one respect: the marker, a suffix of exactly six letters or
    // digits, the base name or its case. The settings file itself is among them.
    const QStringList others{"Inital.dat",
                             "Inital.dat.backup",
                             "Inital.dat.AbCdEf",
                             "Inital.dat.unfinished-AbCdE",
                             "Inital.dat.unfinished-AbCdEfG",
                             "Inital.dat.unfinished-AbC-de",
                             "Other.dat.unfinished-AbCdEf",
                             "inital.dat.unfinished-AbCdEf"};
    for (const QString& name : leftovers + others) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // This folder and the link below have names that match the pattern in full, so only their kind
    // can spare them.
    QVERIFY(QDir(dir.path()).mkdir("Inital.dat.unfinished-Folder"));
    QVERIFY(QFile::link(dir.filePath("Other.dat.unfinished-AbCdEf"), dir.filePath("Inital.dat.unfinished-LinkAb")));

    removeUnfinishedSaves(dir.filePath("Inital.dat"));
    QStringList kept = others + QStringList{"Inital.dat.unfinished-Folder", "Inital.dat.unfinished-LinkAb"};
    kept.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), kept);
}

void TestSettingsFile::saveKeepsThePermissionsOfTheFileItReplaces()
{
    const QString path = writeSettings(" 100\r\n 200\r\n/music\r\n1\r\n1\r\n");
    const auto ownerAndGroup = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, ownerAndGroup));
    FakeSettingsHost host;
    QVERIFY(saveSettings(host, path).written());
    // Qt also reports the rights of the current user in separate bits; they are masked out so that
    // only owner, group and others are compared.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerAndGroup);

    // The folder does not exist yet, so this save has to create it. With no old file to copy
    // permissions from, the new one has to be readable by others, which an owner-only temporary
    // file would not be.
    const QString fresh = m_dir.filePath("fresh/Inital.dat");
    QVERIFY(saveSettings(host, fresh).written());
    QVERIFY(QFile::permissions(fresh).testFlag(QFileDevice::ReadOther));
    QCOMPARE(QDir(m_dir.path() + "/fresh").entryList(QDir::Files | QDir::Hidden), QStringList{"Inital.dat"});
}

void TestSettingsFile::location_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("expected");

    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QTest::newRow("program folder writable") << true << "/opt/orvalle/Inital.dat";
    QTest::newRow("program folder read-only") << false << QDir(config).filePath("Inital.dat");
}

void TestSettingsFile::location()
{
    QFETCH(bool, writable);
    QFETCH(QString, expected);
    QCOMPARE(settingsFilePath("/opt/orvalle/", writable), expected);
    // The one-argument overload finds out for itself whether the folder is writable, so it gets
    // real cases: the temporary folder, and a missing one that leads to the configuration folder.
    const QString folder = writable ? m_dir.path() + '/' : m_dir.filePath("missing/");
    const QString asked = settingsFilePath(folder);
    QCOMPARE(asked, writable ? folder + "Inital.dat" : expected);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
