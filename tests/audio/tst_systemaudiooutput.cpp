#include "AlsaStream.h"
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "SystemAudioOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace midibytes;

namespace {

using Clock = SystemAudioOutput::Clock;
constexpr int Piece = SystemAudioOutput::PieceFrames;

// What the test knows of one stream the output opened, kept after the output lets it go.
struct StreamRecord {
    SoundStream::State state = SoundStream::State::Ready;
    int writable = 0;
    std::optional<std::int64_t> queued = 0;
    std::int64_t written = 0;
    int writes = 0;
    int flushes = 0;
    bool corked = false;
    bool closed = false;
    std::int64_t writtenAtLastFlush = -1;
};

class FakeStream final : public SoundStream {
public:
    explicit FakeStream(std::shared_ptr<StreamRecord> record) : m_record(std::move(record)) {}
    ~FakeStream() override { m_record->closed = true; }

    State state() override { return m_record->state; }
    int writableFrames() override { return m_record->writable; }
    void write(const float*, int frames) override
    {
        m_record->written += frames;
        ++m_record->writes;
        m_record->writable = std::max(0, m_record->writable - frames);
    }
    void flush() override
    {
        ++m_record->flushes;
        m_record->writtenAtLastFlush = m_record->written;
    }
    void setCorked(bool corked) override { m_record->corked = corked; }
    std::optional<std::int64_t> queuedFrames() override { return m_record->queued; }
    void wait(Clock::time_point, int) override {}

private:
    std::shared_ptr<StreamRecord> m_record;
};

// A renderer whose answers the test sets, counting what it is asked.
class ScriptedRenderer final : public AudioRenderer {
public:
    Rendered next;
    int renders = 0;
    int services = 0;
    // Called within each render with the renders so far, as the device's thread would act meanwhile.
    std::function<void(int)> meanwhile;

    Rendered render(float* left, float* right, int frames, bool) noexcept override
    {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        ++renders;
        if (meanwhile)
            meanwhile(renders);
        return std::exchange(next, Rendered{});
    }
    void service() override { ++services; }
};

// The output with streams of the test's making, stepped by hand on a clock of the test's.
struct OutputRig {
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    std::vector<std::shared_ptr<StreamRecord>> streams;
    bool serviceAvailable = true;
    int opens = 0;  // calls of the opener, answered or not
    SoundStream::State openedState = SoundStream::State::Ready;
    ScriptedRenderer renderer;
    std::unique_ptr<SystemAudioOutput> output;

    OutputRig()
    {
        SystemAudioOutput::Options options;
        options.openers = {[this]() -> std::unique_ptr<SoundStream> {
            ++opens;
            if (!serviceAvailable)
                return nullptr;
            streams.push_back(std::make_shared<StreamRecord>());
            streams.back()->state = openedState;
            return std::make_unique<FakeStream>(streams.back());
        }};
        options.now = [this] { return now; };
        options.ownThread = false;
        output = std::make_unique<SystemAudioOutput>(std::move(options));
        output->attach(&renderer);
    }
    ~OutputRig() { output->attach(nullptr); }

    StreamRecord& stream() { return *streams.back(); }
    void advance(std::chrono::milliseconds by) { now += by; }
    // The service asks for this many frames and the output answers, in as many rounds as it takes.
    void request(int frames)
    {
        stream().writable += frames;
        for (int round = 0; round < 8; ++round)
            output->step();
    }
};

}  // namespace

// The system output's contract, driven without a sound server: streams and clock are the
// test's, and the output works only when stepped.
class SystemAudioOutputTest : public QObject {
    Q_OBJECT
private slots:
    void restsUntilActiveAndThenFillsWhatTheServiceAsksFor();
    void heardFramesAreWrittenLessQueuedAndNeverGoBack();
    void heardFramesGrowWithTheClockBetweenTheServicesReports();
    void heardFramesNeverRunAheadOfTheClock();
    void whatTheServiceAsksForIsRenderedInOneRunThatARequestEnds_data();
    void whatTheServiceAsksForIsRenderedInOneRunThatARequestEnds();
    void aRenderThatDropsFlushesWhatIsQueuedFirst();
    void piecesGoOneByOneAfterAFlushAndThenSeveralToAWrite();
    void aRefreshRendersAtOnceThoughTheStreamIsFull();
    void oneStreamAcrossARestAndTheNextFile();
    void anIdleOutputCorksAtOnceAndClosesSomeSecondsLater();
    void aLostServicePlaysOnSilentlyAndTheNextActivationReconnects();
    void aLostServiceIsTriedOnceASecondAndHeardAgainWhereTheMusicHasCome();
    void withoutAServiceTheSilentClockPlaysInRealTime();
    void aServiceThatNeverConnectsIsGivenUp();

    void alsaTakesMoreThanItsBufferWithoutBlockingAndFlushesIt();

    void theDeviceReportsTheEndOnceItIsHeard();
    void theDevicePositionIsWhatIsHeard();

private:
    QString writeSong(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

QString SystemAudioOutputTest::writeSong(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

void SystemAudioOutputTest::restsUntilActiveAndThenFillsWhatTheServiceAsksFor()
{
    OutputRig rig;
    rig.output->step();
    QVERIFY(rig.streams.empty());
    rig.output->setActive(true);
    rig.output->step();
    QCOMPARE(rig.streams.size(), std::size_t(1));
    QCOMPARE(rig.renderer.renders, 0);
    rig.request(3 * Piece + Piece / 2);
    QCOMPARE(rig.stream().written, std::int64_t(3 * Piece));
    QCOMPARE(rig.renderer.renders, 3);
    rig.request(Piece / 2);
    QCOMPARE(rig.stream().written, std::int64_t(4 * Piece));
}

void SystemAudioOutputTest::heardFramesAreWrittenLessQueuedAndNeverGoBack()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().queued = std::nullopt;
    rig.request(8 * Piece);
    QCOMPARE(rig.output->heardFrames(), 0);  // the service has not said yet
    rig.advance(std::chrono::seconds(1));
    rig.stream().queued = 6 * Piece;
    rig.output->step();
    QCOMPARE(rig.output->heardFrames(), 2 * Piece);
    // A report that would take the heard frames back is not followed.
    rig.stream().queued = 7 * Piece;
    rig.output->step();
    QCOMPARE(rig.output->heardFrames(), 2 * Piece);
    rig.stream().queued = 0;
    rig.output->step();
    QCOMPARE(rig.output->heardFrames(), 8 * Piece);
}

void SystemAudioOutputTest::heardFramesGrowWithTheClockBetweenTheServicesReports()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().queued = 8 * Piece;
    rig.request(8 * Piece);
    QCOMPARE(rig.output->heardFrames(), 0);
    rig.advance(std::chrono::milliseconds(100));
    QCOMPARE(rig.output->heardFrames(), SystemAudioOutput::SampleRate / 10);
    // Never beyond what was written, however long the service keeps silent.
    rig.advance(std::chrono::seconds(10));
    QCOMPARE(rig.output->heardFrames(), 8 * Piece);
}

void SystemAudioOutputTest::heardFramesNeverRunAheadOfTheClock()
{
    // A service that says it has played everything at once, as an idle null sink does.
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.request(16 * Piece);
    rig.advance(std::chrono::milliseconds(100));
    rig.output->step();
    QCOMPARE(rig.output->heardFrames(), SystemAudioOutput::SampleRate / 10);
    rig.advance(std::chrono::seconds(1));
    rig.output->step();
    QCOMPARE(rig.output->heardFrames(), 16 * Piece);
}

void SystemAudioOutputTest::whatTheServiceAsksForIsRenderedInOneRunThatARequestEnds_data()
{
    QTest::addColumn<QString>("request");  // made while the third piece renders
    QTest::addColumn<int>("rendersInTheRun");
    QTest::addColumn<int>("flushesAfterTheNextStep");
    QTest::addColumn<bool>("corkedAfterTheNextStep");
    QTest::newRow("none") << QString() << 12 << 0 << false;
    QTest::newRow("rest") << QStringLiteral("rest") << 3 << 1 << true;
    QTest::newRow("refresh") << QStringLiteral("refresh") << 3 << 0 << false;
    QTest::newRow("the next file") << QStringLiteral("next file") << 3 << 0 << false;
}

void SystemAudioOutputTest::whatTheServiceAsksForIsRenderedInOneRunThatARequestEnds()
{
    QFETCH(QString, request);
    QFETCH(int, rendersInTheRun);
    QFETCH(int, flushesAfterTheNextStep);
    QFETCH(bool, corkedAfterTheNextStep);
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.renderer.meanwhile = [&](int renders) {
        if (renders != 3)
            return;
        if (request == QLatin1String("rest")) {
            rig.output->setActive(false);
        } else if (request == QLatin1String("refresh")) {
            rig.output->refresh();
        } else if (request == QLatin1String("next file")) {
            rig.output->setActive(false);
            rig.output->setActive(true);
        }
    };
    rig.stream().writable = 12 * Piece;
    rig.output->step();
    QCOMPARE(rig.renderer.renders, rendersInTheRun);
    QCOMPARE(rig.stream().written, std::int64_t(rendersInTheRun) * Piece);
    QCOMPARE(rig.stream().flushes, 0);
    // The request is seen by the next step, which does not wait for the rest of the run.
    rig.output->step();
    QCOMPARE(rig.stream().flushes, flushesAfterTheNextStep);
    QCOMPARE(rig.stream().corked, corkedAfterTheNextStep);
    if (!corkedAfterTheNextStep)
        QCOMPARE(rig.stream().written, std::int64_t(12) * Piece);
}

void SystemAudioOutputTest::aRenderThatDropsFlushesWhatIsQueuedFirst()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().queued = 4 * Piece;
    rig.request(4 * Piece);
    QCOMPARE(rig.output->heardFrames(), 0);
    rig.renderer.next.dropQueued = true;
    rig.request(Piece);
    QCOMPARE(rig.stream().flushes, 1);
    // Flushed before the new piece was written, and everything before it counts as heard.
    QCOMPARE(rig.stream().writtenAtLastFlush, std::int64_t(4 * Piece));
    rig.stream().queued = std::nullopt;
    rig.output->step();
    QCOMPARE(rig.output->heardFrames(), 4 * Piece);
}

void SystemAudioOutputTest::piecesGoOneByOneAfterAFlushAndThenSeveralToAWrite()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().writable = 12 * Piece;
    rig.output->step();
    QCOMPARE(rig.stream().written, std::int64_t(12 * Piece));
    QCOMPARE(rig.stream().writes, 4 + 2);  // four pieces one by one, then two writes of four
    // A drop while pieces wait to be written: they go before the flush, the piece after it at once.
    rig.renderer.meanwhile = [&](int renders) {
        if (renders == 15)
            rig.renderer.next.dropQueued = true;
    };
    rig.stream().writable = 12 * Piece;
    rig.output->step();
    QCOMPARE(rig.stream().flushes, 1);
    QCOMPARE(rig.stream().writtenAtLastFlush, std::int64_t(14 * Piece));
    QCOMPARE(rig.stream().written, std::int64_t(15 * Piece));
    const int writes = rig.stream().writes;
    rig.output->step();
    QCOMPARE(rig.stream().written, std::int64_t(24 * Piece));
    QCOMPARE(rig.stream().writes, writes + 3 + 2);  // three more one by one, then four and two
}

void SystemAudioOutputTest::aRefreshRendersAtOnceThoughTheStreamIsFull()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.request(4 * Piece);
    QCOMPARE(rig.stream().writable, 0);
    rig.renderer.next.dropQueued = true;
    rig.output->refresh();
    rig.output->step();
    QCOMPARE(rig.renderer.renders, 5);
    QCOMPARE(rig.stream().flushes, 1);
    QCOMPARE(rig.stream().written, std::int64_t(5 * Piece));
    rig.output->step();
    QCOMPARE(rig.renderer.renders, 5);
}

void SystemAudioOutputTest::oneStreamAcrossARestAndTheNextFile()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().queued = 2 * Piece;
    rig.request(2 * Piece);
    // "Close", then "Open" of the next file, seen by the output one after the other.
    rig.output->setActive(false);
    rig.output->step();
    QCOMPARE(rig.stream().flushes, 1);
    QVERIFY(rig.stream().corked);
    QCOMPARE(rig.output->heardFrames(), 2 * Piece);
    rig.advance(std::chrono::milliseconds(1));
    rig.output->setActive(true);
    rig.output->step();
    QVERIFY(!rig.stream().corked);
    rig.request(Piece);
    // And seen together: nothing changes at all.
    rig.output->setActive(false);
    rig.output->setActive(true);
    rig.output->step();
    QCOMPARE(rig.streams.size(), std::size_t(1));
    QVERIFY(!rig.stream().closed);
    QCOMPARE(rig.stream().written, std::int64_t(3 * Piece));
    QCOMPARE(rig.output->streamsOpened(), 1);
}

void SystemAudioOutputTest::anIdleOutputCorksAtOnceAndClosesSomeSecondsLater()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.request(2 * Piece);
    rig.output->setActive(false);
    rig.output->step();
    QVERIFY(rig.stream().corked);
    QVERIFY(rig.output->streamCorked());
    rig.request(Piece);
    QCOMPARE(rig.stream().written, std::int64_t(2 * Piece));  // a resting output renders nothing
    rig.advance(SystemAudioOutput::IdleClose - std::chrono::milliseconds(1));
    rig.output->step();
    QVERIFY(!rig.stream().closed);
    rig.advance(std::chrono::milliseconds(1));
    rig.output->step();
    QVERIFY(rig.stream().closed);
    QVERIFY(!rig.output->streamOpen());
    // The next file opens a stream again.
    rig.output->setActive(true);
    rig.output->step();
    QCOMPARE(rig.streams.size(), std::size_t(2));
    QVERIFY(!rig.stream().corked);
}

void SystemAudioOutputTest::aLostServicePlaysOnSilentlyAndTheNextActivationReconnects()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().queued = 4 * Piece;
    rig.request(4 * Piece);
    const int before = rig.renderer.renders;
    rig.stream().state = SoundStream::State::Failed;
    rig.serviceAvailable = false;
    QLoggingCategory::setFilterRules(QStringLiteral("orvalle.output=true"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^the sound stream was lost while in use"));
    rig.output->step();
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(rig.stream().closed);
    // What the lost service held is gone: heard. The silent clock renders on in real time.
    QCOMPARE(rig.output->heardFrames(), 4 * Piece);
    rig.output->step();
    rig.advance(std::chrono::milliseconds(100));
    rig.output->step();
    rig.output->step();
    QVERIFY(rig.renderer.renders > before);
    QVERIFY(rig.output->heardFrames() >= 4 * Piece + SystemAudioOutput::SampleRate / 10 - 2 * Piece);
    QCOMPARE(rig.streams.size(), std::size_t(1));
    // Back again: the next file's activation opens a stream on it.
    rig.serviceAvailable = true;
    rig.output->setActive(true);
    rig.output->step();
    QCOMPARE(rig.streams.size(), std::size_t(2));
    QVERIFY(!rig.stream().closed);
}

void SystemAudioOutputTest::aLostServiceIsTriedOnceASecondAndHeardAgainWhereTheMusicHasCome()
{
    OutputRig rig;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().queued = 4 * Piece;
    rig.request(4 * Piece);
    rig.stream().state = SoundStream::State::Failed;
    rig.serviceAvailable = false;
    rig.output->step();
    const int opensAtLoss = rig.opens;
    const auto playOn = [&rig](std::chrono::milliseconds time) {
        for (auto played = std::chrono::milliseconds(0); played < time; played += std::chrono::milliseconds(10)) {
            rig.advance(std::chrono::milliseconds(10));
            rig.output->step();
        }
    };
    // Away for 3.5 s: asked again once a second, not at every wake of the silent clock.
    playOn(std::chrono::milliseconds(3500));
    QCOMPARE(rig.opens - opensAtLoss, 3);
    const std::int64_t heardWhileAway = rig.output->heardFrames();
    QVERIFY(heardWhileAway >= 4 * Piece + 3 * SystemAudioOutput::SampleRate);

    // Back, slow to connect the first time: the attempt is given up, and the next one is heard.
    rig.serviceAvailable = true;
    rig.openedState = SoundStream::State::Starting;
    playOn(std::chrono::milliseconds(600));
    QCOMPARE(rig.streams.size(), std::size_t(2));
    playOn(SystemAudioOutput::StartTimeout);
    QVERIFY(rig.streams[1]->closed);
    QCOMPARE(rig.output->streamsOpened(), 2);  // the first, then the silent clock
    QCOMPARE(rig.streams.size(), std::size_t(3));
    rig.stream().state = SoundStream::State::Ready;
    rig.output->step();
    QVERIFY(!rig.stream().closed);
    QCOMPARE(rig.output->streamsOpened(), 3);

    // The music goes on in its own frames, from where the silent clock had taken it.
    const std::int64_t heardAtReturn = rig.output->heardFrames();
    QVERIFY(heardAtReturn >= heardWhileAway + 2 * SystemAudioOutput::SampleRate);
    const int rendersBefore = rig.renderer.renders;
    rig.stream().queued = 4 * Piece;
    rig.request(4 * Piece);
    QCOMPARE(rig.stream().written, std::int64_t(4 * Piece));
    QCOMPARE(rig.renderer.renders - rendersBefore, 4);
    rig.advance(std::chrono::milliseconds(10));
    rig.output->step();
    QVERIFY(rig.output->heardFrames() >= heardAtReturn);
    // Nothing more is asked of a service that is back.
    const int opensBack = rig.opens;
    playOn(std::chrono::milliseconds(3000));
    QCOMPARE(rig.opens, opensBack);
}

void SystemAudioOutputTest::withoutAServiceTheSilentClockPlaysInRealTime()
{
    OutputRig rig;
    rig.serviceAvailable = false;
    // Which is told once, when asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("orvalle.output=true"));
    QTest::failOnWarning(QRegularExpression("."));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^no sound service could be opened"));
    rig.output->setActive(true);
    rig.output->step();
    rig.output->step();
    QLoggingCategory::setFilterRules(QString());
    const int first = rig.renderer.renders;
    QVERIFY(first > 0);
    QCOMPARE(rig.output->streamsOpened(), 1);
    for (int i = 0; i < 100; ++i) {
        rig.advance(std::chrono::milliseconds(10));
        rig.output->step();
    }
    // A second of music, give or take the pieces held ahead.
    const int frames = (rig.renderer.renders - first) * Piece;
    QVERIFY2(std::abs(frames - SystemAudioOutput::SampleRate) <= 2 * Piece, qPrintable(QString::number(frames)));
    QVERIFY(std::abs(rig.output->heardFrames() - SystemAudioOutput::SampleRate) <= 2 * Piece);
}

void SystemAudioOutputTest::aServiceThatNeverConnectsIsGivenUp()
{
    OutputRig rig;
    rig.openedState = SoundStream::State::Starting;
    rig.output->setActive(true);
    rig.output->step();
    rig.stream().writable = 4 * Piece;
    rig.output->step();
    QCOMPARE(rig.renderer.renders, 0);
    rig.advance(SystemAudioOutput::StartTimeout);
    rig.output->step();
    rig.output->step();
    QVERIFY(rig.streams.front()->closed);
    QVERIFY(rig.renderer.renders > 0);  // on the silent clock
}

void SystemAudioOutputTest::alsaTakesMoreThanItsBufferWithoutBlockingAndFlushesIt()
{
    // ALSA's null device: a device that is there wherever ALSA is, with nothing behind it.
    std::unique_ptr<AlsaStream> stream = AlsaStream::open("null", SystemAudioOutput::SampleRate,
                                                          SystemAudioOutput::BufferFrames, Piece);
    if (!stream)
        QSKIP("ALSA's null device cannot be opened here");
    QCOMPARE(stream->state(), SoundStream::State::Ready);
    QVERIFY(stream->writableFrames() >= Piece);
    const std::vector<float> piece(2 * Piece, 0.0f);
    const int pieces = 3 * SystemAudioOutput::BufferFrames / Piece;
    for (int i = 0; i < pieces; ++i)
        stream->write(piece.data(), Piece);
    QCOMPARE(stream->state(), SoundStream::State::Ready);
    QVERIFY(stream->queuedFrames().has_value());
    stream->flush();
    QCOMPARE(stream->queuedFrames().value_or(-1), 0);
    QVERIFY(stream->writableFrames() >= Piece);
}

void SystemAudioOutputTest::theDeviceReportsTheEndOnceItIsHeard()
{
    const QString path = writeSong(QStringLiteral("end.mid"), file(0, 96, {track("00903C64 60803C00")}));  // 500 ms
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, QString(), false});
    QSignalSpy notifies(&device, &SequencerDevice::SequencerNotify);
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    output->renderMilliseconds(600);
    // Rendered to its end, but the last 300 ms are still queued in the service.
    output->setQueuedFrames(output->sampleRate() * 3 / 10);
    QCoreApplication::processEvents();
    QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
    QCOMPARE(notifies.count(), 0);
    QCOMPARE(device.position(), 300);
    output->setQueuedFrames(output->sampleRate() / 10 + 1);
    QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
    output->setQueuedFrames(output->sampleRate() / 10);
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
    QCOMPARE(device.position(), 500);
    QCoreApplication::processEvents();
    QCOMPARE(notifies.count(), 1);
}

void SystemAudioOutputTest::theDevicePositionIsWhatIsHeard()
{
    const QString path = writeSong(QStringLiteral("heard.mid"), file(0, 96, {track("00903C64 8740803C00")}));  // 10 s
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, QString(), false});
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    output->renderMilliseconds(200);  // silence before "Play", dropped by it
    device.setCommand(QStringLiteral("Play"));
    output->renderMilliseconds(1000);
    output->setQueuedFrames(output->sampleRate() * 4 / 10);
    QCOMPARE(device.position(), 600);
    output->setQueuedFrames(output->sampleRate() * 3 / 10);
    QCOMPARE(device.position(), 700);
    // A stop keeps what was heard, whatever the output held beyond it.
    device.setCommand(QStringLiteral("Stop"));
    output->renderMilliseconds(100);
    QCOMPARE(output->heardFrames(), output->sampleRate() * 13 / 10);
    QCOMPARE(device.position(), 700);
    QCOMPARE(output->drops(), 3);  // the Open's song, the Play and the Stop
}

QTEST_GUILESS_MAIN(SystemAudioOutputTest)
#include "tst_systemaudiooutput.moc"
