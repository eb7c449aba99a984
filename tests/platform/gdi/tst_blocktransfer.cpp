/*
 * Checks bitBlt, getPixel and setPixel on Surface objects that are reached through their handles.
 * The surfaces are small enough to compare pixel by pixel, and source pixels carry their own
 * position in their colour, so a shifted copy is told from a right one. A handle works only while
 * its Surface lives, so the tests keep the object in scope for as long as they draw. The last test
 * goes through the same calls at a device pixel ratio of two, looking at logical pixels through
 * the handle and at device pixels through image().
 */
#include "BlockTransfer.h"

#include <QTest>

#include <memory>

// Surfaces 4 x 3; the destination starts with every pixel 0x111111 and the
// source has pixel (x, y) = colourRef(x * 16 + 1, y * 16 + 1, 0x0F).
class TestBlockTransfer : public QObject {
    Q_OBJECT

private slots:
    void clipsToBothSurfaces_data();
    void clipsToBothSurfaces();
    void operationsActOnRedGreenAndBlue_data();
    void operationsActOnRedGreenAndBlue();
    void overlappingTransferWithinOneSurfaceReadsTheOldPixels();
    void handleOfNoSurfaceFails();
    void pixelsOutsideTheSurfaceAreInvalid();
    void atARatioOfTwoEveryCallActsOnWholeLogicalPixels();
};

namespace {

// The same grey the destinations are filled with, so a pixel that bitBlt left alone compares equal
// to it.
constexpr ColourRef Untouched = colourRef(0x11, 0x11, 0x11);

ColourRef sourcePixel(int x, int y)
{
    // Pixel (3, 2) is (49, 33, 15), for example. The fixed blue keeps pixel (1, 1), which is (17,
    // 17, 15), apart from Untouched, which is (17, 17, 17).
    return colourRef(x * 16 + 1, y * 16 + 1, 0x0F);
}

// The caller owns the surface and must hold on to the pointer while it uses the handle.
std::unique_ptr<Surface> sourceSurface()
{
    auto surface = std::make_unique<Surface>(QSize(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            setPixel(surface->handle(), x, y, sourcePixel(x, y));
    return surface;
}

} // namespace

void TestBlockTransfer::clipsToBothSurfaces_data()
{
    QTest::addColumn<QRect>("block");     // destination x, y and the size
    QTest::addColumn<QPoint>("from");     // source position
    QTest::addColumn<QRect>("written");   // destination pixels that change

    QTest::newRow("inside") << QRect(1, 1, 2, 2) << QPoint(0, 0) << QRect(1, 1, 2, 2);
    // The block spans columns 2 to 5 and rows 1 to 4, of which columns 2 to 3 and rows 1 to 2
    // exist.
    QTest::newRow("past the destination's right and bottom") << QRect(2, 1, 4, 4) << QPoint(0, 0) << QRect(2, 1, 2, 2);
    // Clipping on the left and top must move the source along: destination (0, 0) is the block's
    // (1, 2) and takes source pixel (1, 2).
    QTest::newRow("before the destination's left and top") << QRect(-1, -2, 3, 3) << QPoint(0, 0) << QRect(0, 0, 2, 1);
    QTest::newRow("source past its right") << QRect(0, 0, 4, 1) << QPoint(2, 0) << QRect(0, 0, 2, 1);
    // Destination (x, y) reads source (x - 2, y - 1), which exists from x = 2 and y = 1 on; within
    // a 3 x 3 block that leaves column 2 of rows 1 and 2.
    QTest::newRow("source before its left and top") << QRect(0, 0, 3, 3) << QPoint(-2, -1) << QRect(2, 1, 1, 2);
    // This row and the two after it write nothing, and a default QRect contains no point, so the
    // whole destination is expected untouched.
    QTest::newRow("zero width") << QRect(0, 0, 0, 3) << QPoint(0, 0) << QRect();
    QTest::newRow("negative height") << QRect(0, 0, 2, -2) << QPoint(0, 0) << QRect();
    QTest::newRow("wholly outside") << QRect(10, 0, 2, 2) << QPoint(0, 0) << QRect();
}

void TestBlockTransfer::clipsToBothSurfaces()
{
    QFETCH(QRect, block);
    QFETCH(QPoint, from);
    QFETCH(QRect, written);

    const auto source = sourceSurface();
    Surface dest(QSize(4, 3), QColor(0x11, 0x11, 0x11));
    // The result is checked for all rows alike: a block that clipping leaves empty still counts as
    // success.
    QVERIFY(bitBlt(dest.handle(), block.x(), block.y(), block.width(), block.height(), source->handle(), from.x(),
                   from.y(), SRCCOPY));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const ColourRef expected = written.contains(x, y)
                                           ? sourcePixel(x - block.x() + from.x(), y - block.y() + from.y())
                                           : Untouched;
            QCOMPARE(getPixel(dest.handle(), x, y), expected);
        }
}

void TestBlockTransfer::operationsActOnRedGreenAndBlue_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<ColourRef>("expected");

    QTest::newRow("SRCCOPY") << int(SRCCOPY) << colourRef(0x0F, 0xF0, 0x3C);
    // Bit by bit per channel: 0x0F & 0x55 = 0x05, 0xF0 & 0x55 = 0x50, 0x3C & 0x16 = 0x14. With
    // SRCPAINT the same pairs are or-ed to 0x5F, 0xF5 and 0x3E.
    QTest::newRow("SRCAND") << int(SRCAND) << colourRef(0x05, 0x50, 0x14);
    QTest::newRow("SRCPAINT") << int(SRCPAINT) << colourRef(0x5F, 0xF5, 0x3E);
}

void TestBlockTransfer::operationsActOnRedGreenAndBlue()
{
    QFETCH(int, op);
    QFETCH(ColourRef, expected);

    Surface source(QSize(1, 1));
    Surface dest(QSize(1, 1));
    setPixel(source.handle(), 0, 0, colourRef(0x0F, 0xF0, 0x3C));
    setPixel(dest.handle(), 0, 0, colourRef(0x55, 0x55, 0x16));
    QVERIFY(bitBlt(dest.handle(), 0, 0, 1, 1, source.handle(), 0, 0, RasterOp(op)));
    QCOMPARE(getPixel(dest.handle(), 0, 0), expected);
    // The operation is for the three colours only; the pixel has to stay opaque.
    QCOMPARE(qAlpha(dest.image().pixel(0, 0)), 255);
}

void TestBlockTransfer::overlappingTransferWithinOneSurfaceReadsTheOldPixels()
{
    const auto surface = sourceSurface();
    // The block moves one column to the right over itself. A plain copy from left to right would
    // read column 1 after overwriting it and smear column 0 across the row.
    QVERIFY(bitBlt(surface->handle(), 1, 0, 3, 3, surface->handle(), 0, 0, SRCCOPY));
    for (int y = 0; y < 3; ++y) {
        QCOMPARE(getPixel(surface->handle(), 0, y), sourcePixel(0, y));
        for (int x = 1; x < 4; ++x)
            QCOMPARE(getPixel(surface->handle(), x, y), sourcePixel(x - 1, y));
    }
}

void TestBlockTransfer::handleOfNoSurfaceFails()
{
    // Keeps the number of a surface that is destroyed at the end of the inner block.
    SurfaceHandle gone = 0;
    {
        Surface surface(QSize(2, 2));
        gone = surface.handle();
    }
    Surface dest(QSize(2, 2), Qt::white);
    QVERIFY(!bitBlt(dest.handle(), 0, 0, 2, 2, gone, 0, 0, SRCCOPY));
    QVERIFY(!bitBlt(0, 0, 0, 2, 2, dest.handle(), 0, 0, SRCCOPY));
    // Both handles are valid here, so the call is refused for its raster operation alone.
    QVERIFY(!bitBlt(dest.handle(), 0, 0, 2, 2, dest.handle(), 0, 0, RasterOp(0x00330008)));
    // None of the refused calls may have changed the destination.
    QCOMPARE(getPixel(dest.handle(), 1, 1), colourRef(255, 255, 255));
    QCOMPARE(getPixel(gone, 0, 0), CLR_INVALID);
    QCOMPARE(setPixel(gone, 0, 0, 0), CLR_INVALID);

    Surface later(QSize(2, 2));
    // A number is not handed out again at once, or a stale handle would draw on the new surface.
    QVERIFY(later.handle() != gone);
}

void TestBlockTransfer::pixelsOutsideTheSurfaceAreInvalid()
{
    Surface surface(QSize(3, 2), Qt::black);
    QCOMPARE(CLR_INVALID, ColourRef(0xFFFFFFFF));
    QCOMPARE(getPixel(surface.handle(), 3, 0), CLR_INVALID);
    QCOMPARE(getPixel(surface.handle(), 0, -1), CLR_INVALID);
    QCOMPARE(setPixel(surface.handle(), -1, 0, colourRef(1, 2, 3)), CLR_INVALID);
    // (2, 1) is the last pixel of a 3 x 2 surface; a successful setPixel returns the colour it
    // set.
    QCOMPARE(setPixel(surface.handle(), 2, 1, colourRef(1, 2, 3)), colourRef(1, 2, 3));
    QCOMPARE(getPixel(surface.handle(), 2, 1), colourRef(1, 2, 3));
    QCOMPARE(surface.image().pixel(2, 1), qRgb(1, 2, 3));
}

// A surface for a screen of device pixel ratio 2 holds 2 x 2 pixels for each
// of its own; places stay in its own pixels.
void TestBlockTransfer::atARatioOfTwoEveryCallActsOnWholeLogicalPixels()
{
    Surface source(QSize(4, 3), Qt::black, 2.0);
    Surface dest(QSize(4, 3), QColor(0x11, 0x11, 0x11), 2.0);
    QCOMPARE(source.size(), QSize(4, 3));
    // size() stays in logical pixels while the image holds the doubled 8 x 6.
    QCOMPARE(source.image().size(), QSize(8, 6));
    QCOMPARE(source.image().devicePixelRatio(), 2.0);

    const ColourRef red = colourRef(255, 0, 0);
    QCOMPARE(setPixel(source.handle(), 1, 1, red), red);
    QCOMPARE(getPixel(source.handle(), 1, 1), red);
    QCOMPARE(getPixel(source.handle(), 2, 1), colourRef(0, 0, 0));
    // Logical pixel (1, 1) is device columns 2 and 3 of rows 2 and 3, the ones whose halves are
    // both 1.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(source.image().pixel(x, y), (x / 2 == 1 && y / 2 == 1) ? qRgb(255, 0, 0) : qRgb(0, 0, 0));

    // Logical (1, 1) to (3, 0): device pixels 6 and 7 of rows 0 and 1.
    QVERIFY(bitBlt(dest.handle(), 3, 0, 1, 1, source.handle(), 1, 1, SRCCOPY));
    QCOMPARE(getPixel(dest.handle(), 3, 0), red);
    QCOMPARE(dest.image().pixel(6, 1), qRgb(255, 0, 0));
    QCOMPARE(dest.image().pixel(5, 1), qRgb(0x11, 0x11, 0x11));
    QCOMPARE(dest.image().pixel(7, 2), qRgb(0x11, 0x11, 0x11));
    // Clipped in logical pixels: a block past the edge writes only what lies inside.
    QVERIFY(bitBlt(dest.handle(), 3, 2, 3, 3, source.handle(), 0, 0, SRCAND));
    QCOMPARE(getPixel(dest.handle(), 3, 2), colourRef(0, 0, 0));
    QCOMPARE(getPixel(dest.handle(), 2, 2), Untouched);

    // Between surfaces of two ratios the block is scaled, so it covers the same logical pixels.
    Surface single(QSize(4, 3), Qt::white);
    QVERIFY(bitBlt(single.handle(), 0, 0, 2, 2, source.handle(), 0, 0, SRCCOPY));
    QCOMPARE(getPixel(single.handle(), 1, 1), red);
    QCOMPARE(getPixel(single.handle(), 0, 1), colourRef(0, 0, 0));
    QCOMPARE(getPixel(single.handle(), 2, 1), colourRef(255, 255, 255));
    // Pixel (2, 2) of the single surface lies outside the block copied before and is still white;
    // it grows to 2 x 2 device pixels.
    QVERIFY(bitBlt(dest.handle(), 0, 0, 1, 1, single.handle(), 2, 2, SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            QCOMPARE(dest.image().pixel(x, y), qRgb(255, 255, 255));
}

// No application object is created, so the code under test has to do without one, as QImage can.
QTEST_APPLESS_MAIN(TestBlockTransfer)
#include "tst_blocktransfer.moc"
