#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>

#include <sys/types.h>

// The real program, ended from outside by two signals half a millisecond apart, as a session
// that logs out or kill run twice sends them. The second used to end the ending that the
// first began, before the settings were saved: the file was never written.
class TestTwoSignals : public QObject {
    Q_OBJECT

private slots:
    void twoSignalsInARowKeepTheSettings_data();
    void twoSignalsInARowKeepTheSettings();
};

namespace {

// Whether the process runs the program and catches SIGTERM: until then a signal would end
// it where it stands, and until the program is started it is a copy of this test.
bool catchesTermination(qint64 pid)
{
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "orvalle" || !status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

void waitNanoseconds(long nanoseconds)
{
    timespec wait{0, nanoseconds};
    while (::nanosleep(&wait, &wait) != 0) {
    }
}

}  // namespace

void TestTwoSignals::twoSignalsInARowKeepTheSettings_data()
{
    QTest::addColumn<int>("afterMs");  // how long after the program catches them they come
    for (int run = 1; run <= 3; ++run) {
        QTest::addRow("as soon as it catches them, run %d", run) << 0;
        QTest::addRow("as the window comes up, run %d", run) << 30;
        QTest::addRow("with the window up, run %d", run) << 300;
    }
}

void TestTwoSignals::twoSignalsInARowKeepTheSettings()
{
    QFETCH(int, afterMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("app") && QDir(dir.path()).mkdir("run") && QDir(dir.path()).mkdir("home"));
    QVERIFY(QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString program = dir.filePath("app/orvalle");
    QVERIFY(QFile::copy(QStringLiteral(ORVALLE_PROGRAM), program));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    env.insert("XDG_CACHE_HOME", dir.filePath("home/.cache"));
    QProcess player;
    player.setProcessEnvironment(env);
    player.start(program, {});
    QVERIFY(player.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(player.processId()), 20000);
    QTest::qWait(afterMs);

    const pid_t pid = static_cast<pid_t>(player.processId());
    QVERIFY(::kill(pid, SIGTERM) == 0);
    waitNanoseconds(500'000);
    QVERIFY(::kill(pid, SIGTERM) == 0);
    const bool ended = player.waitForFinished(20000);
    if (!ended)
        player.kill();

    QVERIFY(ended);
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(player.exitCode(), 0);
    QFile settings(dir.filePath("app/Inital.dat"));
    QVERIFY2(settings.open(QIODevice::ReadOnly), "the settings were not saved");
    const QByteArrayList lines = settings.readAll().split('\n');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[2], QFile::encodeName(dir.filePath("app")) + '\r');
}

QTEST_GUILESS_MAIN(TestTwoSignals)
#include "tst_twosignals.moc"
