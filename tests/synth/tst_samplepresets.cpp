/*
 * Checks that a Synthesizer loads the samples of a song before it plays and reads none while
 * playing. songPrograms works out which presets a song may need, prepare has them loaded under a
 * ticket number, and waitUntilPrepared waits for that ticket. A test then takes the synthesizer
 * with tryUse, sends events to its target and compares loadsWhileRendering before and after. Tests
 * that need a soundfont skip themselves where it is not installed. One test goes through a whole
 * SequencerDevice instead, with an output that the test drives by hand.
 */
#include "Corpus.h"
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "ProgramChoices.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"
#include "Synthesizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cmath>
#include <memory>
#include <vector>

using namespace midibytes;

namespace {

using Choices = std::vector<ProgramChoice>;
using Channels = std::bitset<SongPrograms::Channels>;

// The bank under which drum kits stand in a list of choices. The lists are compared element by
// element and go by bank, then program, with this one after bank 127.
constexpr int Drums = ProgramChoice::PercussionBank;

// Every program on every channel in bank 0, then bank 8 (where some variations exist), then a
// bank no soundfont has; a Roland message making channel 2 a drum part and a General MIDI one
// turning bank selects off. Events half a millisecond apart, so it plays in a few seconds.
QByteArray everyProgramOnEveryChannel()
{
    QByteArray events;
    const auto add = [&events](const QByteArray& hex) { events += QByteArray::fromHex(hex); };
    add("00 F00A 4110421240121501 18 F7");
    // Each program lasts one tick, from its note on to its note off, so 3 * 16 * 128 = 6144 ticks.
    // At 960 ticks a beat and the default 120 beats a minute that is 3.2 seconds.
    for (int bank : {0, 8, 100}) {
        for (int channel = 0; channel < 16; ++channel) {
            const QByteArray c = QByteArray::number(channel, 16);
            // The bank goes out once for each channel, ahead of its 128 program changes, because a
            // bank select counts only from the next program change on.
            add("00B" + c + "00" + QByteArray::number(bank, 16).rightJustified(2, '0'));
            for (int program = 0; program < 128; ++program) {
                const QByteArray p = QByteArray::number(program, 16).rightJustified(2, '0');
                add("00C" + c + p + " 00 9" + c + "3C50 01 8" + c + "3C00");
            }
        }
    }
    add("00 F005 7E7F0901F7 00B00008 00C004 00903C50 10803C00");
    // The events are bytes by now, not hex, so the track chunk is put together here and gets its
    // end-of-track event by hand.
    return file(0, 960, {chunk("MTrk", events + QByteArray::fromHex("00FF2F00"))});
}

std::shared_ptr<const MidiSong> songOf(const QByteArray& hexEvents)
{
    return std::make_shared<const MidiSong>(MidiFileReader::readBytes(file(0, 96, {track(hexEvents)})));
}

}  // namespace

class SamplePresetsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void choicesFollowTheSong_data();
    void choicesFollowTheSong();
    void openHoldsTheSongsPresetsAndLetsGoOfThePrevious();
    void presetsAskedForBeforeTheSoundfontIsReadyAreHeldOnceItIs();
    void aProgramChangeThatOpenDidNotForeseeFallsBackAmongTheSongsPresets();
    void theFirstNoteSoundsFromAResetWithoutLoading_data();
    void theFirstNoteSoundsFromAResetWithoutLoading();
    void theOutputIsToldOnceASongsSamplesAreIn();
    void playingNeverLoadsSamples_data();
    void playingNeverLoadsSamples();
    void everyEventOfTheCorpusFindsItsSamplesLoaded_data();
    void everyEventOfTheCorpusFindsItsSamplesLoaded();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Synthesizer> m_corpusSynthesizer;  // one for the whole corpus, as in a run
    // Counts on from row to row, since the synthesizer is shared: with a fresh number for each
    // song, the wait is for that song and not for an earlier one.
    std::uint32_t m_corpusTickets = 0;
};

void SamplePresetsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void SamplePresetsTest::choicesFollowTheSong_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<Choices>("expected");
    QTest::addColumn<Channels>("powerOn");
    // Bits 0 and 9 are set: both channels sound before any program change and so need what a reset
    // leaves them with, the first program and the standard kit.
    QTest::newRow("notes and no program change")
        << QByteArray("00903C64 60803C00 00993C64 60893C00") << Choices{{0, 0}, {Drums, 0}} << Channels(0b10'0000'0001);
    QTest::newRow("programs on two channels before their notes")
        << QByteArray("00C028 00C149 00903C64 60803C00") << Choices{{0, 40}, {0, 73}} << Channels();
    QTest::newRow("a note before the first program change")
        << QByteArray("00903C64 60803C00 00C028 00903C64") << Choices{{0, 0}, {0, 40}} << Channels(0b1);
    // Program 0 would be in the list if velocity 0 counted as a note; with only the later note
    // sounding, program 40 is enough.
    QTest::newRow("a note of velocity 0 is a note off")
        << QByteArray("00903C00 00C028 00903C64") << Choices{{0, 40}} << Channels();
    // Bank 0 is listed along with bank 8 for the same programs, as a soundfont without the
    // variation falls back to it. The last bank select adds nothing, since no program change
    // follows it.
    QTest::newRow("bank select, in force from the next program change")
        << QByteArray("00B10008 00C104 00C105 00B10000") << Choices{{0, 4}, {0, 5}, {8, 4}, {8, 5}} << Channels();
    QTest::newRow("the same program again after a bank select")
        << QByteArray("00C104 00B10008 00C104 00C104") << Choices{{0, 4}, {8, 4}} << Channels();
    QTest::newRow("the second bank byte alone counts for nothing")
        << QByteArray("00B12003 00C104") << Choices{{0, 4}} << Channels();
    QTest::newRow("channel 10 plays drums only")
        << QByteArray("00B90008 00C910 00993C64") << Choices{{Drums, 16}} << Channels();
    // Part 2 is channel 1 counted from 0, hence bit 1, although no note is played there. Both its
    // programs, 0 and 25, are listed as a tune and as a kit.
    QTest::newRow("a Roland rhythm part may play drums or tunes")
        << QByteArray("00 F00A 4110421240121501 18 F7 00C119")
        << Choices{{0, 0}, {0, 25}, {Drums, 0}, {Drums, 25}} << Channels(0b10);
    // Bank 8 is gone by the time program 4 is chosen, so {8, 4} is missing. The reset itself
    // brings in program 0 and the standard kit, without marking a channel as power-on.
    QTest::newRow("General MIDI on sets the banks back to 0 and resets the programs")
        << QByteArray("00B00008 00 F005 7E7F0901F7 00C004") << Choices{{0, 0}, {0, 4}, {Drums, 0}} << Channels();
    // Program 48 after bank 127 is listed three times: in that bank, in bank 0 and as a kit. The
    // second bank byte counts in such a song, so program 5 is wanted from bank 1 as well as bank
    // 0.
    QTest::newRow("a Yamaha song: drum banks and the second bank byte")
        << QByteArray("00 F008 43104C00007E00F7 00B3007F 00C330 00B40000 00B42001 00C405")
        << Choices{{0, 0}, {0, 5}, {0, 48}, {1, 5}, {127, 48}, {Drums, 0}, {Drums, 48}} << Channels();
}

void SamplePresetsTest::choicesFollowTheSong()
{
    QFETCH(QByteArray, events);
    QFETCH(Choices, expected);
    QFETCH(Channels, powerOn);
    const SongPrograms programs = songPrograms(*songOf(events));
    // Equality of vectors is strict about order and repeats, so a program listed twice fails here
    // as much as one left out.
    QCOMPARE(programs.choices, expected);
    QCOMPARE(programs.powerOnChannels, powerOn);
}

void SamplePresetsTest::openHoldsTheSongsPresetsAndLetsGoOfThePrevious()
{
    const QString soundfont = largeSoundfont();
    if (soundfont.isEmpty())
        QSKIP("the large General MIDI soundfont is not installed");
    Synthesizer synthesizer(44100, soundfont, true);
    QVERIFY(synthesizer.waitUntilReady(60000));
    // Nothing is loaded before a song says what it plays.
    QCOMPARE(synthesizer.heldPresets(), Choices());

    // Bank 8 has a variation of program 4 but none of program 0, which falls back to bank 0;
    // drum kit 16 exists, drum kit 20 does not and falls back to the standard kit.
    synthesizer.prepare(songOf("00C028 00B10008 00C104 00B20008 00C200 00C910 00C914"), 1);
    QVERIFY(synthesizer.waitUntilPrepared(1, 60000));
    // What is held are presets that exist, after the fallbacks: {8, 0} has become {0, 0} and kit
    // 20 the standard kit. {0, 4} is held beside {8, 4}, as bank 0 is among the choices for every
    // bank.
    QCOMPARE(synthesizer.heldPresets(), (Choices{{0, 0}, {0, 4}, {0, 40}, {8, 4}, {Drums, 0}, {Drums, 16}}));

    // Neither the piano nor the standard kit is kept for a song that never plays them.
    synthesizer.prepare(songOf("00C038 00903C64 60803C00"), 2);
    QVERIFY(synthesizer.waitUntilPrepared(2, 60000));
    QCOMPARE(synthesizer.heldPresets(), (Choices{{0, 56}}));

    // The same program 56 as before, but with a note ahead of it, which brings the piano back.
    synthesizer.prepare(songOf("00903C64 60803C00 00C038 00903C64 60803C00"), 3);
    QVERIFY(synthesizer.waitUntilPrepared(3, 60000));
    QCOMPARE(synthesizer.heldPresets(), (Choices{{0, 0}, {0, 56}}));
}

void SamplePresetsTest::presetsAskedForBeforeTheSoundfontIsReadyAreHeldOnceItIs()
{
    const QString soundfont = largeSoundfont();
    if (soundfont.isEmpty())
        QSKIP("the large General MIDI soundfont is not installed");
    Synthesizer synthesizer(44100, soundfont, true);
    // There is no waitUntilReady before this, so the request comes while the soundfont is still
    // being read. It has to be kept until then, not dropped.
    synthesizer.prepare(songOf("00C149"), 1);
    QVERIFY(!synthesizer.prepared(1));
    QVERIFY(synthesizer.waitUntilPrepared(1, 60000));
    QCOMPARE(synthesizer.heldPresets(), (Choices{{0, 73}}));
}

// The output keeps rendering silence while a song waits for its samples; were it not told
// when they are in, the song would start only at its next period, well after the click.
void SamplePresetsTest::theOutputIsToldOnceASongsSamplesAreIn()
{
    const QString soundfont = smallSoundfont();
    if (soundfont.isEmpty())
        QSKIP("no General MIDI soundfont is installed");
    // Declared before the synthesizer, so that it is destroyed after it and the callback never
    // writes to a counter that is gone. Being atomic, it can be raised on another thread.
    std::atomic<int> told{0};
    Synthesizer synthesizer(44100, soundfont, true, [&told] { ++told; });
    QVERIFY(synthesizer.waitUntilReady(60000));
    // A soundfont that is ready is no reason to tell the output; only a song's samples are.
    QCOMPARE(told.load(), 0);
    synthesizer.prepare(songOf("00C149"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(told.load(), 1, 60000);
    // By the time the output is told, the ticket must already count as prepared, or an output that
    // looks at once would find the song still waiting.
    QVERIFY(synthesizer.prepared(1));
}

// The synthesizer holds only the presets of the song it was told of, so a program change it
// did not foresee falls back among those, as FluidSynth falls back to bank 0's first, and
// reads nothing.
void SamplePresetsTest::aProgramChangeThatOpenDidNotForeseeFallsBackAmongTheSongsPresets()
{
    const QString soundfont = largeSoundfont();
    if (soundfont.isEmpty())
        QSKIP("the large General MIDI soundfont is not installed");
    Synthesizer synthesizer(44100, soundfont, true);
    QVERIFY(synthesizer.waitUntilReady(60000));
    // Told of a song that plays the piano, it hears a harp asked for.
    synthesizer.prepare(songOf("00903C64"), 1);
    QVERIFY(synthesizer.waitUntilPrepared(1, 60000));
    // The count is static, shared by all synthesizers in the process, so a test can only compare
    // it with an earlier reading and not with 0.
    const std::uint64_t before = Synthesizer::loadsWhileRendering();
    // This song is never passed to prepare; program 2E hex, 46, is therefore not among the presets
    // held.
    const auto song = songOf("00C02E 00903C64");
    std::vector<float> left(8192);
    std::vector<float> right(8192);
    {
        const Synthesizer::Use use = synthesizer.tryUse();
        QVERIFY(use.owned());
        for (const MidiEvent& event : song->events)
            use.target().send(event, *song);
        use.target().write(left.data(), right.data(), static_cast<int>(left.size()));
    }
    QCOMPARE(Synthesizer::loadsWhileRendering(), before);
    // An unchanged count alone would also fit a note that found no preset and stayed silent, so
    // the sound is checked too.
    QVERIFY(*std::max_element(left.begin(), left.end()) > 0.01f);
}

void SamplePresetsTest::theFirstNoteSoundsFromAResetWithoutLoading_data()
{
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArray>("events");
    const QByteArray noPiano("00C038 00903C64 60803C00");
    QTest::newRow("a program change before the note") << QByteArrayList{} << noPiano;
    QTest::newRow("a note before any program change plays the piano")
        << QByteArrayList{} << QByteArray("00903C64 60803C00 00C038");
    QTest::newRow("drums before their program change play the standard kit")
        << QByteArrayList{} << QByteArray("00992464 60892400 00C910");
    QTest::newRow("the piano after a song without it") << QByteArrayList{noPiano} << QByteArray("00903C64 60803C00");
    QTest::newRow("a song without the piano after one with it")
        << QByteArrayList{QByteArray("00903C64 60803C00")} << noPiano;
}

// The audio thread resets the synthesizer at the start of every song; a reset that selected
// the piano and the kit everywhere would load them there, while one that selected nothing
// would leave the notes played before a program change silent.
void SamplePresetsTest::theFirstNoteSoundsFromAResetWithoutLoading()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArray, events);
    const QString soundfont = largeSoundfont();
    if (soundfont.isEmpty())
        QSKIP("the large General MIDI soundfont is not installed");
    Synthesizer synthesizer(44100, soundfont, true);
    std::uint32_t ticket = 0;
    // Prepares a song and sends its events without rendering between them. With toFirstNote it
    // returns right after the first note on, skipping silence, so that the note is still sounding
    // when the test renders. The Use ends with the lambda, which lets the test take the
    // synthesizer again.
    const auto play = [&synthesizer, &ticket](const std::shared_ptr<const MidiSong>& song, bool toFirstNote) {
        synthesizer.prepare(song, ++ticket);
        QVERIFY(synthesizer.waitUntilPrepared(ticket, 60000));
        const Synthesizer::Use use = synthesizer.tryUse();
        QVERIFY(use.owned());
        use.target().reset();
        for (const MidiEvent& event : song->events) {
            use.target().send(event, *song);
            // The mask drops the channel, so that 99 hex, a drum note, stops the song just as 90
            // hex does.
            if (toFirstNote && (event.status & 0xF0) == 0x90)
                return;
        }
        use.target().silence();
    };
    for (const QByteArray& earlier : before)
        play(songOf(earlier), false);
    // Read after the earlier songs but before the tested one is prepared: loading done by prepare
    // must not raise this count, only loading during playback.
    const std::uint64_t loads = Synthesizer::loadsWhileRendering();
    play(songOf(events), true);
    std::vector<float> left(8192);
    std::vector<float> right(8192);
    {
        const Synthesizer::Use use = synthesizer.tryUse();
        QVERIFY(use.owned());
        use.target().write(left.data(), right.data(), static_cast<int>(left.size()));
    }
    // Samples swing both ways, so the loudest is taken by absolute value over the 8192 frames,
    // about 0.19 seconds.
    float loudest = 0.0f;
    for (float sample : left)
        loudest = std::max(loudest, std::abs(sample));
    QVERIFY2(loudest > 0.01f, qPrintable(QString::number(loudest)));
    QCOMPARE(Synthesizer::loadsWhileRendering(), loads);
}

void SamplePresetsTest::playingNeverLoadsSamples_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("every program on every channel") << QStringLiteral("every program.mid");
    for (const char* name : {"sysex_gs_drum_part_change.mid", "short_jingle_tempo_change_yubatake_game_over.mid"})
        QTest::newRow(name) << corpusFile(QStringLiteral("good/") + QLatin1String(name));
}

void SamplePresetsTest::playingNeverLoadsSamples()
{
    QFETCH(QString, path);
    const QString soundfont = largeSoundfont();
    if (soundfont.isEmpty())
        QSKIP("the large General MIDI soundfont is not installed");
    // The relative path marks the row whose file has to be built first; the corpus rows are
    // expected to have absolute ones and are skipped where the file is absent.
    if (QFileInfo(path).isRelative()) {
        path = m_dir.filePath(path);
        QFile built(path);
        // The file lives in this block only, so it is flushed and closed before the device opens
        // the path.
        QVERIFY(built.open(QIODevice::WriteOnly));
        built.write(everyProgramOnEveryChannel());
    } else if (!QFileInfo::exists(path)) {
        QSKIP("the file is only in the shared MIDI corpus");
    }
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, soundfont, true});
    QVERIFY(device.waitUntilReady(60000));
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    // Without this check a song that failed to start would skip the loop below, and the unchanged
    // count would pass for success.
    QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
    const std::uint64_t before = Synthesizer::loadsWhileRendering();
    while (device.mode() == SequencerDevice::ModePlaying) {
        // Nothing else moves the song on: the test asks for the sound itself and then delivers
        // pending Qt events, as no event loop runs here to do it.
        output->render(44100);
        QCoreApplication::processEvents();
    }
    QCOMPARE(Synthesizer::loadsWhileRendering(), before);
}

void SamplePresetsTest::everyEventOfTheCorpusFindsItsSamplesLoaded_data()
{
    QTest::addColumn<QString>("path");
    const QStringList names = QDir(corpusFile(QStringLiteral("good"))).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << corpusFile(QStringLiteral("good/") + name);
    // One row with an empty path makes the test show up as skipped, with its reason, where there
    // is no corpus.
    if (names.isEmpty())
        QTest::newRow("no corpus") << QString();
}

void SamplePresetsTest::everyEventOfTheCorpusFindsItsSamplesLoaded()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("the shared MIDI corpus is not here");
    const QString soundfont = largeSoundfont();
    if (soundfont.isEmpty())
        QSKIP("the large General MIDI soundfont is not installed");
    // The events in order as the audio thread sends them, without the sound between them,
    // which would take minutes for the long songs.
    if (!m_corpusSynthesizer)
        m_corpusSynthesizer = std::make_unique<Synthesizer>(44100, soundfont, true);
    Synthesizer& synthesizer = *m_corpusSynthesizer;
    QVERIFY(synthesizer.waitUntilReady(60000));
    const auto song = std::make_shared<const MidiSong>(MidiFileReader::readFile(path));
    synthesizer.prepare(song, ++m_corpusTickets);
    QVERIFY(synthesizer.waitUntilPrepared(m_corpusTickets, 60000));
    // Taken once the song is prepared, so that what is compared below covers the reset, the events
    // and the silence.
    const std::uint64_t before = Synthesizer::loadsWhileRendering();
    {
        const Synthesizer::Use use = synthesizer.tryUse();
        QVERIFY(use.owned());
        use.target().reset();
        for (const MidiEvent& event : song->events)
            use.target().send(event, *song);
        // Stops what still sounds, as the next row goes on with the same synthesizer.
        use.target().silence();
    }
    QCOMPARE(Synthesizer::loadsWhileRendering(), before);
}

// Gives the tests a QCoreApplication, which processEvents needs, without requiring a display.
QTEST_GUILESS_MAIN(SamplePresetsTest)
#include "tst_samplepresets.moc"
