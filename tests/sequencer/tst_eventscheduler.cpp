#include "EventScheduler.h"

#include <QTest>

#include <vector>

namespace {

// Counts the frames written so far, so that each event is seen at the sample it was sent on.
class RecordingTarget final : public MidiTarget {
public:
    void send(const MidiEvent& event, const MidiSong&) noexcept override { sent.push_back({frames, event.data1}); }
    void write(float* left, float* right, int count) noexcept override
    {
        for (int i = 0; i < count; ++i)
            left[i] = right[i] = 1.0f;
        frames += count;
    }

    struct Sent {
        std::int64_t frame;
        int key;
    };
    std::int64_t frames = 0;
    std::vector<Sent> sent;
};

MidiEvent noteAt(std::int64_t microseconds, int key)
{
    MidiEvent event;
    event.microseconds = microseconds;
    event.status = 0x90;
    event.data1 = static_cast<std::uint8_t>(key);
    event.data2 = 100;
    return event;
}

MidiSong songOfThreeNotes()
{
    MidiSong song;
    // At 48 kHz: samples 0, 48 (1 ms), 48 again, and 4800 (100 ms); the end at 9600.
    song.events = {noteAt(0, 60), noteAt(1000, 61), noteAt(1000, 62), noteAt(100000, 63)};
    song.endMicroseconds = 200000;
    return song;
}

}  // namespace

class EventSchedulerTest : public QObject {
    Q_OBJECT
private slots:
    void eventsLandOnTheirSampleWhateverTheBlockSize_data();
    void eventsLandOnTheirSampleWhateverTheBlockSize();
    void theEndIsReportedOnceAtTheLastEventsTime();
    void nothingIsSentAndTimeStandsStillWhileNotPlaying();
    void aBlockPastTheEndIsFilledCompletely();
};

void EventSchedulerTest::eventsLandOnTheirSampleWhateverTheBlockSize_data()
{
    QTest::addColumn<int>("blockFrames");
    QTest::newRow("one frame") << 1;
    QTest::newRow("47 frames, never aligned") << 47;
    QTest::newRow("64 frames") << 64;
    QTest::newRow("1024 frames") << 1024;
    QTest::newRow("whole song in one block") << 20000;
}

void EventSchedulerTest::eventsLandOnTheirSampleWhateverTheBlockSize()
{
    QFETCH(int, blockFrames);
    const MidiSong song = songOfThreeNotes();
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(static_cast<std::size_t>(blockFrames)), right(left.size());
    while (target.frames < 9600)
        scheduler.render(target, left.data(), right.data(), blockFrames, true);

    QCOMPARE(target.sent.size(), std::size_t{4});
    const std::int64_t expectedFrames[] = {0, 48, 48, 4800};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(target.sent[i].frame, expectedFrames[i]);
        QCOMPARE(target.sent[i].key, 60 + static_cast<int>(i));
    }
    QCOMPARE(scheduler.positionSamples(), std::int64_t{9600});
}

void EventSchedulerTest::theEndIsReportedOnceAtTheLastEventsTime()
{
    const MidiSong song = songOfThreeNotes();
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(9599), right(9599);
    QVERIFY(!scheduler.render(target, left.data(), right.data(), 9599, true));
    QVERIFY(!scheduler.atEnd());
    QVERIFY(scheduler.render(target, left.data(), right.data(), 1, true));
    QVERIFY(scheduler.atEnd());
    QCOMPARE(scheduler.positionSamples(), scheduler.endSamples());
}

void EventSchedulerTest::nothingIsSentAndTimeStandsStillWhileNotPlaying()
{
    const MidiSong song = songOfThreeNotes();
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(100), right(100);
    scheduler.render(target, left.data(), right.data(), 60, true);
    scheduler.render(target, left.data(), right.data(), 100, false);
    QCOMPARE(scheduler.positionSamples(), std::int64_t{60});
    QCOMPARE(target.sent.size(), std::size_t{3});
    QCOMPARE(target.frames, std::int64_t{160});
}

void EventSchedulerTest::aBlockPastTheEndIsFilledCompletely()
{
    MidiSong song;
    song.events = {noteAt(0, 60)};
    song.endMicroseconds = 1000;
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    QVERIFY(scheduler.render(target, left.data(), right.data(), 256, true));
    QCOMPARE(target.frames, std::int64_t{256});
    QCOMPARE(scheduler.positionSamples(), std::int64_t{48});
    QCOMPARE(left.back(), 1.0f);
}

QTEST_APPLESS_MAIN(EventSchedulerTest)
#include "tst_eventscheduler.moc"
