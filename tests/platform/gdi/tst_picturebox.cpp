/*
 * Exercises PictureBox and PictureBoxArray in windows that mostly use a fixed number of twips per
 * pixel, which makes the expected numbers independent of the screen. The tests go from units and
 * geometry through drawing on the box's lasting surface to what is repainted on screen, and end
 * with arrays of boxes. The tests of moves rest on two positions: outerPixels() tells where a box
 * has been put, geometry() where its widget is now, and the two differ while a move that would
 * change no pixel is held back. Tests that record paint events first wait for the window and call
 * settle(), so that the first painting is not counted.
 */
#include "BlockTransfer.h"
#include "PictureBox.h"
#include "PictureBoxArray.h"
#include "Twips.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

namespace {

// A window that lays out at 15 twips a pixel, whatever the screen.
struct Window : QWidget, TwipsWindow {
    // An inch has 1440 twips, so 15 twips a pixel match a screen of 96 dots per inch.
    Window() { chooseTwipsPerPixel(TwipsPerPixel{15.0, 15.0}); }
};

} // namespace

class TestPictureBox : public QObject {
    Q_OBJECT

private slots:
    void geometryIsInTwipsOfItsWindow();
    void eachWindowHasItsOwnTwips();
    void geometryIsInPixelsInsideAPixelBox();
    void borderIsPartOfWidthButNotOfScaleWidth();
    void scaleWidthFollowsOwnScaleMode();
    void clsErasesToBackColourAndPicture();
    void printDrawsInForeColourAndStartsANewLine();
    void fillBoxIncludesBothCorners_data();
    void fillBoxIncludesBothCorners();
    void windowShowsThePersistentImageAfterAMove();
    void childrenAreClippedByTheInnerArea();
    void movingAChildRepaintsOnlyWhatItUncovers();
    void onlyWhatHasChangedSinceItWasPaintedRepaints();
    void emptyStripOverEmptyFrameMovesWithoutRepainting();
    void stripWhoseTitleIsOutOfViewMovesWithoutRepainting();
    void stripThatShowsSomethingMovesOnScreenAtOnce_data();
    void stripThatShowsSomethingMovesOnScreenAtOnce();
    void moveIsHeldOnlyWhenItChangesNoPixel_data();
    void moveIsHeldOnlyWhenItChangesNoPixel();
    void drawingWhileHiddenUsesTheNewSize();
    void loadedElementTakesElementZerosPropertiesAndStartsHidden();
    void elementsAreLoadedOnceAndLiveAsLongAsTheArray();
};

void TestPictureBox::geometryIsInTwipsOfItsWindow()
{
    Window window;
    // A plain widget lies between the box and the window, so the box has to look past its direct
    // parent for its twips.
    QWidget panel(&window);
    PictureBox box(&panel);
    box.setGeometryUnits(120, 1320, 6480, 150);
    // In pixels: 120 / 15 = 8, 1320 / 15 = 88, 6480 / 15 = 432 and 150 / 15 = 10.
    QCOMPARE(box.geometry(), QRect(8, 88, 432, 10));
    QCOMPARE(box.leftUnits(), 120.0);
    QCOMPARE(box.topUnits(), 1320.0);
    QCOMPARE(box.widthUnits(), 6480.0);
    QCOMPARE(box.heightUnits(), 150.0);

    // A change of twips leaves the pixels alone and changes the units read back: the width becomes
    // 432 * 12 = 5184 and the height 10 * 10 = 100. The two directions have factors of their own.
    window.chooseTwipsPerPixel(TwipsPerPixel{12.0, 10.0});
    QCOMPARE(box.widthUnits(), 432 * 12.0);
    QCOMPARE(box.heightUnits(), 10 * 10.0);
}

void TestPictureBox::eachWindowHasItsOwnTwips()
{
    Window chosen;
    chosen.chooseTwipsPerPixel(TwipsPerPixel{12.0, 12.0});
    // This window is no TwipsWindow, so a box in it falls back to the resolution of the screen.
    QWidget plain;
    PictureBox inChosen(&chosen);
    PictureBox inPlain(&plain);
    inChosen.setOuterPixels(QRect(0, 0, 10, 10));
    inPlain.setOuterPixels(QRect(0, 0, 10, 10));
    const double screenTwips = 1440.0 / plain.screen()->logicalDotsPerInchX();
    QCOMPARE(inChosen.widthUnits(), 120.0);
    QCOMPARE(inPlain.widthUnits(), 10 * screenTwips);

    // Without a choice the window returns to the screen's twips, and the box already in it
    // follows.
    chosen.chooseTwipsPerPixel(std::nullopt);
    QCOMPARE(inChosen.widthUnits(), 10 * screenTwips);
}

void TestPictureBox::geometryIsInPixelsInsideAPixelBox()
{
    Window window;
    PictureBox frame(&window);
    // The scale mode governs the inside of the frame and hence its children's geometry. The
    // frame's own geometry stays in the twips of its window, so 6000 below means 400 pixels.
    frame.setScaleMode(PictureBox::Pixels);
    frame.setGeometryUnits(0, 0, 6000, 1500);
    PictureBox strip(&frame);
    strip.setGeometryUnits(-7, 0, 1500, 32);
    QCOMPARE(strip.leftUnits(), -7.0);
    QCOMPARE(strip.widthUnits(), 1500.0);
    QCOMPARE(strip.geometry(), QRect(-7, 0, 1500, 32));
    // One unit is one pixel here. Reading the position and writing it back less one must therefore
    // move the strip by exactly one pixel, also left of zero.
    strip.setLeftUnits(strip.leftUnits() - 1);
    QCOMPARE(strip.geometry().x(), -8);
}

void TestPictureBox::borderIsPartOfWidthButNotOfScaleWidth()
{
    Window window;
    PictureBox box(&window);
    box.setScaleMode(PictureBox::Pixels);
    box.setGeometryUnits(150, 150, 1500, 600);
    box.setBorderStyle(true);
    QCOMPARE(box.widthUnits(), 1500.0);
    QCOMPARE(box.leftUnits(), 150.0);
    // The box is 1500 / 15 = 100 pixels wide outside, and the border is taken from the inside: a
    // border of 2 pixels, for example, would leave 96. The surface covers only this inner area.
    QCOMPARE(box.scaleWidth(), 100.0 - 2 * box.borderPixels());
    QCOMPARE(box.surface().size(), QSize(100 - 2 * box.borderPixels(), 40 - 2 * box.borderPixels()));
    box.setBorderStyle(false);
    QCOMPARE(box.scaleWidth(), 100.0);
}

void TestPictureBox::scaleWidthFollowsOwnScaleMode()
{
    Window window;
    PictureBox box(&window);
    box.setGeometryUnits(0, 0, 1500, 750);
    QCOMPARE(box.scaleMode(), std::int16_t(PictureBox::Twips));
    QCOMPARE(box.scaleWidth(), 1500.0);
    box.setScaleMode(PictureBox::Pixels);
    QCOMPARE(box.scaleWidth(), 100.0);
    QCOMPARE(box.scaleHeight(), 50.0);
    // A mode that is refused throws and leaves the mode set before in force.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, box.setScaleMode(2));
    QCOMPARE(box.scaleMode(), std::int16_t(PictureBox::Pixels));
}

void TestPictureBox::clsErasesToBackColourAndPicture()
{
    Window window;
    PictureBox box(&window);
    box.setScaleMode(PictureBox::Pixels);
    box.setGeometryUnits(0, 0, 60 * 15, 30 * 15);
    box.setBackColor(QColor(0, 0, 128));
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    box.setPicture(picture);
    // Covers all 60 x 30 pixels, so whatever cls() failed to erase would still be green.
    box.fillBox(0, 0, 59, 29, Qt::green);
    // The position is moved away from zero, or its reset by cls() could not be seen.
    box.setCurrentX(10);
    box.setCurrentY(10);
    box.cls();
    // The picture is drawn once at the top left in its own size: its 2 x 2 pixels end at (1, 1),
    // and from (2, 2) on the back colour shows.
    QCOMPARE(box.surface().image().pixel(1, 1), qRgb(255, 0, 0));
    QCOMPARE(box.surface().image().pixel(2, 2), qRgb(0, 0, 128));
    QCOMPARE(box.surface().image().pixel(59, 29), qRgb(0, 0, 128));
    QCOMPARE(box.currentX(), 0.0);
    QCOMPARE(box.currentY(), 0.0);
}

void TestPictureBox::printDrawsInForeColourAndStartsANewLine()
{
    Window window;
    PictureBox box(&window);
    box.setScaleMode(PictureBox::Pixels);
    box.setGeometryUnits(0, 0, 200 * 15, 100 * 15);
    box.setBackColor(Qt::black);
    box.setForeColor(Qt::white);
    box.print(QStringLiteral("HHHH"));
    const QImage image = box.surface().image();
    // Measured for the box as paint device, so that the height refers to the resolution the box
    // itself has.
    const int lineHeight = QFontMetrics(box.font(), &box).height();
    QCOMPARE(box.currentY(), double(lineHeight));
    QCOMPARE(box.currentX(), 0.0);

    bool bright = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Smoothed glyph edges may be any grey, so one nearly white pixel is enough to prove
            // that text was drawn in the fore colour.
            bright = bright || qGray(pixel) > 200;
            QVERIFY2(y < lineHeight || pixel == qRgb(0, 0, 0), "text drawn below its line");
            // White on black gives equal channels even where edges are smoothed; coloured fringes
            // from subpixel smoothing would fail here.
            QVERIFY(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        }
    QVERIFY(bright);

    // A box without any area has nothing to draw on, yet print() must still advance the position
    // by a line.
    PictureBox empty(&window);
    empty.setScaleMode(PictureBox::Pixels);
    empty.setGeometryUnits(0, 0, 0, 0);
    empty.print(QStringLiteral("nowhere to draw"));
    QCOMPARE(empty.currentY(), double(QFontMetrics(empty.font(), &empty).height()));
}

void TestPictureBox::fillBoxIncludesBothCorners_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("y1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<double>("y2");
    QTest::addColumn<QRect>("painted");

    // Both corners belong to the box: x from 0 to 0 is one column, y from 0 to 9 is ten rows.
    QTest::newRow("zero width is one column") << 0.0 << 0.0 << 0.0 << 9.0 << QRect(0, 0, 1, 10);
    QTest::newRow("reversed corners") << 5.0 << 6.0 << 2.0 << 3.0 << QRect(2, 3, 4, 4);
    // 2.5 rounds to 2 and 3.5 to 4, which gives columns 0 to 2 and rows 0 to 4. Rounding halves up
    // would give a fourth column.
    QTest::newRow("fraction rounds half to even") << 0.0 << 0.0 << 2.5 << 3.5 << QRect(0, 0, 3, 5);
    // Columns 15 to 40 end at 19, the last of 20, and rows -3 to 3 begin at 0.
    QTest::newRow("beyond the edges is clipped") << 15.0 << -3.0 << 40.0 << 3.0 << QRect(15, 0, 5, 4);
}

void TestPictureBox::fillBoxIncludesBothCorners()
{
    QFETCH(double, x1);
    QFETCH(double, y1);
    QFETCH(double, x2);
    QFETCH(double, y2);
    QFETCH(QRect, painted);

    Window window;
    PictureBox box(&window);
    box.setScaleMode(PictureBox::Pixels);
    box.setGeometryUnits(0, 0, 20 * 15, 10 * 15);
    box.setBackColor(Qt::black);
    box.fillBox(x1, y1, x2, y2, Qt::red);
    const QImage image = box.surface().image();
    // Compares in both directions: a red pixel outside the rectangle fails as much as a missing
    // one inside.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y) == qRgb(255, 0, 0), painted.contains(x, y));
}

void TestPictureBox::windowShowsThePersistentImageAfterAMove()
{
    Window window;
    window.resize(200, 100);
    PictureBox box(&window);
    box.setGeometryUnits(0, 0, 600, 600);
    box.setBackColor(Qt::black);
    box.fillBox(0, 0, 600, 600, Qt::yellow);
    // The handle draws on the same surface as fillBox, but in pixels, whereas fillBox takes the
    // box's twips here.
    setPixel(box.hdc(), 3, 3, colourRef(0, 0, 255));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 150 twips are 10 pixels, so the box's corner now shows at (10, 0) and the blue pixel (3, 3)
    // at (13, 3).
    box.setLeftUnits(box.leftUnits() + 150);
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.pixel(10, 0), qRgb(255, 255, 0));
    QCOMPARE(shown.pixel(13, 3), qRgb(0, 0, 255));
}

void TestPictureBox::childrenAreClippedByTheInnerArea()
{
    Window window;
    window.resize(200, 100);
    PictureBox frame(&window);
    frame.setScaleMode(PictureBox::Pixels);
    frame.setGeometryUnits(0, 0, 1500, 600);
    frame.setBorderStyle(true);
    frame.setBackColor(Qt::black);
    PictureBox strip(&frame);
    // The strip's position counts from the frame's inner area, so it starts at border + 90 in the
    // window and runs far past the frame's right edge.
    strip.setGeometryUnits(90, 0, 500, 20);
    strip.setBackColor(Qt::green);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    const int border = frame.borderPixels();
    // The last column inside the border; with a border of 2 pixels it would be column 97. The loop
    // below goes on from there over the border and past the frame's edge at 100.
    const int innerRight = 100 - border - 1;
    QCOMPARE(shown.pixel(border + 90, border), qRgb(0, 255, 0));
    QCOMPARE(shown.pixel(innerRight, border), qRgb(0, 255, 0));
    for (int x = innerRight + 1; x < 110; ++x)
        QVERIFY(shown.pixel(x, border) != qRgb(0, 255, 0));
}

namespace {

// A change is compared with what was painted once the drawing is done, and the
// repaint that may follow comes one round of events later.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// What a box and its canvas are asked to paint, in the box's pixels.
struct PaintedArea : QObject {
    // Watches the box and its canvas, as either may receive paint events. The box must outlive
    // this object; the filters end by themselves when it is destroyed.
    explicit PaintedArea(PictureBox& box)
        : m_box(box)
    {
        box.installEventFilter(this);
        box.canvas()->installEventFilter(this);
    }

    // Grows with each paint event until a test resets it, so one recorder can serve several steps.
    QRegion painted;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            // A paint region is in the coordinates of the widget it is for; the canvas's is
            // shifted by its position to match the box's.
            painted += watched == m_box.canvas() ? region.translated(m_box.canvas()->pos()) : region;
        }
        // The event goes on to the widget, so recording does not keep it from painting.
        return false;
    }

private:
    PictureBox& m_box;
};

// A black frame 300 x 60 pixels on a shown window with an empty black strip in it.
struct StripInFrame {
    // The order of these members matters: they are destroyed from the last to the first, so each
    // box leaves its parent before the parent goes. The other way round the parent would delete a
    // child that is not on the heap.
    Window window;
    PictureBox frame{&window};
    PictureBox strip{&frame};

    StripInFrame()
    {
        window.resize(400, 100);
        // Coloured before they are sized, as the player's are: a resize keeps them clear.
        frame.setBackColor(Qt::black);
        frame.setScaleMode(PictureBox::Pixels);
        frame.setGeometryUnits(0, 0, 300 * 15, 60 * 15);
        strip.setBackColor(Qt::black);
        strip.setForeColor(Qt::white);
        // In pixels, since the frame's scale mode is Pixels. From column 100 on, only 200 of the
        // 1500 columns fit into the frame.
        strip.setGeometryUnits(100, 0, 1500, 40);
        window.show();
    }

    // Moves the strip left a pixel a tick, as the player's timer does; whether anything was repainted.
    bool ticksRepaint(int ticks)
    {
        PaintedArea stripPaint(strip);
        PaintedArea framePaint(frame);
        // No events are processed between the ticks, so the recorders see what the whole run of
        // moves leads to once settle() lets it through.
        for (int tick = 0; tick < ticks; ++tick)
            strip.setLeftUnits(strip.leftUnits() - 1);
        settle();
        return !stripPaint.painted.isEmpty() || !framePaint.painted.isEmpty();
    }
};

// Takes any pixel that is not black for text, so it suits only black boxes. The bounds are
// inclusive, as QRect's right() and bottom() name the last column and row.
bool hasText(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return true;
    return false;
}

} // namespace

void TestPictureBox::movingAChildRepaintsOnlyWhatItUncovers()
{
    StripInFrame f;
    // With a title the strip shows something, so its move must take place on screen and cannot be
    // held back.
    f.strip.print(QStringLiteral("title"));
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    settle();

    PaintedArea stripPaint(f.strip);
    PaintedArea framePaint(f.frame);
    f.strip.setLeftUnits(f.strip.leftUnits() - 1);
    QCoreApplication::processEvents();
    // The strip reaches past the frame's right edge, so a step to the left brings at most one new
    // column of it into view; the pixels already on screen can be shifted. An empty region has
    // width 0 and passes too.
    QVERIFY2(stripPaint.painted.boundingRect().width() <= 1, "the strip was repainted, not moved");
    QVERIFY2(framePaint.painted.boundingRect().width() <= 1, "the frame was repainted, not moved");
}

// The player clears its progress bar and draws it again on every tick, also while
// it is stopped, mostly to the pixels it had.
void TestPictureBox::onlyWhatHasChangedSinceItWasPaintedRepaints()
{
    Window window;
    window.resize(200, 50);
    PictureBox bar(&window);
    bar.setScaleMode(PictureBox::Pixels);
    bar.setGeometryUnits(0, 0, 100 * 15, 10 * 15);
    bar.setBackColor(QColor(0, 0, 128));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();

    PaintedArea barPaint(bar);
    bar.cls();
    settle();
    QVERIFY2(barPaint.painted.isEmpty(), "a box that was already clear was repainted");

    // The drawing and the clearing happen before any event is processed, so when the comparison is
    // made the pixels are again those last painted.
    bar.fillBox(0, 0, 49, 9, Qt::red);
    bar.cls();
    settle();
    QVERIFY2(barPaint.painted.isEmpty(), "a drawing cleared before it was shown was repainted");

    bar.fillBox(0, 0, 49, 9, Qt::red);
    settle();
    // The corners 0 to 49 and 0 to 9 are inclusive, hence 50 x 10 pixels, and nothing beyond them
    // may be repainted.
    QCOMPARE(barPaint.painted.boundingRect(), QRect(0, 0, 50, 10));
    QCOMPARE(window.grab().toImage().pixel(25, 5), qRgb(255, 0, 0));

    // A tick: the same bar again, then one a pixel longer.
    barPaint.painted = QRegion();
    bar.cls();
    bar.fillBox(0, 0, 49, 9, Qt::red);
    settle();
    QVERIFY2(barPaint.painted.isEmpty(), "the same drawing again was repainted");
    bar.cls();
    bar.fillBox(0, 0, 50, 9, Qt::red);
    settle();
    // Only column 50 differs from what was painted before, although the whole bar was cleared and
    // drawn anew.
    QCOMPARE(barPaint.painted.boundingRect(), QRect(50, 0, 1, 10));

    // A drawing that comes through the surface's handle counts as well.
    bar.surface().pixels().setPixel(3, 3, qRgb(255, 255, 255));
    // changed() reports the rectangle written directly through pixels(). The cls() that follows
    // must then erase that pixel, though no drawing method of the box put it there.
    bar.surface().changed(QRect(3, 3, 1, 1));
    bar.cls();
    QCOMPARE(bar.surface().image().pixel(3, 3), QColor(0, 0, 128).rgb());
}

// The player moves its empty title strip on every tick while it is stopped.
void TestPictureBox::emptyStripOverEmptyFrameMovesWithoutRepainting()
{
    StripInFrame f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    settle();

    QVERIFY2(!f.ticksRepaint(30), "an empty strip was repainted");
    // 30 ticks of one pixel lead from 100 to 70. The position read back has to follow at once even
    // if the widget has not moved, or the next tick would start from the old place.
    QCOMPARE(f.strip.leftUnits(), 70.0);
    QCOMPARE(f.strip.outerPixels(), QRect(70, 0, 1500, 40));

    // Once it shows something it is where it has been moved to.
    f.strip.print(QStringLiteral("title"));
    const QImage shown = f.window.grab().toImage();
    QVERIFY(!hasText(shown, QRect(0, 0, 70, 40)));
    // Columns 70 to 99 lie between the new and the old left edge, so text found here proves that
    // the strip was drawn at its new place.
    QVERIFY(hasText(shown, QRect(70, 0, 30, 40)));
}

void TestPictureBox::stripWhoseTitleIsOutOfViewMovesWithoutRepainting()
{
    StripInFrame f;
    f.strip.print(QStringLiteral("title"));
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Puts the start of the strip, where the title stands, 200 pixels left of the frame. The title
    // was in view until now, so this move is carried out at once.
    f.strip.setLeftUnits(-200);
    QCOMPARE(f.strip.geometry().x(), -200);
    settle();

    QVERIFY2(!f.ticksRepaint(30), "an unseen move was repainted");
    QCOMPARE(f.strip.leftUnits(), -230.0);

    // Back into view: the title shows where the strip now is.
    PaintedArea stripPaint(f.strip);
    // The held moves had taken the strip to -230 while its widget could stay behind. This one
    // brings the title into view, so the widget must go straight to -2.
    f.strip.setLeftUnits(-2);
    QCOMPARE(f.strip.geometry().x(), -2);
    settle();
    QVERIFY(!stripPaint.painted.isEmpty());
    QVERIFY(hasText(f.window.grab().toImage(), QRect(0, 0, 30, 40)));
}

void TestPictureBox::stripThatShowsSomethingMovesOnScreenAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("strip drawn on") << "strip drawn on";
    QTest::newRow("frame drawn on") << "frame drawn on";
    QTest::newRow("strip of another colour") << "strip of another colour";
    QTest::newRow("strip with a border") << "strip with a border";
    QTest::newRow("strip with a picture") << "strip with a picture";
    QTest::newRow("a neighbour in the frame") << "a neighbour in the frame";
}

void TestPictureBox::stripThatShowsSomethingMovesOnScreenAtOnce()
{
    QFETCH(QString, change);
    StripInFrame f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Moved while it shows nothing new, then changed: it must first appear where it now is.
    f.strip.setLeftUnits(90);
    // The move to 90 is held: an empty black strip over an empty black frame looks the same at
    // either place.
    QCOMPARE(f.strip.geometry().x(), 100);
    // Used by the last row only. It is declared after f and so destroyed before it, while the
    // canvas it may have as parent still exists.
    PictureBox neighbour;
    if (change == "strip drawn on") {
        f.strip.print(QStringLiteral("title"));
    } else if (change == "frame drawn on") {
        // A single pixel in the far corner, which the strip does not cover, is enough to end the
        // holding.
        f.frame.fillBox(299, 59, 299, 59, Qt::red);
    } else if (change == "strip of another colour") {
        f.strip.setBackColor(Qt::green);
    } else if (change == "strip with a border") {
        f.strip.setBorderStyle(true);
    } else if (change == "strip with a picture") {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        f.strip.setPicture(picture);
    } else {
        neighbour.setParent(f.frame.canvas());
        // Changing a widget's parent hides it, so it has to be shown again to count as a
        // neighbour.
        neighbour.show();
    }
    // No events are processed between the change and these checks: the change itself must carry
    // out the held move. Otherwise the strip would first appear at 100 and then jump.
    QCOMPARE(f.strip.geometry(), f.strip.outerPixels());
    QCOMPARE(f.strip.geometry().x(), 90);

    f.strip.setLeftUnits(80);
    QCOMPARE(f.strip.geometry().x(), 80);
}

void TestPictureBox::moveIsHeldOnlyWhenItChangesNoPixel_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held");
    QTest::newRow("both empty") << "none" << true;
    // The drawing takes rows 50 to 59, and the strip ends at row 39, so the move neither covers
    // nor uncovers any of it.
    QTest::newRow("frame drawn on away from the strip's way") << "frame drawn below" << true;
    // The red reaches column 99 in the strip's rows. The strip's move to 99 would cover that
    // column in black, so it changes pixels and may not be held.
    QTest::newRow("frame drawn on where the strip goes") << "frame drawn beside" << false;
    QTest::newRow("frame of another colour") << "frame coloured" << false;
}

// The strip, 40 pixels high at the frame's top, moves one pixel to the left.
void TestPictureBox::moveIsHeldOnlyWhenItChangesNoPixel()
{
    QFETCH(QString, change);
    QFETCH(bool, held);
    StripInFrame f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    if (change == "frame drawn below")
        f.frame.fillBox(0, 50, 299, 59, Qt::red);
    else if (change == "frame drawn beside")
        f.frame.fillBox(0, 0, 99, 39, Qt::red);
    else if (change == "frame coloured")
        f.frame.setBackColor(Qt::blue);
    // Lets the drawing be painted first. What is tested is a move over a settled frame, unlike the
    // test before, where the change was still fresh.
    settle();

    f.strip.setLeftUnits(99);
    QCOMPARE(f.strip.outerPixels().x(), 99);
    QCOMPARE(f.strip.geometry().x(), held ? 100 : 99);
    settle();
    const QImage shown = f.window.grab().toImage();
    // Column 99 is black in either case: the strip's own black after a real move, the frame's
    // after a held one. Column 98 must still show the frame, whatever colour that has there.
    QCOMPARE(shown.pixel(99, 20), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(98, 20), f.frame.surface().image().pixel(98, 20));
}

void TestPictureBox::drawingWhileHiddenUsesTheNewSize()
{
    Window window;
    PictureBox box(&window);
    // Qt puts off the resize event of a hidden widget until it is shown, so the surface has to
    // take its new size without waiting for one.
    box.hide();
    box.setScaleMode(PictureBox::Pixels);
    box.setGeometryUnits(0, 0, 480, 300);
    QCOMPARE(box.surface().size(), QSize(32, 20));
    // (31, 19) is the last pixel of 480 / 15 = 32 by 300 / 15 = 20. On a surface of a smaller size
    // the call would return CLR_INVALID.
    QCOMPARE(setPixel(box.hdc(), 31, 19, colourRef(1, 2, 3)), colourRef(1, 2, 3));
}

void TestPictureBox::loadedElementTakesElementZerosPropertiesAndStartsHidden()
{
    Window window;
    auto* model = new PictureBox(&window);
    model->setScaleMode(PictureBox::Pixels);
    model->setGeometryUnits(150, 300, 900, 450);
    model->setBorderStyle(true);
    model->setBackColor(Qt::darkCyan);
    model->setForeColor(Qt::yellow);
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    model->setPicture(picture);
    // Drawn on the model only. A loaded element takes over properties, not drawings, so its pixel
    // (15, 15) is expected in the back colour.
    model->fillBox(10, 10, 20, 20, Qt::red);
    PictureBoxArray array(model);

    // The index need not follow on from the last one: 4 is loaded with only element zero present.
    const PictureBox& element = array.load(4);
    QCOMPARE(element.parentWidget(), &window);
    QVERIFY(element.isHidden());
    QCOMPARE(element.outerPixels(), model->outerPixels());
    QVERIFY(element.hasBorder());
    QCOMPARE(element.scaleMode(), model->scaleMode());
    QCOMPARE(element.backColor(), QColor(Qt::darkCyan));
    QCOMPARE(element.foreColor(), QColor(Qt::yellow));
    QCOMPARE(element.picture(), picture);
    QCOMPARE(element.surface().image().pixel(15, 15), QColor(Qt::darkCyan).rgb());
    // The picture was copied and also drawn: its 3 x 3 pixels cover (1, 1) of the new element.
    QCOMPARE(element.surface().image().pixel(1, 1), QColor(Qt::magenta).rgb());
    // Each element has a surface of its own, so drawing on one leaves the other alone.
    QVERIFY(element.hdc() != model->hdc());
}

void TestPictureBox::elementsAreLoadedOnceAndLiveAsLongAsTheArray()
{
    Window window;
    // A QPointer turns null when its object is destroyed, which lets the test see after the block
    // whether the element is gone.
    QPointer<PictureBox> loaded;
    {
        PictureBoxArray array(new PictureBox(&window));
        QVERIFY(!array.contains(1));
        // Access by index does not load an element that is absent; it throws.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, array[1]);
        loaded = &array.load(1);
        QVERIFY(array.contains(1));
        QCOMPARE(&array[1], loaded.data());
        // Index 1 is taken by the load above and index 0 by the box given to the constructor;
        // negative indexes are refused as well.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, array.load(1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, array.load(0));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, array.load(-1));
    }
    QVERIFY(loaded.isNull());
    // The box left over is element zero. The array destroys what it loaded, while the box handed
    // to it stays with its window, which deletes it as its parent.
    QCOMPARE(window.findChildren<PictureBox*>().size(), qsizetype(1));
}

// Widgets need a QApplication, which this main creates before the tests run.
QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
