#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

// The signals are raised in the test's own process: each reaches the event
// loop as terminationRequested() instead of ending the process.
class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void signalBecomesARequestOnTheEventLoop_data();
    void signalBecomesARequestOnTheEventLoop();
    void signalIgnoredAtTheStartStaysIgnored();
    void laterSignalsAreOneRequestAndEndNothing();
    void endingIsHurriedOnlyOnceNothingIsLost_data();
    void endingIsHurriedOnlyOnceNothingIsLost();
};

void TestTerminationSignals::signalBecomesARequestOnTheEventLoop_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestTerminationSignals::signalBecomesARequestOnTheEventLoop()
{
    QFETCH(int, number);
    TerminationSignals termination;
    QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
    QVERIFY(!termination.isRequested());

    // Before the event loop runs, the request waits for it.
    QVERIFY(std::raise(number) == 0);
    QCOMPARE(requested.count(), 0);
    QTRY_COMPARE(requested.count(), 1);
    QVERIFY(termination.isRequested());
    QCoreApplication::processEvents();
    QCOMPARE(requested.count(), 1);
}

void TestTerminationSignals::signalIgnoredAtTheStartStaysIgnored()
{
    const auto before = std::signal(SIGINT, SIG_IGN);
    {
        TerminationSignals termination;
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        // raise() runs a handler before it returns, so one pass of the loop
        // would see what it wrote.
        QVERIFY(std::raise(SIGINT) == 0);
        QCoreApplication::processEvents();
        QCOMPARE(requested.count(), 0);
        QVERIFY(!termination.isRequested());
    }
    QVERIFY(std::signal(SIGINT, before) == SIG_IGN);
}

// A session that logs out, or kill run twice, sends a second signal while the
// first one's ending runs: it must not cut the ending short.
void TestTerminationSignals::laterSignalsAreOneRequestAndEndNothing()
{
    TerminationSignals termination;
    QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
    QVERIFY(std::raise(SIGTERM) == 0);
    QVERIFY(!termination.isHurried());
    QVERIFY(std::raise(SIGTERM) == 0);
    QVERIFY(std::raise(SIGINT) == 0);
    QVERIFY(termination.isHurried());
    QTRY_COMPARE(requested.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(requested.count(), 1);
}

namespace {

// What a child process returns when its steps leave it running.
constexpr int WentOn = 100;

// How a child process that takes the steps ends: its exit status, or minus the
// signal that ended it. The steps: "signal" raises SIGTERM, "saved" says that
// nothing is lost by ending at once.
int endingOf(std::chrono::milliseconds patience, const QStringList& steps)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        TerminationSignals termination(patience);
        for (const QString& step : steps) {
            if (step == "signal")
                std::raise(SIGTERM);
            else
                termination.endQuicklyFromHere();
        }
        ::_exit(WentOn);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace

void TestTerminationSignals::endingIsHurriedOnlyOnceNothingIsLost_data()
{
    QTest::addColumn<int>("patienceMs");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("ending");

    const int patient = int(TerminationSignals::DefaultPatience.count());
    QTest::newRow("one signal: the ending goes on") << patient << QStringList{"signal", "saved"} << WentOn;
    QTest::newRow("two signals before the save: the ending goes on to the save")
        << patient << QStringList{"signal", "signal"} << WentOn;
    QTest::newRow("two signals, then the save: the end comes at once after it")
        << patient << QStringList{"signal", "signal", "saved"} << 0;
    QTest::newRow("a signal after the save: the end comes at once")
        << patient << QStringList{"signal", "saved", "signal"} << 0;
    QTest::newRow("a second signal once the ending has hung: the signal ends it")
        << 0 << QStringList{"signal", "signal"} << -SIGTERM;
}

void TestTerminationSignals::endingIsHurriedOnlyOnceNothingIsLost()
{
    QFETCH(int, patienceMs);
    QFETCH(QStringList, steps);
    QFETCH(int, ending);
    QCOMPARE(endingOf(std::chrono::milliseconds(patienceMs), steps), ending);
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
