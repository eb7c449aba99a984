#include "FluidSynthHandles.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "PresetPins.h"
#include "ProgramChoices.h"
#include "SoundfontBytes.h"
#include "SoundfontPresets.h"
#include "SoundfontReads.h"
#include "SynthesizerTarget.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace soundfontbytes;

namespace {

using Choices = std::vector<ProgramChoice>;

constexpr int Drums = ProgramChoice::PercussionBank;
constexpr int Frames = 4096;

// A note as a test plays it: channel (0 to 15), key, velocity.
struct Note {
    int channel = 0;
    int key = 0;
    int velocity = 0;
};
using Notes = std::vector<Note>;

// Each sample a different tone, so that a zone playing the wrong one renders other samples.
std::vector<std::int16_t> tone(int period)
{
    std::vector<std::int16_t> frames(4000);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<std::int16_t>(12000 * std::sin(6.2832 * static_cast<double>(i) / period));
    return frames;
}

// A melodic instrument split at middle C, and a kit of three keys, one with two velocity
// layers; both with global zones that change their sound, and a modulator after a zone that a
// song playing other keys leaves out. Presets: the piano, program 5 in banks 0 and 8, the
// standard kit and a kit of two of its keys.
QByteArray fixture()
{
    const Modulator velocityToPan{0x0502, 17, 300};
    const std::vector<Zone> melody = {
        {{pan(-200)}, {}},
        {{keyRange(0, 59), sample(0)}, {}},
        {{keyRange(60, 127), attenuation(30), sample(1)}, {}},
    };
    const std::vector<Zone> kit = {
        {{attenuation(20)}, {}},
        {{keyRange(36, 36), sample(2)}, {}},
        {{keyRange(38, 38), sample(3)}, {velocityToPan}},
        {{keyRange(42, 42), velocityRange(0, 63), sample(0)}, {}},
        {{keyRange(42, 42), velocityRange(64, 127), sample(1)}, {}},
    };
    const std::vector<Preset> presets = {
        {0, 0, {{{pan(100)}, {}}, {{instrument(0)}, {}}}},
        {8, 5, {{{instrument(0)}, {}}}},
        {0, 5, {{{keyRange(0, 63), instrument(0)}, {}}, {{keyRange(64, 127), attenuation(60), instrument(0)}, {}}}},
        // FluidSynth passes over the zone of no instrument that is not the first.
        {0, 7, {{{keyRange(0, 63), instrument(0)}, {}}, {{pan(100)}, {}}, {{keyRange(64, 127), instrument(0)}, {}}}},
        {Drums, 0, {{{instrument(1)}, {}}}},
        {Drums, 16, {{{keyRange(36, 38), instrument(1)}, {}}}},
    };
    return soundfont(presets, {melody, kit}, {tone(40), tone(57), tone(73), tone(101)});
}

MidiSong songOf(const char* hexEvents)
{
    return MidiFileReader::readBytes(midibytes::file(0, 96, {midibytes::track(hexEvents)}));
}

// The song's program and bank changes, then the note, as one block.
std::vector<float> render(FluidSynthHandles& fluid, const MidiSong& song, Note note)
{
    SynthesizerTarget target;
    target.attach(&fluid);
    for (const MidiEvent& event : song.events)
        if ((event.status & 0xF0) == 0xB0 || (event.status & 0xF0) == 0xC0)
            target.send(event, song);
    fluid.api.fluid_synth_noteon(fluid.synth, note.channel, note.key, note.velocity);
    std::vector<float> left(Frames);
    std::vector<float> right(Frames);
    target.write(left.data(), right.data(), Frames);
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

float loudest(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

}  // namespace

Q_DECLARE_METATYPE(Notes)

class SoundfontCutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aSongsSoundfontPlaysItsNotesAsTheWholeOne_data();
    void aSongsSoundfontPlaysItsNotesAsTheWholeOne();
    void readsWhileRenderingAreCounted();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void SoundfontCutTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("fixture.sf2"));
    QVERIFY(writeFile(m_path, fixture()));
    if (!fluidSynth())
        QSKIP("FluidSynth is not installed");
}

void SoundfontCutTest::aSongsSoundfontPlaysItsNotesAsTheWholeOne_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<Choices>("presets");
    QTest::addColumn<Notes>("same");
    QTest::addColumn<Notes>("silent");
    QTest::newRow("the piano alone, with its global zones")
        << QByteArray("00C000 00903064 00904864") << Choices{{0, 0}} << Notes{{0, 48, 100}, {0, 72, 100}} << Notes{};
    QTest::newRow("a bank variation, and a program missing from bank 8 falls back to bank 0")
        << QByteArray("00B10008 00C105 00B20008 00C200 00C305 00913C64 00923C64 00933C64")
        << Choices{{0, 0}, {0, 5}, {8, 5}} << Notes{{1, 60, 100}, {2, 60, 100}, {3, 60, 100}} << Notes{};
    QTest::newRow("a program missing from bank 0 falls back to the piano")
        << QByteArray("00C009 00903C64") << Choices{{0, 0}} << Notes{{0, 60, 100}} << Notes{};
    QTest::newRow("a missing kit falls back to the standard kit, with only the keys played")
        << QByteArray("00C914 00992664") << Choices{{Drums, 0}} << Notes{{9, 38, 100}}
        << Notes{{9, 36, 100}, {9, 42, 100}};
    QTest::newRow("both velocity layers of a key stay")
        << QByteArray("00C900 00992A20") << Choices{{Drums, 0}} << Notes{{9, 42, 50}, {9, 42, 110}}
        << Notes{{9, 36, 100}};
    QTest::newRow("a kit's own key range limits its keys")
        << QByteArray("00C910 00992464 00992A64") << Choices{{Drums, 16}} << Notes{{9, 36, 100}} << Notes{};
    QTest::newRow("a split preset keeps the zone of its keys")
        << QByteArray("00C005 00903064") << Choices{{0, 5}} << Notes{{0, 48, 100}} << Notes{{0, 72, 100}};
    QTest::newRow("a zone of no instrument after the first does not become the global one")
        << QByteArray("00C007 00904864") << Choices{{0, 7}} << Notes{{0, 72, 100}} << Notes{{0, 48, 100}};
    QTest::newRow("keys played on a channel that never selects the preset do not keep its zones")
        << QByteArray("00C005 00C100 00903064 00914864") << Choices{{0, 0}, {0, 5}}
        << Notes{{0, 48, 100}, {1, 72, 100}} << Notes{{0, 72, 100}};
}

// FluidSynth loads the cut, and each note the song plays renders the same samples as from the
// whole soundfont; a note on a key the song never plays finds no zone.
void SoundfontCutTest::aSongsSoundfontPlaysItsNotesAsTheWholeOne()
{
    QFETCH(QByteArray, events);
    QFETCH(Choices, presets);
    QFETCH(Notes, same);
    QFETCH(Notes, silent);
    const MidiSong song = songOf(events.constData());
    const SongPrograms programs = songPrograms(song);

    const std::string path = m_path.toStdString();
    const std::optional<SoundfontPresets> whole = SoundfontPresets::read(path);
    QVERIFY(whole);
    const QString cutPath = m_dir.filePath(QStringLiteral("cut.sf2"));
    {
        const SoundfontCut cut = whole->cut(path, whole->presetsFor(programs));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(cutPath, file.read(static_cast<qint64>(cut.keptBytes)) +
                                       QByteArray(reinterpret_cast<const char*>(cut.presetData.data()),
                                                  static_cast<qsizetype>(cut.presetData.size()))));
    }
    const std::optional<SoundfontPresets> readBack = SoundfontPresets::read(cutPath.toStdString());
    QVERIFY(readBack);
    Choices kept = readBack->presets();
    std::sort(kept.begin(), kept.end());
    QCOMPARE(kept, presets);

    const auto wholeSynthesizer = [this, &path] {
        auto fluid = openFluidSynth(44100, m_path);
        fluid->soundfontId = fluid->api.fluid_synth_sfload(fluid->synth, path.c_str(), 0);
        return fluid;
    };
    const auto songSynthesizer = [this, &programs] {
        auto fluid = openFluidSynth(44100, m_path);
        PresetPins pins;
        pins.hold(*fluid, programs, [] { return false; });
        return fluid;
    };
    for (const Note& note : same) {
        const std::vector<float> expected = render(*wholeSynthesizer(), song, note);
        QVERIFY(loudest(expected) > 0.001f);
        QVERIFY2(render(*songSynthesizer(), song, note) == expected, qPrintable(QString::number(note.key)));
    }
    for (const Note& note : silent) {
        QVERIFY(loudest(render(*wholeSynthesizer(), song, note)) > 0.001f);
        QCOMPARE(loudest(render(*songSynthesizer(), song, note)), 0.0f);
    }
}

// The count the device's tests rely on to show that playing reads nothing: a soundfont opened
// while a block renders is counted.
void SoundfontCutTest::readsWhileRenderingAreCounted()
{
    auto fluid = openFluidSynth(44100, m_path);
    QVERIFY(fluid);
    const std::uint64_t before = soundfontReadsWhileRendering();
    {
        const RenderingMark mark(false);
        QVERIFY(fluid->api.fluid_synth_sfload(fluid->synth, m_path.toLocal8Bit().constData(), 0) != FLUID_FAILED);
    }
    QCOMPARE(soundfontReadsWhileRendering(), before);
    {
        const RenderingMark mark(true);
        QVERIFY(fluid->api.fluid_synth_sfload(fluid->synth, m_path.toLocal8Bit().constData(), 0) != FLUID_FAILED);
    }
    QVERIFY(soundfontReadsWhileRendering() > before);
}

QTEST_GUILESS_MAIN(SoundfontCutTest)
#include "tst_soundfontcut.moc"
