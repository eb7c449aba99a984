/*
 * Checks SpriteMakeMask, SpritePut, SpriteMove and SpriteRestore pixel by pixel on the picture
 * boxes of a fixture. Each test builds a fresh fixture, sets the scroll offsets, scale modes or
 * record fields it needs, calls a routine and compares whole pictures with ones computed here in
 * plain loops. Input and expectation share one ring shape through opaque(), so a change to that
 * shape moves both together. intBGX and intBGY are not fixture members, so a value set in one test
 * outlives that test's fixture object.
 */
#include "IntegerRules.h"
#include "SpriteFixture.h"

#include <QTest>

#include <stdexcept>

// The sprite is 32 x 32: opaque in a ring around its centre (mask black,
// image in colour), transparent elsewhere (mask white, image black). The view
// shows a pattern that no image pixel equals.
class TestSpriteDrawing : public QObject {
    Q_OBJECT

private slots:
    void makeMaskFollowsTheKeyColour_data();
    void makeMaskFollowsTheKeyColour();
    void makeMaskOnAnEmptyElementChangesNothing();
    void makeMaskErrorInTheLoopLeavesPixelScale();
    void putShowsTheImageOnlyWhereTheMaskIsBlack_data();
    void putShowsTheImageOnlyWhereTheMaskIsBlack();
    void putIgnoresARecordThatIsNotReady_data();
    void putIgnoresARecordThatIsNotReady();
    void putOverflowKeepsThePositionAndDrawsNothing();
    void moveByNothingRedrawsInPlace();
    void moveOverflowChangesNothing();
    void restoreCopiesToTheRecordPositionWhateverTheScroll();
};

namespace {

constexpr int Size = SpriteFixture::SpriteSize;
constexpr ColourRef Key = colourRef(255, 0, 255);

// Compares squared distances from (16, 16), which keeps the test in integers: the ring runs from
// radius 6 up to, but not including, 14. The centre gives 0 and is transparent, (16, 23) gives 49
// and is opaque. Column 31 gives at least 225, so it is transparent from top to bottom.
bool opaque(int x, int y)
{
    const int dx = x - Size / 2;
    const int dy = y - Size / 2;
    const int distance = dx * dx + dy * dy;
    return distance >= 36 && distance < 196;
}

// Green carries the column and blue the row, so no two opaque pixels are alike and a shifted or
// mirrored copy cannot pass a comparison.
QImage spriteImage()
{
    QImage image(Size, Size, QImage::Format_RGB32);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            image.setPixel(x, y, opaque(x, y) ? qRgb(200, 10 + x, 10 + y) : qRgb(0, 0, 0));
    return image;
}

QImage spriteMask()
{
    QImage mask(Size, Size, QImage::Format_RGB32);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            mask.setPixel(x, y, opaque(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return mask;
}

// Larger both ways than the 640 x 480 by which the put tests expect positions to wrap, so a
// wrapped sprite still lies whole inside the view: 607 + 32 = 639 and 447 + 32 = 479.
QImage viewPattern()
{
    return patternImage(700, 500, 3);
}

struct DrawingFixture : SpriteFixture {
    SpriteInfo sprite;

    // The source pictures are in place before create() makes the record, the order the mask tests
    // keep too. The view gets its pattern as a picture, and the move tests count on cls() bringing
    // that picture back.
    DrawingFixture()
    {
        imageSource->setPicture(spriteImage());
        maskSource->setPicture(spriteMask());
        sprite = create();
        view->setPicture(viewPattern());
    }

    // What the view must show with the sprite drawn at (x, y) of the view.
    static QImage composite(const QImage& under, int x, int y)
    {
        // Starts from the untouched background and overwrites it at opaque pixels alone. The
        // bounds test does the clipping: at x = 690 in a view 700 wide, sprite columns 0 to 9 land
        // and the rest are dropped.
        QImage expected = under;
        const QImage image = spriteImage();
        for (int j = 0; j < Size; ++j)
            for (int i = 0; i < Size; ++i)
                if (opaque(i, j) && expected.rect().contains(x + i, y + j))
                    expected.setPixel(x + i, y + j, image.pixel(i, j));
        return expected;
    }
};

} // namespace

void TestSpriteDrawing::makeMaskFollowsTheKeyColour_data()
{
    QTest::addColumn<QImage>("picture");

    QImage none = patternImage(Size, Size, 1);
    QImage all(Size, Size, QImage::Format_RGB32);
    all.fill(rgbOf(Key));
    // Keeps the pattern inside the ring and puts the key colour everywhere else. The near miss set
    // afterwards lies at squared distance 49, inside the ring, so it replaces a pattern pixel and
    // must survive as an opaque one.
    QImage some = none;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            if (!opaque(x, y))
                some.setPixel(x, y, rgbOf(Key));
    // Next to the key colour, but not it: only exact equality counts.
    some.setPixel(Size / 2, Size / 2 + 7, qRgb(255, 0, 254));

    QTest::newRow("no pixel of the key colour") << none;
    QTest::newRow("some pixels of the key colour") << some;
    QTest::newRow("every pixel of the key colour") << all;
}

void TestSpriteDrawing::makeMaskFollowsTheKeyColour()
{
    QFETCH(QImage, picture);

    SpriteFixture f;
    f.imageSource->setPicture(picture);
    // Grey is neither of the two colours a mask may hold, so a mask pixel the routine fails to
    // write shows up in the comparison.
    QImage grey(Size, Size, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    f.maskSource->setPicture(grey);
    const SpriteInfo sprite = f.create();
    // A mode other than Pixels, so that the comparison after the call can tell a restored scale
    // mode from one left in pixels.
    f.form->picSpriteImage[1].setScaleMode(PictureBox::Twips);

    SpriteMakeMask(*f.form, sprite.intIndex, Key);

    QCOMPARE(f.form->picSpriteImage[1].scaleMode(), std::int16_t(PictureBox::Twips));
    const QImage image = f.form->picSpriteImage[1].surface().image();
    const QImage mask = f.form->picSpriteMask[1].surface().image();
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // The key colour (255, 0, 255) must become black in the image and white in the mask.
            // (255, 0, 254) must stay as it is in the image and be black in the mask.
            const bool key = colourRef(picture.pixel(x, y)) == Key;
            QCOMPARE(image.pixel(x, y), key ? qRgb(0, 0, 0) : picture.pixel(x, y));
            QCOMPARE(mask.pixel(x, y), key ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
}

void TestSpriteDrawing::makeMaskOnAnEmptyElementChangesNothing()
{
    SpriteFixture f;
    QImage grey(Size, Size, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    f.maskSource->setPicture(grey);
    f.imageSource->setPicture(grey);
    const SpriteInfo sprite = f.create();
    PictureBox& image = f.form->picSpriteImage[1];
    // With no width there is no pixel to visit. The image holds the very colour passed as the key
    // below, so one visited pixel would be enough to turn grey mask pixels white.
    image.setWidthUnits(0);
    image.setScaleMode(PictureBox::Twips);

    SpriteMakeMask(*f.form, sprite.intIndex, colourRef(128, 128, 128));

    QCOMPARE(image.scaleMode(), std::int16_t(PictureBox::Twips));
    QCOMPARE(f.form->picSpriteMask[1].surface().image(), grey);
}

void TestSpriteDrawing::makeMaskErrorInTheLoopLeavesPixelScale()
{
    SpriteFixture f;
    // Element 5 is loaded in the image array and not in the mask array, which is what raises
    // std::out_of_range.
    PictureBox& image = f.form->picSpriteImage.load(5);
    image.setScaleMode(PictureBox::Twips);
    setPixel(image.hdc(), 0, 0, Key);
    const QImage before = image.surface().image();
    // The image pixel turns black before the missing mask element is reached.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, SpriteMakeMask(*f.form, 5, Key));
    // The mode was Twips before the call, so Pixels shows that the exception came between the
    // switch to pixels and the switch back.
    QCOMPARE(image.scaleMode(), std::int16_t(PictureBox::Pixels));
    QImage expected = before;
    expected.setPixel(0, 0, qRgb(0, 0, 0));
    QCOMPARE(image.surface().image(), expected);
}

void TestSpriteDrawing::putShowsTheImageOnlyWhereTheMaskIsBlack_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<QPoint>("drawnAt");

    QTest::newRow("inside the view") << 10 << 5 << 0 << 0 << QPoint(10, 5);
    QTest::newRow("less the scroll offset") << 150 << 60 << 100 << 50 << QPoint(50, 10);
    // Sprite column 31, the one still in view, is wholly transparent, so the expected view is the
    // bare pattern. A position wrapped too early would show the ring at x = 609 instead.
    QTest::newRow("partly left of the view is not wrapped") << -31 << 0 << 0 << 0 << QPoint(-31, 0);
    QTest::newRow("one image width left is not wrapped") << -32 << 0 << 0 << 0 << QPoint(-32, 0);
    // The first position that wraps: -33 + 640 = 607, and for the height -33 + 480 = 447. At -32
    // the sprite is already out of sight but must stay where it is.
    QTest::newRow("wholly left of the view wraps by the background width") << -33 << 0 << 0 << 0 << QPoint(607, 0);
    QTest::newRow("wholly above the view wraps by the background height") << 0 << -33 << 0 << 0 << QPoint(0, 447);
    // -660 + 640 = -20 is still negative and gets no second wrap; the right part of the ring shows
    // at the left edge.
    QTest::newRow("more than a background width left wraps once") << -660 << 0 << 0 << 0 << QPoint(-20, 0);
    QTest::newRow("right of the view is clipped, not wrapped") << 690 << 490 << 0 << 0 << QPoint(690, 490);
}

void TestSpriteDrawing::putShowsTheImageOnlyWhereTheMaskIsBlack()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);
    QFETCH(QPoint, drawnAt);

    DrawingFixture f;
    // Scrolling shifts the drawing and not the record: x = 150 with an offset of 100 is drawn at
    // 50, while intX must still read 150.
    intBGX = std::int16_t(offsetX);
    intBGY = std::int16_t(offsetY);
    SpritePut(*f.form, f.sprite, std::int16_t(x), std::int16_t(y));
    QCOMPARE(f.sprite.intX, std::int16_t(x));
    QCOMPARE(f.sprite.intY, std::int16_t(y));
    QCOMPARE(f.view->surface().image(), DrawingFixture::composite(viewPattern(), drawnAt.x(), drawnAt.y()));
}

void TestSpriteDrawing::putIgnoresARecordThatIsNotReady_data()
{
    // Two of the three flags are nonzero, so a plain test for nonzero would draw where nothing may
    // be drawn.
    QTest::addColumn<int>("flag");
    QTest::newRow("never set up") << 0;
    QTest::newRow("true as 1") << 1;
    QTest::newRow("another value") << -2;
}

void TestSpriteDrawing::putIgnoresARecordThatIsNotReady()
{
    QFETCH(int, flag);
    DrawingFixture f;
    f.sprite.flgReady = std::int16_t(flag);
    // Values unlike the (10, 10) passed below, so that a position stored in spite of the flag is
    // noticed.
    f.sprite.intX = 3;
    f.sprite.intY = 4;
    SpritePut(*f.form, f.sprite, 10, 10);
    QCOMPARE(f.sprite.intX, std::int16_t(3));
    QCOMPARE(f.sprite.intY, std::int16_t(4));
    QCOMPARE(f.view->surface().image(), viewPattern());
}

void TestSpriteDrawing::putOverflowKeepsThePositionAndDrawsNothing()
{
    DrawingFixture f;
    // 32767 - (-1) = 32768 does not fit in 16 bits. The record must hold the new position all the
    // same, so both coordinates are stored before the subtraction fails.
    intBGX = -1;
    QVERIFY_THROWS_EXCEPTION(OverflowError, SpritePut(*f.form, f.sprite, 32767, 8));
    QCOMPARE(f.sprite.intX, std::int16_t(32767));
    QCOMPARE(f.sprite.intY, std::int16_t(8));
    QCOMPARE(f.view->surface().image(), viewPattern());
}

void TestSpriteDrawing::moveByNothingRedrawsInPlace()
{
    // Needs both scroll offsets at zero, since the sprite is expected in the view at exactly its
    // record position.
    DrawingFixture f;
    SpritePut(*f.form, f.sprite, 40, 30);
    // Wipes the first drawing, so that the sprite seen below can come from the move by nothing
    // alone.
    f.view->cls();
    SpriteMove(*f.form, f.sprite, 0, 0);
    QCOMPARE(f.view->surface().image(), DrawingFixture::composite(viewPattern(), 40, 30));

    SpriteMove(*f.form, f.sprite, 5, -3);
    QCOMPARE(f.sprite.intX, std::int16_t(45));
    QCOMPARE(f.sprite.intY, std::int16_t(27));
    // A move does not erase the old drawing, so the ring at (40, 30) stays and the one at (45, 27)
    // is laid over it.
    const QImage both = DrawingFixture::composite(DrawingFixture::composite(viewPattern(), 40, 30), 45, 27);
    QCOMPARE(f.view->surface().image(), both);
}

void TestSpriteDrawing::moveOverflowChangesNothing()
{
    DrawingFixture f;
    // 32767 less a zero offset still fits, so this put succeeds, far to the right of the view. The
    // move by 1 below is what reaches 32768.
    SpritePut(*f.form, f.sprite, 32767, 0);
    f.view->cls();
    QVERIFY_THROWS_EXCEPTION(OverflowError, SpriteMove(*f.form, f.sprite, 1, 0));
    QCOMPARE(f.sprite.intX, std::int16_t(32767));
    QCOMPARE(f.view->surface().image(), viewPattern());
}

void TestSpriteDrawing::restoreCopiesToTheRecordPositionWhateverTheScroll()
{
    DrawingFixture f;
    // With these offsets the sprite is drawn at (10, 13) while its record says (40, 20). The
    // restore must write at (40, 20), so the drawn ring stays in the view.
    intBGX = 30;
    intBGY = 7;
    SpritePut(*f.form, f.sprite, 40, 20);
    QImage saved(Size, Size, QImage::Format_RGB32);
    saved.fill(qRgb(1, 2, 3));
    // Filled after the put, so whatever the put did to this element cannot affect the result. The
    // whole square is expected in this colour, with no mask applied.
    fill(f.form->picSpriteSave[1], saved);
    const QImage drawn = f.view->surface().image();

    SpriteRestore(f.sprite);

    QImage expected = drawn;
    for (int y = 20; y < 20 + Size; ++y)
        for (int x = 40; x < 40 + Size; ++x)
            expected.setPixel(x, y, qRgb(1, 2, 3));
    QCOMPARE(f.view->surface().image(), expected);

    // A record that create() never set up must leave the view alone.
    SpriteInfo fresh;
    SpriteRestore(fresh);
    QCOMPARE(f.view->surface().image(), expected);
}

QTEST_MAIN(TestSpriteDrawing)
#include "tst_spritedrawing.moc"
