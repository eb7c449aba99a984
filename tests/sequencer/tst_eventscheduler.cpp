/*
 * Runs EventScheduler against a target that notes on which frame each event reaches it, mostly
 * with hand-made songs whose times fall on known samples. A test loads a song, calls render() in
 * blocks of some size and compares what was recorded with the song's own times. Two counts run
 * side by side: the target's frames grow with all the sound written, the scheduler's position only
 * while the song itself moves on. The tests for pausing, for the end and for floods of system
 * exclusive messages look at where the two part.
 */
#include "Corpus.h"
#include "EventScheduler.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"

#include <QFile>
#include <QTest>

#include <vector>

namespace {

// Counts the frames written so far, so that each event is seen at the sample it was sent on.
class RecordingTarget final : public MidiTarget {
public:
    // Also adds up the event's cost by the scheduler's own measure, so that a test can hold what
    // one render() spends against its credit.
    void send(const MidiEvent& event, const MidiSong& song) noexcept override
    {
        sent.push_back({frames, event.data1, event.status});
        spent += EventScheduler::costOf(event, song);
    }
    void write(float* left, float* right, int count) noexcept override
    {
        for (int i = 0; i < count; ++i)
            left[i] = right[i] = 1.0f;
        frames += count;
    }

    struct Sent {
        std::int64_t frame;
        int key;
        int status;
    };
    std::int64_t frames = 0;
    std::int64_t spent = 0;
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

// The song's first system exclusive message, at the given time.
MidiEvent sysexAt(std::int64_t microseconds)
{
    MidiEvent event;
    event.microseconds = microseconds;
    event.status = 0xF0;
    return event;
}

// `count` General MIDI System On messages at time 0, then a note 1 ms later.
MidiSong systemOnFlood(int count)
{
    MidiSong song;
    // The bytes stand without the F0 and F7 around them and are stored once: all `count` events
    // share this one entry.
    song.sysexBytes = {0x7E, 0x7F, 0x09, 0x01};
    song.sysexMessages = {{0, 4}};
    song.events.assign(static_cast<std::size_t>(count), sysexAt(0));
    song.events.push_back(noteAt(1000, 60));
    song.endMicroseconds = 2000;
    return song;
}

// Keys rise by one from 60 in the order of the events, so key - 60 gives back an event's index.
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
    void aFloodOfSystemExclusiveIsSentNoFasterThanTheCreditAndKeepsItsTiming_data();
    void aFloodOfSystemExclusiveIsSentNoFasterThanTheCreditAndKeepsItsTiming();
    void aSystemExclusiveLongerThanABurstStillGoesOut();
    void aSeekRestoresTheStateBeforeThePlaceWithoutItsNotes();
    void aSeekIsKeptWithinTheSong_data();
    void aSeekIsKeptWithinTheSong();
    void denseSongsAreNeverHeldBack_data();
    void denseSongsAreNeverHeldBack();
};

// With 47 frames the event on sample 48 falls on the second frame of the second block, and the one
// on 4800 in the middle of nowhere near a block's start: 102 * 47 = 4794, six frames earlier. The
// block of 20000 holds the whole song and runs past its end.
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
    // The blocks can overshoot, 205 * 47 = 9635 frames for instance, but the position stops at the
    // song's end.
    QCOMPARE(scheduler.positionSamples(), std::int64_t{9600});
}

void EventSchedulerTest::theEndIsReportedOnceAtTheLastEventsTime()
{
    const MidiSong song = songOfThreeNotes();
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(9599), right(9599);
    // The end is endMicroseconds, 200 ms or sample 9600, not the last note on 4800. One frame
    // short of it render() returns false; the single frame that reaches it makes it return true.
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
    // Sixty frames take in the events on samples 0, 48 and 48. The 100 frames that follow are
    // still written by the target, so its count is 160 while the song stays at 60.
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
    // The song ends on sample 48 and the buffers start as zeros, so a 1 in the last place shows
    // that the target also wrote the frames after the end.
    QCOMPARE(left.back(), 1.0f);
}

void EventSchedulerTest::aFloodOfSystemExclusiveIsSentNoFasterThanTheCreditAndKeepsItsTiming_data()
{
    QTest::addColumn<int>("blockFrames");
    QTest::newRow("64 frames") << 64;
    QTest::newRow("8192 frames") << 8192;
    QTest::newRow("everything in one block") << 400000;
}

void EventSchedulerTest::aFloodOfSystemExclusiveIsSentNoFasterThanTheCreditAndKeepsItsTiming()
{
    QFETCH(int, blockFrames);
    constexpr int Messages = 10000;
    const MidiSong song = systemOnFlood(Messages);
    const std::int64_t cost = EventScheduler::costOf(song.events.front(), song);
    QCOMPARE(cost, EventScheduler::SysexCost);
    // The credit at the start pays for this many messages on frame 0. If that were 10, say, the
    // last of the 10000 would wait for 9990 messages' worth of frames.
    const std::int64_t atOnce = EventScheduler::BurstCredit / cost;
    // Once the burst is spent, each message waits for the frames that earn its cost.
    const std::int64_t lastSentAt = (Messages - atOnce) * cost / EventScheduler::CreditPerFrame;

    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(static_cast<std::size_t>(blockFrames)), right(left.size());
    while (target.sent.size() < song.events.size()) {
        const std::int64_t spentBefore = target.spent;
        scheduler.render(target, left.data(), right.data(), blockFrames, true);
        // The most one call may spend is a full burst saved up before it plus what its own frames
        // earn. This bounds the work done in one block.
        QVERIFY(target.spent - spentBefore <= EventScheduler::BurstCredit + EventScheduler::CreditPerFrame * blockFrames);
        // The song's time stands still while the messages due at its start are still going out.
        if (target.sent.size() < static_cast<std::size_t>(Messages))
            QCOMPARE(scheduler.positionSamples(), std::int64_t{0});
    }
    QCOMPARE(target.sent[static_cast<std::size_t>(atOnce) - 1].frame, std::int64_t{0});
    // As an index, `atOnce` is the first message the burst could not pay for.
    QCOMPARE(target.sent[static_cast<std::size_t>(atOnce)].frame, cost / EventScheduler::CreditPerFrame);
    QCOMPARE(target.sent[Messages - 1].frame, lastSentAt);
    // The note follows the last message by its 1 ms, as in the file.
    QCOMPARE(target.sent.back().frame, lastSentAt + 48);
    QCOMPARE(target.sent.back().key, 60);
    // The flood put far more frames into the output than the song has samples, yet the position
    // still ends at the song's own end, 96 samples for 2 ms.
    while (!scheduler.atEnd())
        scheduler.render(target, left.data(), right.data(), blockFrames, true);
    QCOMPARE(scheduler.positionSamples(), scheduler.endSamples());
}

void EventSchedulerTest::aSystemExclusiveLongerThanABurstStillGoesOut()
{
    MidiSong song;
    song.sysexBytes.assign(1 << 20, 0x10);
    song.sysexMessages = {{0, static_cast<std::uint32_t>(song.sysexBytes.size())}};
    song.events = {sysexAt(0), noteAt(1000, 61)};
    song.endMicroseconds = 2000;
    // The cost of one message stops at a full burst, so the credit at the start pays for this one
    // on frame 0 and the note keeps its sample, 48. A cost above what can be saved up could never
    // be paid, and the song would stand still here.
    QCOMPARE(EventScheduler::costOf(song.events.front(), song), EventScheduler::BurstCredit);
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(1024), right(1024);
    scheduler.render(target, left.data(), right.data(), 1024, true);
    QCOMPARE(target.sent.size(), std::size_t{2});
    QCOMPARE(target.sent[1].frame, std::int64_t{48});
}

// Takes milliseconds, where the helpers above take microseconds.
MidiEvent eventAt(std::int64_t milliseconds, std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0)
{
    MidiEvent event;
    event.microseconds = milliseconds * 1000;
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
    return event;
}

// Program change (C0), controller (B0), pitch bend (E0), channel pressure (D0) and system
// exclusive count as state and are sent again. Note on, note off and key pressure (A0) belong to
// single notes and are left out before the place.
void EventSchedulerTest::aSeekRestoresTheStateBeforeThePlaceWithoutItsNotes()
{
    MidiSong song;
    song.sysexBytes = {0x7E, 0x7F, 0x09, 0x01};
    song.sysexMessages = {{0, 4}};
    song.events = {eventAt(0, 0xC0, 40), eventAt(0, 0xB0, 7, 100), eventAt(0, 0x90, 60, 100),
                   eventAt(500, 0x80, 60), eventAt(600, 0xE1, 0, 0x50), eventAt(700, 0xF0, 0),
                   eventAt(1000, 0xC0, 56), eventAt(1100, 0xA0, 62, 30), eventAt(1200, 0xD0, 20),
                   eventAt(1500, 0x90, 62, 100), eventAt(2000, 0x90, 64, 100), eventAt(2500, 0x80, 64)};
    song.endMicroseconds = 3000000;
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(4800), right(4800);
    scheduler.render(target, left.data(), right.data(), 4800, true);
    // The first 100 ms already sent the three events at time 0. Clearing them shows that the seek
    // sends the state again from the song's start and does not build on what went out before.
    target.sent.clear();

    // Counted in samples: 2 s at 48 kHz.
    scheduler.seek(96000);
    QCOMPARE(scheduler.positionSamples(), std::int64_t{96000});
    const std::int64_t from = target.frames;
    while (target.frames < from + 48000)
        scheduler.render(target, left.data(), right.data(), 4800, true);
    // Every event before 2 s that is not a note, in order, at once; then the song from 2 s.
    const std::vector<int> statuses{0xC0, 0xB0, 0xE1, 0xF0, 0xC0, 0xD0, 0x90, 0x80};
    QCOMPARE(target.sent.size(), statuses.size());
    for (std::size_t i = 0; i < statuses.size(); ++i)
        QCOMPARE(target.sent[i].status, statuses[i]);
    // Both program changes go out in the song's order, so the later one, 56, is the one left in
    // force.
    QCOMPARE(target.sent[4].key, 56);
    // These are the six state events and the note at exactly 2 s, which lies on the place and so
    // is played. Its end at 2.5 s follows 24000 frames later.
    for (std::size_t i = 0; i < 7; ++i)
        QCOMPARE(target.sent[i].frame, from);
    QCOMPARE(target.sent[7].frame, from + 24000);
    QCOMPARE(scheduler.positionSamples(), std::int64_t{144000});
}

void EventSchedulerTest::aSeekIsKeptWithinTheSong_data()
{
    QTest::addColumn<qint64>("to");
    QTest::addColumn<qint64>("place");
    QTest::newRow("before the start") << qint64{-100} << qint64{0};
    QTest::newRow("past the end") << qint64{1000000} << qint64{9600};
    QTest::newRow("onto an event's sample") << qint64{48} << qint64{48};
}

void EventSchedulerTest::aSeekIsKeptWithinTheSong()
{
    QFETCH(qint64, to);
    QFETCH(qint64, place);
    const MidiSong song = songOfThreeNotes();
    EventScheduler scheduler(48000);
    scheduler.load(&song);
    scheduler.seek(to);
    QCOMPARE(scheduler.positionSamples(), place);
    RecordingTarget target;
    std::vector<float> left(64), right(64);
    scheduler.render(target, left.data(), right.data(), 64, true);
    // The notes at the place itself sound; those before it do not.
    for (const RecordingTarget::Sent& sent : target.sent)
        QVERIFY(scheduler.sampleOf(song.events[static_cast<std::size_t>(sent.key - 60)].microseconds) >= place);
    // From sample 0 or 48, 64 frames stay well short of 9600, so of these rows only the one sought
    // past the end is at the end.
    QCOMPARE(scheduler.atEnd(), place == scheduler.endSamples());
}

void EventSchedulerTest::denseSongsAreNeverHeldBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("blockFrames");
    // 380 tracks that each set up their channel and play a note at once, as the densest songs
    // open; then the corpus's long song of 380 tracks.
    QList<QByteArray> tracks;
    for (int i = 0; i < 380; ++i) {
        // The channel as one hex digit, which completes the status bytes below. The 380 tracks
        // share 16 channels, and each has four events at time 0, 380 * 4 = 1520 at once, then a
        // note off a quarter later.
        const QByteArray c = QByteArray::number(i % 16, 16);
        tracks.append(midibytes::track("00C" + c + "05 00B" + c + "0764 00E" + c + "0040 009" + c + "3C50 608" + c + "3C00"));
    }
    const QByteArray opening = midibytes::file(1, 96, tracks);
    QFile corpus(corpusFile(QStringLiteral("good/format1_long_380_tracks_crimson_default.mid")));
    // If the corpus file cannot be opened the bytes stay empty and its rows are left out; the rows
    // for the built opening still run.
    const QByteArray song = corpus.open(QIODevice::ReadOnly) ? corpus.readAll() : QByteArray();
    for (int blockFrames : {64, 1024, 8192}) {
        QTest::addRow("380 tracks opening at once, %d frames", blockFrames) << opening << blockFrames;
        if (!song.isEmpty())
            QTest::addRow("the corpus's long 380-track song, %d frames", blockFrames) << song << blockFrames;
    }
}

void EventSchedulerTest::denseSongsAreNeverHeldBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, blockFrames);
    const MidiSong song = MidiFileReader::readBytes(bytes);
    EventScheduler scheduler(44100);
    scheduler.load(&song);
    RecordingTarget target;
    std::vector<float> left(static_cast<std::size_t>(blockFrames)), right(left.size());
    while (!scheduler.atEnd())
        scheduler.render(target, left.data(), right.data(), blockFrames, true);
    QCOMPARE(target.sent.size(), song.events.size());
    // An event held back for want of credit would be recorded later than its own sample. The
    // failure names the event and both frames, which a bare comparison would not.
    for (std::size_t i = 0; i < song.events.size(); ++i)
        if (target.sent[i].frame != scheduler.sampleOf(song.events[i].microseconds))
            QFAIL(qPrintable(QStringLiteral("event %1 was sent at frame %2 instead of %3")
                                 .arg(i)
                                 .arg(target.sent[i].frame)
                                 .arg(scheduler.sampleOf(song.events[i].microseconds))));
    QCOMPARE(scheduler.positionSamples(), scheduler.sampleOf(song.endMicroseconds));
}

QTEST_APPLESS_MAIN(EventSchedulerTest)
#include "tst_eventscheduler.moc"
