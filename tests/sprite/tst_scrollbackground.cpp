/*
 * Checks ScrollBackground, which adds a step to the global offsets intBGX and intBGY, wraps each
 * by the size of the background and copies the background into the view from there. The tests
 * build a fixture, set the offsets they need, call the function and then read the offsets and the
 * view's pixels. The error cases also pin down the order of the work, since an offset stored
 * before an overflow keeps its new value.
 */
#include "IntegerRules.h"
#include "SpriteFixture.h"

#include <QTest>

// The view is 320 x 240 over a background of 640 x 480 (or the size a row
// names) in which every pixel differs from every other.
class TestScrollBackground : public QObject {
    Q_OBJECT

private slots:
    void viewShowsTheWrappedBackground_data();
    void viewShowsTheWrappedBackground();
    void stepLargerThanTheSourceWrapsOnce();
    void offsetSumOutOfRangeKeepsThatOffset();
    void copyOutOfRangeOverflows();
};

namespace {

struct ScrollFixture : SpriteFixture {
    explicit ScrollFixture(QSize source = QSize(640, 480))
    {
        view->setGeometryUnits(0, 0, 320, 240);
        form->picBGOriginal.setGeometryUnits(0, 1000, source.width(), source.height());
        form->picBGOriginal.setPicture(patternImage(source.width(), source.height()));
    }
};

} // namespace

void TestScrollBackground::viewShowsTheWrappedBackground_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("step");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("no edge") << QPoint(10, 20) << QPoint(5, 5) << QPoint(15, 25);
    QTest::newRow("no step redraws at the offset") << QPoint(15, 25) << QPoint(0, 0) << QPoint(15, 25);
    QTest::newRow("right edge: 240 columns from 400, 80 from 0") << QPoint(390, 0) << QPoint(10, 0)
                                                                   << QPoint(400, 0);
    QTest::newRow("view just reaching the right edge") << QPoint(320, 0) << QPoint(0, 0) << QPoint(320, 0);
    QTest::newRow("bottom edge") << QPoint(0, 300) << QPoint(0, 0) << QPoint(0, 300);
    // From 503 the view takes 137 columns and then 183 from column 0; from 398 it takes 82 rows
    // and then 158 from row 0.
    QTest::newRow("both edges") << QPoint(500, 400) << QPoint(3, -2) << QPoint(503, 398);
    // Wrapping starts only beyond the width, so 640 stays 640, although it shows the same pixels
    // as 0.
    QTest::newRow("offset of the source width is not wrapped") << QPoint(630, 0) << QPoint(10, 0)
                                                               << QPoint(640, 0);
    QTest::newRow("offset of 0 stays 0") << QPoint(5, 0) << QPoint(-5, 0) << QPoint(0, 0);
    // A negative offset gains the size once: -1 + 640 = 639 and -1 + 480 = 479.
    QTest::newRow("-1 from 0 gives the size less 1") << QPoint(0, 0) << QPoint(-1, -1) << QPoint(639, 479);
    QTest::newRow("past the width wraps") << QPoint(635, 470) << QPoint(10, 20) << QPoint(5, 10);
}

void TestScrollBackground::viewShowsTheWrappedBackground()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, step);
    QFETCH(QPoint, offset);

    ScrollFixture f;
    intBGX = std::int16_t(start.x());
    intBGY = std::int16_t(start.y());
    ScrollBackground(*f.view, f.form->picBGOriginal, std::int16_t(step.x()), std::int16_t(step.y()));
    QCOMPARE(intBGX, std::int16_t(offset.x()));
    QCOMPARE(intBGY, std::int16_t(offset.y()));

    const QImage source = patternImage(640, 480);
    const QImage shown = f.view->surface().image();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            QCOMPARE(shown.pixel(x, y), source.pixel((offset.x() + x) % 640, (offset.y() + y) % 480));
}

void TestScrollBackground::stepLargerThanTheSourceWrapsOnce()
{
    ScrollFixture f(QSize(100, 480));
    // From offset 0 the sum is 250, and one subtraction of 100 leaves 150, still beyond the width.
    // A full remainder would give 50.
    ScrollBackground(*f.view, f.form->picBGOriginal, 250, 0);
    QCOMPARE(intBGX, std::int16_t(150));
    QCOMPARE(intBGY, std::int16_t(0));
}

void TestScrollBackground::offsetSumOutOfRangeKeepsThatOffset()
{
    ScrollFixture f;
    intBGX = 32000;
    intBGY = 10;
    // 32000 + 1000 = 33000 exceeds 32767, and the horizontal sum comes first, so the vertical step
    // of 1 is not applied either.
    QVERIFY_THROWS_EXCEPTION(OverflowError, ScrollBackground(*f.view, f.form->picBGOriginal, 1000, 1));
    QCOMPARE(intBGX, std::int16_t(32000));
    QCOMPARE(intBGY, std::int16_t(10));

    intBGX = 10;
    intBGY = -32000;
    // Here the horizontal offset is already stored as 11 when -32000 - 1000 falls below -32768, so
    // a failed call can leave one offset moved.
    QVERIFY_THROWS_EXCEPTION(OverflowError, ScrollBackground(*f.view, f.form->picBGOriginal, 1, -1000));
    QCOMPARE(intBGX, std::int16_t(11));
    QCOMPARE(intBGY, std::int16_t(-32000));
}

void TestScrollBackground::copyOutOfRangeOverflows()
{
    ScrollFixture f(QSize(100, 100));
    intBGX = 32700;
    QVERIFY_THROWS_EXCEPTION(OverflowError, ScrollBackground(*f.view, f.form->picBGOriginal, 0, 0));
    // The wrap has stored 32700 - 100 = 32600 before the copy fails, and the error does not undo
    // it.
    QCOMPARE(intBGX, std::int16_t(32600));
}

QTEST_MAIN(TestScrollBackground)
#include "tst_scrollbackground.moc"
