/*
 * Plays songs through SequencerDevice and checks its mode, position, notifications, errors and
 * sound. Most tests build a Rig, whose ManualAudioOutput moves the song on only when the test
 * renders, so positions can be compared to the millisecond without waiting in real time. Control
 * goes in as text commands, sound comes back as samples, and SequencerNotify is counted once the
 * event loop has run. A device with sound has to wait for its synthesizer's thread before its
 * samples mean anything. The last two tests use SystemAudioOutput and therefore wait for events
 * instead.
 */
#include "Corpus.h"
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "MidiFixtures.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"
#include "Synthesizer.h"
#include "SystemAudioOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <memory>

using namespace midibytes;

namespace {

// A lower bound for the root mean square, while SilentPeak is an upper bound for each sample. The
// gap between them means that a faint remnant passes neither as sound nor as silence.
constexpr double AudibleRms = 1e-3;
constexpr float SilentPeak = 1e-4f;

// One device with its output and a counter of its notifications. Members are destroyed from the
// last to the first, so the spy goes before the device it watches, and the device before the rig's
// share of the output.
struct Rig {
    std::shared_ptr<ManualAudioOutput> output = std::make_shared<ManualAudioOutput>();
    std::unique_ptr<SequencerDevice> device;
    std::unique_ptr<QSignalSpy> notifies;
    bool sound;

    explicit Rig(bool withSound, const QString& soundfont = QString()) : sound(withSound)
    {
        SequencerDevice::Options options;
        options.output = output;
        options.loadSoundfont = sound;
        // The small soundfont stands in only when sound is wanted and no path is given. A path
        // that is given is kept even if no such file exists, which the test of a missing soundfont
        // relies on.
        options.soundfont = soundfont.isEmpty() && sound ? smallSoundfont() : soundfont;
        device = std::make_unique<SequencerDevice>(options);
        notifies = std::make_unique<QSignalSpy>(device.get(), &SequencerDevice::SequencerNotify);
    }

    // Sends the commands in the order that changes files: whatever was open is stopped and closed
    // before the name changes. With nothing open, the first two do nothing. A QVERIFY that fails
    // here marks the test as failed but returns only from this helper.
    void openAndPlay(const QString& path)
    {
        device->setCommand(QStringLiteral("Stop"));
        device->setCommand(QStringLiteral("Close"));
        device->setFileName(path);
        device->setCommand(QStringLiteral("Open"));
        device->setCommand(QStringLiteral("Play"));
        // The song sounds once its presets are in, which the synthesizer's thread sees to.
        if (sound)
            QVERIFY(device->waitUntilReady(60000));
    }

    // Renders in pieces of at most a second, so that long files need little memory.
    void render(qint64 ms)
    {
        // 2500 ms become pieces of 1000, 1000 and 500; zero or less renders nothing. A test that
        // measures sound renders the stretch to be measured in a call of its own.
        while (ms > 0) {
            const int piece = static_cast<int>(std::min<qint64>(ms, 1000));
            output->renderMilliseconds(piece);
            ms -= piece;
        }
        // Lets queued events arrive, so that a notification posted to this thread is counted
        // before the caller looks at the spy.
        QCoreApplication::processEvents();
    }
};

// No samples give 0, not a division by zero, and so count as inaudible. The sum is kept in double
// so that many small squares are not lost.
double rms(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// Looks at the size of each sample whatever its sign; no samples give 0.
float peak(const std::vector<float>& samples)
{
    float most = 0.0f;
    for (float s : samples)
        most = std::max(most, std::abs(s));
    return most;
}

// A note-on of velocity 0 is a note-off by the MIDI standard and is passed over. The time is
// rounded down, so rendering up to it does not overshoot the note; -1 means that the file has no
// note.
qint64 firstNoteMs(const QString& path)
{
    for (const MidiEvent& event : MidiFileReader::readFile(path).events)
        if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
            return event.microseconds / 1000;
    return -1;
}

// Sorted by name, so rows keep their order from run to run. The list is empty where the corpus is
// absent.
QStringList goodFiles()
{
    return QDir(corpusFile(QStringLiteral("good"))).entryList(QDir::Files, QDir::Name);
}

// Returns an empty path if the file cannot be opened or written whole. The file is closed on
// return, so its bytes are out before a reader opens it. An existing file of that name is
// replaced.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Files the corpus lacks: a valid SMPTE division, 380 tracks of one note each, a tempo
// change in a track other than the first, and an end 15.625 ms in, between two milliseconds.
// Name, bytes and playing time in milliseconds.
struct BuiltFile {
    // Names the test row and, through the row, the file written for it.
    const char* name;
    QByteArray bytes;
    // Rounded to the nearest millisecond, as the device is expected to report it.
    int lengthMs;
};

QList<BuiltFile> builtFiles()
{
    QList<QByteArray> manyTracks;
    for (int i = 0; i < 380; ++i) {
        const QByteArray channel = QByteArray::number(i % 16, 16);
        const QByteArray key = QByteArray::number(48 + i % 24, 16);
        // At 480 ticks a quarter, 0x60 = 96 ticks are a fifth of half a second: 100 ms for every
        // track, all at once.
        manyTracks.append(track("009" + channel + key + "50 60" + "8" + channel + key + "00"));
    }
    // The lengths worked out: 8F 50 is 15 * 128 + 80 = 2000 ticks of a millisecond. In the tempo
    // file the first quarter lasts 500 ms and the second, after the other track's change, 1000. In
    // the last file 3 ticks are 15.625 ms, which rounds to 16.
    return {
        {"smpte_25fps.mid", file(0, 0xE728, {track("00C000 00903C64 8F50803C00")}), 2000},
        {"380_tracks.mid", file(1, 480, manyTracks), 100},
        {"tempo_in_second_track.mid", file(1, 96, {track("00903C64 60803C00 00903E64 60803E00"), track("60FF5103 0F4240")}), 1500},
        {"end_between_milliseconds.mid", file(0, 96, {track("00903C64 03803C00")}), 16},
    };
}

// Five tempos, set out of track order: from the first track at 0 and 4 quarters, from the
// second at 8 and 16, from the third at 12, so that the song lasts 15.864284 s. Running
// status throughout, and a drum every eighth of a quarter, so that a sample lost at each
// event would add up to milliseconds.
QByteArray tempoChangesAcrossTracks()
{
    // 83 00 is 384 ticks, four quarters. The whole song by its tempos, four quarters each: 2.4 +
    // 3.75 + 1.714284 + 5.714284 + 2.285716 = 15.864284 s.
    const QByteArray tempos = track("00FF5103 0927C0 8300FF5103 0E4E1C");
    // Each note lasts a quarter, so eight of them lead up to each Set Tempo. The note after a Set
    // Tempo names its status 90 again, because a meta event ends running status.
    const QByteArray melody = track("00903C40 603C00 003E40 603E00 004040 604000 004140 604100"
                                    "004340 604300 004540 604500 004740 604700 004840 604800"
                                    "00FF5103 068A1B"
                                    "00904840 604800 004740 604700 004540 604500 004340 604300"
                                    "004140 604100 004040 604000 003E40 603E00 003C40 603C00"
                                    "00FF5103 08B825");
    // 81 40 is 192 ticks, two quarters a note: six notes reach the change at quarter 12, and four
    // more end at quarter 20.
    const QByteArray bass = track("00913050 81403000 002B50 81402B00 002D50 81402D00"
                                  "002950 81402900 002B50 81402B00 003050 81403000"
                                  "00FF5103 15CC5B"
                                  "00913050 81403000 002950 81402900 002B50 81402B00 003050 81403000");
    QByteArray hats = "00992A50 0C2A00";
    // Starts at 1 because the first drum, which carries the status byte 99, is already there. 160
    // drums of 12 ticks make 1920 ticks, the same 20 quarters as the other tracks.
    for (int i = 1; i < 160; ++i)
        hats += "002A50 0C2A00";
    return file(1, 96, {tempos, melody, bass, track(hats.constData())});
}

// Looked at more often than the tempo changes, so that each has a look on either side.
constexpr int StepMs = 700;

}  // namespace

class SequencerDeviceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void goodFilesPlayToTheirEndWithANotify_data();
    void goodFilesPlayToTheirEndWithANotify();
    void builtFilesPlayForTheirLength_data();
    void builtFilesPlayForTheirLength();
    void goodFilesSoundWhileNotesPlayAndFallSilentOnStop_data();
    void goodFilesSoundWhileNotesPlayAndFallSilentOnStop();
    void translatedMessagesChangeWhatIsHeard_data();
    void translatedMessagesChangeWhatIsHeard();
    void theSongsMasterVolumeAndTheListenersMultiply();
    void badFilesLeaveNothingOpen_data();
    void badFilesLeaveNothingOpen();
    void aFailedOpenSaysWhy_data();
    void aFailedOpenSaysWhy();
    void commandsInOddOrdersKeepTheRules_data();
    void commandsInOddOrdersKeepTheRules();
    void fileNamesOfEveryKind_data();
    void fileNamesOfEveryKind();
    void positionGrowsEvenlyThroughTempoChanges_data();
    void positionGrowsEvenlyThroughTempoChanges();
    void stopKeepsThePositionAndPlayGoesOnFromIt();
    void stopLeavesNoHangingNotes();
    void eachOpenStartsFromAResetSynthesizer();
    void theNextFileDoesNotSoundOnWithThePreviousOnesNotes();
    void playIssuedWhileTheSoundfontLoadsStartsWhenReady();
    void aMissingSoundfontPlaysOnSilently();
    void aSoundfontThatDoesNotLoadIsLoggedWhenAsked();
    void theSoundfontLoadsOnlyOnceAskedTo();
    void theOutputRestsWhileNothingIsOpen();
    void withoutAnySoundOutputFilesStillEndOnTheDevicesThread();
    void theNextFileFollowsOnTheSameStream();

private:
    // One folder for all tests, removed with the class. Tests that use the same name in it replace
    // each other's file, so each writes its files before it opens them.
    QTemporaryDir m_dir;
};

// Qt Test runs this first and goes no further if it fails; without the folder no test could write
// its songs.
void SequencerDeviceTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void SequencerDeviceTest::goodFilesPlayToTheirEndWithANotify_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& name : goodFiles())
        QTest::newRow(qPrintable(name)) << corpusFile(QStringLiteral("good/") + name);
    // A row with an empty path lets the test run once and say why it is skipped. The test of
    // sounding files uses these rows as well.
    if (goodFiles().isEmpty())
        QTest::newRow("no corpus") << QString();
}

void SequencerDeviceTest::goodFilesPlayToTheirEndWithANotify()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("the shared MIDI corpus is not here");
    Rig rig(false);
    SequencerDevice& device = *rig.device;
    QCOMPARE(device.mode(), SequencerDevice::ModeNotOpen);
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
    // Rounded to the nearest millisecond: 15625 microseconds give 16125 / 1000 = 16.
    const qint64 expected = (MidiFileReader::readFile(path).endMicroseconds + 500) / 1000;
    QCOMPARE(qint64(device.length()), expected);

    device.setCommand(QStringLiteral("Play"));
    // A very short song, such as an empty one, may be over before its middle could be looked at,
    // so these checks are left to longer ones.
    if (device.length() > 100) {
        QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
        rig.render(device.length() / 2);
        QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
        // Half of an odd length is rounded down, and the device may round the other way: one
        // millisecond is allowed.
        QVERIFY(std::abs(device.position() - device.length() / 2) <= 1);
        QCOMPARE(rig.notifies->count(), 0);
    }
    // Renders what is left and 50 ms more, so that the end is surely passed.
    rig.render(device.length() - device.position() + 50);
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
    QCOMPARE(device.position(), device.length());
    QVERIFY(rig.notifies->count() >= 1);
    // Another second of output must not start the song again.
    rig.render(1000);
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
}

void SequencerDeviceTest::builtFilesPlayForTheirLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lengthMs");
    for (const BuiltFile& built : builtFiles())
        QTest::newRow(built.name) << built.bytes << built.lengthMs;
}

void SequencerDeviceTest::builtFilesPlayForTheirLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lengthMs);
    const QString path = writeFile(m_dir, QString::fromLatin1(QTest::currentDataTag()), bytes);
    QVERIFY(!path.isEmpty());
    Rig rig(true);
    // Waits for the synthesizer before the file is opened, so that the first 50 ms measured below
    // are not lost to loading.
    QVERIFY(rig.device->waitUntilReady(30000));
    rig.openAndPlay(path);
    QCOMPARE(rig.device->length(), lengthMs);
    rig.render(50);
    QVERIFY(rms(rig.output->left()) > AudibleRms);
    // With the 50 ms above, this makes more than the whole length, so the end lies within it even
    // for the 16 ms file.
    rig.render(lengthMs);
    QCOMPARE(rig.device->mode(), SequencerDevice::ModeStopped);
    QVERIFY(rig.notifies->count() >= 1);
    // The whole bar: the end reads as the length, however the two round.
    QCOMPARE(rig.device->position(), lengthMs);
}

void SequencerDeviceTest::goodFilesSoundWhileNotesPlayAndFallSilentOnStop_data()
{
    goodFilesPlayToTheirEndWithANotify_data();
}

// Goes to the first note before measuring, since a song may open with a rest, and then checks that
// Stop silences whatever was sounding.
void SequencerDeviceTest::goodFilesSoundWhileNotesPlayAndFallSilentOnStop()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("the shared MIDI corpus is not here");
    const qint64 firstNote = firstNoteMs(path);
    if (firstNote < 0)
        QSKIP("the file plays no note");
    Rig rig(true);
    QVERIFY(rig.device->waitUntilReady(30000));
    rig.openAndPlay(path);
    rig.render(firstNote);
    // Kept apart from the call before it, so that the samples measured start at the first note.
    rig.render(300);
    const double playing = rms(rig.output->left());
    QVERIFY2(playing > AudibleRms, qPrintable(QString::number(playing)));

    rig.device->setCommand(QStringLiteral("Stop"));
    // Gives the sound 50 ms to fade after Stop; only the 200 ms that follow have to be silent.
    rig.render(50);
    rig.render(200);
    const float after = std::max(peak(rig.output->left()), peak(rig.output->right()));
    QVERIFY2(after < SilentPeak, qPrintable(QString::number(after)));
}

// Each row holds three songs for one claim: the translated one must match the plain one and differ
// from what would be heard if its message were dropped.
void SequencerDeviceTest::translatedMessagesChangeWhatIsHeard_data()
{
    QTest::addColumn<QByteArray>("translated");  // a note after a message FluidSynth passes over
    QTest::addColumn<QByteArray>("same");        // what it must sound like, written plainly
    QTest::addColumn<QByteArray>("other");       // what it sounds like where the message is lost
    QTest::newRow("GS rhythm part: channel 1 plays drums")
        << QByteArray("00F00A41104212401115021 8F7 00902464") << QByteArray("00992464") << QByteArray("00902464");
    QTest::newRow("GM2 drum bank on channel 1")
        << QByteArray("00B00078 00C000 00902464") << QByteArray("00992464") << QByteArray("00902464");
    // The master volume is set to zero before the note, so the song it must match has no events at
    // all.
    QTest::newRow("GM2 master volume, silent")
        << QByteArray("00F0077F7F040100 00F7 00903C64") << QByteArray("") << QByteArray("00903C64");
}

void SequencerDeviceTest::translatedMessagesChangeWhatIsHeard()
{
    QFETCH(QByteArray, translated);
    QFETCH(QByteArray, same);
    QFETCH(QByteArray, other);
    // Each on a synthesizer of its own, so that nothing of one rings on into the next.
    const auto heard = [this](const QByteArray& events) {
        Rig rig(true);
        if (!rig.device->waitUntilReady(30000))
            return std::vector<float>{};
        // The empty meta event 96 ticks on makes the song last at least 500 ms, longer than the
        // 400 rendered, so the end does not cut into the comparison. The silent song stays without
        // it.
        const QString path = writeFile(m_dir, QStringLiteral("translated.mid"),
                                       file(0, 96, {track((events.isEmpty() ? "" : events + " 60FF0100").constData())}));
        rig.openAndPlay(path);
        rig.render(400);
        return rig.output->left();
    };
    const std::vector<float> translatedSound = heard(translated);
    const std::vector<float> sameSound = heard(same);
    const std::vector<float> otherSound = heard(other);
    // Checked first: if the plain note were silent, or its synthesizer not ready, the comparisons
    // would say nothing.
    QVERIFY2(rms(otherSound) > AudibleRms, "the plain note sounds");
    // The loop below uses one index for both, so their sizes must agree.
    QCOMPARE(translatedSound.size(), sameSound.size());
    double differenceFromSame = 0.0;
    double differenceFromOther = 0.0;
    for (std::size_t i = 0; i < translatedSound.size(); ++i) {
        // The largest difference of a single sample is kept, so a short click is not averaged
        // away.
        differenceFromSame = std::max(differenceFromSame, double(std::abs(translatedSound[i] - sameSound[i])));
        differenceFromOther = std::max(differenceFromOther, double(std::abs(translatedSound[i] - otherSound[i])));
    }
    QVERIFY2(differenceFromSame < SilentPeak, qPrintable(QString::number(differenceFromSame)));
    // Over 0.01, a hundred times what counts as the same sound.
    QVERIFY2(differenceFromOther > 100 * SilentPeak, qPrintable(QString::number(differenceFromOther)));
}

void SequencerDeviceTest::theSongsMasterVolumeAndTheListenersMultiply()
{
    const auto heard = [this](const char* events, double volume) {
        Rig rig(true);
        if (!rig.device->waitUntilReady(30000))
            return 0.0;
        // Set before the file is opened, so this also requires that opening and playing leave the
        // listener's volume as it is.
        rig.device->setVolume(volume);
        rig.openAndPlay(writeFile(m_dir, QStringLiteral("level.mid"), file(0, 96, {track(events)})));
        rig.render(400);
        return rms(rig.output->left());
    };
    const double full = heard("00903C64 60FF0100", 1.0);
    // The song sets its master volume to 0x40 of 0x7F, about one half, and the listener sets 0.5:
    // together a quarter of the full level.
    const double quarter = heard("00F0077F7F040100 40F7 00903C64 60FF0100", 0.5);
    QVERIFY2(full > AudibleRms, qPrintable(QString::number(full)));
    QVERIFY2(std::abs(quarter / full - 0.25) < 0.01, qPrintable(QString::number(quarter / full)));
}

void SequencerDeviceTest::badFilesLeaveNothingOpen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    // Malformed, but the players people use play them.
    const QStringList playable{"header_says_2_tracks_file_has_1.mid", "illegal_status_bytes_f1_to_fe.mid",
                               "running_status_after_sysex.mid",      "track_length_16MB_past_eof.mid",
                               "trailing_garbage_extra_byte.mid",     "truncated_missing_last_byte.mid"};
    const QStringList names = QDir(corpusFile(QStringLiteral("bad"))).entryList(QDir::Files, QDir::Name);
    // Rows come from the folder and not from a list, so a file added there is tested at once, and
    // is expected to be refused unless it is named above.
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << corpusFile(QStringLiteral("bad/") + name) << playable.contains(name);
    if (names.isEmpty())
        QTest::newRow("no corpus") << QString() << false;
}

void SequencerDeviceTest::badFilesLeaveNothingOpen()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    if (path.isEmpty())
        QSKIP("the shared MIDI corpus is not here");
    Rig rig(false);
    rig.openAndPlay(path);
    // For these rows it is enough that the song starts; the checks below are for a device with
    // nothing open.
    if (accepted) {
        QCOMPARE(rig.device->mode(), SequencerDevice::ModePlaying);
        return;
    }
    QCOMPARE(rig.device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(rig.device->length(), 0);
    QCOMPARE(rig.device->position(), 0);
    // Play was sent to the refused file too. Two seconds of output must neither start anything nor
    // report an end.
    rig.render(2000);
    QCOMPARE(rig.device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(rig.notifies->count(), 0);
}

void SequencerDeviceTest::aFailedOpenSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: no file of that name
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << "missing.mid" << QByteArray() << SequencerDevice::ErrorCannotRead;
    QTest::newRow("text") << "text.mid" << NotMidiFile.bytes << SequencerDevice::ErrorNotMidi;
    QTest::newRow("wrong magic") << "magic.mid" << BadMagicFile.bytes << SequencerDevice::ErrorNotMidi;
    QTest::newRow("a status byte where a data byte belongs")
        << "damaged.mid" << file(0, 96, {track("00903C90")}) << SequencerDevice::ErrorDamaged;
    // A good song with padding as long as the cap: the size is the reason expected, not the
    // contents.
    QTest::newRow("too large") << "large.mid"
                               << ScaleFile.bytes + QByteArray(MidiFileReader::MaximumFileBytes, '\0')
                               << SequencerDevice::ErrorTooLarge;
}

void SequencerDeviceTest::aFailedOpenSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    // A null byte array leaves the file unwritten, so only its path exists.
    const QString path = bytes.isNull() ? m_dir.filePath(name) : writeFile(m_dir, name, bytes);
    const QString good = writeFile(m_dir, QStringLiteral("scale.mid"), ScaleFile.bytes);
    Rig rig(false);
    // Opening a good file first shows that the error reported later comes from the bad one.
    rig.openAndPlay(good);
    QCOMPARE(rig.device->error(), SequencerDevice::ErrorNone);

    // The reason is logged once, when asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("orvalle.reader=true"));
    // With every warning a failure, the one message announced below is also the only one allowed:
    // a second one from the repeated open would fail the test.
    QTest::failOnWarning(QRegularExpression("."));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(path) + ": ."));
    rig.openAndPlay(path);
    rig.openAndPlay(path);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(rig.device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(rig.device->error(), error);
    QVERIFY(!rig.device->errorMessage().isEmpty());
    // It stays the reason of the last Open, which Close does not change.
    rig.device->setCommand(QStringLiteral("Close"));
    QCOMPARE(rig.device->error(), error);

    // A successful open must clear both the error and its text.
    rig.openAndPlay(good);
    QCOMPARE(rig.device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(rig.device->error(), SequencerDevice::ErrorNone);
    QVERIFY(rig.device->errorMessage().isEmpty());
}

// Steps are device commands, apart from render, which plays five seconds, and open good or open
// bad, which set the name and send Open. The mode is compared after the last step, and notified
// says whether an end was reported at any time.
void SequencerDeviceTest::commandsInOddOrdersKeepTheRules_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("notified");

    // Plain ints, to match the type of the mode column.
    const int notOpen = SequencerDevice::ModeNotOpen;
    const int stopped = SequencerDevice::ModeStopped;
    const int playing = SequencerDevice::ModePlaying;
    const int paused = SequencerDevice::ModePaused;
    QTest::newRow("Play before Open") << QStringList{"Play", "render"} << notOpen << false;
    QTest::newRow("Stop and Close with nothing open") << QStringList{"Stop", "Close"} << notOpen << false;
    QTest::newRow("Close twice") << QStringList{"open good", "Play", "Close", "Close", "render"} << notOpen << false;
    // A Play with nothing open is not remembered for the file opened next.
    QTest::newRow("Play, then Open: nothing plays") << QStringList{"Play", "open good", "render"} << stopped << false;
    // The failed Open also puts an end to the song that was playing, so the later Play has nothing
    // to start.
    QTest::newRow("bad file opened while a good one plays")
        << QStringList{"open good", "Play", "open bad", "render", "Play", "render"} << notOpen << false;
    QTest::newRow("Open twice") << QStringList{"open good", "open good"} << stopped << false;
    QTest::newRow("Play twice") << QStringList{"open good", "Play", "Play"} << playing << false;
    QTest::newRow("Play after the end ends again")
        << QStringList{"open good", "Play", "render", "Play", "render"} << stopped << true;
    QTest::newRow("Stop then Close before the end")
        << QStringList{"open good", "Play", "Stop", "Close", "render"} << notOpen << false;
    QTest::newRow("unknown commands are ignored")
        << QStringList{"open good", "Rewind", "", "Play"} << playing << false;
    QTest::newRow("Pause with nothing open") << QStringList{"Pause", "Seek", "render"} << notOpen << false;
    QTest::newRow("Pause when not playing does nothing") << QStringList{"open good", "Pause"} << stopped << false;
    QTest::newRow("Pause, then Play plays on") << QStringList{"open good", "Play", "Pause", "Play"} << playing << false;
    QTest::newRow("Pause twice stays paused") << QStringList{"open good", "Play", "Pause", "Pause"} << paused << false;
    QTest::newRow("Stop while paused stops") << QStringList{"open good", "Play", "Pause", "Stop"} << stopped << false;
    QTest::newRow("Close while paused closes") << QStringList{"open good", "Play", "Pause", "Close"} << notOpen << false;
    // The five seconds rendered are longer than the scale, so it would have ended had the pause
    // not held it.
    QTest::newRow("paused, the file does not end")
        << QStringList{"open good", "Play", "Pause", "render"} << paused << false;
    // Pause at the end must not turn a stopped song into a paused one, or spoil the Play after it.
    QTest::newRow("paused after its end, Play ends it again")
        << QStringList{"open good", "Play", "render", "Pause", "Play", "render"} << stopped << true;
    QTest::newRow("commands in any case") << QStringList{"open good", "play"} << playing << false;
}

void SequencerDeviceTest::commandsInOddOrdersKeepTheRules()
{
    QFETCH(QStringList, steps);
    QFETCH(int, mode);
    QFETCH(bool, notified);
    // A scale of four seconds, which one render plays to its end, and a file the device refuses.
    const QString good = writeFile(m_dir, QStringLiteral("scale.mid"), ScaleFile.bytes);
    const QString bad = writeFile(m_dir, QStringLiteral("bad magic.mid"), BadMagicFile.bytes);
    QVERIFY(!good.isEmpty() && !bad.isEmpty());
    Rig rig(false);
    for (const QString& step : steps) {
        if (step == QLatin1String("render")) {
            rig.render(5000);
        } else if (step.startsWith(QLatin1String("open "))) {
            rig.device->setFileName(step.endsWith(QLatin1String("good")) ? good : bad);
            rig.device->setCommand(QStringLiteral("Open"));
        } else {
            // Sent just as written, so unknown, empty and lower-case commands reach the device
            // unchanged.
            rig.device->setCommand(step);
        }
    }
    QCOMPARE(rig.device->mode(), mode);
    // Only whether an end was reported is compared, not how often: a row that plays the song twice
    // may be notified more than once.
    QCOMPARE(rig.notifies->count() > 0, notified);
}

void SequencerDeviceTest::fileNamesOfEveryKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("spaces") << QStringLiteral("a song with spaces.mid") << true;
    QTest::newRow("quotes") << QStringLiteral("it's \"quoted\".mid") << true;
    QTest::newRow("non-ASCII letters") << QStringLiteral("ゆうやけ Grüße.mid") << true;
    QTest::newRow("upper-case extension") << QStringLiteral("SONG.MID") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("missing") << QStringLiteral("not here.mid") << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
}

// Nothing is rendered, so a song that opens is still playing when its mode is read, though it
// lasts only half a second.
void SequencerDeviceTest::fileNamesOfEveryKind()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QByteArray song = file(0, 96, {track("00903C40 60803C00")});
    // Stays empty for the row without a name; a missing file or the folder gets a path but no
    // song.
    QString path;
    if (opens)
        path = writeFile(dir, name, song);
    else if (!name.isEmpty())
        path = dir.filePath(name);
    Rig rig(false);
    rig.openAndPlay(path);
    QCOMPARE(rig.device->mode(), opens ? SequencerDevice::ModePlaying : SequencerDevice::ModeNotOpen);
    // The name is kept as it was set, even when the file could not be opened.
    QCOMPARE(rig.device->fileName(), path);
}

void SequencerDeviceTest::positionGrowsEvenlyThroughTempoChanges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lengthMs");
    // 15.864284 s, worked out from the five tempos, rounds to 15864 ms.
    QTest::newRow("tempo_changes_across_tracks.mid") << tempoChangesAcrossTracks() << 15864;
    // A real song from another writer, five times as long, where the corpus is.
    QFile real(corpusFile(QStringLiteral("good/format1_tempo_changes_running_status_liquidwar_colossus.mid")));
    if (real.open(QIODevice::ReadOnly))
        QTest::newRow("liquidwar_colossus.mid") << real.readAll() << 83007;
}

void SequencerDeviceTest::positionGrowsEvenlyThroughTempoChanges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lengthMs);
    const QString path = writeFile(m_dir, QString::fromLatin1(QTest::currentDataTag()), bytes);
    QVERIFY(!path.isEmpty());
    Rig rig(false);
    rig.openAndPlay(path);
    // The length is where the tempo changes of every track put the end.
    QCOMPARE(rig.device->length(), lengthMs);
    // Looks at 700, 1400 and so on up to 15400 ms for the built song, stopping short of the end.
    // The position is compared with the total played, so small errors at each tempo change would
    // add up and show instead of being forgiven step by step.
    for (int played = StepMs; played < lengthMs; played += StepMs) {
        rig.render(StepMs);
        QVERIFY(std::abs(rig.device->position() - played) <= 1);
    }
}

void SequencerDeviceTest::stopKeepsThePositionAndPlayGoesOnFromIt()
{
    const QString path = corpusFile(QStringLiteral("good/format0_c_major_scale.mid"));
    if (!QFileInfo::exists(path))
        QSKIP("the file is only in the shared MIDI corpus");
    Rig rig(false);
    rig.openAndPlay(path);
    rig.render(1500);
    rig.device->setCommand(QStringLiteral("Stop"));
    QCOMPARE(rig.device->mode(), SequencerDevice::ModeStopped);
    // A second of output while stopped must leave the position at 1500; Play then adds its own
    // second to it, giving 2500 and not 3500 or 1000.
    rig.render(1000);
    QCOMPARE(rig.device->position(), 1500);
    rig.device->setCommand(QStringLiteral("Play"));
    rig.render(1000);
    QCOMPARE(rig.device->position(), 2500);
    QCOMPARE(rig.device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(rig.notifies->count(), 0);
}

void SequencerDeviceTest::stopLeavesNoHangingNotes()
{
    // A note held down with the sustain pedal for four seconds, stopped after half a second:
    // playing on must not bring it back.
    const QString held = writeFile(m_dir, QStringLiteral("held.mid"),
                                   file(0, 96, {track("00B0407F 00903C64 8600803C00 00B04000")}));
    // The delta 86 00 in the song is 6 * 128 = 768 ticks, eight quarters or four seconds. The note
    // is therefore still held by the song when Play goes on after half a second.
    Rig rig(true);
    QVERIFY(rig.device->waitUntilReady(30000));
    rig.openAndPlay(held);
    rig.render(500);
    QVERIFY(rms(rig.output->left()) > AudibleRms);
    rig.device->setCommand(QStringLiteral("Stop"));
    // Time for the released note to die away, while the position stands still.
    rig.render(2000);
    rig.device->setCommand(QStringLiteral("Play"));
    rig.render(300);
    // The song must still be going, so that the silence below comes from Stop and not from the
    // end.
    QCOMPARE(rig.device->mode(), SequencerDevice::ModePlaying);
    const float after = std::max(peak(rig.output->left()), peak(rig.output->right()));
    QVERIFY2(after < SilentPeak, qPrintable(QString::number(after)));
}

// Opens two songs on one rig, because controllers set by the first would otherwise still be in
// force in the synthesizer for the second.
void SequencerDeviceTest::eachOpenStartsFromAResetSynthesizer()
{
    // The first file turns channel 1 down to nothing; the second plays on it without a word
    // about its volume, and must be heard.
    const QString muted = writeFile(m_dir, QStringLiteral("muted.mid"), file(0, 96, {track("00B00700 00903C64 60803C00")}));
    const QString plain = writeFile(m_dir, QStringLiteral("plain.mid"), file(0, 96, {track("00903C64 60803C00")}));
    Rig rig(true);
    QVERIFY(rig.device->waitUntilReady(30000));
    rig.openAndPlay(muted);
    rig.render(300);
    // A tenth of the audible level: the first song has to be really muted, or the second would
    // prove nothing.
    QVERIFY(rms(rig.output->left()) < AudibleRms / 10);
    rig.openAndPlay(plain);
    rig.render(300);
    QVERIFY(rms(rig.output->left()) > AudibleRms);
}

void SequencerDeviceTest::theNextFileDoesNotSoundOnWithThePreviousOnesNotes()
{
    const QString held = writeFile(m_dir, QStringLiteral("held long.mid"), file(0, 96, {track("00903C64 8600803C00")}));
    // Holds only two volume messages two seconds apart, so whatever is heard during it was left
    // over from the file before.
    const QString quiet = writeFile(m_dir, QStringLiteral("quiet.mid"), file(0, 96, {track("00B00764 8300B00764")}));
    Rig rig(true);
    rig.openAndPlay(held);
    rig.render(500);
    QVERIFY(rms(rig.output->left()) > AudibleRms);
    rig.openAndPlay(quiet);
    // The change of files gets 20 ms to fade the old note; the 300 ms after that are measured.
    rig.render(20);
    rig.render(300);
    const float after = std::max(peak(rig.output->left()), peak(rig.output->right()));
    QVERIFY2(after < SilentPeak, qPrintable(QString::number(after)));
}

void SequencerDeviceTest::playIssuedWhileTheSoundfontLoadsStartsWhenReady()
{
    const QString path = writeFile(m_dir, QStringLiteral("early.mid"), file(0, 96, {track("00903C64 60803C00")}));
    Rig rig(true);
    // No wait comes before this, so Play may reach the device while the soundfont is still
    // loading; the helper waits only after sending it.
    rig.openAndPlay(path);
    QCOMPARE(rig.device->mode(), SequencerDevice::ModePlaying);
    QVERIFY(rig.device->waitUntilReady(30000));
    rig.render(300);
    // Exactly what was rendered: no time has been counted for the loading.
    QCOMPARE(rig.device->position(), 300);
    QVERIFY(rms(rig.output->left()) > AudibleRms);
}

void SequencerDeviceTest::aMissingSoundfontPlaysOnSilently()
{
    const QString path = writeFile(m_dir, QStringLiteral("unheard.mid"), file(0, 96, {track("00903C64 60803C00")}));
    // The path names no file, yet the device must become ready; otherwise the song would never
    // start.
    Rig rig(true, m_dir.filePath(QStringLiteral("no such soundfont.sf2")));
    QVERIFY(rig.device->waitUntilReady(30000));
    rig.openAndPlay(path);
    rig.render(300);
    QCOMPARE(peak(rig.output->left()), 0.0f);
    QCOMPARE(rig.device->mode(), SequencerDevice::ModePlaying);
    // 600 ms in all, past the song's 500: silence does not keep it from ending, and it reports its
    // end once.
    rig.render(300);
    QCOMPARE(rig.device->mode(), SequencerDevice::ModeStopped);
    QCOMPARE(rig.notifies->count(), 1);
}

void SequencerDeviceTest::aSoundfontThatDoesNotLoadIsLoggedWhenAsked()
{
    const QString soundfont = writeFile(m_dir, QStringLiteral("not a soundfont.sf2"), NotMidiFile.bytes);
    QLoggingCategory::setFilterRules(QStringLiteral("orvalle.synth=true"));
    // Announced before the rig is built, as loading may fail at any moment after that. Qt Test
    // fails the test if the message does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^the soundfont " + QRegularExpression::escape(soundfont)
                                            + " is not loaded: not a soundfont"));
    Rig rig(true, soundfont);
    // The message comes from loading, so the logging rules may be reset only after loading is
    // over.
    QVERIFY(rig.device->waitUntilReady(30000));
    QLoggingCategory::setFilterRules(QString());
}

// The program builds and shows its window before FluidSynth and the soundfont load.
void SequencerDeviceTest::theSoundfontLoadsOnlyOnceAskedTo()
{
    Synthesizer synthesizer(44100, m_dir.filePath(QStringLiteral("no such soundfont.sf2")), true);
    // Long enough for a load that had started by itself to show; there is no event to wait for
    // when nothing should happen.
    QThread::msleep(300);
    QVERIFY(!synthesizer.ready());
    synthesizer.startLoading();
    // A second request must be harmless.
    synthesizer.startLoading();
    QVERIFY(synthesizer.waitUntilReady(30000));
    // Ready means that loading is over, not that it went well: without a soundfont the synthesizer
    // is ready but not audible.
    QVERIFY(!synthesizer.audible());
}

// The output is started by a successful Open, before any Play, and let go again by Close. A failed
// Open must not leave it running.
void SequencerDeviceTest::theOutputRestsWhileNothingIsOpen()
{
    const QString good = writeFile(m_dir, QStringLiteral("rest.mid"), file(0, 96, {track("00903C64 60803C00")}));
    Rig rig(false);
    QVERIFY(!rig.output->active());
    rig.device->setFileName(good);
    rig.device->setCommand(QStringLiteral("Open"));
    QVERIFY(rig.output->active());
    rig.device->setCommand(QStringLiteral("Close"));
    QVERIFY(!rig.output->active());
    rig.device->setFileName(m_dir.filePath(QStringLiteral("missing.mid")));
    rig.device->setCommand(QStringLiteral("Open"));
    QVERIFY(!rig.output->active());
}

void SequencerDeviceTest::withoutAnySoundOutputFilesStillEndOnTheDevicesThread()
{
    // A song without events is at its end as soon as it is played, so the notification does not
    // depend on its length.
    const QString empty = writeFile(m_dir, QStringLiteral("nothing.mid"), file(0, 96, {track("")}));
    SequencerDevice::Options options;
    options.output = std::make_shared<SystemAudioOutput>(SystemAudioOutput::Options{{}, nullptr, true});
    options.loadSoundfont = false;
    SequencerDevice device(options);
    QThread* notifiedOn = nullptr;
    connect(&device, &SequencerDevice::SequencerNotify, this, [&] { notifiedOn = QThread::currentThread(); });
    device.setFileName(empty);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    // Runs the event loop while it waits, which a notification queued to this thread needs in
    // order to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(notifiedOn != nullptr, 5000);
    QCOMPARE(notifiedOn, QThread::currentThread());
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
}

void SequencerDeviceTest::theNextFileFollowsOnTheSameStream()
{
    // "Close" then "Open" at once, as the player does for the next file: the stream stays.
    const QString path = writeFile(m_dir, QStringLiteral("next.mid"), file(0, 96, {track("00903C64 8740803C00")}));
    auto output = std::make_shared<SystemAudioOutput>(SystemAudioOutput::Options{{}, nullptr, true});
    SequencerDevice device(SequencerDevice::Options{output, QString(), false});
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    QTRY_VERIFY_WITH_TIMEOUT(device.position() > 0, 5000);
    for (int next = 0; next < 3; ++next) {
        device.setCommand(QStringLiteral("Stop"));
        device.setCommand(QStringLiteral("Close"));
        // The name is not set again: it outlasts Close, so Open takes the same file.
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        QTRY_VERIFY_WITH_TIMEOUT(device.position() > 0, 5000);
    }
    QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
    // Four opens in all and one stream: closing and opening in one go must not give the stream up
    // in between.
    QCOMPARE(output->streamsOpened(), 1);
}

// Creates a QCoreApplication without any GUI: the event loop is needed for notifications, a
// display is not.
QTEST_GUILESS_MAIN(SequencerDeviceTest)
#include "tst_sequencerdevice.moc"
