/*
 * Copies the program into a temporary folder beside a prepared settings file, starts it, waits for
 * its lock file, then starts it again and compares exit state, file and folder.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program, started twice from a folder of its own: the second start
// ends at once and leaves the settings file as it was.
class TestSecondInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartEndsAndLeavesTheSettingsAlone();
};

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
    // Read before either start, so even a rewrite with identical bytes shows up as a newer time.
    const QDateTime storedAt = QFileInfo(settings).lastModified();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtimeDir.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    // Without this wait the two processes would race, and the second might be the one that takes
    // the lock.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtimeDir.filePath("orvalle.lock")), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    // Kept in a variable because a failing QVERIFY returns at once, which would skip the kill
    // below.
    const bool ended = second.waitForFinished(20000);

    // A killed process runs no exit code, so the first one cannot write settings on its way out.
    first.kill();
    first.waitForFinished();

    QVERIFY(ended);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
    QCOMPARE(QFileInfo(settings).lastModified(), storedAt);
    // Hidden files count too, so a stray dot file fails the comparison; entryList sorts by name.
    QCOMPARE(QDir(programDir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"Inital.dat", "orvalle"}));
}

QTEST_GUILESS_MAIN(TestSecondInstance)
#include "tst_secondinstance.moc"
