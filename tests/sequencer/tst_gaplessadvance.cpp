#include "MidiBytes.h"
#include "PlayerHarness.h"
#include "Soundfonts.h"
#include "SystemAudioOutput.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace midibytes;

namespace {

// The system output's piece and its sound service's queue: an end is heard only that long
// after it was rendered.
constexpr int BlockFrames = SystemAudioOutput::PieceFrames;
constexpr int QueuedFrames = SystemAudioOutput::BufferFrames;
constexpr int SampleRate = 44100;
constexpr int TickFrames = SampleRate / 10;
// The synthesizer starts a note at the first of its own blocks that follows the note's sample.
constexpr int SynthesizerBlockFrames = 64;

// One note of about 100 ms, then rest to a last event 1 s in (96 a beat, 120 beats a minute),
// longer than the output's queue: the note of the file that follows is due 1 s after this one's.
Fixture noteThenRest()
{
    return {file(0, 96, {track("00903C64 13803C00 812DFF0100")})};
}

constexpr int LengthFrames = SampleRate;

}  // namespace

// The device's offline output, as the system output drives it: the renderer may wait while the
// server's queue holds enough, and an end is heard a queue's length after it is rendered. What
// is heard is every frame rendered, in order.
class TestGaplessAdvance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theNextFilesNoteFollowsTheEndWithoutAGap_data();
    void theNextFilesNoteFollowsTheEndWithoutAGap();
    void aModeChangedAfterTheCueDecidesWhatFollows();
    void aPauseBeforeTheEndIsHeardSilencesWhatFollows();

private:
    void startWith(int count);
    // Renders block after block, as the window's timer would look at the device, until
    // `frames` more have been rendered or `done` says so.
    void playFor(qint64 frames, const std::function<bool()>& done = {});
    // Frames of the recording where a note begins: a quarter of the loudest after 100 ms
    // below a sixteenth of it.
    QList<qint64> onsets() const;

    std::unique_ptr<PlayerHarness> h;
    std::vector<float> m_heard;
    qint64 m_queued = 0;
    qint64 m_ticks = 0;
};

void TestGaplessAdvance::init()
{
    h = std::make_unique<PlayerHarness>();
    m_heard.clear();
    m_queued = 0;
    m_ticks = 0;
}

void TestGaplessAdvance::cleanup()
{
    h.reset();
}

void TestGaplessAdvance::startWith(int count)
{
    for (int i = 0; i < count; ++i)
        h->addFile(noteThenRest(), QStringLiteral("%1.mid").arg(i));
    PlayerEnvironment env = h->environment();
    // The harness's device, silent, lets go of the output before this one takes it.
    env.device.reset();
    SequencerDevice::Options options;
    options.output = h->output;
    options.soundfont = smallSoundfont();
    env.device = std::make_unique<SequencerDevice>(options);
    h->device = env.device.get();
    h->window = std::make_unique<frmMAIN>(std::move(env));
    QVERIFY(h->device->waitUntilReady(60000));
    h->controls().listFILE->setListIndex(0);
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    QVERIFY(h->device->waitUntilReady(60000));
}

void TestGaplessAdvance::playFor(qint64 frames, const std::function<bool()>& done)
{
    const auto until = static_cast<qint64>(m_heard.size()) + frames;
    // While the renderer waits, the queue plays out in real time: the synthesizer's thread,
    // which prepares what follows, has as long as it would have in the player.
    QElapsedTimer waiting;
    while (static_cast<qint64>(m_heard.size()) < until && !(done && done())) {
        // Each round a block's time: a block of the queue is heard, and it is filled up again
        // as the system output fills it, the renderer waiting where it may.
        const qint64 played = waiting.isValid() ? waiting.nsecsElapsed() * SampleRate / 1000000000 : BlockFrames;
        waiting.invalidate();
        m_queued = std::max<qint64>(0, m_queued - played);
        bool waited = false;
        while (m_queued < QueuedFrames && !waited) {
            h->output->setMayWait(m_queued >= SystemAudioOutput::WaitingFloorFrames);
            h->output->render(BlockFrames);
            const std::vector<float>& left = h->output->left();
            m_heard.insert(m_heard.end(), left.begin(), left.end());
            m_queued += static_cast<qint64>(left.size());
            waited = left.size() < BlockFrames;
        }
        h->output->setQueuedFrames(m_queued);
        if (waited) {
            waiting.start();
            QThread::msleep(1);
        }
        // The window's timer, every 100 ms of what has been rendered.
        if (static_cast<qint64>(m_heard.size()) / TickFrames != m_ticks) {
            m_ticks = static_cast<qint64>(m_heard.size()) / TickFrames;
            h->window->timLABEL_Timer();
        }
        h->device->mode();
        QCoreApplication::processEvents();
    }
}

QList<qint64> TestGaplessAdvance::onsets() const
{
    float peak = 0.0f;
    for (float s : m_heard)
        peak = std::max(peak, std::abs(s));
    QList<qint64> found;
    qint64 lastSoft = -SampleRate;
    bool rising = false;
    for (std::size_t i = 0; i < m_heard.size(); ++i) {
        const float s = std::abs(m_heard[i]);
        if (s >= peak / 16) {
            rising = rising || static_cast<qint64>(i) - lastSoft > SampleRate / 10;
            lastSoft = static_cast<qint64>(i);
        }
        if (rising && s >= peak / 4) {
            found.append(static_cast<qint64>(i));
            rising = false;
        }
    }
    return found;
}

void TestGaplessAdvance::theNextFilesNoteFollowsTheEndWithoutAGap_data()
{
    QTest::addColumn<int>("box");  // -1: none
    QTest::addColumn<float>("r");
    QTest::addColumn<int>("next");
    QTest::newRow("the next entry") << -1 << 0.0f << 1;
    QTest::newRow("Repeat: the same entry") << 0 << 0.0f << 0;
    // The marks are built afresh: of three unplayed entries the pick is 2 * 0.9, so entry 1.
    QTest::newRow("Random: the entry shuffled") << 1 << 0.9f << 1;
}

void TestGaplessAdvance::theNextFilesNoteFollowsTheEndWithoutAGap()
{
    QFETCH(int, box);
    QFETCH(float, r);
    QFETCH(int, next);
    startWith(3);
    if (box >= 0)
        QTest::mouseClick(h->controls().chkTrick[static_cast<std::size_t>(box)], Qt::LeftButton);
    h->random->values = {r};
    QSignalSpy started(h->window.get(), &frmMAIN::fileStarted);
    playFor(3 * LengthFrames, [&] { return started.count() == 1; });
    QCOMPARE(started.count(), 1);
    playFor(LengthFrames / 2);

    QCOMPARE(h->selected(), static_cast<std::int16_t>(next));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->random->drawn, box == 1 ? 1 : 0);
    const QList<qint64> notes = onsets();
    QCOMPARE(notes.size(), 2);
    const qint64 late = notes[1] - notes[0] - LengthFrames;
    QVERIFY2(std::abs(late) < SynthesizerBlockFrames, qPrintable(QStringLiteral("%1 frames late").arg(late)));
    // The position follows what is heard: of the next file, a queue's length less than rendered.
    const qint64 heardOfNext = static_cast<qint64>(m_heard.size()) - m_queued - (notes[0] + LengthFrames);
    QVERIFY(std::abs(h->device->position() - heardOfNext * 1000 / SampleRate) <= BlockFrames * 1000 / SampleRate);
}

void TestGaplessAdvance::aModeChangedAfterTheCueDecidesWhatFollows()
{
    startWith(3);
    QSignalSpy started(h->window.get(), &frmMAIN::fileStarted);
    // Entry 1 is cued once the end has been rendered; Repeat is checked before the end is heard.
    playFor(3 * LengthFrames, [&] { return !h->device->nextFileName().isEmpty(); });
    QVERIFY(h->device->nextFileName().endsWith(QStringLiteral("1.mid")));
    QTest::mouseClick(h->controls().chkTrick[0], Qt::LeftButton);
    playFor(3 * LengthFrames, [&] { return started.count() == 1; });
    QCOMPARE(started.count(), 1);
    QCOMPARE(h->selected(), std::int16_t{0});
    QVERIFY(h->device->fileName().endsWith(QStringLiteral("0.mid")));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
}

void TestGaplessAdvance::aPauseBeforeTheEndIsHeardSilencesWhatFollows()
{
    startWith(3);
    // The next file's note is rendered behind the end, which is still to be heard.
    playFor(3 * LengthFrames, [&] { return onsets().size() == 2; });
    QCOMPARE(onsets().size(), 2);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    const std::int32_t heard = h->device->position();
    QVERIFY(heard < h->device->length());
    const int drops = h->output->drops();
    // As the desktop's media controls pause.
    h->device->setCommand(QStringLiteral("Pause"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePaused);
    QCOMPARE(h->device->position(), heard);
    h->output->setMayWait(false);
    h->output->render(BlockFrames);
    QCOMPARE(h->output->drops(), drops + 1);
    float loudest = 0.0f;
    for (float s : h->output->left())
        loudest = std::max(loudest, std::abs(s));
    QCOMPARE(loudest, 0.0f);
    // Played on, the file ends where it was paused, and the next one follows.
    QSignalSpy started(h->window.get(), &frmMAIN::fileStarted);
    h->device->setCommand(QStringLiteral("Play"));
    QVERIFY(h->device->waitUntilReady(60000));
    m_queued = 0;
    playFor(3 * LengthFrames, [&] { return started.count() == 1; });
    QCOMPARE(started.count(), 1);
    QCOMPARE(h->selected(), std::int16_t{1});
}

QTEST_MAIN(TestGaplessAdvance)
#include "tst_gaplessadvance.moc"
