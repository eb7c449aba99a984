/*
 * Starts player windows over a temporary program folder and checks what passes from one run to the
 * next through Inital.dat. start() builds a window, which takes up the stored settings as it is
 * constructed; closing it writes them again. So a typical test starts, moves, closes, compares the
 * bytes and starts once more. The file has five lines ended by CR LF: left and top in twips, the
 * folder, then the two boxes as 0 or 1. m_frame and m_screen have to be set before start(), which
 * puts them into the environment.
 */
#include "ByteNames.h"
#include "CountingMessages.h"
#include "FileNames.h"
#include "FileList.h"
#include "FixedVolumes.h"
#include "FolderList.h"
#include "ManualAudioOutput.h"
#include "SequencerDevice.h"
#include "WindowControls.h"
#include "WindowFrame.h"
#include "frmMAIN.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Player windows started one after another from the same program folder, on
// a screen of 1024 x 768 pixels at 15 twips a pixel.
class TestSettingsWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartCentresAndShowsTheProgramFolder();
    void closeThenStartGivesBackPositionFolderAndModes();
    void minimizedAtCloseWritesTheNormalPosition();
    void failedSaveKeepsTheOldFileAndTheWindowCloses();
    void programFolderNamedWithLineBreaksReadsBackAsItsParent();
    void folderNamedByBytesThatAreNotUtf8ComesBack();
    void startRemovesWhatAKilledSaveLeft();
    void saveThatMayNotWriteSaysWhyOnce_data();
    void saveThatMayNotWriteSaysWhyOnce();
    void windowIsPlacedByItsOuterFrame_data();
    void windowIsPlacedByItsOuterFrame();

private:
    std::unique_ptr<frmMAIN> start(const QString& programFolder = QString());
    // The spelling is that of the file the window itself writes, so it must not be corrected here
    // alone.
    QString settingsPath() const { return m_dir->filePath("Inital.dat"); }
    QByteArray settingsBytes() const;

    // Replaced in init(). A QTemporaryDir deletes its folder and contents when it is destroyed, so
    // no settings leak into the next test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the windows, so cleanup() can see what they showed after they are gone.
    std::shared_ptr<CountingMessages> m_messages;
    // Null unless a test sets a frame; the window has to accept that.
    std::shared_ptr<WindowFrame> m_frame;
    // In pixels; start() turns it into twips.
    QSize m_screen;
};

namespace {

// A window manager that frames every window alike.
class FixedFrame : public WindowFrame {
public:
    explicit FixedFrame(const QMargins& frame) : m_frame(frame) {}
    QMargins expectedFrame(QWidget&) override { return m_frame; }

private:
    QMargins m_frame;
};

// What the process writes to its standard error while call runs.
QByteArray standardErrorOf(const std::function<void()>& call)
{
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("no file to capture standard error in");
    // Sends text buffered before the call to the real standard error, so it is not counted as the
    // call's.
    std::fflush(stderr);
    // Keeps a second descriptor on the real standard error, as dup2 is about to redirect the usual
    // one.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    call();
    // Pushes out what the call left in the buffer while the descriptor still leads to the capture
    // file.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The redirected descriptor shares its file offset with capture, so the writes have left it at
    // the end.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

void TestSettingsWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A check that fails in init() makes Qt Test skip the test itself.
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir("music"));
    // Two of these count as songs: the ending is matched whatever its case, and notes.txt is left
    // out. The tests below therefore expect a listCount() of 2 for this folder.
    for (const char* name : {"one.mid", "two.MID", "notes.txt"}) {
        QFile file(m_dir->filePath(QStringLiteral("music/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_messages = std::make_shared<CountingMessages>();
    // Undoes what windowIsPlacedByItsOuterFrame set, so the other tests run without a frame and on
    // the smaller screen.
    m_frame.reset();
    m_screen = QSize(1024, 768);
}

void TestSettingsWindow::cleanup()
{
    // No test here may lead to a message, not even one whose save fails;
    // saveThatMayNotWriteSaysWhyOnce finds its reason on standard error instead.
    QVERIFY(m_messages->shown.empty());
}

// Acts one run of the program. Without an argument the program folder is m_dir, so a second call
// finds the settings that the first window left.
std::unique_ptr<frmMAIN> TestSettingsWindow::start(const QString& programFolder)
{
    SequencerDevice::Options options;
    options.output = std::make_shared<ManualAudioOutput>();
    options.loadSoundfont = false;

    PlayerEnvironment env;
    env.device = std::make_unique<SequencerDevice>(options);
    env.volumes = std::make_shared<FixedVolumes>();
    env.messages = m_messages;
    env.programFolder = QDir::toNativeSeparators(programFolder.isEmpty() ? m_dir->path() : programFolder);
    // At 15 twips a pixel, 1024 x 768 pixels make 15360 x 11520 twips.
    env.screenTwips = QSizeF(m_screen.width() * 15.0, m_screen.height() * 15.0);
    env.frame = m_frame;
    env.twipsPerPixel = 15.0;
    env.tickTimer = false;
    return std::make_unique<frmMAIN>(std::move(env));
}

QByteArray TestSettingsWindow::settingsBytes() const
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void TestSettingsWindow::firstStartCentresAndShowsTheProgramFolder()
{
    const auto window = start();
    const WindowControls ui(*window);
    const QSize frame = window->frameGeometry().size();
    QCOMPARE(window->frameGeometry().topLeft(), QPoint((1024 - frame.width()) / 2, (768 - frame.height()) / 2));
    QCOMPARE(ui.listDIR->path(), m_dir->path());
    QVERIFY(!ui.chkTrick[0]->isChecked());
    QVERIFY(!ui.chkTrick[1]->isChecked());
    // Starting writes nothing; the file first appears when a window closes.
    QCOMPARE(settingsBytes(), QByteArray("<none>"));
}

void TestSettingsWindow::closeThenStartGivesBackPositionFolderAndModes()
{
    const QString music = m_dir->filePath("music");
    {
        // The inner block destroys the first window before the second one starts, as two separate
        // runs would.
        const auto window = start();
        const WindowControls ui(*window);
        window->show();
        window->move(100, 50);
        ui.listDIR->setPath(music);
        QTest::mouseClick(ui.chkTrick[1], Qt::LeftButton);
        // A ticked box is -1 in the state but 1 in the file, so the two must not be compared
        // directly.
        QCOMPARE(window->state().flgRANDOM, std::int16_t(-1));
        QVERIFY(window->close());
    }
    // 100 x 15 = 1500 and 50 x 15 = 750, each with a blank in front. The folder stands as its
    // encoded bytes; then comes 0 for the first box and 1 for the second, which was clicked.
    QCOMPARE(settingsBytes(), " 1500\r\n 750\r\n" + QFile::encodeName(music) + "\r\n0\r\n1\r\n");

    const auto window = start();
    const WindowControls ui(*window);
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(100, 50));
    QCOMPARE(ui.listDIR->path(), music);
    // The file list has followed the restored folder: one.mid and two.MID.
    QCOMPARE(ui.listFILE->listCount(), std::int16_t(2));
    QVERIFY(!ui.chkTrick[0]->isChecked());
    QVERIFY(ui.chkTrick[1]->isChecked());
    QCOMPARE(window->state().flgREPEAT, std::int16_t(0));
    QCOMPARE(window->state().flgRANDOM, std::int16_t(-1));
    QCOMPARE(window->state().flgSTOP, std::uint8_t(1));
}

void TestSettingsWindow::minimizedAtCloseWritesTheNormalPosition()
{
    const auto window = start();
    window->show();
    window->move(200, 100);
    window->showMinimized();
    QVERIFY(window->isMinimized());
    QVERIFY(window->close());
    QVERIFY(!window->isMinimized());
    // 200 x 15 = 3000 and 100 x 15 = 1500, the place from before minimizing.
    QVERIFY(settingsBytes().startsWith(" 3000\r\n 1500\r\n"));
}

// A file-size limit makes the save fail as a full disk does, whoever runs
// the test.
void TestSettingsWindow::failedSaveKeepsTheOldFileAndTheWindowCloses()
{
    // Differs from what this run would store, as 300 and 200 pixels are 4500 and 3000 twips, so a
    // file that was overwritten would show.
    const QByteArray old(" 1500\r\n 750\r\n/\r\n1\r\n1\r\n");
    {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    const auto window = start();
    window->show();
    window->move(300, 200);

    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
    rlimit tiny = limit;
    // Four bytes are fewer than the first line alone needs. Just the soft limit is lowered, so the
    // process may raise it again without privileges.
    tiny.rlim_cur = 4;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead, so this has to come before the limit.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &tiny) == 0);
    const bool closed = window->close();
    // Restored before the checks: a failing QVERIFY returns from the function at once, and the
    // test's own log may go to a file under the same limit.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(closed);
    QVERIFY(!window->isVisible());
    QCOMPARE(settingsBytes(), old);
    // No half-written file may stay beside the old one; Hidden makes names that begin with a dot
    // show up too.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Inital.dat"});
}

// Written as it stood, such a name turned the file into seven lines, and the
// next start showed another folder with both boxes ticked.
void TestSettingsWindow::programFolderNamedWithLineBreaksReadsBackAsItsParent()
{
    // Written raw, the lines would be 1500, 750, the path up to inj, 1, 1, 0 and 0. A reader
    // taking the first five would see the 1s from the name as the two boxes.
    const QString injected = m_dir->filePath(QStringLiteral("inj\r\n1\r\n1"));
    QVERIFY(QDir().mkdir(injected));
    {
        const auto window = start(injected);
        const WindowControls ui(*window);
        QCOMPARE(ui.listDIR->path(), injected);
        window->show();
        window->move(100, 50);
        QVERIFY(window->close());
    }
    // The program folder is the oddly named one, so its settings lie there and settingsPath() does
    // not lead to them.
    QFile file(injected + "/Inital.dat");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), " 1500\r\n 750\r\n" + QFile::encodeName(m_dir->path()) + "\r\n0\r\n0\r\n");
    file.close();

    const auto window = start(injected);
    const WindowControls ui(*window);
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(100, 50));
    QCOMPARE(ui.listDIR->path(), m_dir->path());
    QVERIFY(!ui.chkTrick[0]->isChecked());
    QVERIFY(!ui.chkTrick[1]->isChecked());
}

// The line holds the folder's own bytes, as it holds a valid name's.
void TestSettingsWindow::folderNamedByBytesThatAreNotUtf8ComesBack()
{
    const RemovedByBytes removed(QFile::encodeName(m_dir->path()));
    // Put together as bytes, since the name is not valid UTF-8 and an ordinary conversion to
    // QString could not give it back.
    const QByteArray folder = QFile::encodeName(m_dir->path()) + '/' + ShiftJisName;
    makeFolderByBytes(folder);
    writeFileByBytes(folder + "/a.mid", ShiftJisName);
    {
        const auto window = start();
        const WindowControls ui(*window);
        window->show();
        window->move(100, 50);
        ui.listDIR->setPath(nameFromBytes(folder));
        // Checks the way from bytes to a name and back before the file comes into play, so a
        // failure here is not blamed on saving.
        QCOMPARE(bytesOfName(ui.listDIR->path()), folder);
        QVERIFY(window->close());
    }
    QCOMPARE(settingsBytes(), " 1500\r\n 750\r\n" + folder + "\r\n0\r\n0\r\n");

    const auto window = start();
    const WindowControls ui(*window);
    QCOMPARE(bytesOfName(ui.listDIR->path()), folder);
    // a.mid counts by its name; what it contains does not matter to the list.
    QCOMPARE(ui.listFILE->listCount(), std::int16_t(1));
}

void TestSettingsWindow::startRemovesWhatAKilledSaveLeft()
{
    const QByteArray stored(" 1500\r\n 750\r\n/\r\n1\r\n0\r\n");
    // The second name is what an interrupted save leaves behind. Starting has to remove it and
    // still read the first, whose 1 ticks the first box.
    for (const QString& name : {QStringLiteral("Inital.dat"), QStringLiteral("Inital.dat.unfinished-qAw5eD")}) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(stored), stored.size());
    }
    const auto window = start();
    const WindowControls ui(*window);
    QVERIFY(ui.chkTrick[0]->isChecked());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Inital.dat"});
}

// The one line of the closing, for a user who started the program from a
// terminal; the file stays what it was, inode and all.
void TestSettingsWindow::saveThatMayNotWriteSaysWhyOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO") << "fifo"
                            << "Inital.dat is a FIFO, not a regular file";
    QTest::newRow("a read-only file") << "read-only"
                                      << "Inital.dat is read-only";
}

void TestSettingsWindow::saveThatMayNotWriteSaysWhyOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QByteArray stored(" 1500\r\n 750\r\n/\r\n1\r\n0\r\n");
    const QByteArray name = QFile::encodeName(settingsPath());
    if (kind == "fifo") {
        QVERIFY(::mkfifo(name.constData(), 0644) == 0);
    } else {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(stored), stored.size());
        file.close();
        // Done after writing and closing, since a file without write permission could not be
        // opened for writing by an ordinary user.
        QVERIFY(::chmod(name.constData(), 0444) == 0);
    }
    struct stat before { };
    // lstat() looks at the name itself and would not follow a link put in its place.
    QVERIFY(::lstat(name.constData(), &before) == 0);

    // In the FIFO row this must return as well: a plain blocking open to read the settings would
    // wait for a writer that never comes.
    const auto window = start();
    window->show();
    window->move(300, 200);
    bool closed = false;
    // Just the closing is captured, so lines written while starting or moving are not counted.
    const QByteArray said = standardErrorOf([&] { closed = window->close(); });

    QVERIFY(closed);
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.startsWith("orvalle: the settings of this run are not kept: "), said.constData());
    QVERIFY2(said.endsWith(QFile::encodeName(m_dir->path() + '/' + reason) + '\n'), said.constData());
    struct stat after { };
    QVERIFY(::lstat(name.constData(), &after) == 0);
    // The same inode shows that no new file was renamed over the old one, and the same mode that
    // it is still a FIFO or still read-only.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // The FIFO is not read here, as settingsBytes() would block on it.
    if (kind == "read-only")
        QCOMPARE(settingsBytes(), stored);
    // QDir counts a FIFO as a System entry; with Files alone that row would list nothing.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"Inital.dat"});
}

// Under a window manager with a 20-pixel title bar the window was fitted and
// centred by its client size: a stored position beyond the screen left the
// frame's bottom at 1045 of 1024 and its right edge at 1282 of 1280, and a
// first start sat 10 pixels low.
void TestSettingsWindow::windowIsPlacedByItsOuterFrame_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("expected");

    // The client area is 448 x 286 pixels; the frame makes it 450 x 307.
    const QMargins titleBar(1, 20, 1, 1);
    // 30000 twips are 2000 pixels, past both edges. The window is pulled back until its frame
    // touches them: 1280 - 450 = 830 and 1024 - 307 = 717.
    QTest::newRow("stored far beyond the screen, framed")
        << QByteArray(" 30000\r\n 30000\r\n/\r\n0\r\n0\r\n") << titleBar << QPoint(1280 - 450, 1024 - 307);
    // (1280 - 450) / 2 = 415, and (1024 - 307) / 2 = 358.5, which has to end at 358.
    QTest::newRow("first start, framed, centred by exact halves of twips")
        << QByteArray() << titleBar << QPoint(415, 358);
    QTest::newRow("stored far beyond the screen, no frame")
        << QByteArray(" 30000\r\n 30000\r\n/\r\n0\r\n0\r\n") << QMargins() << QPoint(1280 - 448, 1024 - 286);
    // (1280 - 448) / 2 = 416 and (1024 - 286) / 2 = 369.
    QTest::newRow("first start, no frame") << QByteArray() << QMargins() << QPoint(416, 369);
}

void TestSettingsWindow::windowIsPlacedByItsOuterFrame()
{
    QFETCH(QByteArray, stored);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, expected);

    // Empty bytes stand for a first start, so no file is written for them.
    if (!stored.isEmpty()) {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(stored), stored.size());
    }
    m_frame = std::make_shared<FixedFrame>(frame);
    m_screen = QSize(1280, 1024);
    const auto window = start();
    // Fitting moves the window but must not shrink its client area.
    QCOMPARE(window->size(), QSize(448, 286));
    QCOMPARE(window->frameGeometry().topLeft(), expected);
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
