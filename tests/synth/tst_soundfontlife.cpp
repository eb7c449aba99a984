#include "FluidSynthHandles.h"
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "PresetPins.h"
#include "ProgramChoices.h"
#include "SequencerDevice.h"
#include "SoundfontBytes.h"
#include "Soundfonts.h"
#include "SynthesizerTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace midibytes;

namespace {

qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A note of `program` held for a second, then let go: its release tail goes on after the end.
QByteArray heldNote(int program)
{
    return file(0, 96, {chunk("MTrk", QByteArray::fromHex("00C0") + char(program) +
                                          QByteArray::fromHex("00903C64 8140803C00 00FF2F00"))});
}

// The loudest sample of the next `ms` of music.
float loudest(ManualAudioOutput& output, int ms)
{
    float peak = 0.0f;
    for (int rendered = 0; rendered < ms * 44100 / 1000; rendered += 1024) {
        output.render(1024);
        for (float sample : output.left())
            peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

// A soundfont of one piano whose sample is a tone of `amplitude`, so that which one plays shows,
// looped, so that it sounds for as long as the key is held.
QByteArray toneSoundfont(std::int16_t amplitude)
{
    constexpr soundfontbytes::Generator Looped{54, 1};
    std::vector<std::int16_t> tone(4000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(amplitude * std::sin(6.2832 * static_cast<double>(i) / 50));
    return soundfontbytes::soundfont({{0, 0, {{{soundfontbytes::instrument(0)}, {}}}}},
                                     {{{{Looped, soundfontbytes::sample(0)}, {}}}}, {tone});
}

// Standard error, into a file, for as long as it lives.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const QString& path) : m_file(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedStandardError()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    QString text()
    {
        std::fflush(stderr);
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    QFile m_file;
    int m_saved = -1;
};

// How the soundfont changes on disk between two songs.
enum class Change { AnotherRenamedOverIt, TruncatedInPlace, ATruncatedCopyRenamedOverIt, AFifoInItsPlace, Removed };

}  // namespace

Q_DECLARE_METATYPE(Change)

class SoundfontLifeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void songChangesWhileNotesSoundLeaveNoThreadBehind();
    void aSoundfontChangedOnDiskIsReadAfreshAtTheNextSong_data();
    void aSoundfontChangedOnDiskIsReadAfreshAtTheNextSong();
    void samplesThatCanNoLongerBeReadPlaySilently();

private:
    QString written(const QString& name, const QByteArray& bytes);
    void openAndPlay(SequencerDevice& device, const QString& path);

    QTemporaryDir m_dir;
};

void SoundfontLifeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString SoundfontLifeTest::written(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

void SoundfontLifeTest::openAndPlay(SequencerDevice& device, const QString& path)
{
    device.setCommand(QStringLiteral("Stop"));
    device.setCommand(QStringLiteral("Close"));
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    QVERIFY(device.waitUntilReady(60000));
}

// Each change of song lets the previous song's soundfont go while its notes still sound; no
// thread may stay behind to free it later.
void SoundfontLifeTest::songChangesWhileNotesSoundLeaveNoThreadBehind()
{
    const QString piano = written(QStringLiteral("piano.mid"), heldNote(0));
    const QString strings = written(QStringLiteral("strings.mid"), heldNote(48));
    QVERIFY(!piano.isEmpty() && !strings.isEmpty());
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, smallSoundfont(), true});
    openAndPlay(device, piano);
    output->renderMilliseconds(100);
    const qsizetype threads = threadsOfThisProcess();
    for (int change = 0; change < 10; ++change) {
        openAndPlay(device, change % 2 ? piano : strings);
        output->renderMilliseconds(100);
        QCoreApplication::processEvents();
    }
    QCOMPARE(threadsOfThisProcess(), threads);
}

void SoundfontLifeTest::aSoundfontChangedOnDiskIsReadAfreshAtTheNextSong_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("readable");
    QTest::newRow("another soundfont renamed over it, as a package upgrade does")
        << Change::AnotherRenamedOverIt << true;
    QTest::newRow("truncated in place") << Change::TruncatedInPlace << false;
    QTest::newRow("a truncated copy renamed over it") << Change::ATruncatedCopyRenamedOverIt << false;
    QTest::newRow("a FIFO in its place") << Change::AFifoInItsPlace << false;
    QTest::newRow("removed") << Change::Removed << false;
}

// The soundfont changes while a song plays, which plays on from what it loaded; the next song
// reads the soundfont afresh, and plays it, or plays silently where it can no longer be read and
// says so once, without crashing or hanging; put back, it plays at the song after.
void SoundfontLifeTest::aSoundfontChangedOnDiskIsReadAfreshAtTheNextSong()
{
    QFETCH(Change, change);
    QFETCH(bool, readable);
    const QByteArray loud = toneSoundfont(12000);
    const QString soundfont = m_dir.filePath(QStringLiteral("changing.sf2"));
    const QString replacement = m_dir.filePath(QStringLiteral("replacement.sf2"));
    QFile::remove(soundfont);
    QVERIFY(soundfontbytes::writeFile(soundfont, loud));
    const QString song = written(QStringLiteral("note.mid"), heldNote(0));
    QVERIFY(!song.isEmpty());
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, soundfont, true});
    openAndPlay(device, song);
    const float first = loudest(*output, 100);
    QVERIFY(first > 0.01f);

    switch (change) {
    case Change::AnotherRenamedOverIt:
        QVERIFY(soundfontbytes::writeFile(replacement, toneSoundfont(3000)));
        QCOMPARE(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(soundfont).constData()), 0);
        break;
    case Change::TruncatedInPlace: QVERIFY(QFile::resize(soundfont, loud.size() / 2)); break;
    case Change::ATruncatedCopyRenamedOverIt:
        QVERIFY(soundfontbytes::writeFile(replacement, loud.left(loud.size() / 2)));
        QCOMPARE(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(soundfont).constData()), 0);
        break;
    case Change::AFifoInItsPlace:
        QVERIFY(QFile::remove(soundfont));
        QCOMPARE(::mkfifo(QFile::encodeName(soundfont).constData(), 0600), 0);
        break;
    case Change::Removed: QVERIFY(QFile::remove(soundfont)); break;
    }
    // The song playing keeps the samples it has.
    QVERIFY(loudest(*output, 100) > 0.01f);

    CapturedStandardError errors(m_dir.filePath(QStringLiteral("errors.txt")));
    const QString unreadable = QStringLiteral("can no longer be read");
    openAndPlay(device, song);
    const float next = loudest(*output, 100);
    if (readable) {
        QVERIFY(next > 0.001f);
        QVERIFY(next < first / 2);
    } else {
        QCOMPARE(next, 0.0f);
    }
    openAndPlay(device, song);
    QCOMPARE(errors.text().count(unreadable), readable ? 0 : 1);

    QFile::remove(soundfont);
    QVERIFY(soundfontbytes::writeFile(soundfont, loud));
    openAndPlay(device, song);
    QCOMPARE(loudest(*output, 100), first);
}

// The soundfont shrinks after its preset data were read and before a song's samples load, so
// that the cut loads and its samples cannot: nothing stays loaded, the song plays silently, and
// the soundfont is to be read again.
void SoundfontLifeTest::samplesThatCanNoLongerBeReadPlaySilently()
{
    const QByteArray loud = toneSoundfont(12000);
    const QString soundfont = m_dir.filePath(QStringLiteral("shrinking.sf2"));
    QVERIFY(soundfontbytes::writeFile(soundfont, loud));
    auto fluid = openFluidSynth(44100, soundfont);
    QVERIFY(fluid);
    const qsizetype sampleData = loud.indexOf("smpl") + 8;
    QVERIFY(sampleData > 8);
    QVERIFY(QFile::resize(soundfont, sampleData));
    const MidiSong song = MidiFileReader::readBytes(heldNote(0));
    PresetPins pins;
    QVERIFY(pins.hold(*fluid, songPrograms(song), [] { return false; }));
    QCOMPARE(pins.held(), std::vector<ProgramChoice>());
    QVERIFY(!fluid->presets);
    QVERIFY(fluid->soundfontChanged());
    SynthesizerTarget target;
    target.attach(fluid.get());
    for (const MidiEvent& event : song.events)
        target.send(event, song);
    std::vector<float> left(4096);
    std::vector<float> right(4096);
    target.write(left.data(), right.data(), 4096);
    QCOMPARE(*std::max_element(left.begin(), left.end()), 0.0f);
}

QTEST_GUILESS_MAIN(SoundfontLifeTest)
#include "tst_soundfontlife.moc"
