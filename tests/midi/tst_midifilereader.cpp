/*
 * Feeds MIDI files, most of them built byte by byte from hex text, to MidiFileReader and checks
 * the song or the error that comes back. Table-driven slots pair a _data function with a test that
 * runs once for each row. Accepted input is judged by its events, their order and their times in
 * microseconds; refused input by the MidiFileError it raises. Small helpers build RIFF wrappers
 * and pull out note times. The last tests read through file names instead, first with unusable
 * paths and then with files from a shared corpus that may be absent.
 */
#include "Corpus.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <sys/stat.h>

using namespace midibytes;

namespace {

// 96 ticks per quarter at the default 120 bpm: one tick is 5208.33 microseconds, 96 ticks half a second.
constexpr std::uint16_t Ppqn96 = 96;

// Times of the note-on events, in song order. The mask drops the channel. A note-on with velocity
// zero would be counted as well, so the tests that use this end their notes with 0x8n.
std::vector<std::int64_t> noteOnTimes(const MidiSong& song)
{
    std::vector<std::int64_t> times;
    for (const MidiEvent& event : song.events)
        if ((event.status & 0xF0) == 0x90)
            times.push_back(event.microseconds);
    return times;
}

// Lowest byte first: 0x00000106 becomes 06 01 00 00. This is for the RIFF wrapper only; lengths
// inside the MIDI file itself are big-endian.
QByteArray littleEndian32(std::uint32_t value)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// RIFF chunks give their length little-endian and are padded to an even length.
QByteArray riffChunk(const char* id, const QByteArray& body)
{
    // The length leaves out the padding byte: a body of "odd" is announced as 3 bytes but takes up
    // 4.
    QByteArray out = QByteArray(id, 4) + littleEndian32(static_cast<std::uint32_t>(body.size())) + body;
    if (body.size() % 2)
        out.append('\0');
    return out;
}

QByteArray riff(const char* kind, const QList<QByteArray>& chunks)
{
    // The kind counts towards the RIFF length, so a file without chunks has length 4. The chunks
    // arrive already padded and can simply be joined.
    QByteArray body(kind, 4);
    for (const QByteArray& c : chunks)
        body += c;
    return "RIFF" + littleEndian32(static_cast<std::uint32_t>(body.size())) + body;
}

QByteArray riffMidi(const QList<QByteArray>& chunks)
{
    return riff("RMID", chunks);
}

}  // namespace

// Qt Test finds a table by name, so each _data slot must keep the name of its test with that
// suffix.
class MidiFileReaderTest : public QObject {
    Q_OBJECT
private slots:
    void acceptedFilesGiveTheirEventsAndEnd_data();
    void acceptedFilesGiveTheirEventsAndEnd();
    void refusedFiles_data();
    void refusedFiles();
    void runningStatusCarriesTheLastChannelStatus();
    void runningStatusContinuesAcrossMetaAndSysexEvents();
    void systemMessagesArePassedOverWithTheirDataBytes_data();
    void systemMessagesArePassedOverWithTheirDataBytes();
    void systemExclusiveKeepsItsBytesOnceWithoutFramingBytes();
    void tracksThatPlayTogetherMergeInTimeThenTrackOrder_data();
    void tracksThatPlayTogetherMergeInTimeThenTrackOrder();
    void aTempoChangeInALaterTrackAppliesToAllTracks();
    void tempoChangesTimeTheNotesAfterThem_data();
    void tempoChangesTimeTheNotesAfterThem();
    void formatTwoPlaysItsSequencesOneAfterAnother();
    void threeHundredAndEightyTracksOfOneNoteEach();
    void longTracksWithSystemExclusiveMergeWhole();
    void filesOverTheSizeCapAreRefused();
    void unusableFileNamesAreRefused_data();
    void unusableFileNamesAreRefused();
    void corpusGoodFilesHaveTheirListedLength_data();
    void corpusGoodFilesHaveTheirListedLength();
    void corpusBadFilesAreRefusedUnlessPlayersAcceptThem_data();
    void corpusBadFilesAreRefusedUnlessPlayersAcceptThem();
};

// The event count takes in channel messages and complete SysEx messages, but not meta events. The
// end is the time of the last complete event of whatever kind, so it can lie after the last note.
void MidiFileReaderTest::acceptedFilesGiveTheirEventsAndEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("events");
    QTest::addColumn<qint64>("endMicroseconds");

    // Two quarter notes in a row: events at ticks 0, 96, 96 and 192, so four events and an end at
    // one second.
    const QByteArray scale = track("00903C40 60803C00 00903E40 60803E00");
    QTest::newRow("format 0, two notes") << file(0, Ppqn96, {scale}) << 4 << qint64(1000000);
    QTest::newRow("format 1, one track") << file(1, Ppqn96, {scale}) << 4 << qint64(1000000);
    QTest::newRow("empty track") << file(0, Ppqn96, {track("")}) << 0 << qint64(0);
    // The delta 8140 is 1 * 128 + 64 = 192 ticks, one second. Added to the note-off at half a
    // second it puts the end at 1.5 s, though no note sounds there.
    QTest::newRow("end is the last event, End of Track included")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C40 60803C00 8140FF2F00"))}) << 2 << qint64(1500000);
    QTest::newRow("track without End of Track")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C40 60803C00"))}) << 2 << qint64(500000);
    // Four bytes are the longest a variable-length number may be, even when its value is zero. The
    // same number in five bytes is among the refused files.
    QTest::newRow("four-byte delta time") << file(0, Ppqn96, {track("80808000 903C40")}) << 1 << qint64(0);
    // 2^28 - 1 ticks come to 1,398,101,328,125 microseconds, or about 1.4 billion milliseconds,
    // which still fits in 32 bits and so is accepted.
    QTest::newRow("longest delta time")
        << file(0, Ppqn96, {track("FFFFFF7F 903C40")}) << 1 << qint64(std::llround(268435455.0 * 500000 / 96));
    // A division with the top bit set holds the negated frame rate in its high byte and the ticks
    // per frame in its low byte. 0xE7 is -25 and 0x28 is 40, giving 1000 ticks a second; the delta
    // 8768 is 7 * 128 + 104 = 1000 ticks.
    QTest::newRow("SMPTE 25 fps, 40 ticks per frame: a tick is a millisecond")
        << file(0, 0xE728, {track("00903C40 8768803C00")}) << 2 << qint64(1000000);
    // 0xE801 gives 24 ticks a second, so 0x18 ticks last one second. A tempo of a million
    // microseconds a quarter must not change that.
    QTest::newRow("SMPTE 24 fps ignores Set Tempo")
        << file(0, 0xE801, {track("00FF5103 0F4240 18903C40")}) << 1 << qint64(1000000);
    // 0xE3 is -29, which stands for 30000/1001 frames a second. Thirty frames therefore last 1.001
    // s, not 30/29 of a second.
    QTest::newRow("SMPTE 29.97 fps (drop frame)")
        << file(0, 0xE301, {track("1E903C40")}) << 1 << qint64(1001000);
    QTest::newRow("SMPTE 30 fps") << file(0, 0xE202, {track("3C903C40")}) << 1 << qint64(1000000);
    // 0x03D090 is 250000 microseconds a quarter, half the default of 500000.
    QTest::newRow("Set Tempo halves the time")
        << file(0, Ppqn96, {track("00FF5103 03D090 60903C40")}) << 1 << qint64(250000);
    QTest::newRow("unknown chunk before the track is skipped")
        << header(0, 1, Ppqn96) + chunk("XFIH", "anything") + track("00903C40") << 1 << qint64(0);
    // A header length of 8: the reader takes the six bytes it knows and must step over the other
    // two to find the track.
    QTest::newRow("header longer than six bytes")
        << chunk("MThd", QByteArray::fromHex("0000 0001 0060 0000")) + track("00903C40") << 1 << qint64(0);
    QTest::newRow("one stray byte after the last chunk") << file(0, Ppqn96, {scale}) + "*" << 4 << qint64(1000000);
    QTest::newRow("unknown chunk after the last track")
        << file(0, Ppqn96, {scale}) + chunk("XFKM", "meta") << 4 << qint64(1000000);
    QTest::newRow("bytes after End of Track in the chunk are not read")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00FF2F00 F1F2"))}) << 0 << qint64(0);
    // The one event counted is the SysEx message, which stays in the song's event list. The two
    // meta events leave nothing there.
    QTest::newRow("meta and SysEx events are not sent")
        << file(0, Ppqn96, {track("00FF0304 6E616D65 00F00241F7 00FF7F00")}) << 1 << qint64(0);
    // With no SysEx message open, the F7 packet continues nothing. The event that remains is the
    // note.
    QTest::newRow("escape packet without an open SysEx is dropped")
        << file(0, Ppqn96, {track("00F701F8 00903C40")}) << 1 << qint64(0);

    // What the players people use accept beyond the letter of the format.
    QTest::newRow("running status after a meta event")
        << file(0, Ppqn96, {track("00903C40 00FF0100 603E40")}) << 2 << qint64(500000);
    // Three events: the SysEx message sits between the two notes, and the second note still takes
    // its status from the first.
    QTest::newRow("running status after SysEx")
        << file(0, Ppqn96, {track("00903C40 00F00241F7 603E40")}) << 3 << qint64(500000);
    QTest::newRow("running status after an escape packet")
        << file(0, Ppqn96, {track("00903C40 00F701F8 603E40")}) << 2 << qint64(500000);
    QTest::newRow("many bytes after the last track")
        << file(0, Ppqn96, {scale}) + QByteArray(5000, 'x') << 4 << qint64(1000000);
    QTest::newRow("a chunk after the last track that runs past the end")
        << file(0, Ppqn96, {scale}) + QByteArray::fromHex("58464B4D 00001000 00") << 4 << qint64(1000000);
    // The header declares one track, so reading stops after it. The extra track holds a message
    // with its data byte missing, which plays no part.
    QTest::newRow("a track after the last declared one is not read")
        << file(0, Ppqn96, {scale}) + track("00F1") << 4 << qint64(1000000);
    // The missing byte belongs to the closing End of Track. The last complete event is then the
    // empty text event at tick 192, so the end is one second, although the notes stop at half a
    // second.
    QTest::newRow("last byte missing: the track ends at its last complete event")
        << file(0, Ppqn96, {track("00903C40 60803C00 60FF0100")}).chopped(1) << 2 << qint64(1000000);
    // The delta of 0x60 was read, but its event is incomplete, so it does not move the end: that
    // stays at the first note.
    QTest::newRow("an event cut short at its chunk's end")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C40 6080"))}) << 1 << qint64(0);
    QTest::newRow("a delta time cut short at its chunk's end")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C40 81"))}) << 1 << qint64(0);
    QTest::newRow("a SysEx message cut short is dropped")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C40 60F0057E7F"))}) << 1 << qint64(0);
    // The track claims 0x0100003B, about 16 million bytes, but only eight follow. The reader takes
    // what is there.
    QTest::newRow("track length past the end of the file")
        << header(0, 1, Ppqn96) + QByteArray::fromHex("4D54726B 0100003B 00903C40 60803C00") << 2 << qint64(500000);
    QTest::newRow("fewer tracks than declared")
        << header(1, 3, Ppqn96) + scale + track("00903E40") << 5 << qint64(1000000);
    // The header declares both tracks here. The second plays from tick 48 to 144, inside the
    // first, so it adds two events but no length.
    QTest::newRow("format 0 with two tracks plays them together")
        << file(0, Ppqn96, {scale, track("30904840 60804800")}) << 6 << qint64(1000000);
    QTest::newRow("a RIFF MIDI file")
        << riffMidi({riffChunk("data", file(0, Ppqn96, {scale}))}) << 4 << qint64(1000000);
    QTest::newRow("a RIFF MIDI file with other chunks, one of odd length, first")
        << riffMidi({riffChunk("DISP", "odd"), riffChunk("data", file(0, Ppqn96, {scale})), riffChunk("LIST", "info")})
        << 4 << qint64(1000000);
    // Five bytes fewer removes the End of Track and the last data byte of the final note-off.
    // Three events remain, the last being the second note-on at half a second.
    QTest::newRow("a RIFF MIDI file cut short")
        << riffMidi({riffChunk("data", file(0, Ppqn96, {scale}))}).chopped(5) << 3 << qint64(500000);
}

void MidiFileReaderTest::acceptedFilesGiveTheirEventsAndEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, events);
    QFETCH(qint64, endMicroseconds);
    const MidiSong song = MidiFileReader::readBytes(bytes);
    QCOMPARE(static_cast<int>(song.events.size()), events);
    QCOMPARE(song.endMicroseconds, endMicroseconds);
    for (std::size_t i = 1; i < song.events.size(); ++i)
        QVERIFY(song.events[i - 1].microseconds <= song.events[i].microseconds);
}

// NotMidi is for input in which no MIDI header is found, directly or inside a RIFF wrapper.
// Damaged is for input that has the header but cannot be used.
void MidiFileReaderTest::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MidiFileError::Kind>("kind");

    using Kind = MidiFileError::Kind;
    const QByteArray note = track("00903C40");
    QTest::newRow("empty") << QByteArray() << Kind::NotMidi;
    QTest::newRow("plain text") << QByteArray("not a midi file") << Kind::NotMidi;
    QTest::newRow("wrong header id") << chunk("MT0d", QByteArray::fromHex("000000010060")) + note << Kind::NotMidi;
    QTest::newRow("RIFF of another kind")
        << riff("WAVE", {riffChunk("data", file(0, Ppqn96, {note}))}) << Kind::NotMidi;
    QTest::newRow("RIFF MIDI without a data chunk") << riffMidi({riffChunk("LIST", "info")}) << Kind::NotMidi;
    QTest::newRow("RIFF MIDI whose data is not a MIDI file") << riffMidi({riffChunk("data", "text")}) << Kind::NotMidi;
    QTest::newRow("header cut short") << QByteArray::fromHex("4D546864 00000006 0000") << Kind::Damaged;
    QTest::newRow("header length under six") << chunk("MThd", QByteArray::fromHex("00000001")) + note << Kind::Damaged;
    // The header claims 0x16 = 22 bytes where six are left.
    QTest::newRow("header length past the end")
        << QByteArray::fromHex("4D546864 00000016 0000 0001 0060") << Kind::Damaged;
    QTest::newRow("format 3") << file(3, Ppqn96, {note}) << Kind::Damaged;
    QTest::newRow("no tracks declared") << header(1, 0, Ppqn96) << Kind::Damaged;
    QTest::newRow("no track in the file") << header(1, 2, Ppqn96) << Kind::Damaged;
    // Chunk names are compared with their case, so "mTrk" is just an unknown chunk.
    QTest::newRow("only an unknown chunk where the track should be")
        << header(0, 1, Ppqn96) + chunk("mTrk", "x") << Kind::Damaged;
    // An accepted row has an empty track too, but that one holds an End of Track. Here there is
    // not a single complete event.
    QTest::newRow("no complete event: an empty track chunk") << file(0, Ppqn96, {chunk("MTrk", "")}) << Kind::Damaged;
    QTest::newRow("no complete event: a note cut short")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C"))}) << Kind::Damaged;
    QTest::newRow("no complete event: a meta event cut short")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00FF0110 41"))}) << Kind::Damaged;
    // Ticks are timed by dividing by this number, so zero gives them no length.
    QTest::newRow("zero ticks per quarter") << file(0, 0, {note}) << Kind::Damaged;
    // 0xF0 is -16, which is not one of the SMPTE frame rates 24, 25, 29 and 30.
    QTest::newRow("SMPTE -16 fps") << file(0, 0xF060, {note}) << Kind::Damaged;
    QTest::newRow("SMPTE zero ticks per frame") << file(0, 0xE700, {note}) << Kind::Damaged;
    // 3C is below 0x80, so it can only be a data byte, and no channel status has come before it to
    // complete the message.
    QTest::newRow("running status with none in force") << file(0, Ppqn96, {track("003C40")}) << Kind::Damaged;
    QTest::newRow("running status with none in force, after a meta event")
        << file(0, Ppqn96, {track("00FF0100 003C40")}) << Kind::Damaged;
    QTest::newRow("running status with none in force, after SysEx")
        << file(0, Ppqn96, {track("00F00241F7 003C40")}) << Kind::Damaged;
    QTest::newRow("five-byte delta time") << file(0, Ppqn96, {track("8080808000 903C40")}) << Kind::Damaged;
    QTest::newRow("five-byte meta length") << file(0, Ppqn96, {track("00FF01 8080808000")}) << Kind::Damaged;
    QTest::newRow("status byte where a data byte belongs") << file(0, Ppqn96, {track("00903C90")}) << Kind::Damaged;
    // One tick a quarter at 0xFFFFFF microseconds is 16.8 s a tick. The longest delta then lasts
    // about 4.5 * 10^12 milliseconds, against the 4.3 * 10^9 that 32 bits can count.
    QTest::newRow("longer than 32-bit milliseconds")
        << file(0, 1, {track("00FF5103 FFFFFF FFFFFF7F 903C40")}) << Kind::Damaged;
    // Each delta adds about 4.5 * 10^15 microseconds, so 4000 of them reach 1.8 * 10^19, more than
    // a signed 64-bit number holds. The length must be refused before such a sum wraps round to
    // something that looks short.
    QTest::newRow("far longer than 32-bit milliseconds")
        << file(1, 1, {track((QByteArray("00FF5103 FFFFFF") + QByteArray("FFFFFF7F 903C40").repeated(4000)).constData())})
        << Kind::Damaged;
    QTest::newRow("format 2 sequences adding up to too long")
        << file(2, 1, QList<QByteArray>(200, track("00FF5103 FFFFFF FFFFFF7F 903C40"))) << Kind::Damaged;
    QTest::newRow("Set Tempo of two bytes") << file(0, Ppqn96, {track("00FF5102 0000")}) << Kind::Damaged;
    // Song position needs two data bytes and has one. The message is dropped, which leaves the
    // track with no complete event.
    QTest::newRow("only a system message cut short")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00F201"))}) << Kind::Damaged;
}

// Both the refusal and its kind count. QFAIL returns from the test rather than throwing, so the
// handler below does not see it.
void MidiFileReaderTest::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MidiFileError::Kind, kind);
    try {
        MidiFileReader::readBytes(bytes);
        QFAIL("the file was accepted");
    } catch (const MidiFileError& error) {
        QCOMPARE(error.kind(), kind);
    }
}

void MidiFileReaderTest::runningStatusCarriesTheLastChannelStatus()
{
    // The repeated C1 takes one data byte, as a program change does. Were two taken, the next
    // event's delta time would be swallowed and the pitch bend after it misread.
    const MidiSong song = MidiFileReader::readBytes(file(0, Ppqn96, {track("00913C40 003E41 00C105 0006 00E10040")}));
    QCOMPARE(song.events.size(), std::size_t{5});
    QCOMPARE(song.events[1].status, std::uint8_t{0x91});
    QCOMPARE(song.events[1].data1, std::uint8_t{0x3E});
    QCOMPARE(song.events[1].data2, std::uint8_t{0x41});
    QCOMPARE(song.events[3].status, std::uint8_t{0xC1});
    QCOMPARE(song.events[3].data1, std::uint8_t{0x06});
    QCOMPARE(song.events[4].data2, std::uint8_t{0x40});
}

void MidiFileReaderTest::runningStatusContinuesAcrossMetaAndSysexEvents()
{
    const MidiSong song = MidiFileReader::readBytes(
        file(0, Ppqn96, {track("00923C40 00FF0103 616263 003E41 00F00241F7 00C205 00F701F8 0006")}));
    std::vector<std::array<int, 3>> channelMessages;
    // SysEx messages are in the event list too and are left out here, so that only the statuses of
    // the channel messages are compared. A program change has no second data byte and shows 0
    // there.
    for (const MidiEvent& event : song.events)
        if (event.status != 0xF0)
            channelMessages.push_back({event.status, event.data1, event.data2});
    QCOMPARE(channelMessages, (std::vector<std::array<int, 3>>{
                                  {0x92, 0x3C, 0x40}, {0x92, 0x3E, 0x41}, {0xC2, 0x05, 0}, {0xC2, 0x06, 0}}));
}

void MidiFileReaderTest::systemMessagesArePassedOverWithTheirDataBytes_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("F1 MIDI time code, one data byte") << QByteArray("F1 3C");
    QTest::newRow("F2 song position, two") << QByteArray("F2 3C3C");
    QTest::newRow("F3 song select, one") << QByteArray("F3 3C");
    // These have no data bytes. F0, F7 and FF are not listed because in a MIDI file they open
    // SysEx messages, packets and meta events.
    for (const char* status : {"F4", "F5", "F6", "F8", "F9", "FA", "FB", "FC", "FD", "FE"})
        QTest::newRow(qPrintable(QStringLiteral("%1, none").arg(QLatin1String(status)))) << QByteArray(status);
}

// Between two notes of a scale, the second in running status: the message goes, its data bytes
// with it, and the notes keep their times.
void MidiFileReaderTest::systemMessagesArePassedOverWithTheirDataBytes()
{
    QFETCH(QByteArray, message);
    // The message has a delta of 0x60 of its own. That time must still count, so the first note
    // ends at tick 192, one second, not at 96. A data byte left behind would be taken for the next
    // delta time and shift all that follows.
    QByteArray bytes = "00903C40 60" + message + " 603C00 003E40 603E00";
    const MidiSong song = MidiFileReader::readBytes(file(0, Ppqn96, {track(bytes.replace(' ', "").constData())}));
    std::vector<std::array<int, 4>> events;
    // The expected times are whole milliseconds, so the division loses nothing.
    for (const MidiEvent& event : song.events)
        events.push_back({static_cast<int>(event.microseconds / 1000), event.status, event.data1, event.data2});
    QCOMPARE(events,
             (std::vector<std::array<int, 4>>{
                 {0, 0x90, 0x3C, 0x40}, {1000, 0x90, 0x3C, 0x00}, {1000, 0x90, 0x3E, 0x40}, {1500, 0x90, 0x3E, 0x00}}));
}

void MidiFileReaderTest::systemExclusiveKeepsItsBytesOnceWithoutFramingBytes()
{
    // The second message comes in two packets: F0 without its F7, then an F7 continuation.
    // The third is interrupted by a new F0 and never heard; its bytes are not kept.
    const MidiSong song = MidiFileReader::readBytes(
        file(0, Ppqn96, {track("00F0057E7F0901F7 00F0024110 60F70242F7 00F00143 00F00244F7")}));
    QCOMPARE(song.events.size(), std::size_t{3});
    // The song keeps the SysEx bytes of its messages together in one buffer, and sysexOf() gives
    // the part that belongs to one event. The copy into a QByteArray allows comparison with hex
    // text.
    auto bytesOf = [&](const MidiEvent& e) {
        const std::span<const std::uint8_t> body = song.sysexOf(e);
        return QByteArray(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size()));
    };
    QCOMPARE(song.events[0].status, std::uint8_t{0xF0});
    QCOMPARE(bytesOf(song.events[0]), QByteArray::fromHex("7E7F0901"));
    QCOMPARE(bytesOf(song.events[1]), QByteArray::fromHex("411042"));
    // The message starts at tick 0 and its F7 packet comes at tick 96. The event bears the time of
    // the packet that completes it.
    QCOMPARE(song.events[1].microseconds, qint64(500000));
    QCOMPARE(bytesOf(song.events[2]), QByteArray::fromHex("44"));
    // Four, three and one bytes of the three complete messages. One more would mean that the
    // interrupted 43 had stayed in the buffer.
    QCOMPARE(song.sysexBytes.size(), std::size_t{4 + 3 + 1});
}

void MidiFileReaderTest::tracksThatPlayTogetherMergeInTimeThenTrackOrder_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 0") << 0;
    QTest::newRow("format 1") << 1;
}

// The velocities number the notes, so that they alone show the order. Tick 0 has 1 and 4, tick 48
// has 5, and tick 96 has 2 and 3 from the first track, then 6, then 7.
void MidiFileReaderTest::tracksThatPlayTogetherMergeInTimeThenTrackOrder()
{
    QFETCH(int, format);
    const MidiSong song = MidiFileReader::readBytes(file(format, Ppqn96, {
        track("00903C01 60903C02 00903C03"),
        track("00913C04 30913C05 30913C06"),
        track("60923C07"),
    }));
    std::vector<int> order;
    for (const MidiEvent& event : song.events)
        order.push_back(event.data2);
    QCOMPARE(order, (std::vector<int>{1, 4, 5, 2, 3, 6, 7}));
}

void MidiFileReaderTest::aTempoChangeInALaterTrackAppliesToAllTracks()
{
    // Track 2 doubles the tempo after one quarter; track 1's notes after it come twice as soon.
    const MidiSong song = MidiFileReader::readBytes(file(1, Ppqn96, {
        track("00903C40 60903D40 60903E40"),
        track("60FF5103 03D090"),
    }));
    QCOMPARE(noteOnTimes(song), (std::vector<std::int64_t>{0, 500000, 750000}));
    QCOMPARE(song.endMicroseconds, qint64(750000));
}

void MidiFileReaderTest::tempoChangesTimeTheNotesAfterThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qint64>>("noteOns");

    // At 96 ticks a quarter: 0x60 ticks last half a second at 120 bpm, a quarter at 240.
    QTest::newRow("one track, a change between notes")
        << file(0, Ppqn96, {track("00903C40 60FF5103 03D090 00903E40 60904040")})
        << QList<qint64>{0, 500000, 750000};
    // A tempo change does not move notes at its own tick, whether they come before or after it in
    // the track. It counts from there on.
    QTest::newRow("one track, notes of the change's tick before and after it")
        << file(0, Ppqn96, {track("60903C40 00FF5103 03D090 00903E40 60904040")})
        << QList<qint64>{500000, 500000, 750000};
    QTest::newRow("one track, two changes at one tick: the later holds")
        << file(0, Ppqn96, {track("00FF5103 0F4240 00FF5103 03D090 60903C40 60903E40")})
        << QList<qint64>{250000, 500000};
    // One beat at 250000 and one at 1000000 microseconds put the first note at 1.25 s. The last
    // change, back to 500000, puts the second half a second later.
    QTest::newRow("one track, changes a beat apart")
        << file(0, Ppqn96, {track("00FF5103 03D090 60FF5103 0F4240 60903C40 00FF5103 07A120 60903E40")})
        << QList<qint64>{1250000, 1750000};
    // Here 8140 is 192 ticks, two beats, so the notes fall where they do in the row above.
    QTest::newRow("the same in two tracks")
        << file(1, Ppqn96, {track("00FF5103 03D090 60FF5103 0F4240 60FF5103 07A120"), track("8140903C40 60903E40")})
        << QList<qint64>{1250000, 1750000};
    // The second sequence starts at 0.25 s and at the default tempo, not the first one's: its
    // first note comes half a second later, at 0.75 s. Its own change then makes the next beat
    // last a full second.
    QTest::newRow("format 2: each sequence's changes its own")
        << file(2, Ppqn96, {track("00FF5103 03D090 60903C40"), track("60903C40 00FF5103 0F4240 60903E40")})
        << QList<qint64>{250000, 750000, 1750000};
}

void MidiFileReaderTest::tempoChangesTimeTheNotesAfterThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qint64>, noteOns);
    const std::vector<std::int64_t> times = noteOnTimes(MidiFileReader::readBytes(bytes));
    QCOMPARE(QList<qint64>(times.begin(), times.end()), noteOns);
}

// The first sequence lasts half a second. The second starts where it ends and, at twice the tempo,
// adds a quarter of a second.
void MidiFileReaderTest::formatTwoPlaysItsSequencesOneAfterAnother()
{
    // Each sequence keeps its own tempo: the second one's Set Tempo does not touch the first.
    const MidiSong song = MidiFileReader::readBytes(file(2, Ppqn96, {
        track("00903C40 60803C00"),
        track("00FF5103 03D090 00903E40 60803E00"),
    }));
    QCOMPARE(noteOnTimes(song), (std::vector<std::int64_t>{0, 500000}));
    QCOMPARE(song.endMicroseconds, qint64(750000));
}

void MidiFileReaderTest::threeHundredAndEightyTracksOfOneNoteEach()
{
    QList<QByteArray> tracks;
    for (int i = 0; i < 380; ++i) {
        // The starts are spread over ticks 0, 24, 48 and 72. The padding is needed because zero
        // would give a single hex digit and shift the digits after it. Keys run from 0x24 to 0x5F
        // and always have two.
        const QByteArray delta = QByteArray::number(i % 4 * 0x18, 16).rightJustified(2, '0');
        const QByteArray key = QByteArray::number(36 + i % 60, 16);
        tracks.append(track(delta + "9" + QByteArray::number(i % 16, 16) + key + "40 30" + "8" +
                            QByteArray::number(i % 16, 16) + key + "00"));
    }
    const MidiSong song = MidiFileReader::readBytes(file(1, Ppqn96, tracks));
    QCOMPARE(song.events.size(), std::size_t{760});
    QCOMPARE(noteOnTimes(song).size(), std::size_t{380});
    // The latest notes start at tick 72 and last 48 ticks, so the song ends at tick 120, which is
    // 625000 microseconds. Nothing starts that late, so the last event must be a note-off.
    QCOMPARE(song.endMicroseconds, qint64(std::llround((0x48 + 0x30) * 500000.0 / 96)));
    QCOMPARE(song.events.back().status & 0xF0, 0x80);
}

// Tracks far longer than a few hundred events, with many events at the same time across
// tracks and system exclusive messages among them, whole and in packets: the song holds every
// event once, in time then track order, each message with its own bytes.
void MidiFileReaderTest::longTracksWithSystemExclusiveMergeWhole()
{
    constexpr int Tracks = 3;
    constexpr int EventsPerTrack = 700;
    // Where an event should come in the merged song: its tick, then its track, then its place in
    // that track.
    struct Expected {
        std::int64_t tick;
        int track;
        int index;
    };
    std::vector<Expected> expected;
    QList<QByteArray> tracks;
    for (int t = 0; t < Tracks; ++t) {
        QByteArray body;
        std::int64_t tick = 0;
        for (int i = 0; i < EventsPerTrack; ++i) {
            // Deltas of 0 to 4 ticks, each a single byte. In all three tracks every five events
            // advance 10 ticks, though in a different pattern, so the tracks stay side by side up
            // to tick 1400 and often share a tick.
            const int delta = (i * (t + 1) * 7) % 5;
            tick += delta;
            body.append(static_cast<char>(delta));
            // Data bytes hold seven bits, so the event's number is split in two: 300 becomes 44
            // and 2.
            const char index = static_cast<char>(i & 0x7F);
            const char high = static_cast<char>(i >> 7);
            if (i % 50 == 10) {
                // A whole message: the length of 5 covers four bytes of content and the closing
                // F7.
                body.append(QByteArray::fromHex("F0057D")).append(static_cast<char>(t)).append(index).append(high);
                body.append(QByteArray::fromHex("F7"));
            } else if (i % 50 == 30) {
                // The same content in two packets. The second has a delta of zero, so the message
                // still completes at the tick recorded for it.
                body.append(QByteArray::fromHex("F0027D")).append(static_cast<char>(t));
                body.append(QByteArray::fromHex("00F703")).append(index).append(high).append(QByteArray::fromHex("F7"));
            } else {
                // The upper part is raised by one because a velocity of zero would make the
                // note-on a note-off. The check below takes it off again: 44 | (3 - 1) << 7 is
                // 300.
                body.append(static_cast<char>(0x90 | t)).append(index).append(static_cast<char>(high + 1));
            }
            expected.push_back({tick, t, i});
        }
        tracks.append(chunk("MTrk", body + QByteArray::fromHex("00FF2F00")));
    }
    // The events were added track by track, each in its own order. A stable sort on the tick alone
    // keeps that order within a tick, which is the order the reader has to produce.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Expected& a, const Expected& b) { return a.tick < b.tick; });

    const MidiSong song = MidiFileReader::readBytes(file(1, Ppqn96, tracks));
    QCOMPARE(song.events.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const MidiEvent& event = song.events[n];
        const Expected& want = expected[n];
        int track = event.status & 0x0F;
        int index = event.data1 | (event.data2 - 1) << 7;
        // For a SysEx message the track and number read from the event above mean nothing and are
        // replaced by those in its bytes.
        if (event.status == 0xF0) {
            const std::span<const std::uint8_t> bytes = song.sysexOf(event);
            QCOMPARE(bytes.size(), std::size_t{4});
            QCOMPARE(bytes[0], std::uint8_t{0x7D});
            track = bytes[1];
            index = bytes[2] | bytes[3] << 7;
        }
        QCOMPARE(track, want.track);
        QCOMPARE(index, want.index);
        // The time is rounded once, from the whole tick count. Tick 2 is 10416.67, so 10417
        // microseconds; adding up two rounded ticks of 5208 would give 10416.
        QCOMPARE(event.microseconds, std::llround(static_cast<double>(want.tick) * 500000.0 / Ppqn96));
    }
}

void MidiFileReaderTest::filesOverTheSizeCapAreRefused()
{
    QByteArray bytes = file(0, Ppqn96, {track("00903C40")});
    // Bytes after the last track are accepted elsewhere, as in the row with 5000 of them, so here
    // only the size can be the reason for the refusal.
    bytes.append(QByteArray(MidiFileReader::MaximumFileBytes, '\0'));
    QVERIFY_THROWS_EXCEPTION(MidiFileError, MidiFileReader::readBytes(bytes));
}

void MidiFileReaderTest::unusableFileNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << QStringLiteral("no such file.mid");
    QTest::newRow("folder") << QStringLiteral("folder.mid");
    QTest::newRow("FIFO, which would block the open") << QStringLiteral("fifo.mid");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero.mid");
}

// Each row gets a fresh folder with all the special files in it. Opening a FIFO for reading waits
// until someone writes to it, and /dev/zero never ends, so a reader that simply opened and read
// these paths would hang or run without limit.
void MidiFileReaderTest::unusableFileNamesAreRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.mid")));
    QVERIFY(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.mid"))).constData(), 0600) == 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.mid"))));
    // An empty name has to stay empty. Joined to the folder it would name the folder instead,
    // which is another row's case.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    QVERIFY_THROWS_EXCEPTION(MidiFileError, MidiFileReader::readFile(path));
}

// Lengths are in seconds, to the millisecond, and are compared with a tolerance.
void MidiFileReaderTest::corpusGoodFilesHaveTheirListedLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("seconds");
    QTest::newRow("c major scale") << QStringLiteral("format0_c_major_scale.mid") << 4.000;
    QTest::newRow("pinball intro") << QStringLiteral("FORMAT0_TEMPO_CHANGES_RUNNING_STATUS_PINBALL_INTRO.MID") << 85.333;
    QTest::newRow("all GM sounds") << QStringLiteral("format0_long_all_gm_sounds.mid") << 352.000;
    QTest::newRow("380 tracks") << QStringLiteral("format1_long_380_tracks_crimson_default.mid") << 396.000;
    QTest::newRow("colossus") << QStringLiteral("format1_tempo_changes_running_status_liquidwar_colossus.mid") << 83.007;
    QTest::newRow("main theme") << QStringLiteral("format1_tempo_changes_yubatake_main_theme.mid") << 145.447;
    QTest::newRow("game over") << QStringLiteral("short_jingle_tempo_change_yubatake_game_over.mid") << 7.400;
    QTest::newRow("format 2, two sequences of 4.5 s") << QStringLiteral("format2_two_sequences.mid") << 9.000;
    QTest::newRow("karaoke") << QStringLiteral("karaoke_text_events.kar") << 10.600;
    QTest::newRow("lyrics") << QStringLiteral("lyrics_meta_events.mid") << 2.495;
    QTest::newRow("GM system on") << QStringLiteral("sysex_gm_system_on_very_short.mid") << 0.500;
    QTest::newRow("GS drum part") << QStringLiteral("sysex_gs_drum_part_change.mid") << 6.000;
    QTest::newRow("empty song") << QStringLiteral("empty_song_end_of_track_only.mid") << 0.000;
    QTest::newRow("SMPTE offset") << QStringLiteral("smpte_offset_meta_event.mid") << 4.000;
}

void MidiFileReaderTest::corpusGoodFilesHaveTheirListedLength()
{
    QFETCH(QString, name);
    QFETCH(double, seconds);
    const QString path = corpusFile("good/" + name);
    // A checkout without the corpus skips the row instead of failing it.
    if (!QFileInfo::exists(path))
        QSKIP("the file is only in the shared MIDI corpus");
    const MidiSong song = MidiFileReader::readFile(path);
    // The larger of 20 ms and half a per cent. The two meet at 4 s: a song of 352 s may be off by
    // 1.76 s, while the empty one still has 20 ms.
    const double tolerance = std::max(0.020, seconds * 0.005);
    QVERIFY2(std::abs(song.endMicroseconds / 1e6 - seconds) <= tolerance,
             qPrintable(QStringLiteral("%1 s").arg(song.endMicroseconds / 1e6)));
}

void MidiFileReaderTest::corpusBadFilesAreRefusedUnlessPlayersAcceptThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("seconds");  // negative: refused
    const char* refused[] = {
        "zero_length.mid",
        "not_midi_plain_text.mid",
        "header_magic_MT0d.mid",
        "header_length_22_instead_of_6.mid",
        "header_smpte_division_invalid_fps.mid",
        "track_magic_mTrk_no_valid_track.mid",
    };
    // These rows are named after their files, and the -1 marks them as refused. The rows below
    // carry the length the reader should still find in a damaged file.
    for (const char* name : refused)
        QTest::newRow(name) << QString::fromLatin1(name) << -1.0;
    QTest::newRow("trailing_garbage_extra_byte.mid") << QStringLiteral("trailing_garbage_extra_byte.mid") << 4.0;
    QTest::newRow("truncated_missing_last_byte.mid") << QStringLiteral("truncated_missing_last_byte.mid") << 4.0;
    QTest::newRow("header_says_2_tracks_file_has_1.mid") << QStringLiteral("header_says_2_tracks_file_has_1.mid") << 2.0;
    QTest::newRow("track_length_16MB_past_eof.mid") << QStringLiteral("track_length_16MB_past_eof.mid") << 2.0;
    QTest::newRow("running_status_after_sysex.mid") << QStringLiteral("running_status_after_sysex.mid") << 4.0;
    QTest::newRow("illegal_status_bytes_f1_to_fe.mid") << QStringLiteral("illegal_status_bytes_f1_to_fe.mid") << 4.0;
}

void MidiFileReaderTest::corpusBadFilesAreRefusedUnlessPlayersAcceptThem()
{
    QFETCH(QString, name);
    QFETCH(double, seconds);
    const QString path = corpusFile("bad/" + name);
    if (!QFileInfo::exists(path))
        QSKIP("the file is only in the shared MIDI corpus");
    // Files that are accepted must have their listed length without the tolerance used for the
    // good ones; QCOMPARE allows doubles only a tiny rounding difference.
    if (seconds < 0)
        QVERIFY_THROWS_EXCEPTION(MidiFileError, MidiFileReader::readFile(path));
    else
        QCOMPARE(MidiFileReader::readFile(path).endMicroseconds / 1e6, seconds);
}

// No application object is created, so the reader has to work without one.
QTEST_APPLESS_MAIN(MidiFileReaderTest)
#include "tst_midifilereader.moc"
