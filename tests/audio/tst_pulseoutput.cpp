#include "MidiBytes.h"
#include "PrivatePulseServer.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"
#include "SystemAudioOutput.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace midibytes;

namespace {

using Clock = std::chrono::steady_clock;

// About -60 dB below full scale: the synthesizer's notes are far above it, silence far below.
constexpr float Audible = 1e-3f;
// Windows of the recording judged loud or quiet as a whole: a waveform's zero crossings are
// no silence.
constexpr int WindowFrames = PrivatePulseServer::Rate / 1000;

// An organ's note held for `ticks` at 96 ticks a beat, 120 beats a minute: a steady sound to
// its last event, so that any gap in it shows.
QByteArray organNote(const char* holdTicks)
{
    return file(0, 96, {track((QByteArray("00C013 00903C64 ") + holdTicks + " 803C00").constData())});
}

bool loudWindow(const std::vector<float>& samples, std::int64_t window)
{
    const auto begin = std::size_t(window * WindowFrames);
    const std::size_t end = std::min(samples.size(), begin + WindowFrames);
    float most = 0.0f;
    for (std::size_t i = begin; i < end; ++i)
        most = std::max(most, std::abs(samples[i]));
    return most >= Audible;
}

}  // namespace

// The device on a real PulseAudio server's null sink, as a listener hears it in the recording
// of the sink's monitor. Generous limits: these wait for real audio on a shared machine, and
// catch an output that holds on to what it queued, not a few milliseconds.
class PulseOutputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stopIsSilentWithinAServerPeriod();
    void threeShortFilesFollowWithoutAGap();
    void theMixerShowsOrvallesMusic();
    void aLostServerIsSurvivedAndTheNextOpenReconnects();
    void aServerThatComesBackIsHeardAgainWithinTheSong();

private:
    QString write(const QString& name, const QByteArray& bytes);
    void play(const QString& path);

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulseServer> m_server;
    std::unique_ptr<MonitorRecording> m_recording;
    std::shared_ptr<SystemAudioOutput> m_output;
    std::unique_ptr<SequencerDevice> m_device;
};

QString PulseOutputTest::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

void PulseOutputTest::initTestCase() { QVERIFY(m_dir.isValid()); }

void PulseOutputTest::init()
{
    m_server = std::make_unique<PrivatePulseServer>();
    const QString why = m_server->start();
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no PulseAudio server of the test's own: ") + why));
    // The client library finds the server, and keeps its own files, where the server's are.
    const QProcessEnvironment env = m_server->environment();
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    m_recording = std::make_unique<MonitorRecording>(*m_server);
    QVERIFY(m_recording->start());
    m_output = std::make_shared<SystemAudioOutput>();
    SequencerDevice::Options options;
    options.output = m_output;
    options.soundfont = smallSoundfont();
    m_device = std::make_unique<SequencerDevice>(options);
    QVERIFY(m_device->waitUntilReady(30000));
}

void PulseOutputTest::cleanup()
{
    m_device.reset();
    m_output.reset();
    m_recording.reset();
    m_server.reset();
}

void PulseOutputTest::play(const QString& path)
{
    m_device->setCommand(QStringLiteral("Stop"));
    m_device->setCommand(QStringLiteral("Close"));
    m_device->setFileName(path);
    m_device->setCommand(QStringLiteral("Open"));
    m_device->setCommand(QStringLiteral("Play"));
}

void PulseOutputTest::stopIsSilentWithinAServerPeriod()
{
    const QString path = write(QStringLiteral("long.mid"), organNote("8F00"));  // ten seconds
    play(path);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->position() > 1500, 10000);
    const Clock::time_point stopped = Clock::now();
    m_device->setCommand(QStringLiteral("Stop"));
    m_device->setCommand(QStringLiteral("Close"));
    QTest::qWait(1000);
    m_recording->read();

    const std::vector<float>& samples = m_recording->samples();
    const std::int64_t stopWindow = m_recording->indexAt(stopped) / WindowFrames;
    QVERIFY2(loudWindow(samples, stopWindow - 20), "nothing heard before the stop");
    std::int64_t lastLoud = stopWindow - 20;
    for (std::int64_t window = lastLoud; window < std::int64_t(samples.size()) / WindowFrames; ++window)
        if (loudWindow(samples, window))
            lastLoud = window;
    const std::int64_t soundingAfterStopMs = lastLoud + 1 - stopWindow;
    QVERIFY2(soundingAfterStopMs <= 60, qPrintable(QStringLiteral("sounds %1 ms after the stop").arg(soundingAfterStopMs)));
}

void PulseOutputTest::threeShortFilesFollowWithoutAGap()
{
    const QStringList files{write(QStringLiteral("a.mid"), organNote("8220")), write(QStringLiteral("b.mid"), organNote("8220")),
                            write(QStringLiteral("c.mid"), organNote("8220"))};
    int next = 0;
    const Clock::time_point started = Clock::now();
    connect(m_device.get(), &SequencerDevice::SequencerNotify, this, [&] {
        if (m_device->mode() == SequencerDevice::ModeStopped && ++next < files.size())
            play(files[next]);
    });
    play(files[0]);
    QTRY_COMPARE_WITH_TIMEOUT(next, 3, 20000);
    QTest::qWait(300);
    m_recording->read();

    const std::vector<float>& samples = m_recording->samples();
    const std::int64_t windows = std::int64_t(samples.size()) / WindowFrames;
    std::int64_t first = m_recording->indexAt(started) / WindowFrames;
    while (first < windows && !loudWindow(samples, first))
        ++first;
    QVERIFY2(first < windows, "nothing heard");
    // Three notes of 1.5 s: all but a few milliseconds of the 4.5 s sound. The two changes
    // may take some tens of milliseconds each on a loaded machine (a benchmark measures
    // them); an output that waits for its queue to drain, or opens anew, takes twice that.
    int quiet = 0;
    for (std::int64_t window = first; window < first + 4500 && window < windows; ++window)
        quiet += loudWindow(samples, window) ? 0 : 1;
    QVERIFY2(quiet <= 80, qPrintable(QStringLiteral("%1 ms of silence between the files").arg(quiet)));
    QVERIFY2(first + 4500 <= windows && loudWindow(samples, first + 4490), "the third file is not heard to its end");
}

void PulseOutputTest::theMixerShowsOrvallesMusic()
{
    const QString path = write(QStringLiteral("named.mid"), organNote("8F00"));
    play(path);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->position() > 200, 10000);
    const QString inputs = m_server->pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    QVERIFY2(inputs.contains(QStringLiteral("application.name = \"Orvalle\"")), qPrintable(inputs));
    QVERIFY(inputs.contains(QStringLiteral("application.icon_name = \"org.orvalle.Orvalle\"")));
    QVERIFY(inputs.contains(QStringLiteral("media.role = \"music\"")));
    QVERIFY(inputs.contains(QStringLiteral("media.name = ")));
}

void PulseOutputTest::aLostServerIsSurvivedAndTheNextOpenReconnects()
{
    const QString path = write(QStringLiteral("lost.mid"), organNote("8F00"));
    QSignalSpy notifies(m_device.get(), &SequencerDevice::SequencerNotify);
    play(path);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->position() > 500, 10000);
    m_recording.reset();
    m_server->stop();
    // Played on silently in real time: the position grows and the end comes.
    const std::int32_t lostAt = m_device->position();
    QTRY_VERIFY_WITH_TIMEOUT(m_device->position() > lostAt + 500, 5000);
    QCOMPARE(m_device->mode(), SequencerDevice::ModePlaying);

    // A server again, and the next file is heard on it.
    m_server = std::make_unique<PrivatePulseServer>();
    QVERIFY(m_server->start().isEmpty());
    const QProcessEnvironment env = m_server->environment();
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    m_recording = std::make_unique<MonitorRecording>(*m_server);
    QVERIFY(m_recording->start());
    const QString again = write(QStringLiteral("again.mid"), organNote("8220"));
    play(again);
    QTRY_VERIFY_WITH_TIMEOUT(notifies.count() > 0, 10000);
    m_recording->read();
    const std::vector<float>& samples = m_recording->samples();
    bool heard = false;
    for (std::int64_t window = 0; window < std::int64_t(samples.size()) / WindowFrames && !heard; ++window)
        heard = loudWindow(samples, window);
    QVERIFY2(heard, "the file after the server came back is not heard");
}

void PulseOutputTest::aServerThatComesBackIsHeardAgainWithinTheSong()
{
    const QString path = write(QStringLiteral("back.mid"), organNote("8F00"));  // ten seconds
    play(path);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->position() > 500, 10000);
    m_recording.reset();
    m_server->stop();
    QTest::qWait(1500);
    const std::int32_t beforeReturn = m_device->position();
    QVERIFY(m_server->start().isEmpty());
    const Clock::time_point returned = Clock::now();
    m_recording = std::make_unique<MonitorRecording>(*m_server);
    QVERIFY(m_recording->start());
    // The same song is heard again on the server that came back, from where it has come.
    std::int64_t firstLoud = -1;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 m_recording->read();
                                 const std::vector<float>& samples = m_recording->samples();
                                 for (std::int64_t window = 0; window < std::int64_t(samples.size()) / WindowFrames;
                                      ++window)
                                     if (loudWindow(samples, window)) {
                                         firstLoud = window;
                                         return true;
                                     }
                                 return false;
                             }()),
                             6000);
    QCOMPARE(m_device->mode(), SequencerDevice::ModePlaying);
    QVERIFY(m_device->position() > beforeReturn);
    const double backAfterMs = m_recording->msAt(firstLoud * WindowFrames) - m_recording->msOf(returned);
    // Once a second it is looked for; a loaded machine may take a little longer to connect.
    QVERIFY2(backAfterMs < 4000,
             qPrintable(QStringLiteral("heard again %1 ms after the server's return").arg(backAfterMs)));
}

QTEST_GUILESS_MAIN(PulseOutputTest)
#include "tst_pulseoutput.moc"
