#include "PlayerHarness.h"

#include "FolderList.h"
#include "PictureBox.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The reference of the window at scale 1, as the window drew it before it
// drew at the screen's pixel ratio.
const QString Reference = QStringLiteral(ORVALLE_WINDOW_REFERENCE);

// The environment that makes a run write the strip it drew at its scale.
const char* const StripOut = "ORVALLE_STRIP_OUT";

bool lit(QRgb pixel)
{
    return qGray(pixel) > 128;
}

// The lit pixels' bounds, in the image's logical pixels.
QRectF litBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (lit(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    const qreal ratio = image.devicePixelRatio();
    return QRectF(bounds.x() / ratio, bounds.y() / ratio, bounds.width() / ratio, bounds.height() / ratio);
}

}  // namespace

// The window as it shows: at scale 1 pixel for pixel as ever, at scale 2 drawn
// at the screen's pixel ratio in the same logical places. Run twice, at
// QT_SCALE_FACTOR 1 and 2; each case runs at the scale it is about.
class TestWindowRender : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAtScaleOneIsUnchanged();
    void writeStripAtThisScale();
    void stripAtScaleTwoIsDrawnAtTheRatioNotDoubled();
    void barAtScaleTwoEndsOnTheLogicalPixel();

private:
    // A title in the strip and the bar half way, as a tick leaves them.
    void playHalfWay();
    qreal ratio() const { return h->window->devicePixelRatioF(); }
    std::unique_ptr<PlayerHarness> h;
};

void TestWindowRender::init()
{
    h = std::make_unique<PlayerHarness>();
    h->addFile(ScaleFile, "Ode to Joy - Orvalle.mid");
    h->addFile(ShortFile, "second tune.kar");
    h->start();
}

void TestWindowRender::cleanup()
{
    h.reset();
}

void TestWindowRender::playHalfWay()
{
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    ui.listFILE->setListIndex(0);
    w.listFILE_Click();
    h->output->renderMilliseconds(2000);
    for (int tick = 0; tick < 200; ++tick)
        w.timLABEL_Timer();
}

void TestWindowRender::windowAtScaleOneIsUnchanged()
{
    if (ratio() != 1.0)
        QSKIP("runs at scale 1");
    playHalfWay();
    QImage shown = h->window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The folder list shows the temporary folder's ancestors, whose names change from run to run.
    const QRect folders = h->controls().listDIR->geometry();
    for (int y = folders.top(); y <= folders.bottom(); ++y)
        for (int x = folders.left(); x <= folders.right(); ++x)
            shown.setPixel(x, y, qRgb(0, 0, 0));
    if (qEnvironmentVariableIsSet("ORVALLE_WRITE_REFERENCE")) {
        QVERIFY(shown.save(Reference));
        QSKIP("reference written");
    }
    const QImage reference = QImage(Reference).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!reference.isNull());
    QCOMPARE(shown.size(), reference.size());
    QCOMPARE(shown, reference);
}

// Run by the case below in a process of its own at scale 1.
void TestWindowRender::writeStripAtThisScale()
{
    const QString out = qEnvironmentVariable(StripOut);
    if (out.isEmpty())
        QSKIP("run by stripAtScaleTwoIsDrawnAtTheRatioNotDoubled");
    playHalfWay();
    QVERIFY(h->controls().picFILENAME->surface().image().save(out));
}

void TestWindowRender::stripAtScaleTwoIsDrawnAtTheRatioNotDoubled()
{
    if (ratio() != 2.0)
        QSKIP("runs at scale 2");
    playHalfWay();
    const WindowControls ui = h->controls();
    const QImage strip = ui.picFILENAME->surface().image();

    QTemporaryDir dir;
    const QString out = dir.filePath("strip.png");
    QProcess one;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "1");
    environment.insert(StripOut, out);
    one.setProcessEnvironment(environment);
    one.start(QCoreApplication::applicationFilePath(), {"writeStripAtThisScale"});
    QVERIFY(one.waitForFinished(30000));
    QCOMPARE(one.exitCode(), 0);
    const QImage single(out);
    QVERIFY(!single.isNull());

    // The same logical size and place, in twice the pixels.
    QCOMPARE(strip.devicePixelRatio(), 2.0);
    QCOMPARE(strip.size(), single.size() * 2);
    QCOMPARE(ui.picFILENAME->widthUnits(), single.width() * 1.0);
    const QRectF text = litBounds(strip);
    const QRectF reference = litBounds(single);
    QVERIFY(!reference.isEmpty());
    // Within what hinting at twice the size moves a glyph's edge.
    const auto near = [](qreal a, qreal b) { return std::abs(a - b) <= 2; };
    QVERIFY2(near(text.left(), reference.left()) && near(text.top(), reference.top())
                 && near(text.right(), reference.right()) && near(text.bottom(), reference.bottom()),
             "the title lies where it lies at scale 1");

    // A drawing doubled from scale 1 has every 2 x 2 block of one colour; text
    // drawn at the ratio has edges that fall inside blocks.
    int edgeBlocks = 0;
    int splitBlocks = 0;
    for (int y = 0; y + 1 < strip.height(); y += 2)
        for (int x = 0; x + 1 < strip.width(); x += 2) {
            const QRgb a = strip.pixel(x, y);
            const bool same =
                a == strip.pixel(x + 1, y) && a == strip.pixel(x, y + 1) && a == strip.pixel(x + 1, y + 1);
            const bool anyLit =
                lit(a) || lit(strip.pixel(x + 1, y)) || lit(strip.pixel(x, y + 1)) || lit(strip.pixel(x + 1, y + 1));
            if (anyLit) {
                ++edgeBlocks;
                splitBlocks += same ? 0 : 1;
            }
        }
    QVERIFY(edgeBlocks > 100);
    QVERIFY2(splitBlocks * 4 > edgeBlocks,
             qPrintable(QStringLiteral("%1 of %2 blocks on the text split").arg(splitBlocks).arg(edgeBlocks)));
}

void TestWindowRender::barAtScaleTwoEndsOnTheLogicalPixel()
{
    if (ratio() != 2.0)
        QSKIP("runs at scale 2");
    playHalfWay();
    const WindowControls ui = h->controls();
    const QImage bar = ui.picTIME->surface().image();
    QCOMPARE(bar.devicePixelRatio(), 2.0);
    QCOMPARE(ui.picTIME->scaleWidth(), 428.0);
    QCOMPARE(bar.width(), 856);
    // Half of 428 logical pixels, both corners included: 0 to 214, device pixels 0 to 429.
    for (int y = 0; y < bar.height(); ++y) {
        QCOMPARE(bar.pixel(429, y), qRgb(255, 0, 0));
        QCOMPARE(bar.pixel(430, y), qRgb(0, 0, 128));
    }
    QCOMPARE(h->window->grab().size(), h->window->size() * 2);
}

QTEST_MAIN(TestWindowRender)
#include "tst_windowrender.moc"
