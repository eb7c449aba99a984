#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "PlaybackEngine.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"
#include "Synthesizer.h"
#include "SystemAudioOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace midibytes;

namespace {

// The system output without a sound service: its own thread renders in real time and throws
// the sound away, so the device meets a real audio thread without a sound card.
std::shared_ptr<SystemAudioOutput> silentOutput()
{
    return std::make_shared<SystemAudioOutput>(SystemAudioOutput::Options{{}, nullptr, true});
}

// `count` General MIDI System On messages at time 0, each a full reset of the synthesizer,
// then a note.
QByteArray systemOnFlood(int count)
{
    QByteArray events = QByteArray::fromHex("00F0057E7F0901F7").repeated(count);
    events += QByteArray::fromHex("00903C64 60803C00");
    return file(0, 96, {chunk("MTrk", events + QByteArray::fromHex("00FF2F00"))});
}

// Plays the part of the audio thread in the middle of a block: holds the synthesizer as a
// block does until told to let go, and says whether it still held it at a given moment.
class BlockInProgress {
public:
    explicit BlockInProgress(Synthesizer& synthesizer)
        : m_thread([this, &synthesizer] {
              const Synthesizer::Use use = synthesizer.tryUse();
              std::unique_lock lock(m_mutex);
              m_holding = use.owned();
              m_changed.notify_all();
              // Let go at the latest after a while, so that a call that waits fails instead of hanging.
              m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_letGo; });
              m_holding = false;
          })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    ~BlockInProgress() { finish(); }

    bool holding()
    {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_letGo = false;
    std::thread m_thread;
};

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
    void theWindowsCallsNeverWaitForABlock();
    void aFloodOfSystemExclusiveDoesNotHoldUpTheNextFile();
    void cuedFilesFollowOneAnotherWhileTheAudioThreadPlays_data();
    void cuedFilesFollowOneAnotherWhileTheAudioThreadPlays();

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

// What "Open", "Play", "Stop", "Pause", "Seek", the volume and "Close" ask of the engine and the synthesizer, and the
// readings of the window's timer, all while a block is being rendered: none may wait for it.
// The samples the song needs are loaded afterwards, on the synthesizer's own thread.
void DeviceThreadsTest::theWindowsCallsNeverWaitForABlock()
{
    Synthesizer synthesizer(44100, smallSoundfont(), true);
    QVERIFY(synthesizer.waitUntilReady(60000));
    PlaybackEngine engine(synthesizer, 44100, [](std::uint32_t) {});
    const auto song = std::make_shared<const MidiSong>(MidiFileReader::readBytes(file(0, 96, {track("00C01E 00903C64 60803C00")})));

    BlockInProgress block(synthesizer);
    engine.load(song, 1);
    synthesizer.prepare(song, 1);
    engine.play(1);
    engine.stop();
    engine.play(2);
    engine.pause();
    engine.seek(4410);
    engine.setVolume(0.5f);
    engine.play(3);
    engine.progress();
    engine.endedGeneration();
    engine.load(nullptr, 2);
    engine.load(song, 3);
    synthesizer.prepare(song, 3);
    const bool returnedDuringTheBlock = block.holding();
    QVERIFY(!synthesizer.prepared(3));
    block.finish();
    QVERIFY(returnedDuringTheBlock);
    QVERIFY(synthesizer.waitUntilPrepared(3, 60000));
    QVERIFY(!synthesizer.prepared(1));
}

// A file that resets the synthesizer a hundred thousand times before its only note: the
// audio thread works through it a little each block while the next file is opened and played
// to its end, and the device goes at once when asked.
void DeviceThreadsTest::aFloodOfSystemExclusiveDoesNotHoldUpTheNextFile()
{
    const QString flood = write(QStringLiteral("flood.mid"), systemOnFlood(100000));
    QVERIFY(!flood.isEmpty());
    auto device = std::make_unique<SequencerDevice>(SequencerDevice::Options{silentOutput(), smallSoundfont(), true});
    QSignalSpy notifies(device.get(), &SequencerDevice::SequencerNotify);
    device->setFileName(flood);
    device->setCommand(QStringLiteral("Open"));
    device->setCommand(QStringLiteral("Play"));
    QVERIFY(device->waitUntilReady(60000));
    QCOMPARE(device->mode(), SequencerDevice::ModePlaying);

    device->setCommand(QStringLiteral("Stop"));
    device->setCommand(QStringLiteral("Close"));
    device->setFileName(m_short);
    device->setCommand(QStringLiteral("Open"));
    device->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(notifies.count(), 1, 20000);
    QCOMPARE(device->position(), device->length());

    device->setFileName(flood);
    device->setCommand(QStringLiteral("Open"));
    device->setCommand(QStringLiteral("Play"));
    QVERIFY(device->waitUntilReady(60000));
    device.reset();
}

void DeviceThreadsTest::cuedFilesFollowOneAnotherWhileTheAudioThreadPlays_data()
{
    QTest::addColumn<bool>("sound");
    QTest::newRow("timing only") << false;
    QTest::newRow("presets prepared behind") << true;
}

// As the window advances: the next file cued when asked, and opened and played when the end
// has been heard; the cue is taken on while the audio thread plays into the file cued.
void DeviceThreadsTest::cuedFilesFollowOneAnotherWhileTheAudioThreadPlays()
{
    QFETCH(bool, sound);
    SequencerDevice::Options options;
    options.output = silentOutput();
    options.loadSoundfont = sound;
    options.soundfont = sound ? smallSoundfont() : QString();
    SequencerDevice device(options);
    int asked = 0;
    int advances = 0;
    connect(&device, &SequencerDevice::nextWanted, this, [&] {
        ++asked;
        device.setNextFileName(m_short);
        device.setCommand(QStringLiteral("Cue"));
    });
    connect(&device, &SequencerDevice::SequencerNotify, this, [&] {
        if (device.mode() != SequencerDevice::ModeStopped || advances == 5)
            return;
        ++advances;
        device.setCommand(QStringLiteral("Stop"));
        device.setCommand(QStringLiteral("Close"));
        device.setFileName(m_short);
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
    });
    device.setFileName(m_short);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    QTRY_VERIFY_WITH_TIMEOUT(advances == 5 && device.mode() == SequencerDevice::ModeStopped, 60000);
    QVERIFY(asked >= 5);
    QCOMPARE(device.position(), device.length());
    QCOMPARE(device.error(), SequencerDevice::ErrorNone);
}

QTEST_GUILESS_MAIN(DeviceThreadsTest)
#include "tst_devicethreads.moc"
