#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "SoundfontBytes.h"
#include "Synthesizer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace midibytes;

namespace {

constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979;

// The piano's sample sounds 262.5 Hz at middle C, program 1's and the kit's others; all of them
// pure tones, so that a note's pitch can be read from its zero crossings.
constexpr int PianoPeriod = 168;
constexpr int ProgramOnePeriod = 140;
constexpr int KitPeriod = 120;
const double ProgramOneCents = 1200.0 * std::log2(double(PianoPeriod) / ProgramOnePeriod);
const double KitCents = 1200.0 * std::log2(double(PianoPeriod) / KitPeriod);

// A tone looped over whole periods from its ninth frame to its ninth-last.
std::vector<std::int16_t> tone(int period)
{
    std::vector<std::int16_t> frames(static_cast<std::size_t>(40 * period + 16));
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<std::int16_t>(12000 * std::sin(2 * Pi * (static_cast<double>(i) - 8) / period));
    return frames;
}

QByteArray fixture()
{
    using namespace soundfontbytes;
    const Generator looped{54, 1};
    const auto instrumentOf = [&looped](int sampleIndex) {
        return std::vector<Zone>{{{looped, sample(sampleIndex)}, {}}};
    };
    const std::vector<Preset> presets = {
        {0, 0, {{{instrument(0)}, {}}}},
        {0, 1, {{{instrument(1)}, {}}}},
        {128, 0, {{{instrument(2)}, {}}}},
    };
    return soundfont(presets, {instrumentOf(0), instrumentOf(1), instrumentOf(2)},
                     {tone(PianoPeriod), tone(ProgramOnePeriod), tone(KitPeriod)});
}

// Of a stretch of sound, its pitch in cents from 262.5 Hz, by its rising zero crossings.
double centsOf(const std::vector<float>& samples, std::size_t first, std::size_t last)
{
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (std::size_t i = first + 1; i < last && i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (firstCrossing < 0.0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return std::nan("");
    const double hertz = (crossings - 1) * Rate / (lastCrossing - firstCrossing);
    return 1200.0 * std::log2(hertz * PianoPeriod / Rate);
}

}  // namespace

class HeardRulesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachRuleIsHeard_data();
    void eachRuleIsHeard();
    void theSongBeforesScaleTuningDoesNotCarryOver();
    void portamentoGlidesFromTheNotePlayedBefore_data();
    void portamentoGlidesFromTheNotePlayedBefore();
    void theScaleAroundASkippedStatusBytePlays();

private:
    // The song's sound through the device, from its first sound on, for `ms` milliseconds;
    // after a third of a second of `songBefore`, where one is given.
    std::vector<float> heard(const QByteArray& hexEvents, int ms, const QByteArray& songBefore = {});

    QTemporaryDir m_dir;
    QString m_soundfont;
};

void HeardRulesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_soundfont = m_dir.filePath(QStringLiteral("tones.sf2"));
    QVERIFY(soundfontbytes::writeFile(m_soundfont, fixture()));
}

std::vector<float> HeardRulesTest::heard(const QByteArray& hexEvents, int ms, const QByteArray& songBefore)
{
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, m_soundfont, true});
    if (!device.waitUntilReady(60000))
        return {};
    // Until a song's samples are in, its time stands still and the output is silent.
    std::vector<float> sound;
    const auto play = [&](const QByteArray& song, int playMs) {
        const QString path = m_dir.filePath(QStringLiteral("song.mid"));
        QByteArray events = song;
        soundfontbytes::writeFile(path, file(0, 96, {track(events.replace(' ', "").constData())}));
        device.setCommand(QStringLiteral("Stop"));
        device.setCommand(QStringLiteral("Close"));
        device.setFileName(path);
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        sound.clear();
        const auto wanted = static_cast<std::size_t>(static_cast<long long>(playMs) * Rate / 1000);
        for (int block = 0; block < 20000 && sound.size() < wanted; ++block) {
            output->render(441);
            for (float sample : output->left())
                if (!sound.empty() || std::abs(sample) > 1e-3f)
                    sound.push_back(sample);
            QCoreApplication::processEvents();
        }
        sound.resize(std::min(sound.size(), wanted));
    };
    if (!songBefore.isEmpty())
        play(songBefore, 300);
    play(hexEvents, ms);
    return sound;
}

// A note on channel 1, or on channel 10, after the messages of each row; the listener hears it
// at the row's pitch (cents from the piano's middle C), within two cents.
#define NOTE " 00903C64 8140803C00"
#define DRUM " 00993C64 8140893C00"
#define RANGE(msb, lsb) " 00B06500 00B06400 00B006" msb " 00B026" lsb

void HeardRulesTest::eachRuleIsHeard_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<double>("cents");
    QTest::newRow("master coarse tuning tunes a melodic channel") << QByteArray("00F0077F7F040400 42F7" NOTE) << 200.0;
    QTest::newRow("master fine tuning tunes a melodic channel") << QByteArray("00F0077F7F040300 60F7" NOTE) << 50.0;
    QTest::newRow("the drums keep their pitch under a master tuning")
        << QByteArray("00F0077F7F040400 42F7 00F0077F7F040300 60F7" DRUM) << KitCents;
    QTest::newRow("a scale tuning of +30 and a master tuning of +20 add up")
        << QByteArray("00F0147E7F0808000001 5E5E5E5E5E5E5E5E5E5E5E5E F7 00F0077F7F0403 664CF7" NOTE) << 50.0;
    QTest::newRow("a master tuning set back to 0 leaves the scale tuning") << QByteArray(
        "00F0147E7F0808000001 5E5E5E5E5E5E5E5E5E5E5E5E F7 00F0077F7F0403 664CF7 00F0077F7F0403 0040F7" NOTE)
                                                                           << 30.0;
    QTest::newRow("a channel's coarse tuning and the master tuning add up")
        << QByteArray("00B06500 00B06402 00B00643 00F0077F7F040400 42F7" NOTE) << 500.0;
    QTest::newRow("GS Reset sets the bend back") << QByteArray("00E07F7F 00F00A41104212400 07F0041F7" NOTE) << 0.0;
    QTest::newRow("XG System On sets the bend back") << QByteArray("00E07F7F 00F008431 04C00007E00F7" NOTE) << 0.0;
    QTest::newRow("GS Reset sets a drum part back to tunes")
        << QByteArray("00F00A41104212401115021 8F7 00F00A41104212400 07F0041F7" NOTE) << 0.0;
    QTest::newRow("XG System On sets the program back") << QByteArray("00C001 00F008431 04C00007E00F7" NOTE) << 0.0;
    QTest::newRow("program 1 plays its own sound") << QByteArray("00C001" NOTE) << ProgramOneCents;
    QTest::newRow("bank 121 makes channel 10 melodic") << QByteArray("00B90079 00C900" DRUM) << 0.0;
    QTest::newRow("a bend range of 50 cents, bent down") << QByteArray(RANGE("00", "32") " 00E00000" NOTE) << -50.0;
    QTest::newRow("a bend range of 50 cents, bent up") << QByteArray(RANGE("00", "32") " 00E07F7F" NOTE) << 50.0;
    QTest::newRow("a bend range of 1 semitone 25 cents, bent down")
        << QByteArray(RANGE("01", "19") " 00E00000" NOTE) << -125.0;
    QTest::newRow("a bend range of 2 semitones 99 cents, bent up")
        << QByteArray(RANGE("02", "63") " 00E07F7F" NOTE) << 299.0;
    QTest::newRow("a bend range of 12 semitones 50 cents, bent down")
        << QByteArray(RANGE("0C", "32") " 00E00000" NOTE) << -1250.0;
    QTest::newRow("a bend range of 12 semitones, bent down")
        << QByteArray(RANGE("0C", "00") " 00E00000" NOTE) << -1200.0;
    QTest::newRow("the bend range after power-on, bent up") << QByteArray("00E07F7F" NOTE) << 200.0;
}

void HeardRulesTest::eachRuleIsHeard()
{
    QFETCH(QByteArray, events);
    QFETCH(double, cents);
    const std::vector<float> sound = heard(events, 700);
    QVERIFY2(sound.size() > std::size_t{Rate / 2}, "the note is not heard");
    const double measured = centsOf(sound, Rate / 5, Rate / 2);
    QVERIFY2(std::abs(measured - cents) < 2.0, qPrintable(QStringLiteral("%1 cents").arg(measured, 0, 'f', 2)));
}

// The song before tunes every note 63 cents up; the song after selects the same tuning program
// on its channel, and hears it equal-tempered, as every song starts.
void HeardRulesTest::theSongBeforesScaleTuningDoesNotCarryOver()
{
    const std::vector<float> sound =
        heard("00B06500 00B06403 00B00600" NOTE, 700, "00F0147E7F0808037F7F 7F7F7F7F7F7F7F7F7F7F7F7F F7" NOTE);
    QVERIFY(sound.size() > std::size_t{Rate / 2});
    const double measured = centsOf(sound, Rate / 5, Rate / 2);
    QVERIFY2(std::abs(measured) < 2.0, qPrintable(QStringLiteral("%1 cents").arg(measured, 0, 'f', 2)));
}

void HeardRulesTest::portamentoGlidesFromTheNotePlayedBefore_data()
{
    QTest::addColumn<QByteArray>("pedal");
    QTest::addColumn<bool>("glides");
    QTest::newRow("portamento on") << QByteArray("00B0417F") << true;
    QTest::newRow("portamento off") << QByteArray("00B04100") << false;
}

// Middle C, let go, then the C an octave up: with the pedal down the second note starts from
// the first and takes its time to reach its own pitch.
void HeardRulesTest::portamentoGlidesFromTheNotePlayedBefore()
{
    QFETCH(QByteArray, pedal);
    QFETCH(bool, glides);
    const std::vector<float> sound = heard(pedal + " 00B00501 00903C64 60803C00 00904864 8140804800", 1400);
    QVERIFY(sound.size() > std::size_t{Rate});
    // The second note starts half a second after the first.
    const double start = centsOf(sound, Rate / 2 + Rate / 50, Rate / 2 + Rate / 10);
    const double end = centsOf(sound, Rate + Rate / 5, Rate + Rate / 3);
    QVERIFY2(std::abs(end - 1200.0) < 2.0, qPrintable(QString::number(end)));
    if (glides)
        QVERIFY2(start < 1100.0, qPrintable(QString::number(start)));
    else
        QVERIFY2(std::abs(start - 1200.0) < 5.0, qPrintable(QString::number(start)));
}

// C then D in running status, a song position message between them.
void HeardRulesTest::theScaleAroundASkippedStatusBytePlays()
{
    const std::vector<float> sound = heard("00903C64 60F2 0000 003C00 003E64 603E00", 900);
    QVERIFY(sound.size() > std::size_t{Rate * 3 / 4});
    const double first = centsOf(sound, Rate / 10, Rate * 4 / 10);
    const double second = centsOf(sound, Rate * 6 / 10, Rate * 9 / 10);
    QVERIFY2(std::abs(first) < 2.0, qPrintable(QString::number(first)));
    QVERIFY2(std::abs(second - 200.0) < 2.0, qPrintable(QString::number(second)));
}

QTEST_GUILESS_MAIN(HeardRulesTest)
#include "tst_heardrules.moc"
