#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

// The real program, started twice from a folder of its own: the second start
// ends at once and leaves the settings file as it was, also where the runtime
// folder cannot hold the lock; only where no folder can does it run without.
class TestSecondInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartEndsAndLeavesTheSettingsAlone();
    void runtimeFolderThatCannotHoldTheLockFallsBack();
    void withNoFolderForALockTheProgramRunsAndSaysSo();
    void fallbackFolderThatIsALinkIsNotFollowed();

private:
    // The program copied into a folder of its own, with an environment whose
    // runtime and temporary folders lie under a plain file, where nothing can
    // be made; cacheHome is the user's cache folder.
    struct Start {
        QTemporaryDir dir;
        QString program;
        QProcessEnvironment env;
    };
    static void prepare(Start& start, const QString& cacheHome);
};

void TestSecondInstance::prepare(Start& start, const QString& cacheHome)
{
    QVERIFY(start.dir.isValid());
    start.program = start.dir.filePath("orvalle");
    QVERIFY(QFile::copy(QStringLiteral(ORVALLE_PROGRAM), start.program));
    QFile plain(start.dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    start.env = QProcessEnvironment::systemEnvironment();
    start.env.insert("QT_QPA_PLATFORM", "offscreen");
    start.env.insert("HOME", start.dir.path());
    start.env.insert("XDG_RUNTIME_DIR", start.dir.filePath("plain/run"));
    start.env.insert("TMPDIR", start.dir.filePath("plain"));
    start.env.insert("XDG_CACHE_HOME", cacheHome);
}

void TestSecondInstance::secondStartEndsAndLeavesTheSettingsAlone()
{
    QTemporaryDir programDir;
    QTemporaryDir runtimeDir;
    QVERIFY(programDir.isValid() && runtimeDir.isValid());
    QVERIFY(QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString program = programDir.filePath("orvalle");
    QVERIFY(QFile::copy(QStringLiteral(ORVALLE_PROGRAM), program));

    const QString settings = programDir.filePath("Inital.dat");
    const QByteArray stored = " 4500\r\n 3000\r\n" + QFile::encodeName(programDir.path()) + "\r\n1\r\n1\r\n";
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(stored), stored.size());
    }
    const QDateTime storedAt = QFileInfo(settings).lastModified();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtimeDir.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtimeDir.filePath("orvalle.lock")), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    const bool ended = second.waitForFinished(20000);

    first.kill();
    first.waitForFinished();

    QVERIFY(ended);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
    QCOMPARE(QFileInfo(settings).lastModified(), storedAt);
    QCOMPARE(QDir(programDir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"Inital.dat", "orvalle"}));
}

// With a runtime folder that cannot be written, every start used to run.
void TestSecondInstance::runtimeFolderThatCannotHoldTheLockFallsBack()
{
    Start start;
    prepare(start, start.dir.filePath("cache"));
    const QString lock = start.dir.filePath("cache/orvalle/orvalle.lock");

    QProcess first;
    first.setProcessEnvironment(start.env);
    first.start(start.program, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);

    QProcess second;
    second.setProcessEnvironment(start.env);
    second.start(start.program, {});
    const bool ended = second.waitForFinished(20000);
    const bool firstRuns = first.state() == QProcess::Running;
    first.kill();
    first.waitForFinished();

    QVERIFY(ended);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(firstRuns);
    QVERIFY(first.readAllStandardError().indexOf("no instance lock") < 0);
}

void TestSecondInstance::withNoFolderForALockTheProgramRunsAndSaysSo()
{
    Start start;
    prepare(start, start.dir.filePath("plain/cache"));
    QProcess only;
    only.setProcessEnvironment(start.env);
    only.start(start.program, {});
    QVERIFY(only.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += only.readAllStandardError()).contains("no instance lock can be made"), 20000);
    // It runs on as any start does: ended from outside, it saves its settings.
    only.terminate();
    QVERIFY(only.waitForFinished(20000));
    QCOMPARE(only.exitStatus(), QProcess::NormalExit);
    QCOMPARE(only.exitCode(), 0);
    QVERIFY(QFileInfo(start.dir.filePath("Inital.dat")).isFile());
}

// Made by someone else before the first start, the fallback folder led to a
// folder of the user's where a lock of a live process's stood: every start
// ended at once, with no window and no message.
void TestSecondInstance::fallbackFolderThatIsALinkIsNotFollowed()
{
    Start start;
    prepare(start, start.dir.filePath("plain/cache"));
    QVERIFY(QDir(start.dir.path()).mkdir("tmp") && QDir(start.dir.path()).mkdir("users"));
    start.env.insert("TMPDIR", start.dir.filePath("tmp"));
    // Where Qt makes a runtime folder when the user's cannot be used.
    QFile plain(start.dir.filePath(
        QStringLiteral("tmp/runtime-%1").arg(QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name))));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QLockFile users(start.dir.filePath("users/orvalle.lock"));
    QVERIFY(users.tryLock(0));
    const QString fallback = start.dir.filePath(QStringLiteral("tmp/orvalle-%1").arg(::getuid()));
    QVERIFY(QFile::link(start.dir.filePath("users"), fallback));

    QProcess only;
    only.setProcessEnvironment(start.env);
    only.start(start.program, {});
    QVERIFY(only.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += only.readAllStandardError()).contains("a second start will not be noticed"),
                             20000);
    const bool runs = only.state() == QProcess::Running;
    only.terminate();
    QVERIFY(only.waitForFinished(20000));

    QVERIFY(runs);
    QVERIFY2(said.contains(QFile::encodeName(fallback) + ": a symbolic link"), said.constData());
    QVERIFY2(said.contains("the check for a running instance is given up"), said.constData());
    QCOMPARE(only.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSecondInstance)
#include "tst_secondinstance.moc"
