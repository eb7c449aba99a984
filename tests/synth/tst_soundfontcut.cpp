/*
 * Renders a song once from a whole soundfont and once from one cut down to the presets and keys
 * the song uses, and demands equal samples. A small soundfont is built in memory and written once
 * to a temporary folder that the tests share; songs come from hex bytes or corpus files. One
 * synthesizer loads the whole file itself, the other gets its soundfont from PresetPins::hold with
 * what songPrograms finds in the song. Both are driven through a SynthesizerTarget, attached
 * before anything is sent, and the floats are compared exactly. One more test checks the counter
 * of soundfont reads made while rendering.
 */
#include "Corpus.h"
#include "FluidSynthHandles.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "PresetPins.h"
#include "ProgramChoices.h"
#include "SoundfontBytes.h"
#include "SoundfontPresets.h"
#include "SoundfontReads.h"
#include "Soundfonts.h"
#include "SynthesizerTarget.h"

#include <QDir>
#include <QFileInfo>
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
// About 93 ms at the 44100 Hz the synthesizers are opened with, enough to hear the start of a
// note.
constexpr int Frames = 4096;

// A note as a test plays it: channel (0 to 15), key, velocity.
struct Note {
    // Counted from 0 like the low half of a status byte, so the drum rows, with their C9 and 99,
    // use 9 here.
    int channel = 0;
    int key = 0;
    int velocity = 0;
};
using Notes = std::vector<Note>;

// Each sample a different tone, so that a zone playing the wrong one renders other samples.
std::vector<std::int16_t> tone(int period)
{
    // With a period of 40 the 4000 frames hold 100 waves. The peak of 12000 stays well inside 16
    // bits, so the cast below cannot overflow.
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
    // Belongs to the zone of key 38 alone. When a cut drops the zone of key 36 before it, the
    // modulator must stay with its own zone, or key 38 would be panned differently than from the
    // whole soundfont.
    const Modulator velocityToPan{0x0502, 17, 300};
    // A zone is a list of generators and a list of modulators. The first one names no sample,
    // which makes it the global zone: its pan holds for the two after it.
    const std::vector<Zone> melody = {
        {{pan(-200)}, {}},
        {{keyRange(0, 59), sample(0)}, {}},
        {{keyRange(60, 127), attenuation(30), sample(1)}, {}},
    };
    // The two zones of key 42 meet between velocities 63 and 64, so a velocity of 50 plays sample
    // 0 and one of 110 plays sample 1.
    const std::vector<Zone> kit = {
        {{attenuation(20)}, {}},
        {{keyRange(36, 36), sample(2)}, {}},
        {{keyRange(38, 38), sample(3)}, {velocityToPan}},
        {{keyRange(42, 42), velocityRange(0, 63), sample(0)}, {}},
        {{keyRange(42, 42), velocityRange(64, 127), sample(1)}, {}},
    };
    // Each entry is bank, program, zones. instrument(0) is the melody and instrument(1) the kit,
    // by their places in the list handed to soundfont(). Bank 8 comes before program 5 of bank 0,
    // so the file is not in sorted order.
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

// Each event is a delta time, a status and its data: "00C005" selects program 5 on channel 0 with
// no wait. The bytes pass through the file reader, so a test song is parsed as a file would be.
MidiSong songOf(const char* hexEvents)
{
    return MidiFileReader::readBytes(midibytes::file(0, 96, {midibytes::track(hexEvents)}));
}

// The song's program and bank changes, then the note, as one block.
std::vector<float> render(FluidSynthHandles& fluid, const MidiSong& song, Note note)
{
    SynthesizerTarget target;
    target.attach(&fluid);
    // The song's own notes are left out, so that the one note under test sounds alone. The changes
    // go first because the preset in force at the note's start decides what it plays.
    for (const MidiEvent& event : song.events)
        if ((event.status & 0xF0) == 0xB0 || (event.status & 0xF0) == 0xC0)
            target.send(event, song);
    fluid.api.fluid_synth_noteon(fluid.synth, note.channel, note.key, note.velocity);
    std::vector<float> left(Frames);
    std::vector<float> right(Frames);
    target.write(left.data(), right.data(), Frames);
    // Joined into one vector, a single comparison covers both channels, and a difference in pan
    // shows up too.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The whole song from a reset (or its first `seconds`), each event on its sample, as the device
// plays it; left then right.
std::vector<float> renderSong(FluidSynthHandles& fluid, const MidiSong& song, std::int64_t seconds = 3600)
{
    constexpr int Rate = 44100;
    SynthesizerTarget target;
    target.attach(&fluid);
    target.setPowerOnChannels(songPrograms(song).powerOnChannels);
    target.reset();
    // The half second after the end lets the last note ring. With a limit of 30 seconds a long
    // song gives 30'000'000 * 44100 / 1'000'000 = 1'323'000 frames; the product is taken in 64
    // bits, as it would overflow 32.
    const auto frames =
        static_cast<std::size_t>(std::min(song.endMicroseconds + 500'000, seconds * 1'000'000) * Rate / 1'000'000);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    std::size_t done = 0;
    // Renders from where the last call stopped up to the given frame, clamped to the buffers.
    // Events on the same frame find nothing to render between them and reach the synthesizer back
    // to back.
    const auto renderTo = [&](std::size_t frame) {
        frame = std::min(frame, frames);
        if (frame > done)
            target.write(left.data() + done, right.data() + done, static_cast<int>(frame - done));
        done = std::max(done, frame);
    };
    for (const MidiEvent& event : song.events) {
        const auto frame = static_cast<std::size_t>(event.microseconds * Rate / 1'000'000);
        // Breaking off here, rather than skipping the event, relies on the events being in order
        // of time.
        if (frame >= frames)
            break;
        // Sound up to the event comes first, then the event: the other way round it would take
        // effect too early.
        renderTo(frame);
        target.send(event, song);
    }
    // Fills the rest of the buffers, with the tail after the last event.
    renderTo(frames);
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The largest distance from zero in either direction; 0 for an empty vector.
float loudest(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

}  // namespace

// Lets a list of notes be a column of a test's data table. The macro has to stand outside any
// namespace, hence after the closing brace above.
Q_DECLARE_METATYPE(Notes)

class SoundfontCutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aSongsSoundfontPlaysItsNotesAsTheWholeOne_data();
    void aSongsSoundfontPlaysItsNotesAsTheWholeOne();
    void aSongPlaysAsFromTheWholeSoundfont_data();
    void aSongPlaysAsFromTheWholeSoundfont();
    void everyFileOfTheCorpusPlaysAsFromTheWholeSoundfont_data();
    void everyFileOfTheCorpusPlaysAsFromTheWholeSoundfont();
    void readsWhileRenderingAreCounted();

private:
    // The folder is deleted with the test object, and with it the fixture and the cuts written
    // beside it.
    QTemporaryDir m_dir;
    QString m_path;
};

// QTest runs this before the tests, and a skip here skips them all. The fixture is written first,
// since each of them but the corpus test loads it from m_path.
void SoundfontCutTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("fixture.sf2"));
    QVERIFY(writeFile(m_path, fixture()));
    if (!fluidSynth())
        QSKIP("FluidSynth is not installed");
}

// The columns are the song, the presets its cut must hold, the notes that must sound as from the
// whole soundfont, and the notes that only the whole soundfont may sound.
void SoundfontCutTest::aSongsSoundfontPlaysItsNotesAsTheWholeOne_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<Choices>("presets");
    QTest::addColumn<Notes>("same");
    QTest::addColumn<Notes>("silent");
    QTest::newRow("the piano alone, with its global zones")
        << QByteArray("00C000 00903064 00904864") << Choices{{0, 0}} << Notes{{0, 48, 100}, {0, 72, 100}} << Notes{};
    // Channel 1 finds program 5 in bank 8. Channel 2 asks bank 8 for program 0, which the fixture
    // has in bank 0 only, and channel 3 takes program 5 of bank 0: three channels, three presets.
    QTest::newRow("a bank variation, and a program missing from bank 8 falls back to bank 0")
        << QByteArray("00B10008 00C105 00B20008 00C200 00C305 00913C64 00923C64 00933C64")
        << Choices{{0, 0}, {0, 5}, {8, 5}} << Notes{{1, 60, 100}, {2, 60, 100}, {3, 60, 100}} << Notes{};
    QTest::newRow("a program missing from bank 0 falls back to the piano")
        << QByteArray("00C009 00903C64") << Choices{{0, 0}} << Notes{{0, 60, 100}} << Notes{};
    // 0x14 is program 20, for which there is no kit, so kit 0 stands in. The song plays 0x26, key
    // 38, and the zones of 36 and 42 go.
    QTest::newRow("a missing kit falls back to the standard kit, with only the keys played")
        << QByteArray("00C914 00992664") << Choices{{Drums, 0}} << Notes{{9, 38, 100}}
        << Notes{{9, 36, 100}, {9, 42, 100}};
    // The song strikes key 42 at velocity 0x20, or 32, in the lower layer. Velocity 110 must still
    // sound: zones are kept by key, not by velocity.
    QTest::newRow("both velocity layers of a key stay")
        << QByteArray("00C900 00992A20") << Choices{{Drums, 0}} << Notes{{9, 42, 50}, {9, 42, 110}}
        << Notes{{9, 36, 100}};
    // Key 42 is outside the preset's range of 36 to 38 and is mute in the whole soundfont as well,
    // so it cannot be listed as silent: those notes must sound there.
    QTest::newRow("a kit's own key range limits its keys")
        << QByteArray("00C910 00992464 00992A64") << Choices{{Drums, 16}} << Notes{{9, 36, 100}} << Notes{};
    QTest::newRow("a split preset keeps the zone of its keys")
        << QByteArray("00C005 00903064") << Choices{{0, 5}} << Notes{{0, 48, 100}} << Notes{{0, 72, 100}};
    // Key 72 needs the third zone alone. With the first one gone, the pan zone would move to the
    // front and act as a global zone, changing the sound of key 72.
    QTest::newRow("a zone of no instrument after the first does not become the global one")
        << QByteArray("00C007 00904864") << Choices{{0, 7}} << Notes{{0, 72, 100}} << Notes{{0, 48, 100}};
    // Key 72 is played, but on channel 1 with the piano. Channel 0 has program 5 and plays key 48,
    // so the upper zone of program 5 has no use.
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
        // The cut file is the first keptBytes of the original followed by the new preset data.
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
    // QCOMPARE on vectors minds the order and the fixture is unsorted, so both sides are put by
    // bank, then program.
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
    // Each note gets two new synthesizers, so nothing left ringing from an earlier one can upset
    // an exact comparison.
    for (const Note& note : same) {
        const std::vector<float> expected = render(*wholeSynthesizer(), song, note);
        // Without this, two silent blocks would pass as equal.
        QVERIFY(loudest(expected) > 0.001f);
        QVERIFY2(render(*songSynthesizer(), song, note) == expected, qPrintable(QString::number(note.key)));
    }
    for (const Note& note : silent) {
        // The whole soundfont must sound the note, which shows that the silence below comes from
        // the cut.
        QVERIFY(loudest(render(*wholeSynthesizer(), song, note)) > 0.001f);
        QCOMPARE(loudest(render(*songSynthesizer(), song, note)), 0.0f);
    }
}

// Octave tunings of one byte for every channel: the scale as the soundfont has it, and every
// note 63 cents up.
#define IN_TUNE "00F0147E7F0808037F7F 404040404040404040404040 F7"
// 0x14 counts the 20 bytes after it: seven of header, one for each of the twelve notes of an
// octave, and F7. 0x7F lies 63 above the centre 0x40. As macros these join with the string
// literals next to them.
#define SHARP "00F0147E7F0808037F7F 7F7F7F7F7F7F7F7F7F7F7F7F F7"

// The tunings carry notes over the split at key 60. In the first row 0x42 is two above the centre
// 0x40, so key 0x3A, 58, sounds at 60, where the other sample begins.
void SoundfontCutTest::aSongPlaysAsFromTheWholeSoundfont_data()
{
    QTest::addColumn<QByteArray>("events");
    // The piano changes its sample at middle C (key 60).
    QTest::newRow("master coarse tuning, with and without a scale tuning")
        << QByteArray("00F0077F7F040400 42F7 00903A64 30803A00 " IN_TUNE " 00903A64 30803A00");
    // Key 0x32 is 50, raised by 0, 2, 4 and so on up to 14 semitones. The first five notes stay at
    // 58 or below; the sixth, with 0x4A, reaches 60.
    QTest::newRow("eight notes, master coarse tuning from 0 up in steps of two semitones") << QByteArray(
        IN_TUNE " 00903264 30803200 00F0077F7F040400 42F7 00903264 30803200 00F0077F7F040400 44F7 00903264 30803200"
                " 00F0077F7F040400 46F7 00903264 30803200 00F0077F7F040400 48F7 00903264 30803200"
                " 00F0077F7F040400 4AF7 00903264 30803200 00F0077F7F040400 4CF7 00903264 30803200"
                " 00F0077F7F040400 4EF7 00903264 30803200");
    // Key 59 with 63 cents from the scale and 25 from the master tuning comes to 59.88, nearest to
    // key 60.
    QTest::newRow("master fine tuning on a scale tuning")
        << QByteArray(SHARP " 00F0077F7F040300 50F7 00903B64 30803B00");
    QTest::newRow("channel coarse tuning, RPN 2, on a scale tuning")
        << QByteArray(IN_TUNE " 00B06500 00B06402 00B00644 00903A64 30803A00");
    QTest::newRow("channel fine tuning, RPN 1, on a scale tuning")
        << QByteArray(SHARP " 00B06500 00B06401 00B00650 00903B64 30803B00");
    QTest::newRow("octave tuning of two bytes, a semitone up")
        << QByteArray("00F0207E7F0809037F7F 7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F7F F7 00903B64 30803B00");
    // The message tunes key 0x32, 50, to note 0x46, 70, in tuning program 0, which RPN 3 then
    // selects.
    QTest::newRow("single-note tuning, selected by RPN 3")
        << QByteArray("00F00B7F7F0802 0001 32460000 F7 00B06500 00B06403 00B00600 00903264 30803200");
    QTest::newRow("single-note tuning of a bank, selected by RPN 4 and 3")
        << QByteArray("00F00C7E7F0807 010201 32460000 F7 00B06500 00B06404 00B00601 00B06403 00B00602"
                      " 00903264 30803200");
    // The data bytes make 0x40 * 128 + 2, which is 2 above the centre of 8192: two semitones, from
    // 58 to 60.
    QTest::newRow("a SoundFont NRPN's coarse tuning on a scale tuning")
        << QByteArray(IN_TUNE " 00B06378 00B06233 00B02602 00B00640 00903A64 30803A00");
    QTest::newRow("a scale tuning on the drums") << QByteArray(SHARP " 00B96500 00B96402 00B90642 00992464 30892400");
}

// The song plays through its own soundfont as through the whole one, sample for sample, and
// every note sounds: the cut keeps the zones of the keys a tuning moves a note to.
void SoundfontCutTest::aSongPlaysAsFromTheWholeSoundfont()
{
    QFETCH(QByteArray, events);
    const MidiSong song = songOf(events.replace(' ', "").constData());
    auto whole = openFluidSynth(44100, m_path);
    QVERIFY(whole);
    whole->soundfontId = whole->api.fluid_synth_sfload(whole->synth, m_path.toLocal8Bit().constData(), 0);
    auto cut = openFluidSynth(44100, m_path);
    PresetPins pins;
    pins.hold(*cut, songPrograms(song), [] { return false; });
    const std::vector<float> expected = renderSong(*whole, song);
    const std::vector<float> heard = renderSong(*cut, song);
    QCOMPARE(heard.size(), expected.size());
    // Counting the differences tells on failure how far the two part. The sizes are compared
    // first, so the index stays inside both.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        differing += heard[i] != expected[i];
    QCOMPARE(differing, std::size_t{0});
    for (const MidiEvent& event : song.events) {
        if ((event.status & 0xF0) != 0x90)
            continue;
        // An index into the left half of the block. The 2000 frames fit, since renderSong adds
        // 22050 frames after the song's end.
        const auto first = static_cast<std::size_t>(event.microseconds * 44100 / 1'000'000);
        const std::vector<float> note(heard.begin() + static_cast<std::ptrdiff_t>(first),
                                      heard.begin() + static_cast<std::ptrdiff_t>(first + 2000));
        QVERIFY2(loudest(note) > 0.001f, qPrintable(QStringLiteral("the note at %1 us").arg(event.microseconds)));
    }
}

void SoundfontCutTest::everyFileOfTheCorpusPlaysAsFromTheWholeSoundfont_data()
{
    QTest::addColumn<QString>("path");
    // Files in "bad" take part too: some may still be readable, and the test skips those the
    // reader refuses.
    for (const QString& folder : {QStringLiteral("good"), QStringLiteral("bad")}) {
        const QDir dir(corpusFile(folder));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(folder + "/" + name)) << dir.filePath(name);
    }
}

// Of each file that plays, its first half minute: through its own soundfont as through the
// whole one, sample for sample.
void SoundfontCutTest::everyFileOfTheCorpusPlaysAsFromTheWholeSoundfont()
{
    QFETCH(QString, path);
    MidiSong song;
    try {
        song = MidiFileReader::readFile(path);
    } catch (const MidiFileError&) {
        QSKIP("the file does not play");
    }
    const QString soundfont = smallSoundfont();
    auto whole = openFluidSynth(44100, soundfont);
    if (!whole)
        QSKIP("no General MIDI soundfont is installed");
    whole->soundfontId = whole->api.fluid_synth_sfload(whole->synth, whole->soundfontPath.c_str(), 0);
    auto cut = openFluidSynth(44100, soundfont);
    PresetPins pins;
    pins.hold(*cut, songPrograms(song), [] { return false; });
    // Bounds the time a long file takes; renderSong stops sending events at the same limit.
    constexpr std::int64_t Seconds = 30;
    const std::vector<float> expected = renderSong(*whole, song, Seconds);
    const std::vector<float> heard = renderSong(*cut, song, Seconds);
    QCOMPARE(heard.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        differing += heard[i] != expected[i];
    QCOMPARE(differing, std::size_t{0});
}

// The count the device's tests rely on to show that playing reads nothing: a soundfont opened
// while a block renders is counted.
void SoundfontCutTest::readsWhileRenderingAreCounted()
{
    auto fluid = openFluidSynth(44100, m_path);
    QVERIFY(fluid);
    const std::uint64_t before = soundfontReadsWhileRendering();
    {
        // The control: the same load outside a rendering block must leave the count as it was. The
        // braces end the mark before the count is read.
        const RenderingMark mark(false);
        QVERIFY(fluid->api.fluid_synth_sfload(fluid->synth, m_path.toLocal8Bit().constData(), 0) != FLUID_FAILED);
    }
    QCOMPARE(soundfontReadsWhileRendering(), before);
    {
        const RenderingMark mark(true);
        QVERIFY(fluid->api.fluid_synth_sfload(fluid->synth, m_path.toLocal8Bit().constData(), 0) != FLUID_FAILED);
    }
    // Asks for more, not for one more, so the test does not depend on how often a load opens the
    // file.
    QVERIFY(soundfontReadsWhileRendering() > before);
}

QTEST_GUILESS_MAIN(SoundfontCutTest)
#include "tst_soundfontcut.moc"
