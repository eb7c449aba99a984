/*
 * Tests the hand-over of files from a second start to a running player with both ends in one
 * process: the service is published on the connection named player, and handOverToRunningPlayer()
 * speaks over the one named second. init() gives each test a fresh dbus-daemon, so that no name
 * from another test or the desktop is on the bus, and cleanup() takes it down again. startPlayer()
 * builds the window and the service but leaves publishing to the test, because whether and when
 * the name appears is what the tests vary.
 */
#include "PlayerHarness.h"

#include "ByteNames.h"
#include "FileNames.h"
#include "FolderList.h"
#include "MprisHandOver.h"
#include "MprisService.h"
#include "PlayerFace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// A session bus of the test's own, never the desktop's: its daemon is started
// here, on an address of its own, and ended with the test.
class PrivateBus {
public:
    // Leaves the address empty when the daemon is not installed, does not start or prints nothing;
    // init() takes that as the sign to skip.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000))
            return;
        // waitForReadyRead() returns on any piece of output, so the loop goes on until a whole
        // line is there; a timeout or the daemon's end breaks it, and readLine() may then give
        // nothing.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    QString address() const { return m_address; }

    // A connection of its own to the bus, as another process would have.
    QDBusConnection connect(const QString& name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

}  // namespace

// A second start hands its files to the player that runs.
class TestHandOver : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filesGoToTheRunningPlayerWhichComesToTheFront_data();
    void filesGoToTheRunningPlayerWhichComesToTheFront();
    void aPlayerStillOnItsWayIsWaitedFor();
    void withoutARunningPlayerNothingIsHandedOver();
    void aFrozenPlayerIsGivenUpAfterOneWaitInAll();
    void aNameThatIsNotUtf8IsHandedOverByItsBytes();

private:
    void startPlayer();

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<PlayerHarness> h;
    std::unique_ptr<MprisService> service;
    // Both begin as unconnected handles, since QDBusConnection has no default constructor.
    QDBusConnection player{QString()};
    QDBusConnection second{QString()};
};

void TestHandOver::init()
{
    bus = std::make_unique<PrivateBus>();
    if (bus->address().isEmpty())
        QSKIP("dbus-daemon could not be started");
    player = bus->connect(QStringLiteral("running player"));
    second = bus->connect(QStringLiteral("second start"));
    QVERIFY(player.isConnected());
    QVERIFY(second.isConnected());
    h = std::make_unique<PlayerHarness>();
}

void TestHandOver::cleanup()
{
    // The service was built on the window's face, so it goes before the harness that holds the
    // window. The connections are closed by name before the daemon ends: connectToBus() returns an
    // open connection of the same name if there is one, and the next init() would then get this
    // test's bus instead of its own.
    service.reset();
    h.reset();
    player = QDBusConnection(QString());
    second = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("running player"));
    QDBusConnection::disconnectFromBus(QStringLiteral("second start"));
    bus.reset();
}

// Two files in the program's folder and one in a folder below it; the first
// plays, the window is minimized.
void TestHandOver::startPlayer()
{
    h->addFile(ScaleFile, "a.mid");
    h->addFile(ScaleFile, "b.mid");
    QVERIFY(QDir(h->programDir.path()).mkdir("more"));
    h->addFile(ScaleFile, "more/c.mid");
    h->start();
    h->controls().listFILE->setListIndex(0);
    h->window->listFILE_Click();
    // Half a second in, a later position of 500 tells that a.mid went on undisturbed, and 0 that a
    // file was opened afresh.
    h->output->renderMilliseconds(500);
    h->window->showMinimized();
    service = std::make_unique<MprisService>(h->window->face());
}

void TestHandOver::filesGoToTheRunningPlayerWhichComesToTheFront_data()
{
    QTest::addColumn<QStringList>("files");  // under the program's folder
    QTest::addColumn<QString>("playing");    // the file that plays afterwards, under it
    QTest::newRow("one file of another folder") << QStringList{"more/c.mid"} << "more/c.mid";
    QTest::newRow("several: the first plays") << QStringList{"b.mid", "more/c.mid"} << "b.mid";
    // The first is not there and the second is a folder, so the third plays, although b.mid after
    // it could play too.
    QTest::newRow("several: the first that can play")
        << QStringList{"missing.mid", "more", "more/c.mid", "b.mid"} << "more/c.mid";
    QTest::newRow("none: the window only comes to the front") << QStringList{} << "a.mid";
    QTest::newRow("none that can play") << QStringList{"missing.mid"} << "a.mid";
}

void TestHandOver::filesGoToTheRunningPlayerWhichComesToTheFront()
{
    QFETCH(QStringList, files);
    QFETCH(QString, playing);
    startPlayer();
    QVERIFY(service->publish(player));
    const QDir program(h->programDir.path());
    QStringList paths;
    for (const QString& file : files)
        paths << program.filePath(file);

    QCOMPARE(handOverToRunningPlayer(second, paths, 5000), HandOver::Done);

    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QVERIFY(!w.isMinimized());
    QCOMPARE(h->device->fileName(), QDir::toNativeSeparators(program.filePath(playing)));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->position(), playing == "a.mid" ? 500 : 0);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
}

void TestHandOver::aPlayerStillOnItsWayIsWaitedFor()
{
    startPlayer();
    // The timer can fire only if the hand-over lets events run on this thread while it waits; the
    // name appears after about 200 of the 5000 ms allowed.
    QTimer::singleShot(200, service.get(), [this] { QVERIFY(service->publish(player)); });

    QCOMPARE(handOverToRunningPlayer(second, {QDir(h->programDir.path()).filePath("b.mid")}, 5000), HandOver::Done);

    QCOMPARE(h->controls().listFILE->fileName(), QString("b.mid"));
    QVERIFY(!h->window->isMinimized());
}

void TestHandOver::withoutARunningPlayerNothingIsHandedOver()
{
    startPlayer();
    const QString file = QDir(h->programDir.path()).filePath("b.mid");
    QCOMPARE(handOverToRunningPlayer(second, {file}, 100), HandOver::NoPlayer);
    // No connection of this name was opened, so the handle is unconnected; that counts as no
    // player, not as no answer.
    QCOMPARE(handOverToRunningPlayer(QDBusConnection(QStringLiteral("no such bus")), {file}, 100), HandOver::NoPlayer);
    QCOMPARE(h->controls().listFILE->fileName(), QString("a.mid"));
    QVERIFY(h->window->isMinimized());
}

void TestHandOver::aFrozenPlayerIsGivenUpAfterOneWaitInAll()
{
    QProcess frozen;
    frozen.start(QStringLiteral(FROZEN_PLAYER), {bus->address()});
    QVERIFY(frozen.waitForStarted(5000));
    QVERIFY(frozen.waitForReadyRead(10000));
    // The line is printed after the name is taken, so the name has an owner when the hand-over
    // begins.
    QCOMPARE(frozen.readAllStandardOutput(), QByteArray("ready\n"));
    const QStringList files{QStringLiteral("/nowhere/a.mid"), QStringLiteral("/nowhere/b.mid"),
                            QStringLiteral("/nowhere/c.mid")};
    QElapsedTimer waited;
    waited.start();

    const HandOver result = handOverToRunningPlayer(second, files, 1000);

    // Read before the process is killed, so that its end is not counted. kill() works on a stopped
    // process, where a request to terminate would stay pending.
    const qint64 waitedMs = waited.elapsed();
    frozen.kill();
    frozen.waitForFinished(5000);
    QCOMPARE(result, HandOver::NoAnswer);
    // A wait for each file and one for the raise would be four.
    QVERIFY2(waitedMs < 2500, qPrintable(QStringLiteral("waited %1 ms").arg(waitedMs)));
}

// The address on the bus escapes the name's bytes; the running player opens
// those bytes, not the name as Qt would read it, which lies beside them.
void TestHandOver::aNameThatIsNotUtf8IsHandedOverByItsBytes()
{
    const QByteArray program = QFile::encodeName(h->programDir.path());
    const RemovedByBytes removed(program);
    const QByteArray folder = program + '/' + Latin1Name;
    const QByteArray file = folder + '/' + ShiftJisName + ".kar";
    makeFolderByBytes(folder);
    writeFileByBytes(file, ScaleFile.bytes);
    // Bytes that are not UTF-8 become replacement characters here, so this is another name on the
    // disk. With a file under each name, a player that opened the decoded one would play as well,
    // and the comparison of bytes below tells them apart.
    const QString asQtReadsIt = QString::fromUtf8(Latin1Name + '/' + ShiftJisName + ".kar");
    QVERIFY(QDir(h->programDir.path()).mkdir(QString::fromUtf8(Latin1Name)));
    h->addFile(ScaleFile, asQtReadsIt);
    startPlayer();
    QVERIFY(service->publish(player));

    QCOMPARE(handOverToRunningPlayer(second, {nameFromBytes(file)}, 5000), HandOver::Done);

    QCOMPARE(bytesOfName(h->device->fileName()), file);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(bytesOfName(h->controls().listDIR->path()), folder);
}

QTEST_MAIN(TestHandOver)
#include "tst_handover.moc"
