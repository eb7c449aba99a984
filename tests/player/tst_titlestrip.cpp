/*
 * Drives the real player window through a harness to check the scrolling title and the time bar
 * beneath the play button's control. Each test adds files, clicks the main button and then calls
 * the timer handler by hand, so the number of ticks is exact. Rendering audio moves the playing
 * position, and the next tick redraws the bar from it. Results are read from the pictures'
 * positions and pixels.
 */
#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "PictureBox.h"

#include <QPushButton>

namespace {

// True for an image without pixels, so callers have to pass a region that is not empty for the
// check to mean anything.
bool allPixels(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

bool anyPixel(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

const QRgb Black = qRgb(0, 0, 0);
const QRgb Red = qRgb(255, 0, 0);
const QRgb DarkBlue = qRgb(0, 0, 128);

}  // namespace

class TestTitleStrip : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleEntersAtRightEdgeAsWideAsLabelInTwips();
    void stripMovesOnePixelPerTickAndWrapsAfterMinusOne();
    void stripKeepsTitleAndKeepsMovingAfterStop();
    void fourCharacterNameGivesEmptyTitle();
    void nextTitleErasesThePreviousOne();

    void barGrowsWithPosition_data();
    void barGrowsWithPosition();
    void barIsEmptyWhenNothingOpenOrEnded();
    void barOfFileWithNoLengthStaysEmpty();

private:
    void play(const Fixture& fixture, const QString& asName);
    std::unique_ptr<PlayerHarness> h;
};

void TestTitleStrip::init()
{
    // Each test and data row gets its own window, device and file list, so no position or title
    // carries over.
    h = std::make_unique<PlayerHarness>();
}

void TestTitleStrip::cleanup()
{
    h.reset();
}

// The click plays the first entry in the list, which need not be this file:
// nextTitleErasesThePreviousOne() adds two others first and sees one of those start.
void TestTitleStrip::play(const Fixture& fixture, const QString& asName)
{
    h->addFile(fixture, asName);
    h->start();
    QTest::mouseClick(h->window->comMAIN, Qt::LeftButton);
}

void TestTitleStrip::titleEntersAtRightEdgeAsWideAsLabelInTwips()
{
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    QCOMPARE(w.lblFILENAME->caption(), QString("Scale"));
    // The qualified call takes the width in pixels from QLabel itself.
    const int labelPixels = w.lblFILENAME->QLabel::width();
    QVERIFY(labelPixels > 20);
    QCOMPARE(w.picFILENAME->leftUnits(), w.picLABEL->scaleWidth());
    // The label's width in twips, 15 to a pixel, is used as the strip's own width: a label of 40
    // pixels gives a strip of 600 units. Most of the strip is therefore blank.
    QCOMPARE(w.picFILENAME->widthUnits(), labelPixels * 15.0);
    QCOMPARE(w.picFILENAME->topUnits(), 0.0);
    // Printed once at the top left, white on black.
    const QImage& strip = w.picFILENAME->surface().image();
    QVERIFY(anyPixel(strip.copy(0, 0, labelPixels, strip.height()), qRgb(255, 255, 255)));
    // Two columns next to the title are left out of the check; everything to the right of them has
    // to be black.
    QVERIFY(allPixels(strip.copy(labelPixels + 2, 0, strip.width() - labelPixels - 2, strip.height()), Black));
}

void TestTitleStrip::stripMovesOnePixelPerTickAndWrapsAfterMinusOne()
{
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    // Traced with W = 100 and S = 600: the first tick gives 99, the loop's 699 ticks reach -600,
    // one more gives -601, and tick 702 puts the strip back at 100.
    const double W = w.picLABEL->scaleWidth();
    const double S = w.picFILENAME->widthUnits();

    w.timLABEL_Timer();
    QCOMPARE(w.picFILENAME->leftUnits(), W - 1);
    // Right edge at 0: no wrap yet.
    for (double k = 1; k < W + S; ++k)
        w.timLABEL_Timer();
    QCOMPARE(w.picFILENAME->leftUnits(), -S);
    // Right edge reaches -1 on this tick ...
    w.timLABEL_Timer();
    QCOMPARE(w.picFILENAME->leftUnits(), -S - 1);
    // ... and the next one wraps: W + S + 2 ticks for one pass.
    w.timLABEL_Timer();
    QCOMPARE(w.picFILENAME->leftUnits(), W);
    QCOMPARE(w.picFILENAME->widthUnits(), S);
}

void TestTitleStrip::stripKeepsTitleAndKeepsMovingAfterStop()
{
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    // A deep copy, so later drawing on the surface cannot change the reference. The ticks have to
    // move the strip without repainting it.
    const QImage drawn = w.picFILENAME->surface().image().copy();
    for (int k = 0; k < 50; ++k)
        w.timLABEL_Timer();
    QCOMPARE(w.picFILENAME->surface().image(), drawn);

    const double left = w.picFILENAME->leftUnits();
    // The second click stops playback. The title is painted over in black, but the strip keeps its
    // place and the timer goes on moving it.
    QTest::mouseClick(w.comMAIN, Qt::LeftButton);
    QCOMPARE(w.comMAIN->text(), QString("Play"));
    QVERIFY(allPixels(w.picFILENAME->surface().image(), Black));
    QCOMPARE(w.picFILENAME->leftUnits(), left);
    w.timLABEL_Timer();
    QCOMPARE(w.picFILENAME->leftUnits(), left - 1);
}

void TestTitleStrip::fourCharacterNameGivesEmptyTitle()
{
    // The name is nothing but its extension, so removing that leaves an empty caption. The file
    // still plays, and the strip takes whatever width the empty label has.
    play(ScaleFile, ".mid");
    frmMAIN& w = *h->window;
    QCOMPARE(w.comMAIN->text(), QString("Stop"));
    QCOMPARE(w.lblFILENAME->caption(), QString());
    QCOMPARE(w.picFILENAME->widthUnits(), w.lblFILENAME->widthTwips());
    QVERIFY(allPixels(w.picFILENAME->surface().image(), Black));
    for (int k = 0; k < 500; ++k)
        w.timLABEL_Timer();
    QVERIFY(w.picFILENAME->leftUnits() <= w.picLABEL->scaleWidth());
}

void TestTitleStrip::nextTitleErasesThePreviousOne()
{
    // The longest title plays first, so remains of it would stick out beyond the short one that
    // follows.
    h->addFile(ShortFile, "A title much longer than the next.mid");
    h->addFile(ShortFile, "b.mid");
    play(ShortFile, "c.mid");
    frmMAIN& w = *h->window;
    QCOMPARE(w.lblFILENAME->caption(), QString("A title much longer than the next"));
    // The file's end plays the next entry with no stop between the two titles.
    h->endCurrentFile();
    QCOMPARE(w.lblFILENAME->caption(), QString("b"));
    const int labelPixels = w.lblFILENAME->QLabel::width();
    const QImage& strip = w.picFILENAME->surface().image();
    // Makes sure the region checked for black below is not empty.
    QVERIFY(strip.width() > labelPixels + 2);
    QVERIFY(anyPixel(strip.copy(0, 0, labelPixels, strip.height()), qRgb(255, 255, 255)));
    QVERIFY(allPixels(strip.copy(labelPixels + 2, 0, strip.width() - labelPixels - 2, strip.height()), Black));
}

void TestTitleStrip::barGrowsWithPosition_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("fraction");
    // The scale lasts exactly 4 s, 176,400 frames at 44.1 kHz.
    QTest::newRow("start") << 0 << 0.0;
    QTest::newRow("half") << 88200 << 0.5;
    // One frame before the end the device still plays, yet its position already equals the length
    // of 4000 ms: 176399 frames are 3999.98 ms, so the value is not cut down to 3999.
    QTest::newRow("position equals length, still playing") << 176399 << 1.0;
}

void TestTitleStrip::barGrowsWithPosition()
{
    QFETCH(int, frames);
    QFETCH(double, fraction);
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    if (frames > 0)
        h->output->render(frames);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->position(), static_cast<int>(fraction * h->device->length()));

    w.timLABEL_Timer();
    const QImage& bar = w.picTIME->surface().image();
    const int edge = static_cast<int>(fraction * bar.width());
    // Even at position 0 one column is red. With a bar 200 wide and half played, columns 0 to 99
    // have to be red and 101 to 199 dark blue; column 100 is not checked.
    QVERIFY(allPixels(bar.copy(0, 0, std::max(1, edge), bar.height()), Red));
    // At the full length nothing lies to the right of the edge, so there is no remainder to check.
    if (edge + 1 < bar.width())
        QVERIFY(allPixels(bar.copy(edge + 1, 0, bar.width() - edge - 1, bar.height()), DarkBlue));
}

void TestTitleStrip::barIsEmptyWhenNothingOpenOrEnded()
{
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    h->output->renderMilliseconds(1000);
    w.timLABEL_Timer();
    QVERIFY(anyPixel(w.picTIME->surface().image(), Red));

    // Played to its end: the next tick finds the mode 525.
    h->output->renderMilliseconds(h->device->length());
    QCOMPARE(h->device->mode(), SequencerDevice::ModeStopped);
    w.timLABEL_Timer();
    QVERIFY(allPixels(w.picTIME->surface().image(), DarkBlue));

    // The first click closes the file that has ended, the second plays it again. The bar is then
    // seen to empty from a closed device as well as from a stopped one.
    QTest::mouseClick(w.comMAIN, Qt::LeftButton);
    QTest::mouseClick(w.comMAIN, Qt::LeftButton);
    h->output->renderMilliseconds(1000);
    w.timLABEL_Timer();
    QVERIFY(anyPixel(w.picTIME->surface().image(), Red));
    QTest::mouseClick(w.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    w.timLABEL_Timer();
    QVERIFY(allPixels(w.picTIME->surface().image(), DarkBlue));
}

void TestTitleStrip::barOfFileWithNoLengthStaysEmpty()
{
    play(EmptySongFile, "empty.mid");
    frmMAIN& w = *h->window;
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    // With a length of 0 there is no fraction to draw. Unlike position 0 of a normal file, which
    // shows one red column, the bar stays dark blue throughout.
    QCOMPARE(h->device->length(), 0);
    w.timLABEL_Timer();
    QVERIFY(allPixels(w.picTIME->surface().image(), DarkBlue));
}

// Needs the full application object because the tests create and click real widgets.
QTEST_MAIN(TestTitleStrip)
#include "tst_titlestrip.moc"
