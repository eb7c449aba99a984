/*
 * Compares the tooltips and the accessible names and values of the title strip, the position bar
 * and the two lists with fixed texts. A slot ending in _data fills a table, and Qt Test runs the
 * slot of the same name once for each row. The tests with a tune render sound to move the position
 * on, then call timLABEL_Timer() themselves so that the texts catch up without waiting for a
 * timer.
 */
#include "PlayerHarness.h"

#include "FolderList.h"
#include "PictureBox.h"
#include "PlayingTime.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QPushButton>
#include <QTest>

namespace {

// One note held for 72 seconds at 120 beats a minute: 144 beats of 96 ticks.
const Fixture LongFile{midibytes::file(0, 96, {midibytes::track("00903C40" "EC00803C00")})};

}  // namespace

// What the window tells beyond its pictures: tooltips, and what a screen reader reads.
class TestDescriptions : public QObject {
    Q_OBJECT

private slots:
    void elapsedAndTotalTime_data();
    void elapsedAndTotalTime();

    void titleStripAndBarTellWhatPlaysAndHowFar_data();
    void titleStripAndBarTellWhatPlaysAndHowFar();
    void stoppedPlayerTellsNoTime();
    void listsAreNamed();
};

void TestDescriptions::elapsedAndTotalTime_data()
{
    QTest::addColumn<int>("positionMs");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("the start") << 0 << 0 << "0:00 / 0:00";
    QTest::newRow("within the minute") << 42000 << 72000 << "0:42 / 1:12";
    // Times are cut to whole seconds and not rounded: 59999 ms is still 59 s, and 754999 ms in the
    // next row is 754 s, or 12:34.
    QTest::newRow("a second not yet full") << 59999 << 60000 << "0:59 / 1:00";
    QTest::newRow("ten minutes") << 605000 << 754999 << "10:05 / 12:34";
    // 3723 s is 1 h, 2 min and 3 s. Minutes get a leading zero only when hours stand before them.
    QTest::newRow("from an hour on") << 3723000 << 7200000 << "1:02:03 / 2:00:00";
    // A position below zero must read as zero, with no minus sign.
    QTest::newRow("before the start") << -250 << 1000 << "0:00 / 0:01";
}

void TestDescriptions::elapsedAndTotalTime()
{
    QFETCH(int, positionMs);
    QFETCH(int, lengthMs);
    QFETCH(QString, text);
    QCOMPARE(elapsedAndTotal(positionMs, lengthMs), text);
}

void TestDescriptions::titleStripAndBarTellWhatPlaysAndHowFar_data()
{
    QTest::addColumn<int>("renderedMs");
    QTest::addColumn<QString>("time");
    QTest::newRow("at its start") << 0 << "0:00 / 1:12";
    QTest::newRow("42 seconds in") << 42000 << "0:42 / 1:12";
    // 50 ms before the end, so the tune still plays and the text has not yet reached the full
    // length.
    QTest::newRow("near its end") << 71950 << "1:11 / 1:12";
}

void TestDescriptions::titleStripAndBarTellWhatPlaysAndHowFar()
{
    QFETCH(int, renderedMs);
    QFETCH(QString, time);
    PlayerHarness h;
    h.addFile(LongFile, "long tune.mid");
    h.start();
    frmMAIN& w = *h.window;
    const WindowControls ui(w);
    // Setting the row and calling the click handler stands in for a mouse click on the first file.
    ui.listFILE->setListIndex(0);
    w.listFILE_Click();
    // The position follows the sound rendered, not the clock, so the test can ask for an exact
    // value; the last check confirms it.
    h.output->renderMilliseconds(renderedMs);
    w.timLABEL_Timer();

    const QString tip = "long tune\n" + time;
    QCOMPARE(ui.picLABEL->toolTip(), tip);
    QCOMPARE(ui.picTIME->toolTip(), tip);

    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(ui.picLABEL);
    QVERIFY(strip);
    QCOMPARE(strip->text(QAccessible::Name), QString("long tune"));

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(ui.picTIME);
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::ProgressBar);
    QCOMPARE(bar->text(QAccessible::Name), QString("Position"));
    QCOMPARE(bar->text(QAccessible::Value), time);
    // The value interface counts in seconds and keeps the fraction: at 71950 ms it gives 71.95,
    // while the text says 1:11.
    QAccessibleValueInterface* value = bar->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 72.0);
    QCOMPARE(value->currentValue().toDouble(), h.device->position() / 1000.0);
    QCOMPARE(h.device->position(), renderedMs);
}

void TestDescriptions::stoppedPlayerTellsNoTime()
{
    PlayerHarness h;
    h.addFile(LongFile, "long tune.mid");
    h.start();
    frmMAIN& w = *h.window;
    const WindowControls ui(w);
    ui.listFILE->setListIndex(0);
    w.listFILE_Click();
    h.output->renderMilliseconds(5000);
    w.timLABEL_Timer();
    // Makes sure there is a text to lose; without it, the empty tooltips below would prove
    // nothing.
    QVERIFY(!ui.picTIME->toolTip().isEmpty());

    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);

    // No call of timLABEL_Timer() stands between the click and these checks, so stopping has to
    // clear the texts itself.
    QCOMPARE(ui.picLABEL->toolTip(), QString());
    QCOMPARE(ui.picTIME->toolTip(), QString());
    QCOMPARE(QAccessible::queryAccessibleInterface(ui.picLABEL)->text(QAccessible::Name), QString("Title"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(ui.picTIME);
    QCOMPARE(bar->valueInterface()->currentValue().toDouble(), 0.0);
    // The length goes back to zero as well, so the 72 seconds of the stopped tune do not linger as
    // a range.
    QCOMPARE(bar->valueInterface()->maximumValue().toDouble(), 0.0);
}

// The drive list is a combo box, which Qt names by its text on this platform.
void TestDescriptions::listsAreNamed()
{
    PlayerHarness h;
    h.start();
    const WindowControls ui = h.controls();
    // No file was added, so these names cannot come from what the lists contain.
    QCOMPARE(QAccessible::queryAccessibleInterface(ui.listDIR)->text(QAccessible::Name), QString("Folder"));
    QCOMPARE(QAccessible::queryAccessibleInterface(ui.listFILE)->text(QAccessible::Name), QString("Files"));
}

QTEST_MAIN(TestDescriptions)
#include "tst_descriptions.moc"
