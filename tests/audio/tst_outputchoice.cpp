/*
 * Tests the listing and choosing of sinks by what reaches each one, heard through two recordings
 * that run side by side. init() starts a fresh server, points this process's environment at it,
 * then starts the recordings and resets the choice. play() builds the device only when called, so
 * a test can choose a sink before the music or during it. Samples arrive through the event loop,
 * so recentPeak() sees new sound only after a QTRY macro or qWait() has run it.
 */
#include "MidiBytes.h"
#include "OutputDevices.h"
#include "PrivatePulseServer.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"
#include "SystemAudioOutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace midibytes;

namespace {

constexpr float Audible = 1e-3f;

// The loudest sample among the last `ms` of a recording.
float recentPeak(const MonitorRecording& recording, int ms)
{
    // 200 ms at 44100 Hz are 8820 samples. A shorter recording is taken whole, and an empty one
    // gives 0, which counts as silence.
    const std::vector<float>& samples = recording.samples();
    const std::size_t count = std::min(samples.size(), std::size_t(ms) * PrivatePulseServer::Rate / 1000);
    float most = 0.0f;
    for (std::size_t i = samples.size() - count; i < samples.size(); ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

}  // namespace

// The sinks of a real PulseAudio server of the test's own, with two null sinks, and the music
// moved between them as the user chooses, heard in the recordings of both sinks' monitors.
class OutputChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_server = std::make_unique<PrivatePulseServer>();
        const QString why = m_server->start({
            QStringLiteral(
                "module-null-sink sink_name=first rate=44100 sink_properties='device.description=\"First Speakers\"'"),
            QStringLiteral("module-null-sink sink_name=second rate=44100 sink_properties='device.description=\"Second "
                           "Speakers\"'"),
        });
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no PulseAudio server of the test's own: ") + why));
        const QProcessEnvironment env = m_server->environment();
        // PulseAudio's client library reads these in this process, so they must be set before a
        // stream is opened.
        for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
        // The tests that fall back to the default sink rely on it being "first".
        m_server->pactl({QStringLiteral("set-default-sink"), QStringLiteral("first")});
        m_first = std::make_unique<MonitorRecording>(*m_server, QStringLiteral("first.monitor"));
        m_second = std::make_unique<MonitorRecording>(*m_server, QStringLiteral("second.monitor"));
        QVERIFY(m_first->start());
        QVERIFY(m_second->start());
        // m_devices serves all the tests, so a sink chosen in the last one would otherwise still
        // be chosen here.
        m_devices.choose({});
    }

    void cleanup()
    {
        // The device and the recordings are clients of the server, so they go before it.
        m_device.reset();
        m_first.reset();
        m_second.reset();
        m_server.reset();
    }

    void listsTheSinksByTheirDescriptions()
    {
        const std::vector<OutputDevice> sinks = m_devices.list();
        QStringList listed;
        for (const OutputDevice& sink : sinks)
            listed.append(QString::fromStdString(sink.id + "=" + sink.description));
        QCOMPARE(listed, (QStringList{"first=First Speakers", "second=Second Speakers"}));
    }

    void theMusicMovesToTheChosenSinkAndBackWhenItGoes()
    {
        play();
        QTRY_VERIFY_WITH_TIMEOUT(recentPeak(*m_first, 200) > Audible, 10000);
        QVERIFY(recentPeak(*m_second, 1000) < Audible);

        m_devices.choose("second");
        QCOMPARE(m_devices.chosen(), std::string("second"));
        QTRY_VERIFY_WITH_TIMEOUT(recentPeak(*m_second, 200) > Audible, 5000);
        // The window still holds sound from before the move, so this waits until 300 ms of silence
        // have filled it.
        QTRY_VERIFY_WITH_TIMEOUT(recentPeak(*m_first, 300) < Audible, 5000);

        // The chosen sink goes away: the music plays on the default one.
        const QString modules =
            m_server->pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
        QString second;
        // A line holds tab-separated fields with the module's index first: "7", a tab,
        // "module-null-sink", a tab and the arguments give "7".
        for (const QString& line : modules.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("sink_name=second")))
                second = line.section(QLatin1Char('\t'), 0, 0);
        QVERIFY(!second.isEmpty());
        m_server->pactl({QStringLiteral("unload-module"), second});
        // The first sink was found silent above, so sound in it now comes from after the move.
        QTRY_VERIFY_WITH_TIMEOUT(recentPeak(*m_first, 200) > Audible, 5000);
    }

    void aNewStreamStartsOnTheChosenSink()
    {
        m_devices.choose("second");
        play();
        QTRY_VERIFY_WITH_TIMEOUT(recentPeak(*m_second, 200) > Audible, 10000);
        // Longer than the 250 ms judged next, so that window leaves out the start of the stream.
        QTest::qWait(300);
        QVERIFY(recentPeak(*m_first, 250) < Audible);
    }

    void aChosenSinkThatIsNotThereLeavesTheDefault()
    {
        m_devices.choose("gone");
        play();
        QTRY_VERIFY_WITH_TIMEOUT(recentPeak(*m_first, 200) > Audible, 10000);
    }

private:
    // An organ's note of ten seconds, a steady sound.
    void play()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("organ.mid"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // 8F00 is a delta time of 15 * 128 = 1920 ticks; at 96 a beat that is 20 beats, ten
        // seconds at MIDI's default 120 beats a minute.
        out.write(file(0, 96, {track("00C013 00903C64 8F00803C00")}));
        out.close();
        SequencerDevice::Options options;
        options.output = std::make_shared<SystemAudioOutput>();
        options.soundfont = smallSoundfont();
        m_device = std::make_unique<SequencerDevice>(options);
        QVERIFY(m_device->waitUntilReady(30000));
        m_device->setFileName(path);
        m_device->setCommand(QStringLiteral("Open"));
        m_device->setCommand(QStringLiteral("Play"));
        QVERIFY(m_device->waitUntilReady(30000));
    }

    QTemporaryDir m_dir;
    PulseOutputDevices m_devices;
    // Members are destroyed in reverse order, so here too the device and recordings go before the
    // server.
    std::unique_ptr<PrivatePulseServer> m_server;
    std::unique_ptr<MonitorRecording> m_first;
    std::unique_ptr<MonitorRecording> m_second;
    std::unique_ptr<SequencerDevice> m_device;
};

QTEST_GUILESS_MAIN(OutputChoiceTest)
#include "tst_outputchoice.moc"
