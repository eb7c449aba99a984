#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"
#include "Synthesizer.h"
#include "SystemAudioOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace midibytes;

namespace {

// The system output with a driver that never opens: its own thread renders in real time and
// throws the sound away, so the device meets a real audio thread without a sound card.
std::shared_ptr<SystemAudioOutput> silentOutput()
{
    return std::make_shared<SystemAudioOutput>(std::vector<std::string>{"no-such-driver"});
}

}  // namespace

// The device's thread and the audio thread at once: commands, readings and the end of a file
// while the audio thread renders. Run under ThreadSanitizer, these show every datum the two
// share to be atomic or locked.
class DeviceThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playsToItsEndWhileTheWindowReadsThePosition_data();
    void playsToItsEndWhileTheWindowReadsThePosition();
    void commandsWhileTheAudioThreadPlays();
    void theDeviceGoesWhileTheAudioThreadPlays();

private:
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
    QString m_short;
    QString m_long;
};

QString DeviceThreadsTest::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void DeviceThreadsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A quarter note at 120 beats per minute, and about ten seconds of notes.
    m_short = write(QStringLiteral("short.mid"), file(0, 96, {track("00903C64 60803C00")}));
    m_long = write(QStringLiteral("long.mid"), file(0, 96, {track("00903C64 8740803C00 00903E64 8740803E00")}));
    QVERIFY(!m_short.isEmpty() && !m_long.isEmpty());
}

void DeviceThreadsTest::playsToItsEndWhileTheWindowReadsThePosition_data()
{
    QTest::addColumn<bool>("sound");
    QTest::newRow("timing only") << false;
    QTest::newRow("soundfont loading behind") << true;
}

void DeviceThreadsTest::playsToItsEndWhileTheWindowReadsThePosition()
{
    QFETCH(bool, sound);
    SequencerDevice::Options options;
    options.output = silentOutput();
    options.loadSoundfont = sound;
    options.soundfont = sound ? smallSoundfont() : QString();
    SequencerDevice device(options);
    QSignalSpy notifies(&device, &SequencerDevice::SequencerNotify);
    device.setFileName(m_short);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));

    std::int32_t last = 0;
    bool backwards = false;
    const auto readUntilTheEnd = [&] {
        const std::int32_t now = device.position();
        backwards = backwards || now < last;
        last = now;
        return notifies.count() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(readUntilTheEnd(), 60000);
    QVERIFY(!backwards);
    QCOMPARE(notifies.count(), 1);
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
    QCOMPARE(device.position(), device.length());
}

void DeviceThreadsTest::commandsWhileTheAudioThreadPlays()
{
    SequencerDevice::Options options;
    options.output = silentOutput();
    options.loadSoundfont = false;
    SequencerDevice device(options);
    QSignalSpy notifies(&device, &SequencerDevice::SequencerNotify);

    for (int round = 0; round < 20; ++round) {
        device.setFileName(m_long);
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        QTRY_VERIFY_WITH_TIMEOUT(device.position() > 0, 10000);
        device.setCommand(QStringLiteral("Stop"));
        QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
        const std::int32_t stoppedAt = device.position();
        QVERIFY(stoppedAt > 0 && stoppedAt < device.length());
        device.setCommand(QStringLiteral("Play"));
        QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
        if (round % 2 == 0) {
            device.setCommand(QStringLiteral("Close"));
            QCOMPARE(device.mode(), SequencerDevice::ModeNotOpen);
            QCOMPARE(device.position(), 0);
        }
        // Otherwise the next "Open" closes the playing file itself.
    }
    device.setFileName(m_short);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(notifies.count(), 1, 10000);
    QCOMPARE(device.position(), device.length());
}

void DeviceThreadsTest::theDeviceGoesWhileTheAudioThreadPlays()
{
    auto output = silentOutput();
    auto device = std::make_unique<SequencerDevice>(SequencerDevice::Options{output, QString(), false});
    device->setFileName(m_long);
    device->setCommand(QStringLiteral("Open"));
    device->setCommand(QStringLiteral("Play"));
    QTRY_VERIFY_WITH_TIMEOUT(device->position() > 0, 10000);
    device.reset();

    // The output let the old device go between two blocks and serves the next one.
    SequencerDevice next(SequencerDevice::Options{output, QString(), false});
    QSignalSpy notifies(&next, &SequencerDevice::SequencerNotify);
    next.setFileName(m_short);
    next.setCommand(QStringLiteral("Open"));
    next.setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(notifies.count(), 1, 10000);
}

QTEST_GUILESS_MAIN(DeviceThreadsTest)
#include "tst_devicethreads.moc"
