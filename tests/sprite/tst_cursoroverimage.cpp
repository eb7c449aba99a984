#include "IntegerRules.h"
#include "Twips.h"
#include "modSprite.h"

#include <QTest>

namespace {

struct PlacedCursor final : CursorPosition {
    QPoint at;
    QPoint position() const override { return at; }
};

} // namespace

// The form is not shown, so its frame is its inner area: the border and the
// caption come only from the difference between the twips per pixel and
// their 16-bit rounding.
class TestCursorOverImage : public QObject {
    Q_OBJECT

private slots:
    void insideOnlyStrictlyWithinTheEdges_data();
    void insideOnlyStrictlyWithinTheEdges();
    void borderRoundsTheFrameDifference_data();
    void borderRoundsTheFrameDifference();
    void errorAfterTheScaleChangeLeavesPixels();
};

void TestCursorOverImage::insideOnlyStrictlyWithinTheEdges_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<int>("expected");

    // The image's top-left corner lies at (130, 220) of the screen, its size 50 x 40.
    QTest::newRow("on the left edge") << QPoint(130, 240) << 0;
    QTest::newRow("one pixel inside the left edge") << QPoint(131, 240) << -1;
    QTest::newRow("on the right edge") << QPoint(180, 240) << 0;
    QTest::newRow("one pixel inside the right edge") << QPoint(179, 240) << -1;
    QTest::newRow("on the top edge") << QPoint(150, 220) << 0;
    QTest::newRow("one pixel inside the top edge") << QPoint(150, 221) << -1;
    QTest::newRow("on the bottom edge") << QPoint(150, 260) << 0;
    QTest::newRow("one pixel inside the bottom edge") << QPoint(150, 259) << -1;
    QTest::newRow("far away") << QPoint(5, 5) << 0;
}

void TestCursorOverImage::insideOnlyStrictlyWithinTheEdges()
{
    QFETCH(QPoint, cursor);
    QFETCH(int, expected);

    Form form;
    form.chooseTwipsPerPixel(TwipsPerPixel{15.0, 15.0});
    form.setGeometry(100, 200, 400, 300);
    PictureBox image(&form);
    form.setScaleMode(Form::Pixels);
    image.setGeometryUnits(30, 20, 50, 40);
    form.setScaleMode(Form::Twips);

    PlacedCursor placed;
    placed.at = cursor;
    QCOMPARE(CursorOverImage(form, image, placed), std::int16_t(expected));
    QCOMPARE(form.scaleMode(), std::int16_t(Form::Twips));
}

void TestCursorOverImage::borderRoundsTheFrameDifference_data()
{
    QTest::addColumn<int>("formWidth");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("caption");

    // At 12.5 twips per pixel, taken as 12, a form w pixels wide measures
    // w / 24 pixels more than its inner width; 240 pixels high, 10 more.
    QTest::newRow("difference 9 gives 4") << 216 << 4 << 2;
    QTest::newRow("difference 8.5 gives 4") << 204 << 4 << 2;
    QTest::newRow("difference 9.5 gives 5") << 228 << 5 << 0;
    // Rounded before it is halved: 11 / 2 rounded would give 6.
    QTest::newRow("difference 11 gives 5") << 264 << 5 << 0;
}

void TestCursorOverImage::borderRoundsTheFrameDifference()
{
    QFETCH(int, formWidth);
    QFETCH(int, border);
    QFETCH(int, caption);

    Form form;
    form.chooseTwipsPerPixel(TwipsPerPixel{12.5, 12.5});
    form.setScaleMode(Form::Pixels);
    form.setGeometry(96, 48, formWidth, 240);
    PictureBox image(&form);
    image.setGeometryUnits(30, 20, 50, 40);

    // The form's left and top, 96 and 48 pixels, are 100 and 50 pixels of 12 twips.
    const int left = 100 + border + 30;
    const int top = 50 + border + caption + 20;
    PlacedCursor cursor;
    cursor.at = QPoint(left + 1, top + 1);
    QCOMPARE(CursorOverImage(form, image, cursor), std::int16_t(-1));
    cursor.at = QPoint(left, top + 1);
    QCOMPARE(CursorOverImage(form, image, cursor), std::int16_t(0));
    cursor.at = QPoint(left + 1, top);
    QCOMPARE(CursorOverImage(form, image, cursor), std::int16_t(0));
    QCOMPARE(form.scaleMode(), std::int16_t(Form::Pixels));
}

void TestCursorOverImage::errorAfterTheScaleChangeLeavesPixels()
{
    Form form;
    form.chooseTwipsPerPixel(TwipsPerPixel{15.0, 15.0});
    form.setGeometry(40000, 0, 100, 100);
    PictureBox image(&form);
    PlacedCursor cursor;
    QVERIFY_THROWS_EXCEPTION(OverflowError, CursorOverImage(form, image, cursor));
    QCOMPARE(form.scaleMode(), std::int16_t(Form::Pixels));
}

QTEST_MAIN(TestCursorOverImage)
#include "tst_cursoroverimage.moc"
