/*
 * Clicks through the player window and checks its layout, its play button and the way it handles
 * files that cannot be played. A PlayerHarness, new for each test, holds the program folder, the
 * window, the sequencer device and the audio output. A test adds its files, calls start(), then
 * reaches the controls through WindowControls. The outcome is read in places that have to agree:
 * the button's text, flgSTOP in the window's state and the mode of the device. Time in a song
 * moves on through renderMilliseconds(), so positions can be compared exactly.
 */
#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "DriveList.h"
#include "FileList.h"
#include "FolderList.h"
#include "PictureBox.h"
#include "PictureChecks.h"
#include "PlayerFace.h"
#include "ProgramFolder.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFontInfo>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which frame each test,
// and those ending in _data, which supply the rows for the slot of the same name without that
// ending.
class TestPlayback : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowIsLaidOutInTwips_data();
    void windowIsLaidOutInTwips();
    void windowIsFixedSizeWithJapaneseFonts();
    void windowColoursAndTimer();
    void startUpIsStoppedAtProgramFolder();
    void programFolderGetsOneTrailingSeparator_data();
    void programFolderGetsOneTrailingSeparator();

    void buttonPlaysFirstEntryThenStopsThenPlaysSelectedAgain();
    void buttonOnEmptyListChangesNothing();
    void clickOnEntryWhilePlayingSwitchesAtOnce();
    void fullPathHasOneSeparator_data();
    void fullPathHasOneSeparator();
    void fileThatCannotOpenStopsAndSaysWhy_data();
    void fileThatCannotOpenStopsAndSaysWhy();
    void entryThatBecameAFifoDoesNotHangTheWindow();
    void afterAPauseTheButtonGoesOnFromThePlace();

    void closingWhilePlayingStopsAndClosesDevice();
    void closingWhileMinimizedRestoresNormalState();

private:
    // Owns the window under test, so no reference taken from it may outlive the test.
    std::unique_ptr<PlayerHarness> h;
};

void TestPlayback::init()
{
    h = std::make_unique<PlayerHarness>();
}

void TestPlayback::cleanup()
{
    // Runs after a failed check too, so a window left playing is gone before the next test begins.
    h.reset();
}

void TestPlayback::windowIsLaidOutInTwips_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("pixels");
    // Twips of the layout at 15 twips a pixel; picture boxes include their border.
    QTest::newRow("listDRIVE") << "listDRIVE" << QRect(8, 104, 193, 21);
    QTest::newRow("listDIR") << "listDIR" << QRect(8, 140, 193, 137);
    QTest::newRow("listFILE") << "listFILE" << QRect(208, 104, 233, 173);
    QTest::newRow("comMAIN") << "comMAIN" << QRect(8, 48, 433, 25);
    QTest::newRow("picLABEL") << "picLABEL" << QRect(8, 8, 433, 36);
    QTest::newRow("picTIME") << "picTIME" << QRect(8, 88, 432, 10);
    QTest::newRow("Repeat") << "chkTrick0" << QRect(8, 72, 65, 13);
    QTest::newRow("Random") << "chkTrick1" << QRect(72, 72, 65, 13);
    // The size is a filler: for this label the test compares just the top left corner.
    QTest::newRow("lblFILENAME below the client area") << "lblFILENAME" << QRect(8, 352, 0, 0);
}

void TestPlayback::windowIsLaidOutInTwips()
{
    QFETCH(QString, control);
    QFETCH(QRect, pixels);
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // Stays an invalid rectangle when control matches none of the names below, so a misspelt row
    // fails instead of passing.
    QRect actual;
    if (control == "listDRIVE") actual = ui.listDRIVE->geometry();
    if (control == "listDIR") actual = ui.listDIR->geometry();
    if (control == "listFILE") actual = ui.listFILE->geometry();
    if (control == "comMAIN") actual = ui.comMAIN->geometry();
    if (control == "picLABEL") actual = ui.picLABEL->outerPixels();
    if (control == "picTIME") actual = ui.picTIME->outerPixels();
    if (control == "chkTrick0") actual = ui.chkTrick[0]->geometry();
    if (control == "chkTrick1") actual = ui.chkTrick[1]->geometry();
    // The label sits at y = 352 under a client area 286 pixels high, outside what the window
    // draws, yet it must not be hidden by a call. isHidden() speaks of the label's own state, so
    // the window need not be on the screen for this check.
    if (control == "lblFILENAME") {
        QCOMPARE(ui.lblFILENAME->pos(), pixels.topLeft());
        QVERIFY(ui.lblFILENAME->y() >= w.height());
        QVERIFY(!ui.lblFILENAME->isHidden());
        return;
    }
    QCOMPARE(actual, pixels);
}

void TestPlayback::windowIsFixedSizeWithJapaneseFonts()
{
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QCOMPARE(w.windowTitle(), QString("Orvalle"));
    QCOMPARE(w.size(), QSize(448, 286));
    // Equal limits are what keeps the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // families() gives the name that was asked for, whether or not the machine has such a font;
    // hence the check of a glyph at the end.
    QCOMPARE(w.font().families().value(0), QString("ＭＳ ゴシック"));
    QCOMPARE(w.font().pointSizeF(), 9.75);
    QCOMPARE(ui.picFILENAME->font().pointSizeF(), 24.0);
    QCOMPARE(ui.lblFILENAME->font().pointSizeF(), 24.0);
    QCOMPARE(ui.listFILE->font().pointSizeF(), 9.75);
    // The face actually used draws Japanese text.
    const QFontMetrics metrics(w.font());
    // The metrics stand for the font that was found in the end. On failure the message names its
    // family.
    QVERIFY2(metrics.inFontUcs4(0x66F2), qPrintable(QFontInfo(w.font()).family()));
}

void TestPlayback::windowColoursAndTimer()
{
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    const QColor purple(64, 0, 64);
    QCOMPARE(w.palette().color(QPalette::Window), purple);
    QVERIFY(w.autoFillBackground());
    for (QCheckBox* box : ui.chkTrick) {
        // Asking the box for its roles checks the palette entries it really paints with, whichever
        // those are.
        QCOMPARE(box->palette().color(box->backgroundRole()), purple);
        QCOMPARE(box->palette().color(box->foregroundRole()), QColor(Qt::white));
        // Without the fill the background colour would be set in the palette but not painted by
        // the box.
        QVERIFY(box->autoFillBackground());
    }
    QCOMPARE(ui.lblFILENAME->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(ui.picLABEL->surface().image().pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(ui.picTIME->surface().image().pixel(0, 0), qRgb(0, 0, 128));
    QCOMPARE(ui.timLABEL->interval(), 100);

    // Left to itself, the window runs its timer from the start.
    PlayerEnvironment env = h->environment();
    env.tickTimer = true;
    // The environment owns its device through a unique_ptr, so it has to be moved into the window
    // and is spent afterwards.
    const frmMAIN ticking(std::move(env));
    const QTimer* timer = WindowControls(ticking).timLABEL;
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 100);
}

void TestPlayback::startUpIsStoppedAtProgramFolder()
{
    // b.mid goes in first, yet entry 0 below is a.mid: the list is in order of name, not of
    // creation. The files have to be there before start(), which fills the list.
    h->addFile(ScaleFile, "b.mid");
    h->addFile(ShortFile, "a.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    // The device is opened by playing, not by starting the window.
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(h->device->deviceType(), QString("Sequencer"));
    QCOMPARE(w.state().strPATH, h->folder() + "/");
    QCOMPARE(ui.listDRIVE->drive(), QString("/"));
    // The list controls hold the folder without the final separator that strPATH carries.
    QCOMPARE(ui.listDIR->path(), h->folder());
    QCOMPARE(ui.listFILE->path(), h->folder());
    QCOMPARE(ui.listFILE->listCount(), std::int16_t{2});
    QCOMPARE(ui.listFILE->entry(0), QString("a.mid"));
    QCOMPARE(w.state().flgREPEAT, std::int16_t{0});
    QCOMPARE(w.state().flgRANDOM, std::int16_t{0});
    QVERIFY(w.state().strPLAYED.isEmpty());
    QVERIFY(!ui.chkTrick[0]->isChecked());
    // Centred on a 1024 x 768 pixel screen.
    QCOMPARE(w.pos(), QPoint((1024 - 448) / 2, (768 - 286) / 2));
}

void TestPlayback::programFolderGetsOneTrailingSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("strPATH");
    // The root already ends in a separator, so adding one without looking would give two.
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("elsewhere") << "/usr" << "/usr/";
}

void TestPlayback::programFolderGetsOneTrailingSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, strPATH);
    PlayerEnvironment env = h->environment();
    env.programFolder = folder;
    // Built here and not by h->start(), as the program folder has to differ from the harness's
    // own.
    frmMAIN w(std::move(env));
    const WindowControls ui(w);
    QCOMPARE(w.state().strPATH, strPATH);
    QCOMPARE(ui.listDIR->path(), folder);
}

void TestPlayback::buttonPlaysFirstEntryThenStopsThenPlaysSelectedAgain()
{
    h->addFile(ShortFile, "a.mid");
    h->addFile(ScaleFile, "b.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // -1 means no selection, so the first click on the button has to choose entry 0 by itself.
    QCOMPARE(ui.listFILE->listIndex(), std::int16_t{-1});

    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    QCOMPARE(h->selected(), std::int16_t{0});
    QCOMPARE(h->device->fileName(), h->folder() + "/a.mid");
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QVERIFY(!stripIsBlank(*ui.picFILENAME));

    // The same button now stops. Stopping closes the device rather than leaving it open and idle,
    // and it empties the title strip.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QVERIFY(stripIsBlank(*ui.picFILENAME));

    // While stopped, a new selection starts nothing; the next click plays it instead of entry 0.
    // While a song plays, selecting switches at once, as clickOnEntryWhilePlayingSwitchesAtOnce
    // shows.
    ui.listFILE->setListIndex(1);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->fileName(), h->folder() + "/b.mid");
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
}

void TestPlayback::buttonOnEmptyListChangesNothing()
{
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QCOMPARE(ui.listFILE->listCount(), std::int16_t{0});
    // With no entry to choose, the click must leave the text, the flag and the device as they
    // were, and not show Stop over silence.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
}

void TestPlayback::clickOnEntryWhilePlayingSwitchesAtOnce()
{
    h->addFile(ScaleFile, "a.mid");
    h->addFile(ScaleFile, "b.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // The click on the list below is aimed at the place of an entry, so the window is shown and
    // waited for first.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    // One second into a song of about four: it is still playing, and its position differs from the
    // 0 expected after the switch.
    h->output->renderMilliseconds(1000);
    QVERIFY(h->device->position() > 0);

    // item(1) is b.mid. Its rectangle is in viewport coordinates, which is why the click goes to
    // the viewport and not to the list itself.
    const QRect second = ui.listFILE->visualItemRect(ui.listFILE->item(1));
    QTest::mouseClick(ui.listFILE->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(h->device->fileName(), h->folder() + "/b.mid");
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    // Nothing has been rendered since the click, so the new song stands exactly at its beginning.
    QCOMPARE(h->device->position(), 0);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});

    // The arrow keys select, and so start, too.
    QTest::keyClick(ui.listFILE, Qt::Key_Up);
    // The key moved the selection from entry 1 back to entry 0.
    QCOMPARE(h->device->fileName(), h->folder() + "/a.mid");
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
}

void TestPlayback::fullPathHasOneSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "/" << "/song.mid";
    QTest::newRow("folder") << "/music" << "/music/song.mid";
    // A separator already at the end of the folder is not doubled.
    QTest::newRow("folder with separator") << "/music/" << "/music/song.mid";
}

void TestPlayback::fullPathHasOneSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(joinPath(folder, "song.mid"), path);
}

void TestPlayback::fileThatCannotOpenStopsAndSaysWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");  // null: the entry is gone by the time it is opened
    QTest::addColumn<QString>("title");
    QTest::newRow("not MIDI") << NotMidiFile.bytes << QString("bad — not a MIDI file");
    QTest::newRow("damaged") << midibytes::file(0, 96, {midibytes::track("00903C90")}) << QString("bad — damaged");
    // QByteArray() is null, not merely empty, and isNull() in the test tells this row from those
    // with bytes.
    QTest::newRow("gone") << QByteArray() << QString("bad — cannot be read");
}

void TestPlayback::fileThatCannotOpenStopsAndSaysWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    // The row for the vanished file begins with a playable one, since the entry has to be in the
    // list before its file can be removed.
    h->addFile(bytes.isNull() ? ScaleFile : Fixture{bytes}, "bad.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // Removed after start(), so the list still offers an entry with no file behind it.
    if (bytes.isNull())
        QVERIFY(QFile::remove(h->programDir.filePath("bad.mid")));

    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    // The name stays set although opening failed; it is the mode that tells that nothing is open.
    QCOMPARE(h->device->fileName(), h->folder() + "/bad.mid");
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    // The title and its reason scroll in from the right, in a strip as wide as they are.
    QCOMPARE(ui.lblFILENAME->caption(), title);
    QVERIFY(!stripIsBlank(*ui.picFILENAME));
    // The strip takes the width of the label that holds the same caption, so the whole reason fits
    // in it.
    QCOMPARE(ui.picFILENAME->widthUnits(), ui.lblFILENAME->widthTwips());
    const double left = ui.picFILENAME->leftUnits();
    // The left edge of the strip begins at the right edge of picLABEL, just out of view.
    QCOMPARE(left, ui.picLABEL->scaleWidth());
    // Called by hand in place of the timer: one tick moves the strip one unit to the left.
    w.timLABEL_Timer();
    QCOMPARE(ui.picFILENAME->leftUnits(), left - 1);
    // The reason is told at once, not only once the title has scrolled into view.
    QCOMPARE(ui.picLABEL->toolTip(), title);
    QCOMPARE(ui.picTIME->toolTip(), title);
    // The interface belongs to Qt's own cache, so it is not deleted here. It is asked again after
    // the next click, to see that its texts follow the window.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(ui.picLABEL);
    QCOMPARE(strip->text(QAccessible::Name), title);
    QCOMPARE(strip->text(QAccessible::Description), title);

    // Playing has ended there: a notification changes nothing.
    emit h->device->SequencerNotify();
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(ui.lblFILENAME->caption(), title);

    // The next click plays as usual.
    h->addFile(ScaleFile, "bad.mid");
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    // The reason has left the caption, and the tool tip now adds the position and the length on a
    // second line.
    QCOMPARE(ui.lblFILENAME->caption(), QString("bad"));
    QCOMPARE(ui.picLABEL->toolTip(), QString("bad\n0:00 / 0:04"));
    QCOMPARE(strip->text(QAccessible::Description), QString("bad\n0:00 / 0:04"));
}

void TestPlayback::afterAPauseTheButtonGoesOnFromThePlace()
{
    h->addFile(ScaleFile, "a.mid");
    h->addFile(ScaleFile, "b.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    // 1500 ms is well inside the song, so it is the pause and not the song's end that halts it.
    h->output->renderMilliseconds(1500);

    // Pausing goes through face(), not through the button. The window then looks stopped, with
    // Play on the button and flgSTOP at 1, but the device keeps its place.
    w.face().pause();
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    // Rendering during the pause must not move the position: it is still 1500, not 2000.
    h->output->renderMilliseconds(500);
    QCOMPARE(h->device->position(), 1500);

    // The button says Play as it does after a stop, but with a paused song it goes on: the
    // position is 1500 before anything is rendered, and 1500 + 500 = 2000 after.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    QCOMPARE(ui.listFILE->fileName(), QString("a.mid"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->position(), 1500);
    h->output->renderMilliseconds(500);
    QCOMPARE(h->device->position(), 2000);
    QCOMPARE(ui.lblFILENAME->caption(), QString("a"));
    QVERIFY(!stripIsBlank(*ui.picFILENAME));

    // The button then stops as ever, and plays from the beginning again.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    // This stop closes the device and so gives up the place, unlike the pause above; the click
    // after it begins at 0.
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->position(), 0);
}

void TestPlayback::entryThatBecameAFifoDoesNotHangTheWindow()
{
    h->addFile(ScaleFile, "song.mid");
    h->start();
    const WindowControls ui = h->controls();
    QCOMPARE(ui.listFILE->listCount(), std::int16_t{1});
    const QString path = h->programDir.filePath("song.mid");
    // Swapped after start(), when the name is already in the list, so playing has to cope with
    // what the name stands for now.
    QVERIFY(QFile::remove(path));
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // does here, so a plain open would keep the click below from returning.
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->fileName(), h->folder() + "/song.mid");
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
}

void TestPlayback::closingWhilePlayingStopsAndClosesDevice()
{
    h->addFile(ScaleFile, "a.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    w.show();
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    // The window object outlives close(), since h still owns it, so the device can be asked
    // afterwards.
    QVERIFY(w.close());
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
}

void TestPlayback::closingWhileMinimizedRestoresNormalState()
{
    h->start();
    frmMAIN& w = *h->window;
    w.show();
    // A window minimized at closing has to return to its normal state. The position stored in that
    // case is checked by minimizedAtCloseWritesTheNormalPosition in tst_settingswindow.cpp.
    w.setWindowState(Qt::WindowMinimized);
    QVERIFY(w.close());
    QVERIFY(!(w.windowState() & Qt::WindowMinimized));
}

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
