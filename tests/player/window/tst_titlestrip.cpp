/*
 * Checks the scrolling title and the position bar of the player window by reading their pixels,
 * their positions and the state of the device. The tests of the window put files into the harness
 * first and then start the window, through play() or, where the window's own timer matters,
 * through startTicking(). Time passes by hand: rendering audio moves the device's position, and a
 * direct call of timLABEL_Timer() moves the strip and repaints the bar. To see rendered audio on
 * the bar, a test therefore renders first and ticks afterwards, while a mouse event on the bar
 * shows at once.
 */
#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "PictureBox.h"
#include "PlayerFace.h"
#include "PlayingTime.h"
#include "TickBeat.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// An image with no pixels passes, as neither loop runs. Callers therefore make sure that the area
// they copy out is at least one column wide, or the check would prove nothing.
bool allPixels(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// An image with no pixels gives false, so a check for drawn text or a red bar fails on an empty
// area.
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
// Red is the part of the bar already played and DarkBlue the rest; Black is the ground of the
// title strip.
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
    void titleDropsTheExtensionWhateverItsLength_data();
    void titleDropsTheExtensionWhateverItsLength();
    void nextTitleErasesThePreviousOne();

    void barGrowsWithPosition_data();
    void barGrowsWithPosition();
    void barIsEmptyWhenNothingOpenOrEnded();
    void barOfFileWithNoLengthStaysEmpty();
    void clickOnTheBarMovesTheMusicThere_data();
    void clickOnTheBarMovesTheMusicThere();
    void dragAlongTheBarFollowsTheMouse();
    void barTakesNoOtherButtonAndNothingWhileStopped();

    void timerRestsWhileNothingItDrawsCanChange();
    void timerKeepsTickingWhileTheStripOrTheBarShowsSomething();
    void wakeFallsOnTheTimersBeat_data();
    void wakeFallsOnTheTimersBeat();

private:
    void play(const Fixture& fixture, const QString& asName);
    void startTicking();
    std::unique_ptr<PlayerHarness> h;
};

// Qt Test calls this before each test function and before each data row, so no row sees the files,
// device or window of another.
void TestTitleStrip::init()
{
    h = std::make_unique<PlayerHarness>();
}

// Also runs after a failed check, which leaves the test function early; the window is thus gone
// before the next init().
void TestTitleStrip::cleanup()
{
    h.reset();
}

// Does not pick asName out of the list: the click plays the entry that is selected when the window
// starts, the first in sorted order. With a single file that is asName; in
// nextTitleErasesThePreviousOne() it is another one.
void TestTitleStrip::play(const Fixture& fixture, const QString& asName)
{
    h->addFile(fixture, asName);
    h->start();
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
}

// A window that runs its own timer, as the program's does.
void TestTitleStrip::startTicking()
{
    // Takes the place of h->start(), so the files have to be in the harness before this is called.
    PlayerEnvironment env = h->environment();
    env.tickTimer = true;
    // Read before the move below, which hands env and the device in it over to the window. The
    // harness keeps a plain pointer to what the window now uses.
    h->device = env.device.get();
    h->window = std::make_unique<frmMAIN>(std::move(env));
}

void TestTitleStrip::titleEntersAtRightEdgeAsWideAsLabelInTwips()
{
    play(ScaleFile, "Scale.mid");
    const WindowControls ui = h->controls();
    QCOMPARE(ui.lblFILENAME->caption(), QString("Scale"));
    // The qualified call asks Qt's own label for its width in pixels, whatever unit the subclass
    // uses for its own measures.
    const int labelPixels = ui.lblFILENAME->QLabel::width();
    QVERIFY(labelPixels > 20);
    // The strip starts with its left edge on the right edge of the box around it, so nothing of
    // the title is in view until the first tick.
    QCOMPARE(ui.picFILENAME->leftUnits(), ui.picLABEL->scaleWidth());
    // Fifteen twips make a pixel, and the label's width in twips is taken as the strip's width
    // unchanged. A label 30 pixels wide gives a strip of 450, far wider than its text, which is
    // why the area right of the text can be checked below.
    QCOMPARE(ui.picFILENAME->widthUnits(), labelPixels * 15.0);
    QCOMPARE(ui.picFILENAME->topUnits(), 0.0);
    // Printed once at the top left, white on black.
    const QImage& strip = ui.picFILENAME->surface().image();
    QVERIFY(anyPixel(strip.copy(0, 0, labelPixels, strip.height()), qRgb(255, 255, 255)));
    QVERIFY(allPixels(strip.copy(labelPixels + 2, 0, strip.width() - labelPixels - 2, strip.height()), Black));
}

void TestTitleStrip::stripMovesOnePixelPerTickAndWrapsAfterMinusOne()
{
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    const double W = ui.picLABEL->scaleWidth();
    const double S = ui.picFILENAME->widthUnits();

    w.timLABEL_Timer();
    QCOMPARE(ui.picFILENAME->leftUnits(), W - 1);
    // Right edge at 0: no wrap yet.
    for (double k = 1; k < W + S; ++k)
        w.timLABEL_Timer();
    // One tick before the loop and W + S - 1 ticks in it take the strip from W to -S. With W = 400
    // and S = 450 that is 850 ticks, from 400 down to -450.
    QCOMPARE(ui.picFILENAME->leftUnits(), -S);
    // Right edge reaches -1 on this tick ...
    w.timLABEL_Timer();
    QCOMPARE(ui.picFILENAME->leftUnits(), -S - 1);
    // ... and the next one wraps: W + S + 2 ticks for one pass.
    w.timLABEL_Timer();
    QCOMPARE(ui.picFILENAME->leftUnits(), W);
    // Wrapping changes the position alone; the strip is not measured again.
    QCOMPARE(ui.picFILENAME->widthUnits(), S);
}

void TestTitleStrip::stripKeepsTitleAndKeepsMovingAfterStop()
{
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // A deep copy, so that the comparison after the ticks is with the pixels as first drawn and
    // not with the live surface.
    const QImage drawn = ui.picFILENAME->surface().image().copy();
    for (int k = 0; k < 50; ++k)
        w.timLABEL_Timer();
    QCOMPARE(ui.picFILENAME->surface().image(), drawn);

    const double left = ui.picFILENAME->leftUnits();
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    // The stop blacks out the title but leaves the strip where it is. The next tick goes on from
    // there, so a stop that sent the strip back to the right edge would fail here.
    QVERIFY(allPixels(ui.picFILENAME->surface().image(), Black));
    QCOMPARE(ui.picFILENAME->leftUnits(), left);
    w.timLABEL_Timer();
    QCOMPARE(ui.picFILENAME->leftUnits(), left - 1);
}

void TestTitleStrip::fourCharacterNameGivesEmptyTitle()
{
    play(ScaleFile, ".mid");
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(ui.lblFILENAME->caption(), QString());
    QCOMPARE(ui.picFILENAME->widthUnits(), ui.lblFILENAME->widthTwips());
    QVERIFY(allPixels(ui.picFILENAME->surface().image(), Black));
    // Enough ticks that a narrow strip may have wrapped, so its exact place is not checked, just
    // that it never lies beyond the starting edge.
    for (int k = 0; k < 500; ++k)
        w.timLABEL_Timer();
    QVERIFY(ui.picFILENAME->leftUnits() <= ui.picLABEL->scaleWidth());
}

void TestTitleStrip::titleDropsTheExtensionWhateverItsLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow(".mid") << "Song.mid"
                          << "Song";
    QTest::newRow(".MID") << "Song.MID"
                          << "Song";
    // Cutting a fixed four characters would leave "Song." here; the title has to end before the
    // dot.
    QTest::newRow(".midi, no stray dot") << "Song.midi"
                                         << "Song";
    QTest::newRow(".Midi") << "Song.Midi"
                           << "Song";
    QTest::newRow(".kar") << "Karaoke.kar"
                          << "Karaoke";
    QTest::newRow(".rmi") << "Wrapped.RMI"
                          << "Wrapped";
    // The last dot alone starts the extension: the dots after "Op" and "No" stay in the title.
    QTest::newRow("dots inside the name") << "Op. 9 No. 2.midi"
                                          << "Op. 9 No. 2";
    QTest::newRow("the extension alone") << ".midi"
                                         << "";
}

void TestTitleStrip::titleDropsTheExtensionWhateverItsLength()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    // All rows hold the bytes of the same fixture, so they differ in nothing but the name. The
    // button reading Stop shows that the file was listed and opened under that extension.
    play(ScaleFile, name);
    const WindowControls ui = h->controls();
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(ui.lblFILENAME->caption(), title);
}

void TestTitleStrip::nextTitleErasesThePreviousOne()
{
    h->addFile(ShortFile, "A title much longer than the next.mid");
    h->addFile(ShortFile, "b.mid");
    play(ShortFile, "c.mid");
    const WindowControls ui = h->controls();
    QCOMPARE(ui.lblFILENAME->caption(), QString("A title much longer than the next"));
    // The file's end plays the next entry with no stop between the two titles.
    h->endCurrentFile();
    QCOMPARE(ui.lblFILENAME->caption(), QString("b"));
    const int labelPixels = ui.lblFILENAME->QLabel::width();
    const QImage& strip = ui.picFILENAME->surface().image();
    // Without this the area right of the title could be empty, and the check for leftovers of the
    // long title would pass without looking at a pixel.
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
    // 88,200 frames are 2,000 ms, half of the length.
    QTest::newRow("half") << 88200 << 0.5;
    // One frame short of the end: 3,999.98 ms, which has to read as 4,000 while the device still
    // says it is playing.
    QTest::newRow("position equals length, still playing") << 176399 << 1.0;
}

void TestTitleStrip::barGrowsWithPosition()
{
    QFETCH(int, frames);
    QFETCH(double, fraction);
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    if (frames > 0)
        h->output->render(frames);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->position(), static_cast<int>(fraction * h->device->length()));

    w.timLABEL_Timer();
    const QImage& bar = ui.picTIME->surface().image();
    // At half of a bar 428 wide the edge is 214: columns 0 to 213 must be red and those from 215
    // on dark blue. Column 214 itself is left unchecked. At position 0 the first column must be
    // red already, hence the minimum of 1 below.
    const int edge = static_cast<int>(fraction * bar.width());
    QVERIFY(allPixels(bar.copy(0, 0, std::max(1, edge), bar.height()), Red));
    if (edge + 1 < bar.width())
        QVERIFY(allPixels(bar.copy(edge + 1, 0, bar.width() - edge - 1, bar.height()), DarkBlue));
}

void TestTitleStrip::barIsEmptyWhenNothingOpenOrEnded()
{
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    h->output->renderMilliseconds(1000);
    w.timLABEL_Timer();
    QVERIFY(anyPixel(ui.picTIME->surface().image(), Red));

    // Played to its end: the next tick finds the mode 525.
    h->output->renderMilliseconds(h->device->length());
    // 1,000 ms were rendered before, so another 4,000 run well past the end of the scale.
    QCOMPARE(h->device->mode(), SequencerDevice::ModeStopped);
    w.timLABEL_Timer();
    QVERIFY(allPixels(ui.picTIME->surface().image(), DarkBlue));

    // The file has ended but is still open, so the first click stops and the second one plays from
    // the start.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    h->output->renderMilliseconds(1000);
    w.timLABEL_Timer();
    QVERIFY(anyPixel(ui.picTIME->surface().image(), Red));
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    w.timLABEL_Timer();
    QVERIFY(allPixels(ui.picTIME->surface().image(), DarkBlue));
}

void TestTitleStrip::barOfFileWithNoLengthStaysEmpty()
{
    play(EmptySongFile, "empty.mid");
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->length(), 0);
    // With a length of 0 there is no fraction to draw. Not even the first column may be red,
    // unlike position 0 of a file that has a length.
    w.timLABEL_Timer();
    QVERIFY(allPixels(ui.picTIME->surface().image(), DarkBlue));
}

void TestTitleStrip::clickOnTheBarMovesTheMusicThere_data()
{
    QTest::addColumn<double>("fraction");  // of the bar's inner width, where the click lands
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("positionMs");  // of the scale's 4,000
    // On a bar 428 wide the click lands at x = 107, and 107 / 428 of 4,000 ms is 1,000.
    QTest::newRow("a quarter") << 0.25 << false << 1000;
    QTest::newRow("half way") << 0.5 << false << 2000;
    QTest::newRow("the left edge") << 0.0 << false << 0;
    // 427 / 428 of 4,000 is 3,990.65, rounded to 3,991: a click on the last pixel does not reach
    // the end of the file.
    QTest::newRow("the last pixel") << 427.0 / 428.0 << false << 3991;
    QTest::newRow("while paused, which stays") << 0.75 << true << 3000;
}

void TestTitleStrip::clickOnTheBarMovesTheMusicThere()
{
    QFETCH(double, fraction);
    QFETCH(bool, paused);
    QFETCH(int, positionMs);
    play(ScaleFile, "Scale.mid");
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // Moves the music off 0, so that the row for the left edge shows a real jump back from 500 ms.
    h->output->renderMilliseconds(500);
    w.timLABEL_Timer();
    if (paused)
        w.face().pause();
    const double width = ui.picTIME->scaleWidth();
    // The expected positions in the rows are worked out for this width and would be wrong for
    // another.
    QCOMPARE(width, 428.0);

    QTest::mouseClick(ui.picTIME->canvas(), Qt::LeftButton, {}, QPoint(int(fraction * width), 3));
    QCOMPARE(h->device->position(), positionMs);
    QCOMPARE(h->device->mode(), paused ? SequencerDevice::ModePaused : SequencerDevice::ModePlaying);
    // The bar shows the new place at once, before the next tick.
    const QImage& bar = ui.picTIME->surface().image();
    const int edge = int(fraction * width);
    QVERIFY(allPixels(bar.copy(0, 0, std::max(1, edge), bar.height()), Red));
    if (edge + 1 < bar.width())
        QVERIFY(allPixels(bar.copy(edge + 1, 0, bar.width() - edge - 1, bar.height()), DarkBlue));
    QVERIFY(ui.picTIME->toolTip().endsWith(elapsedAndTotal(positionMs, 4000)));
    if (paused)
        return;
    h->output->renderMilliseconds(250);
    // Playing goes on from the new place: 1,000 becomes 1,250, while 3,991 would pass the end and
    // holds at 4,000.
    QCOMPARE(h->device->position(), std::min(positionMs + 250, 4000));
}

void TestTitleStrip::dragAlongTheBarFollowsTheMouse()
{
    play(ScaleFile, "Scale.mid");
    const WindowControls ui = h->controls();
    QWidget* bar = ui.picTIME->canvas();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(107, 3));
    QCOMPARE(h->device->position(), 1000);
    // Built by hand to say what Qt says during a drag: no button has changed with this event, but
    // the left one is held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(321, 3), bar->mapToGlobal(QPointF(321, 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QCOMPARE(h->device->position(), 3000);
    // Dragged past the end, the place holds at the end.
    QMouseEvent beyond(QEvent::MouseMove, QPointF(600, 3), bar->mapToGlobal(QPointF(600, 3)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &beyond);
    // 600 of 428 would come to about 5,607 ms; the position is held to the length instead.
    QCOMPARE(h->device->position(), 4000);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(600, 3));
}

void TestTitleStrip::barTakesNoOtherButtonAndNothingWhileStopped()
{
    play(ScaleFile, "Scale.mid");
    const WindowControls ui = h->controls();
    h->output->renderMilliseconds(500);
    QTest::mouseClick(ui.picTIME->canvas(), Qt::RightButton, {}, QPoint(214, 3));
    // Had the right button been taken, x = 214 would have moved the music to 2,000.
    QCOMPARE(h->device->position(), 500);
    // A move without a button held is no drag.
    QMouseEvent hover(QEvent::MouseMove, QPointF(300, 3), QPointF(300, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ui.picTIME->canvas(), &hover);
    QCOMPARE(h->device->position(), 500);

    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QTest::mouseClick(ui.picTIME->canvas(), Qt::LeftButton, {}, QPoint(214, 3));
    // A click on the bar while stopped neither opens the selected file nor changes the button.
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
}

// Makes the main function with the application object that widgets need. The tests defined below
// run as well, since Qt Test finds them through the class's slots and runs them in the order of
// their declaration.
QTEST_MAIN(TestTitleStrip)
// Stopped, with the strip empty and nothing open, the window looks the same
// whatever the ticks do, so the timer rests after the first such tick, and
// goes on once a title is set up.
void TestTitleStrip::timerRestsWhileNothingItDrawsCanChange()
{
    h->addFile(ScaleFile, "Scale.mid");
    startTicking();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QVERIFY(ui.timLABEL->isActive());
    w.timLABEL_Timer();
    QVERIFY(!ui.timLABEL->isActive());

    const QImage resting = w.grab().toImage();
    // Ticks called by hand while the timer rests: if one of them changed a pixel, resting would
    // have hidden it from the user.
    for (int k = 0; k < 30; ++k)
        w.timLABEL_Timer();
    QCOMPARE(w.grab().toImage(), resting);

    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    // The timer may not start again at the click itself but on its next beat, so this waits for
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(ui.timLABEL->isActive(), 5000);
    const double left = ui.picFILENAME->leftUnits();
    // A new title is set at the full width, so a smaller value means that a tick has already moved
    // it.
    QVERIFY(left < ui.picLABEL->scaleWidth());

    // Stop empties the strip; the tick that empties the bar is the last.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QVERIFY(ui.timLABEL->isActive());
    w.timLABEL_Timer();
    QVERIFY(!ui.timLABEL->isActive());
    QVERIFY(allPixels(ui.picTIME->surface().image(), DarkBlue));
}

void TestTitleStrip::timerKeepsTickingWhileTheStripOrTheBarShowsSomething()
{
    h->addFile(ScaleFile, "Scale.mid");
    h->addFile(NotMidiFile, "bad.mid");
    startTicking();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);

    // Playing; the list is sorted, so "bad" comes first.
    ui.listFILE->setListIndex(1);
    // Setting the index merely selects; this handler is what plays the entry.
    w.listFILE_Click();
    w.timLABEL_Timer();
    QVERIFY(ui.timLABEL->isActive());
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});

    // Ended, with the file still open: the bar empties on a tick.
    h->endCurrentFile();
    w.timLABEL_Timer();
    // The end of a file is not a stop: the file is still open and its title still scrolls, so the
    // timer may not rest.
    QVERIFY(ui.timLABEL->isActive());

    // Stopped by a file that cannot be opened: its title and the reason scroll.
    ui.listFILE->setListIndex(0);
    w.listFILE_Click();
    // The failed open sets the stop flag and leaves nothing open, but the strip is not empty, and
    // that alone keeps the timer going.
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    const double left = ui.picFILENAME->leftUnits();
    w.timLABEL_Timer();
    QVERIFY(ui.timLABEL->isActive());
    QCOMPARE(ui.picFILENAME->leftUnits(), left - 1);
}

void TestTitleStrip::wakeFallsOnTheTimersBeat_data()
{
    QTest::addColumn<qint64>("sinceTick");
    QTest::addColumn<qint64>("wait");
    // Exactly on a beat the wait is a whole interval and not 0.
    QTest::newRow("at a tick") << qint64{0} << qint64{100};
    QTest::newRow("within the first interval") << qint64{30} << qint64{70};
    QTest::newRow("just before a beat") << qint64{99} << qint64{1};
    QTest::newRow("on a later beat") << qint64{300} << qint64{100};
    // 123,456 is 56 past a beat, which leaves 44 of the 100.
    QTest::newRow("long after") << qint64{123456} << qint64{44};
}

void TestTitleStrip::wakeFallsOnTheTimersBeat()
{
    QFETCH(qint64, sinceTick);
    QFETCH(qint64, wait);
    // The wait is the interval less the remainder of sinceTick by it, so it lies between 1 and 100
    // here.
    QCOMPARE(millisecondsToNextBeat(sinceTick, 100), wait);
}

#include "tst_titlestrip.moc"
