/*
 * Feeds MIDI messages written as hex through MidiTranslations and compares the calls that come out
 * with lists of expected text lines. RecordingTarget stands where a synthesizer would and turns
 * each call into one line, so that order, channel and rounding are compared at once. The table of
 * messages goes through requestsOf: hex to song, song to events, events to lines, with "taken"
 * wherever translate returns true. The tests of the power-on state and of scale tunings drive the
 * same two objects by hand, since they look at what reset itself asks for. The last test gives raw
 * bytes straight to rhythmPartOf.
 */
#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "MidiTranslations.h"

#include <QStringList>
#include <QTest>

using namespace midibytes;

namespace {

// Writes down what the translations ask for, one line a request.
class RecordingTarget final : public TranslationTarget {
public:
    QStringList requests;

    void setMasterLevel(double share) noexcept override
    {
        // Three decimals tell a 14-bit reading from a 7-bit one: 40 hex in the high byte is 8192
        // of 16383 and prints as 0.500, where 64 of 127 would print as 0.504. A plain place marker
        // keeps the decimal point whatever the locale.
        requests.append(QStringLiteral("level %1").arg(share, 0, 'f', 3));
    }
    void setChannelTuning(int channel, int semitones, double cents) noexcept override
    {
        requests.append(QStringLiteral("channel %1 tuning %2 %3").arg(channel).arg(semitones).arg(cents, 0, 'f', 2));
    }
    void setBendRange(int channel, int semitones) noexcept override
    {
        requests.append(QStringLiteral("channel %1 bend range %2").arg(channel).arg(semitones));
    }
    void bendPitch(int channel, int value) noexcept override
    {
        requests.append(QStringLiteral("channel %1 bend %2").arg(channel).arg(value));
    }
    void resetControllers(int channel) noexcept override
    {
        requests.append(QStringLiteral("channel %1 controllers reset").arg(channel));
    }
    void resetSystem() noexcept override { requests.append(QStringLiteral("reset")); }
    void forgetTuning(int bank, int program) noexcept override
    {
        requests.append(QStringLiteral("tuning %1 %2 forgotten").arg(bank).arg(program));
    }
    void setDrumChannel(int channel, bool drums) noexcept override
    {
        requests.append(QStringLiteral("channel %1 %2").arg(channel).arg(drums ? "drums" : "tunes"));
    }
    void selectProgram(int channel, int bank, int program) noexcept override
    {
        requests.append(QStringLiteral("channel %1 bank %2 program %3").arg(channel).arg(bank).arg(program));
    }
};

// The requests the events of one track make, after the reset every song starts from; "taken"
// follows those of an event that the synthesizer is not to be given.
QStringList requestsOf(const char* hexEvents)
{
    const MidiSong song = MidiFileReader::readBytes(file(0, 96, {track(hexEvents)}));
    MidiTranslations translations;
    RecordingTarget target;
    translations.reset(target);
    // The reset writes the master level and three lines for each channel; without this they would
    // stand in front of every row's own requests.
    target.requests.clear();
    // The target is called from within translate, so "taken" lands after the lines of its own
    // event. An event that asks for nothing and is not taken, such as the controllers that select
    // an RPN, leaves no line at all.
    for (const MidiEvent& event : song.events)
        if (translations.translate(event, song, target))
            target.requests.append(QStringLiteral("taken"));
    return target.requests;
}

// Every channel tuned so, but the drums of channel 10, which keep their pitch; `first` tuned
// by these semitones more.
QStringList retuned(int semitones, double cents, int first = 0)
{
    QStringList requests;
    // With retuned(2, 0.0, 4) channel 0 gets 6 semitones, channel 9 gets 0 and the others 2.
    // Channel 9 has its line too, since a master tuning is expected to address all sixteen in
    // order.
    for (int channel = 0; channel < 16; ++channel)
        requests.append(QStringLiteral("channel %1 tuning %2 %3")
                            .arg(channel)
                            .arg(channel == 9 ? 0 : semitones + (channel == 0 ? first : 0))
                            .arg(channel == 9 ? 0.0 : cents, 0, 'f', 2));
    return requests;
}

}  // namespace

class MidiTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void eachMessageAsksForWhatFluidSynthOffers_data();
    void eachMessageAsksForWhatFluidSynthOffers();
    void aResetTellsTheStateAfterPowerOn();
    void theNextSongFindsTheScaleTuningsChangedEqualTempered();
    void rhythmPartsNamePartTenFirst_data();
    void rhythmPartsNamePartTenFirst();
};

void MidiTranslationsTest::eachMessageAsksForWhatFluidSynthOffers_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QStringList>("requests");

    QTest::newRow("GM2 master volume, half") << QByteArray("00F0077F7F040100 40F7") << QStringList{"level 0.500"};
    QTest::newRow("GM2 master volume, silent") << QByteArray("00F0077F7F040100 00F7") << QStringList{"level 0.000"};
    QTest::newRow("GM2 master volume, full, any device")
        << QByteArray("00F0077F10 04017F 7FF7") << QStringList{"level 1.000"};
    // The high byte 60 hex makes 12288, which is 4096 above the centre of 8192; half of the way up
    // is 50 cents.
    QTest::newRow("master fine tuning, half a semitone up, on the melodic channels")
        << QByteArray("00F0077F7F040300 60F7") << retuned(0, 50.0);
    QTest::newRow("master fine tuning, lowest") << QByteArray("00F0077F7F040300 00F7") << retuned(0, -100.0);
    QTest::newRow("master coarse tuning, two semitones up, the low byte ignored")
        << QByteArray("00F0077F7F04047F 42F7") << retuned(2, 0.0);
    // The coarse value counts from 64, so 3E hex is -2. The second message must repeat those -2
    // semitones with its 50 cents, as a tuning request carries both parts.
    QTest::newRow("coarse and fine tuning add up")
        << QByteArray("00F0077F7F040400 3EF7 00F0077F7F040300 60F7") << retuned(-2, 0.0) + retuned(-2, 50.0);
    QTest::newRow("channel coarse tuning, RPN 2")
        << QByteArray("00B06500 00B06402 00B00644") << QStringList{"channel 0 tuning 4 0.00", "taken"};
    // Each data byte retunes at once: 50 hex alone is 10240, or 2048 above the centre, which is 25
    // cents. The low byte 40 hex then adds 64, and 2112 of 8192 is 25.78 cents.
    QTest::newRow("channel fine tuning, RPN 1, its LSB after its MSB")
        << QByteArray("00B06500 00B06401 00B00650 00B02640")
        << QStringList{"channel 0 tuning 0 25.00", "taken", "channel 0 tuning 0 25.78", "taken"};
    QTest::newRow("the master tuning adds to the channel's own")
        << QByteArray("00B06500 00B06402 00B00644 00F0077F7F040400 42F7")
        << QStringList{"channel 0 tuning 4 0.00", "taken"} + retuned(2, 0.0, 4);
    // Resetting the controllers is followed by the tuning once more, with the master's 2 semitones
    // still in it; only channel 0 is told, as the message is for that channel.
    QTest::newRow("Reset All Controllers keeps the master tuning")
        << QByteArray("00F0077F7F040400 42F7 00B07900")
        << retuned(2, 0.0) + QStringList{"channel 0 controllers reset", "channel 0 tuning 2 0.00", "taken"};
    QTest::newRow("a bend range of whole semitones bends as sent")
        << QByteArray("00B06500 00B06400 00B0060C 00E00000")
        << QStringList{"channel 0 bend range 12", "taken", "channel 0 bend 0", "taken"};
    // The range asked for is a whole number, so 50 cents round up to 1 semitone and the bend
    // shrinks to make up for it: the lowest bend, 8192 below the centre, becomes 4096 below it.
    QTest::newRow("a bend range of half a semitone")
        << QByteArray("00B06500 00B06400 00B00600 00B02632 00E00000")
        << QStringList{"channel 0 bend range 0", "taken", "channel 0 bend range 1", "taken",
                       "channel 0 bend 4096",    "taken"};
    // A bend away from the centre is sent again after each change of range. The bend here is 4096
    // above the centre; at 1.5 semitones within a range of 2 it becomes 4096 * 1.5 / 2 = 3072
    // above it, hence 11264.
    QTest::newRow("a range with cents scales the bend in force")
        << QByteArray("00E00060 00B06500 00B06400 00B00601 00B02632")
        << QStringList{"channel 0 bend 12288", "taken", "channel 0 bend range 1",
                       "channel 0 bend 12288", "taken", "channel 0 bend range 2",
                       "channel 0 bend 11264", "taken"};
    // The program chosen earlier is selected again after the switch, so that program 3 now sounds
    // as a kit. There is no "taken": the message itself still goes on to the synthesizer.
    QTest::newRow("GS rhythm part: channel 1 plays drums at once")
        << QByteArray("00C003 00F00A41104212401115021 8F7")
        << QStringList{"channel 0 drums", "channel 0 tuning 0 0.00", "channel 0 bank 0 program 3"};
    QTest::newRow("GS rhythm part: channel 10 plays its program as a tune")
        << QByteArray("00B9000 8 00C905 00F00A411042124010150 01BF7")
        << QStringList{"channel 9 tunes", "channel 9 tuning 0 0.00", "channel 9 bank 8 program 5"};
    QTest::newRow("GS rhythm part already in force changes nothing")
        << QByteArray("00F00A41104212401015011AF7") << QStringList{};
    // Banks 120 and 121 decide between drums and tunes. The program change is taken because the
    // requests already select bank and program, in that order after the switch and the tuning.
    QTest::newRow("GM2 drum bank on channel 3, then a melody bank")
        << QByteArray("00B20078 00C210 00B20079 00C211")
        << QStringList{"channel 2 drums", "channel 2 tuning 0 0.00", "channel 2 bank 120 program 16", "taken",
                       "channel 2 tunes", "channel 2 tuning 0 0.00", "channel 2 bank 121 program 17", "taken"};
    QTest::newRow("XG drum bank, then bank 0 back to what the channel was")
        << QByteArray("00B3007F 00C300 00B30000 00C300")
        << QStringList{"channel 3 drums", "channel 3 tuning 0 0.00", "channel 3 bank 127 program 0", "taken",
                       "channel 3 tunes", "channel 3 tuning 0 0.00", "channel 3 bank 0 program 0",   "taken"};
    QTest::newRow("a drum bank takes effect at the program change, not before")
        << QByteArray("00B40078 00943C40") << QStringList{};
    QTest::newRow("GM2 melody bank on channel 10, with its bank")
        << QByteArray("00B90079 00C900")
        << QStringList{"channel 9 tunes", "channel 9 tuning 0 0.00", "channel 9 bank 121 program 0", "taken"};
    // The reset comes first and what differed is put back after it: the level, and channel 2 as a
    // melodic one. Channels that were not changed get no lines.
    QTest::newRow("GM System On resets, and undoes what was changed")
        << QByteArray("00F0077F7F040100 40F7 00B20078 00C200 00F0057E7F0901F7")
        << QStringList{"level 0.500",
                       "channel 2 drums",
                       "channel 2 tuning 0 0.00",
                       "channel 2 bank 120 program 0",
                       "taken",
                       "reset",
                       "level 1.000",
                       "channel 2 tunes",
                       "taken"};
    QTest::newRow("GS Reset resets, a tuning too") << QByteArray("00F0077F7F040300 60F7 00F00A41104212400 07F0041F7")
                                                   << retuned(0, 50.0) + QStringList{"reset", "taken"};
    QTest::newRow("XG System On resets, a rhythm part too")
        << QByteArray("00F00A41104212401115021 8F7 00F008431 04C00007E00F7")
        << QStringList{"channel 0 drums", "channel 0 tuning 0 0.00", "channel 0 bank 0 program 0",
                       "reset",           "channel 0 tunes",         "taken"};
    // In turn a note, a volume controller, a program change in bank 0, a master balance, a Roland
    // message cut short and an identity request; none of them may be asked for or taken.
    QTest::newRow("every other event is left as it is")
        << QByteArray("00903C40 00B00740 00C005 00F0077F7F040200 40F7 00F00541104212F7 00F0057E7F0601F7")
        << QStringList{};
}

void MidiTranslationsTest::eachMessageAsksForWhatFluidSynthOffers()
{
    QFETCH(QByteArray, events);
    QFETCH(QStringList, requests);
    // Rows have spaces even between the two digits of a byte, as in "21 8F7" for the end of 02 18
    // F7, so they are removed before the digits are read as pairs.
    QCOMPARE(requestsOf(events.replace(' ', "").constData()), requests);
}

void MidiTranslationsTest::aResetTellsTheStateAfterPowerOn()
{
    MidiTranslations translations;
    RecordingTarget target;
    translations.reset(target);
    QStringList expected{"level 1.000"};
    for (int channel = 0; channel < 16; ++channel)
        expected << QStringLiteral("channel %1 %2").arg(channel).arg(channel == 9 ? "drums" : "tunes")
                 << QStringLiteral("channel %1 tuning 0 0.00").arg(channel)
                 << QStringLiteral("channel %1 bend range 2").arg(channel);
    // The whole list is compared, 1 + 16 * 3 = 49 lines, so this also shows that reset does not
    // call resetSystem.
    QCOMPARE(target.requests, expected);
}

void MidiTranslationsTest::theNextSongFindsTheScaleTuningsChangedEqualTempered()
{
    // An octave tuning (program 0 of bank 0) and a single-note tuning of program 2 in bank 1.
    const MidiSong song = MidiFileReader::readBytes(
        file(0, 96, {track("00F0147E7F0808037F7F7F7F7F7F7F7F7F7F7F7F7F7FF7 00F00C7E7F0807010201324600 00F7")}));
    MidiTranslations translations;
    RecordingTarget target;
    translations.reset(target);
    // The tuning messages are left to the synthesizer, hence false for both; the translations only
    // remember which tunings were touched, for the next reset.
    for (const MidiEvent& event : song.events)
        QVERIFY(!translations.translate(event, song, target));
    target.requests.clear();
    translations.reset(target);
    QCOMPARE(target.requests.mid(0, 3), (QStringList{"tuning 0 0 forgotten", "tuning 1 2 forgotten", "level 1.000"}));
    target.requests.clear();
    // A further reset has nothing left to forget, as the one before cleared the list of touched
    // tunings.
    translations.reset(target);
    QCOMPARE(target.requests.first(), QStringLiteral("level 1.000"));
}

void MidiTranslationsTest::rhythmPartsNamePartTenFirst_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("channel");
    QTest::newRow("part nibble 0 is channel 10") << 0 << 9;
    QTest::newRow("1 is channel 1") << 1 << 0;
    QTest::newRow("9 is channel 9") << 9 << 8;
    QTest::newRow("A is channel 11") << 10 << 10;
    QTest::newRow("F is channel 16") << 15 << 15;
}

void MidiTranslationsTest::rhythmPartsNamePartTenFirst()
{
    QFETCH(int, part);
    QFETCH(int, channel);
    // The bytes between F0 and the checksum. The part is the low half of the sixth byte: part 10
    // gives 1A hex and channel 10, counted from 0, while part 0 gives 10 hex and channel 9.
    const std::uint8_t message[] = {0x41, 0x10, 0x42, 0x12, 0x40, static_cast<std::uint8_t>(0x10 | part), 0x15, 0x01};
    const std::optional<RhythmPart> rhythm = rhythmPartOf(message);
    QVERIFY(rhythm.has_value());
    QCOMPARE(rhythm->channel, channel);
    QVERIFY(rhythm->drums);
    // Seven bytes end just before the one that says drums or tunes, so there is no answer to give.
    QVERIFY(!rhythmPartOf(std::span(message).first(7)).has_value());
}

QTEST_APPLESS_MAIN(MidiTranslationsTest)
#include "tst_miditranslations.moc"
