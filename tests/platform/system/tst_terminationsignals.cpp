#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The signals are raised in the test's own process: each reaches the event
// loop as terminationRequested() instead of ending the process.
class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void signalBecomesARequestOnTheEventLoop_data();
    void signalBecomesARequestOnTheEventLoop();
    void signalIgnoredAtTheStartStaysIgnored();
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

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
