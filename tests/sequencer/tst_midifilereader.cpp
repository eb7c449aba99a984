/*
 * Builds Standard MIDI Files as byte strings, feeds them to MidiFileReader and compares the
 * events, their microsecond times and the end of the song with values worked out by hand. A slot
 * ending in _data lays out rows, and the slot of the same name without it runs once for each row.
 * Refusal is expected as a thrown MidiFileError. Cases built in memory go through readBytes;
 * awkward file names and the shared corpus go through readFile, and corpus rows are skipped where
 * their file is absent. The tests share no state, so none relies on another having run.
 */
#include "Corpus.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <sys/stat.h>

using namespace midibytes;

namespace {

// 96 ticks per quarter at the default 120 bpm: one tick is 5208.33 microseconds, 96 ticks half a second.
constexpr std::uint16_t Ppqn96 = 96;

// Keeps the order of the song's events, so a comparison with a sorted list also checks how the
// tracks were merged. The velocity is not looked at: a note-on of velocity 0 would be counted too.
std::vector<std::int64_t> noteOnTimes(const MidiSong& song)
{
    std::vector<std::int64_t> times;
    for (const MidiEvent& event : song.events)
        if ((event.status & 0xF0) == 0x90)
            times.push_back(event.microseconds);
    return times;
}

}  // namespace

class MidiFileReaderTest : public QObject {
    Q_OBJECT
private slots:
    void acceptedFilesGiveTheirEventsAndEnd_data();
    void acceptedFilesGiveTheirEventsAndEnd();
    void refusedFiles_data();
    void refusedFiles();
    void runningStatusCarriesTheLastChannelStatus();
    void systemExclusiveKeepsItsBytesWithoutFramingBytes();
    void aTempoChangeInALaterTrackAppliesToAllTracks();
    void formatTwoPlaysItsSequencesOneAfterAnother();
    void threeHundredAndEightyTracksOfOneNoteEach();
    void filesOverTheSizeCapAreRefused();
    void unusableFileNamesAreRefused_data();
    void unusableFileNamesAreRefused();
    void corpusGoodFilesHaveTheirListedLength_data();
    void corpusGoodFilesHaveTheirListedLength();
    void corpusBadFilesAreRefusedUnlessPlayersAcceptThem_data();
    void corpusBadFilesAreRefusedUnlessPlayersAcceptThem();
};

void MidiFileReaderTest::acceptedFilesGiveTheirEventsAndEnd_data()
{
    // Column names and types must match the QFETCH lines of the test, which is why the times below
    // are wrapped in qint64: a plain int would not fit the column's type.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("events");
    QTest::addColumn<qint64>("endMicroseconds");

    // Two notes of 0x60 = 96 ticks each, one after the other: 192 ticks, or 1000000 microseconds
    // at the default tempo.
    const QByteArray scale = track("00903C40 60803C00 00903E40 60803E00");
    QTest::newRow("format 0, two notes") << file(0, Ppqn96, {scale}) << 4 << qint64(1000000);
    QTest::newRow("format 1, one track") << file(1, Ppqn96, {scale}) << 4 << qint64(1000000);
    QTest::newRow("empty track") << file(0, Ppqn96, {track("")}) << 0 << qint64(0);
    // The delta 81 40 is 1 * 128 + 64 = 192 ticks. Counted from the note-off at 500000, it puts
    // End of Track at 1500000, so silence at the end belongs to the song's length.
    QTest::newRow("end is the last event, End of Track included")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C40 60803C00 8140FF2F00"))}) << 2 << qint64(1500000);
    // With no End of Track the last event gives the end: 96 ticks, 500000 microseconds.
    QTest::newRow("track without End of Track")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C40 60803C00"))}) << 2 << qint64(500000);
    // 80 80 80 00 spells zero in four bytes, the most a delta time may take; the same zero in five
    // bytes is among the refused files.
    QTest::newRow("four-byte delta time") << file(0, Ppqn96, {track("80808000 903C40")}) << 1 << qint64(0);
    // FF FF FF 7F is 268435455 ticks, the largest value four bytes of seven bits hold. At 96 ticks
    // a quarter that is about 1.4 billion milliseconds, which still fits a signed 32-bit count.
    QTest::newRow("longest delta time")
        << file(0, Ppqn96, {track("FFFFFF7F 903C40")}) << 1 << qint64(std::llround(268435455.0 * 500000 / 96));
    // The division's high byte E7 is -25, its low byte 0x28 is 40: 25 * 40 = 1000 ticks a second.
    // The delta 87 68 is 7 * 128 + 104 = 1000 ticks, so one second.
    QTest::newRow("SMPTE 25 fps, 40 ticks per frame: a tick is a millisecond")
        << file(0, 0xE728, {track("00903C40 8768803C00")}) << 2 << qint64(1000000);
    // 24 frames of one tick make a second, and the delta 0x18 is 24. Were the Set Tempo obeyed,
    // the time would no longer depend on the frame rate alone.
    QTest::newRow("SMPTE 24 fps ignores Set Tempo")
        << file(0, 0xE801, {track("00FF5103 0F4240 18903C40")}) << 1 << qint64(1000000);
    // The byte E3, or -29, stands for 30000/1001 frames a second, not 29: 30 frames then last
    // 1.001 s.
    QTest::newRow("SMPTE 29.97 fps (drop frame)")
        << file(0, 0xE301, {track("1E903C40")}) << 1 << qint64(1001000);
    QTest::newRow("SMPTE 30 fps") << file(0, 0xE202, {track("3C903C40")}) << 1 << qint64(1000000);
    // 03D090 is 250000 microseconds a quarter, and the note comes one quarter later.
    QTest::newRow("Set Tempo halves the time")
        << file(0, Ppqn96, {track("00FF5103 03D090 60903C40")}) << 1 << qint64(250000);
    QTest::newRow("unknown chunk before the track is skipped")
        << header(0, 1, Ppqn96) + chunk("XFIH", "anything") + track("00903C40") << 1 << qint64(0);
    // The header declares eight bytes where six are used. The reader must go on from the declared
    // length, or it would look for the track two bytes too early.
    QTest::newRow("header longer than six bytes")
        << chunk("MThd", QByteArray::fromHex("0000 0001 0060 0000")) + track("00903C40") << 1 << qint64(0);
    // A single byte is too short to be a chunk head and is passed over. A whole chunk head whose
    // contents do not fit is refused instead, as a row of refusedFiles_data shows.
    QTest::newRow("one stray byte after the last chunk") << file(0, Ppqn96, {scale}) + "*" << 4 << qint64(1000000);
    QTest::newRow("unknown chunk after the last track")
        << file(0, Ppqn96, {scale}) + chunk("XFKM", "meta") << 4 << qint64(1000000);
    // F1 and F2 would be refused as status bytes if reading went on past End of Track.
    QTest::newRow("bytes after End of Track in the chunk are not read")
        << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00FF2F00 F1F2"))}) << 0 << qint64(0);
    // The one event counted is the SysEx, which enters the list with status F0. The two meta
    // events, a name and an empty one, leave nothing there.
    QTest::newRow("meta and SysEx events are not sent")
        << file(0, Ppqn96, {track("00FF0304 6E616D65 00F00241F7 00FF7F00")}) << 1 << qint64(0);
    // F7 opens a packet here with no unfinished F0 before it. The one event left is the note that
    // follows.
    QTest::newRow("escape packet without an open SysEx is dropped")
        << file(0, Ppqn96, {track("00F701F8 00903C40")}) << 1 << qint64(0);
}

void MidiFileReaderTest::acceptedFilesGiveTheirEventsAndEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, events);
    QFETCH(qint64, endMicroseconds);
    const MidiSong song = MidiFileReader::readBytes(bytes);
    QCOMPARE(static_cast<int>(song.events.size()), events);
    QCOMPARE(song.endMicroseconds, endMicroseconds);
    // Starting at 1 leaves songs of no event or one event without a comparison. Equal times are
    // allowed, as notes may start together.
    for (std::size_t i = 1; i < song.events.size(); ++i)
        QVERIFY(song.events[i - 1].microseconds <= song.events[i].microseconds);
}

void MidiFileReaderTest::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // This track is good by itself, so a row that uses it is refused for the header, length or
    // count put around it.
    const QByteArray note = track("00903C40");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("not a midi file");
    QTest::newRow("wrong header id") << chunk("MT0d", QByteArray::fromHex("000000010060")) + note;
    QTest::newRow("header cut short") << QByteArray::fromHex("4D546864 00000006 0000");
    // Four bytes hold the format and the track count but leave no room for the division.
    QTest::newRow("header length under six") << chunk("MThd", QByteArray::fromHex("00000001")) + note;
    QTest::newRow("header length past the end") << QByteArray::fromHex("4D546864 00000016 0000 0001 0060");
    QTest::newRow("format 3") << file(3, Ppqn96, {note});
    QTest::newRow("no tracks declared") << header(1, 0, Ppqn96);
    QTest::newRow("format 0 with two tracks") << file(0, Ppqn96, {note, note});
    QTest::newRow("fewer tracks than declared") << header(1, 2, Ppqn96) + note;
    // Chunk names are compared with their case: mTrk is an unknown chunk, which leaves the one
    // declared track unfound.
    QTest::newRow("only an unknown chunk where the track should be") << header(0, 1, Ppqn96) + chunk("mTrk", "x");
    // 0x0100003B declares over 16 million bytes where eight follow.
    QTest::newRow("track length past the end")
        << header(0, 1, Ppqn96) + QByteArray::fromHex("4D54726B 0100003B 00903C40 00FF2F00");
    QTest::newRow("last byte missing") << file(0, Ppqn96, {note}).chopped(1);
    QTest::newRow("chunk after the tracks that does not fit")
        << file(0, Ppqn96, {note}) + QByteArray::fromHex("58464B4D 00001000 00");
    QTest::newRow("zero ticks per quarter") << file(0, 0, {note});
    QTest::newRow("SMPTE -16 fps") << file(0, 0xF060, {note});
    // 25 frames of zero ticks would make a tick's length a division by zero, as zero ticks per
    // quarter would.
    QTest::newRow("SMPTE zero ticks per frame") << file(0, 0xE700, {note});
    QTest::newRow("running status with none in force") << file(0, Ppqn96, {track("003C40")});
    // A SysEx event cancels running status, so 3E has no status to belong to although a note-on
    // came earlier. The row after it shows the same for meta events.
    QTest::newRow("running status after SysEx") << file(0, Ppqn96, {track("00903C40 00F00241F7 003E40")});
    QTest::newRow("running status after a meta event") << file(0, Ppqn96, {track("00903C40 00FF0100 003E40")});
    QTest::newRow("five-byte delta time") << file(0, Ppqn96, {track("8080808000 903C40")});
    QTest::newRow("status byte where a data byte belongs") << file(0, Ppqn96, {track("00903C90")});
    QTest::newRow("event runs past its chunk") << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00903C"))});
    QTest::newRow("meta length past its chunk") << file(0, Ppqn96, {chunk("MTrk", QByteArray::fromHex("00FF0110 41"))});
    // One tick a quarter and 16777215 microseconds a quarter: 268435455 ticks come to about 4.5e12
    // milliseconds, far over the 32-bit limit of about 2.1e9.
    QTest::newRow("longer than 32-bit milliseconds") << file(0, 1, {track("00FF5103 FFFFFF FFFFFF7F 903C40")});
    QTest::newRow("format 2 sequences adding up to too long")
        << file(2, 1, QList<QByteArray>(200, track("00FF5103 FFFFFF FFFFFF7F 903C40")));
    QTest::newRow("Set Tempo of two bytes") << file(0, Ppqn96, {track("00FF5102 0000")});
    // F0 and F7 are left out because they open SysEx packets, and FF because it opens a meta
    // event; each remaining status from F1 to FE gets a row of its own.
    for (const char* status : {"F1", "F2", "F3", "F4", "F5", "F6", "F8", "F9", "FA", "FB", "FC", "FD", "FE"})
        QTest::newRow(qPrintable(QStringLiteral("status %1").arg(QLatin1String(status))))
            << file(0, Ppqn96, {track(qPrintable(QStringLiteral("00%1 0000").arg(QLatin1String(status))))});
}

void MidiFileReaderTest::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    // Another type of exception fails the row as surely as none at all.
    QVERIFY_THROWS_EXCEPTION(MidiFileError, MidiFileReader::readBytes(bytes));
}

void MidiFileReaderTest::runningStatusCarriesTheLastChannelStatus()
{
    // Delta times stand between the events even under running status: 00 3E 41 is a delta of zero
    // and two data bytes under 91. After C1 one data byte is enough, so 00 06 is a whole event;
    // taking two would swallow the next delta.
    const MidiSong song = MidiFileReader::readBytes(file(0, Ppqn96, {track("00913C40 003E41 00C105 0006 00E10040")}));
    QCOMPARE(song.events.size(), std::size_t{5});
    QCOMPARE(song.events[1].status, std::uint8_t{0x91});
    QCOMPARE(song.events[1].data1, std::uint8_t{0x3E});
    QCOMPARE(song.events[1].data2, std::uint8_t{0x41});
    QCOMPARE(song.events[3].status, std::uint8_t{0xC1});
    QCOMPARE(song.events[3].data1, std::uint8_t{0x06});
    QCOMPARE(song.events[4].data2, std::uint8_t{0x40});
}

void MidiFileReaderTest::systemExclusiveKeepsItsBytesWithoutFramingBytes()
{
    // The second message comes in two packets: F0 without its F7, then an F7 continuation.
    const MidiSong song = MidiFileReader::readBytes(
        file(0, Ppqn96, {track("00F0057E7F0901F7 00F0024110 60F70242F7")}));
    QCOMPARE(song.events.size(), std::size_t{2});
    // Events hold an offset and a length into the one sysexBytes buffer of the song. The bytes are
    // copied out here for comparison.
    auto bytesOf = [&](const MidiEvent& e) {
        return QByteArray(reinterpret_cast<const char*>(song.sysexBytes.data() + e.sysexOffset),
                          static_cast<qsizetype>(e.sysexLength));
    };
    QCOMPARE(song.events[0].status, std::uint8_t{0xF0});
    QCOMPARE(bytesOf(song.events[0]), QByteArray::fromHex("7E7F0901"));
    QCOMPARE(bytesOf(song.events[1]), QByteArray::fromHex("411042"));
    // The message takes the time of the packet that completes it: its F0 part is at 0, its F7 part
    // 96 ticks later.
    QCOMPARE(song.events[1].microseconds, qint64(500000));
}

void MidiFileReaderTest::aTempoChangeInALaterTrackAppliesToAllTracks()
{
    // Track 2 doubles the tempo after one quarter; track 1's notes after it come twice as soon.
    const MidiSong song = MidiFileReader::readBytes(file(1, Ppqn96, {
        track("00903C40 60903D40 60903E40"),
        track("60FF5103 03D090"),
    }));
    // The third note is 96 ticks after the change, which now last 250000 microseconds: 500000 +
    // 250000. The outer parentheses keep the list's commas from splitting the macro's arguments.
    QCOMPARE(noteOnTimes(song), (std::vector<std::int64_t>{0, 500000, 750000}));
    QCOMPARE(song.endMicroseconds, qint64(750000));
}

void MidiFileReaderTest::formatTwoPlaysItsSequencesOneAfterAnother()
{
    // Each sequence keeps its own tempo: the second one's Set Tempo does not touch the first.
    const MidiSong song = MidiFileReader::readBytes(file(2, Ppqn96, {
        track("00903C40 60803C00"),
        track("00FF5103 03D090 00903E40 60803E00"),
    }));
    QCOMPARE(noteOnTimes(song), (std::vector<std::int64_t>{0, 500000}));
    // The second sequence starts at the first one's end, 500000, and its 96 ticks at the doubled
    // tempo add 250000.
    QCOMPARE(song.endMicroseconds, qint64(750000));
}

void MidiFileReaderTest::threeHundredAndEightyTracksOfOneNoteEach()
{
    QList<QByteArray> tracks;
    for (int i = 0; i < 380; ++i) {
        // Starts are staggered at 0, 24, 48 and 72 ticks, so the merge meets both equal and
        // differing times. Padding matters for 0, which would otherwise be a single hex digit;
        // keys run from 36 to 95 and need none.
        const QByteArray delta = QByteArray::number(i % 4 * 0x18, 16).rightJustified(2, '0');
        const QByteArray key = QByteArray::number(36 + i % 60, 16);
        tracks.append(track(delta + "9" + QByteArray::number(i % 16, 16) + key + "40 30" + "8" +
                            QByteArray::number(i % 16, 16) + key + "00"));
    }
    const MidiSong song = MidiFileReader::readBytes(file(1, Ppqn96, tracks));
    QCOMPARE(song.events.size(), std::size_t{760});
    QCOMPARE(noteOnTimes(song).size(), std::size_t{380});
    // The latest notes start at 0x48 = 72 ticks and last 0x30 = 48: 120 ticks, or 625000
    // microseconds.
    QCOMPARE(song.endMicroseconds, qint64(std::llround((0x48 + 0x30) * 500000.0 / 96)));
    QCOMPARE(song.events.back().status & 0xF0, 0x80);
}

void MidiFileReaderTest::filesOverTheSizeCapAreRefused()
{
    QByteArray bytes = file(0, Ppqn96, {track("00903C40")});
    // The padding alone is as long as the cap, so with the song in front the total is over it.
    bytes.append(QByteArray(MidiFileReader::MaximumFileBytes, '\0'));
    QVERIFY_THROWS_EXCEPTION(MidiFileError, MidiFileReader::readBytes(bytes));
}

void MidiFileReaderTest::unusableFileNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << QStringLiteral("no such file.mid");
    QTest::newRow("folder") << QStringLiteral("folder.mid");
    // Opening a FIFO to read waits until somebody opens it to write, and nobody does here: the
    // reader has to look at the kind of file first.
    QTest::newRow("FIFO, which would block the open") << QStringLiteral("fifo.mid");
    // /dev/zero never comes to an end, so reading it whole would not finish.
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero.mid");
}

void MidiFileReaderTest::unusableFileNamesAreRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    // Each row makes all three obstacles in a fresh folder, which is removed with dir; the missing
    // file is simply not made.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.mid")));
    QVERIFY(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.mid"))).constData(), 0600) == 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.mid"))));
    // An empty name must reach the reader as an empty path, not joined to the temporary folder.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    QVERIFY_THROWS_EXCEPTION(MidiFileError, MidiFileReader::readFile(path));
}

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
    if (!QFileInfo::exists(path))
        QSKIP("the shared MIDI corpus is not here");
    const MidiSong song = MidiFileReader::readFile(path);
    // Half a percent, but at least 20 ms: the floor applies up to 4 s, while 352 s allows 1.76 s.
    const double tolerance = std::max(0.020, seconds * 0.005);
    QVERIFY2(std::abs(song.endMicroseconds / 1e6 - seconds) <= tolerance,
             qPrintable(QStringLiteral("%1 s").arg(song.endMicroseconds / 1e6)));
}

void MidiFileReaderTest::corpusBadFilesAreRefusedUnlessPlayersAcceptThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    const char* refused[] = {
        "zero_length.mid", "not_midi_plain_text.mid", "header_magic_MT0d.mid",
        "header_length_22_instead_of_6.mid", "header_smpte_division_invalid_fps.mid",
        "header_says_2_tracks_file_has_1.mid", "track_magic_mTrk_no_valid_track.mid",
        "track_length_16MB_past_eof.mid", "truncated_missing_last_byte.mid",
        "illegal_status_bytes_f1_to_fe.mid", "running_status_after_sysex.mid",
    };
    for (const char* name : refused)
        QTest::newRow(name) << QString::fromLatin1(name) << false;
    QTest::newRow("trailing_garbage_extra_byte.mid") << QStringLiteral("trailing_garbage_extra_byte.mid") << true;
}

void MidiFileReaderTest::corpusBadFilesAreRefusedUnlessPlayersAcceptThem()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QString path = corpusFile("bad/" + name);
    if (!QFileInfo::exists(path))
        QSKIP("the shared MIDI corpus is not here");
    // An accepted file must also keep its full four seconds, so the extra byte may not cost it any
    // events at the end.
    if (accepted)
        QCOMPARE(MidiFileReader::readFile(path).endMicroseconds, qint64(4000000));
    else
        QVERIFY_THROWS_EXCEPTION(MidiFileError, MidiFileReader::readFile(path));
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(MidiFileReaderTest)
#include "tst_midifilereader.moc"
