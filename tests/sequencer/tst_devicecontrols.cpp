/*
 * Drives a SequencerDevice by command names against an output that the test itself renders, so
 * that time passes by what is rendered and not by a clock. Controls ties together the device, that
 * output and a spy on the notifications. A test opens a file, gives commands, renders some
 * milliseconds and then looks at the mode, the position and the sound left in the output. The
 * files come from a temporary folder; two are written before the tests, and the seek test with
 * sound writes its own for each row.
 */
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace midibytes;

namespace {

constexpr double AudibleRms = 1e-3;
constexpr float SilentPeak = 1e-4f;

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Looks at both channels and takes the magnitude, so one stray sample on either side is enough to
// show sound where a mean could hide it.
float peak(const ManualAudioOutput& output)
{
    float most = 0.0f;
    for (const auto* channel : {&output.left(), &output.right()})
        for (float s : *channel)
            most = std::max(most, std::abs(s));
    return most;
}

// One device on the test output, with a soundfont or timing only.
struct Controls {
    // Members are destroyed in reverse order, so the spy goes before the device it watches, and
    // the device before this hold on the output.
    std::shared_ptr<ManualAudioOutput> output = std::make_shared<ManualAudioOutput>();
    std::unique_ptr<SequencerDevice> device;
    std::unique_ptr<QSignalSpy> notifies;
    bool sound;

    explicit Controls(bool withSound) : sound(withSound)
    {
        device = std::make_unique<SequencerDevice>(
            SequencerDevice::Options{output, withSound ? smallSoundfont() : QString(), withSound});
        notifies = std::make_unique<QSignalSpy>(device.get(), &SequencerDevice::SequencerNotify);
    }

    // Stop and Close come first so that a test can open a file again on the same device, as the
    // volume test does. With sound it then waits until the device is ready, since the tests
    // measure the very first milliseconds played.
    void open(const QString& path)
    {
        device->setCommand(QStringLiteral("Stop"));
        device->setCommand(QStringLiteral("Close"));
        device->setFileName(path);
        device->setCommand(QStringLiteral("Open"));
        if (sound)
            QVERIFY(device->waitUntilReady(60000));
    }

    void command(const char* name) { device->setCommand(QLatin1String(name)); }

    // The Seek command carries no place of its own: it takes the one given to setTo(), which
    // therefore has to come first.
    void seek(std::int32_t ms)
    {
        device->setTo(ms);
        command("Seek");
    }

    // Handles waiting events after the frames, so that anything posted to this thread during the
    // rendering has arrived before the test looks.
    void render(int ms)
    {
        output->renderMilliseconds(ms);
        QCoreApplication::processEvents();
    }
};

}  // namespace

// What the desktop's media controls ask of the device: pause, seek and volume.
class DeviceControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pauseSilencesAtOnceAndPlayGoesOnFromThePlace();
    void theHeardPlaceIsKeptNotTheRenderedOne_data();
    void theHeardPlaceIsKeptNotTheRenderedOne();
    void seekMovesThePlaceAndKeepsTheMode_data();
    void seekMovesThePlaceAndKeepsTheMode();
    void aSeekGoesOnWithTheStateInForceThere_data();
    void aSeekGoesOnWithTheStateInForceThere();
    void volumeScalesTheSoundForEveryFile();
    void volumeIsKeptWithinItsRange_data();
    void volumeIsKeptWithinItsRange();

private:
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
    QString m_held;   // a note held for four seconds
    QString m_scale;  // eight quarter notes, four seconds
};

QString DeviceControlsTest::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

// At 96 ticks a quarter and the default 120 beats per minute, a quarter lasts 500 ms. The held
// note's delta 86 00 is 6 * 128 = 768 ticks, eight quarters or 4 s. Each scale note lasts hex 60,
// 96 ticks, so the eight of them also end at 4 s.
void DeviceControlsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_held = write(QStringLiteral("held.mid"), file(0, 96, {track("00903C64 8600803C00")}));
    m_scale = write(QStringLiteral("scale.mid"),
                    file(0, 96, {track("00903C40 60803C00 00903E40 60803E00 00904040 60804000 00904140 60804100"
                                       "00904340 60804300 00904540 60804500 00904740 60804700 00904840 60804800")}));
    QVERIFY(!m_held.isEmpty() && !m_scale.isEmpty());
}

void DeviceControlsTest::pauseSilencesAtOnceAndPlayGoesOnFromThePlace()
{
    Controls c(true);
    c.open(m_held);
    c.command("Play");
    c.render(500);
    QVERIFY(rms(c.output->left()) > AudibleRms);

    c.command("Pause");
    QCOMPARE(c.device->mode(), SequencerDevice::ModePaused);
    c.render(300);
    QVERIFY2(peak(*c.output) < SilentPeak, qPrintable(QString::number(peak(*c.output))));
    QCOMPARE(c.device->position(), 500);
    // Longer than the whole file, so a position that crept on during the pause would reach the end
    // and send the notification.
    c.render(5000);
    QCOMPARE(c.device->position(), 500);
    QCOMPARE(c.device->mode(), SequencerDevice::ModePaused);
    QCOMPARE(c.notifies->count(), 0);

    c.command("Play");
    QCOMPARE(c.device->mode(), SequencerDevice::ModePlaying);
    c.render(300);
    QCOMPARE(c.device->position(), 800);
    c.render(3500);
    QCOMPARE(c.device->mode(), SequencerDevice::ModeStopped);
    QCOMPARE(c.notifies->count(), 1);
}

void DeviceControlsTest::theHeardPlaceIsKeptNotTheRenderedOne_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mode");
    QTest::newRow("Pause") << QStringLiteral("Pause") << int(SequencerDevice::ModePaused);
    QTest::newRow("Stop") << QStringLiteral("Stop") << int(SequencerDevice::ModeStopped);
}

// With 300 ms still queued in the output when the command comes, the music goes on from what
// was heard, 700 ms, and what was queued is dropped and played again after "Play".
void DeviceControlsTest::theHeardPlaceIsKeptNotTheRenderedOne()
{
    QFETCH(QString, command);
    QFETCH(int, mode);
    Controls c(false);
    c.open(m_scale);
    c.command("Play");
    c.render(1000);
    // These frames count as rendered but not yet heard, so the position reads 1000 - 300 = 700.
    c.output->setQueuedFrames(c.output->sampleRate() * 3 / 10);
    QCOMPARE(c.device->position(), 700);
    const int drops = c.output->drops();
    c.device->setCommand(command);
    QCOMPARE(c.device->mode(), mode);
    QCOMPARE(c.device->position(), 700);
    c.render(100);
    QCOMPARE(c.output->drops(), drops + 1);
    QCOMPARE(c.device->position(), 700);
    c.command("Play");
    c.render(100);
    // The queue went with the drop: 700 + 100 = 800. Were it still counted, this would read 500.
    QCOMPARE(c.device->position(), 800);
}

// The file is 4000 ms long, so a target of -300 is held at 0 and one of 99000 at 4000. `before`
// lists the commands given ahead of the seek; the empty list leaves the file open but never
// played.
void DeviceControlsTest::seekMovesThePlaceAndKeepsTheMode_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("mode");
    const int playing = SequencerDevice::ModePlaying;
    const int paused = SequencerDevice::ModePaused;
    const int stopped = SequencerDevice::ModeStopped;
    const QStringList play{"Play"};
    const QStringList pause{"Play", "Pause"};
    const QStringList stop{"Play", "Stop"};
    QTest::newRow("playing, forward") << play << 2500 << 2500 << playing;
    QTest::newRow("playing, back to the start") << play << 0 << 0 << playing;
    QTest::newRow("playing, before the start") << play << -300 << 0 << playing;
    QTest::newRow("paused") << pause << 3000 << 3000 << paused;
    QTest::newRow("stopped") << stop << 200 << 200 << stopped;
    QTest::newRow("never played") << QStringList{} << 1200 << 1200 << stopped;
    QTest::newRow("stopped, past the end") << stop << 99000 << 4000 << stopped;
}

void DeviceControlsTest::seekMovesThePlaceAndKeepsTheMode()
{
    QFETCH(QStringList, before);
    QFETCH(int, to);
    QFETCH(int, place);
    QFETCH(int, mode);
    Controls c(false);
    c.open(m_scale);
    for (const QString& command : before)
        c.device->setCommand(command);
    // The playing rows move to 1000 here, so their seeks go both forward and back; the paused and
    // stopped rows are still at 0.
    c.render(1000);
    c.seek(to);
    QCOMPARE(c.device->position(), place);
    QCOMPARE(c.device->mode(), mode);

    c.render(100);
    QCOMPARE(c.device->position(), mode == SequencerDevice::ModePlaying ? place + 100 : place);
    QCOMPARE(c.device->mode(), mode);
    // A later Play plays from the new place.
    c.command("Play");
    c.render(100);
    // Playing rows have had two renders since the seek, 2500 + 200 = 2700; the others start moving
    // now, 3000 + 100 = 3100. The cap is for the seek past the end, which stays at 4000.
    QCOMPARE(c.device->position(), std::min(mode == SequencerDevice::ModePlaying ? place + 200 : place + 100, 4000));
}

void DeviceControlsTest::aSeekGoesOnWithTheStateInForceThere_data()
{
    // The events are hex text, decoded by track(). Delta 81 40 is 128 + 64 = 192 ticks, 1 s; 8F 00
    // is 15 * 128 = 1920 ticks, so that note is held for 10 s. Controller 7 is the channel volume.
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("audible");
    // A note at 1 s on channel 1; what the song did to the channel before it must hold after a
    // seek to 0.9 s, and nothing before the place may sound on.
    QTest::newRow("the channel turned down before the place stays down")
        << QByteArray("00B00700 8140903C64 60803C00") << 900 << false;
    QTest::newRow("the channel turned down and up again plays")
        << QByteArray("00B00700 60B0077F 60903C64 60803C00") << 900 << true;
    QTest::newRow("a note sounding at the place is not heard on")
        << QByteArray("00903C64 8F00803C00") << 900 << false;
    QTest::newRow("a note sounding at the place, seek back to its start")
        << QByteArray("00903C64 8F00803C00") << 0 << true;
}

void DeviceControlsTest::aSeekGoesOnWithTheStateInForceThere()
{
    QFETCH(QByteArray, events);
    QFETCH(int, to);
    QFETCH(bool, audible);
    const QString path = write(QStringLiteral("state.mid"), file(0, 96, {track(events.constData())}));
    Controls c(true);
    c.open(path);
    c.command("Play");
    // Starts the song first, so that a note held from time 0 is already sounding when the seek
    // comes and has to be cut off.
    c.render(50);
    c.seek(to);
    // After a seek to 900 this covers 900 to 1200, and so the first 200 ms of a note that starts
    // at 1 s.
    c.render(300);
    const double level = rms(c.output->left());
    QVERIFY2((level > AudibleRms) == audible, qPrintable(QString::number(level)));
    QCOMPARE(c.device->position(), to + 300);
}

void DeviceControlsTest::volumeScalesTheSoundForEveryFile()
{
    // Two devices from the same start render the same note, one at half the volume.
    const auto firstNote = [this](double volume) {
        Controls c(true);
        c.device->setVolume(volume);
        c.open(m_held);
        c.command("Play");
        c.render(400);
        return rms(c.output->left());
    };
    const double full = firstNote(1.0);
    const double half = firstNote(0.5);
    QVERIFY(full > AudibleRms);
    QVERIFY2(std::abs(half / full - 0.5) < 1e-3, qPrintable(QString::number(half / full)));

    Controls c(true);
    QCOMPARE(c.device->volume(), 1.0);
    c.device->setVolume(0.5);
    c.open(m_held);
    c.command("Play");
    c.render(400);
    // Kept for the next file, whose synthesizer is reset.
    c.open(m_held);
    c.command("Play");
    c.render(400);
    QCOMPARE(c.device->volume(), 0.5);
    const double again = rms(c.output->left());
    // A wider bound than the one above, since this device has already played once and does not
    // begin like the fresh one behind `half`.
    QVERIFY2(std::abs(again / half - 1.0) < 0.1, qPrintable(QString::number(again / half)));
    // At once, on the note already sounding; only the effects' echo of it rings away.
    c.device->setVolume(0.0);
    c.render(100);
    QVERIFY2(rms(c.output->left()) < again / 10, qPrintable(QString::number(rms(c.output->left()))));
}

// Values beyond 0 to 1, infinity included, end at the nearer limit. Not a number has no nearer
// limit and leaves the volume as it was, 0.75.
void DeviceControlsTest::volumeIsKeptWithinItsRange_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("kept");
    QTest::newRow("within") << 0.25 << 0.25;
    QTest::newRow("above") << 1.5 << 1.0;
    QTest::newRow("below") << -0.5 << 0.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.75;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1.0;
}

void DeviceControlsTest::volumeIsKeptWithinItsRange()
{
    QFETCH(double, asked);
    QFETCH(double, kept);
    Controls c(false);
    // Neither the initial 1.0 nor a limit, so a volume that was kept can be told from one that was
    // reset or clamped.
    c.device->setVolume(0.75);
    c.device->setVolume(asked);
    QCOMPARE(c.device->volume(), kept);
}

QTEST_GUILESS_MAIN(DeviceControlsTest)
#include "tst_devicecontrols.moc"
