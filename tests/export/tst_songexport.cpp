/*
 * Exports a short MIDI phrase to audio files and checks what lands on disk. The set-up slot writes
 * the phrase, exports it once as WAV and keeps the decoded samples in the fixture. The tests for
 * the device's render, FLAC and Ogg measure against those samples, so they depend on that first
 * export having succeeded. The remaining tests drive exports that are cancelled or fail, and look
 * at the target and its folder afterwards.
 */
#include "AudioFileWriter.h"
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "SongExport.h"
#include "Soundfonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace midibytes;

namespace {

// A piano phrase with a drum, a program change and reverb, whose last note rings on past the
// song's end, so that the file's release is heard too.
QByteArray phrase()
{
    // Format 1 with 96 ticks a quarter, so 0x30 is an eighth note. Controller 0x5B on the first
    // track is the reverb send, raised to full just before the last note. The drum track uses
    // status 0x99, which is MIDI channel 10.
    return file(1, 96, {
        track("00C000 00903C64 30903E64 30904064 60803C00 00803E00 00804000 00B05B7F 00904364 60804300"),
        track("00993C7F 30893C00 30992A64 30892A00"),
    });
}

// Gives back the full path of the new file, or an empty string when it could not be opened or was
// written short. The file is closed as the function returns, so the bytes have left the buffer
// before a caller uses the path.
QString write(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

// The 16-bit stereo samples of an audio file, interleaved; empty where it cannot be read.
std::vector<short> samplesOf(const QString& path, SF_INFO* info = nullptr)
{
    // libsndfile expects a zeroed format when it opens a file for reading, hence the braces here
    // and in the callers that pass their own info.
    SF_INFO local{};
    SF_INFO& format = info ? *info : local;
    SNDFILE* sound = sf_open(QFile::encodeName(path).constData(), SFM_READ, &format);
    if (!sound)
        return {};
    std::vector<short> samples(static_cast<std::size_t>(format.frames * format.channels));
    // The read counts frames, not samples, and may give fewer than the header promised. Resizing
    // to the returned count times the channels drops the unread zeros at the end.
    samples.resize(static_cast<std::size_t>(sf_readf_short(sound, samples.data(), format.frames) * format.channels));
    sf_close(sound);
    return samples;
}

// What the device renders for the song through an output that renders on the test's thread,
// block by block as the export does, in the file's 16 bits.
std::vector<short> offlineRender(const QString& song, std::size_t frames)
{
    // The test keeps its own handle on the output, because it has to ask for blocks after the
    // device has been given it.
    auto output = std::make_shared<ManualAudioOutput>(songexport::SampleRate);
    SequencerDevice::Options options;
    options.output = output;
    options.soundfont = smallSoundfont();
    SequencerDevice device(options);
    device.setFileName(song);
    device.setCommand(QStringLiteral("Open"));
    // An empty result makes the caller's comparison of sizes fail, so a song that never gets ready
    // cannot pass for a match.
    if (!device.waitUntilReady(60000))
        return {};
    device.setCommand(QStringLiteral("Play"));
    std::vector<short> samples;
    while (samples.size() < frames * 2) {
        output->render(songexport::BlockFrames);
        for (int i = 0; i < songexport::BlockFrames; ++i) {
            samples.push_back(AudioFileWriter::pcm16(output->left()[i]));
            samples.push_back(AudioFileWriter::pcm16(output->right()[i]));
        }
    }
    // Whole blocks are rendered, so the last one may overshoot the wanted length; the surplus is
    // cut off here. Each frame takes two samples, left then right.
    samples.resize(frames * 2);
    return samples;
}

// Runs an export with the small test soundfont. Without a cancel flag it uses a static one that
// stays false. Both branches of the conditional are const lvalues of one type, so it yields a
// reference; an atomic could not be copied.
songexport::Result exportSong(const QString& song, const QString& target, std::function<void(double)> progress = {},
                              const std::atomic<bool>* cancel = nullptr)
{
    static const std::atomic<bool> never{false};
    return songexport::run({song, target, smallSoundfont()}, cancel ? *cancel : never, progress);
}

}  // namespace

// Qt Test calls initTestCase before the other slots and skips them if it fails, so they can rely
// on the shared members being filled.
class SongExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_song = write(m_folder, QStringLiteral("phrase.mid"), phrase());
        QVERIFY(!m_song.isEmpty());
        m_wav = m_folder.filePath(QStringLiteral("phrase.wav"));
        const songexport::Result result = exportSong(m_song, m_wav);
        QCOMPARE(result.outcome, songexport::Outcome::Written);
        SF_INFO info{};
        m_wavSamples = samplesOf(m_wav, &info);
        QCOMPARE(info.samplerate, songexport::SampleRate);
        QCOMPARE(info.channels, 2);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }

    void wavHoldsTheSongAndItsRelease()
    {
        // 2.5 quarters at 120 beats a minute, then the release, then a silent block.
        const std::size_t frames = m_wavSamples.size() / 2;
        QVERIFY2(frames > std::size_t{songexport::SampleRate} * 5 / 4, qPrintable(QString::number(frames)));
        QVERIFY(frames < std::size_t{songexport::SampleRate} * (1 + songexport::LongestTailMs / 1000));
        // 100 out of 32767 is about 50 dB below full scale, enough to tell notes from near
        // silence.
        const auto loud = [](short s) { return s > 100 || s < -100; };
        QVERIFY(std::any_of(m_wavSamples.begin(), m_wavSamples.end(), loud));
        // Two samples a frame, so this is the start of the file's last block. A failed length
        // check above has already returned, which keeps an empty vector from reaching this
        // subtraction.
        const auto last = m_wavSamples.end() - 2 * songexport::BlockFrames;
        QVERIFY(std::all_of(last, m_wavSamples.end(), [](short s) { return s == 0; }));
    }

    void wavEqualsTheDevicesOfflineRender()
    {
        const std::vector<short> rendered = offlineRender(m_song, m_wavSamples.size() / 2);
        QCOMPARE(rendered.size(), m_wavSamples.size());
        // The sizes are equal by now, so one index serves both vectors. Index 7, for example, is
        // reported as sample 3 of channel 1, the right one.
        for (std::size_t i = 0; i < rendered.size(); ++i)
            if (rendered[i] != m_wavSamples[i])
                QFAIL(qPrintable(QStringLiteral("sample %1 of channel %2: %3 in the file, %4 rendered")
                                     .arg(i / 2).arg(i % 2).arg(m_wavSamples[i]).arg(rendered[i])));
    }

    void flacReadsBackAsTheWav()
    {
        const QString flac = m_folder.filePath(QStringLiteral("phrase.flac"));
        QCOMPARE(exportSong(m_song, flac).outcome, songexport::Outcome::Written);
        SF_INFO info{};
        const std::vector<short> samples = samplesOf(flac, &info);
        QCOMPARE(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        // FLAC is lossless, so the samples must match exactly.
        QVERIFY(samples == m_wavSamples);
    }

    void oggHoldsAsManyFramesAsTheWav()
    {
        // The capitals check that the kind of file is chosen from the suffix whatever its case.
        const QString ogg = m_folder.filePath(QStringLiteral("Phrase.OGG"));
        QCOMPARE(exportSong(m_song, ogg).outcome, songexport::Outcome::Written);
        SF_INFO info{};
        const std::vector<short> samples = samplesOf(ogg, &info);
        QCOMPARE(info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        // Vorbis is lossy, so only the length and the presence of sound can be compared, not the
        // samples.
        QCOMPARE(samples.size(), m_wavSamples.size());
        QVERIFY(std::any_of(samples.begin(), samples.end(), [](short s) { return s > 100; }));
    }

    // Whatever stops an export, the target stays as it was and nothing is left beside it.
    void anUnfinishedExportLeavesNothing_data()
    {
        QTest::addColumn<QString>("songName");
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<bool>("cancelAtOnce");
        QTest::addColumn<bool>("cancelMidway");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reasonNames");
        // The outcome travels through the table as an int and is cast back to one for the
        // comparison. An empty reasonNames means that the reason is not looked at.
        const int cancelled = int(songexport::Outcome::Cancelled);
        const int failed = int(songexport::Outcome::Failed);
        QTest::newRow("cancelled before the first block") << "long.mid" << "old.wav" << true << false << cancelled << "";
        QTest::newRow("cancelled midway") << "long.mid" << "old.flac" << false << true << cancelled << "";
        QTest::newRow("not a MIDI file") << "notmidi.mid" << "old.wav" << false << false << failed << "notmidi.mid";
        QTest::newRow("no such song") << "missing.mid" << "old.wav" << false << false << failed << "missing.mid";
        QTest::newRow("a kind of file not known") << "long.mid" << "old.mp3" << false << false << failed << "old.mp3";
    }

    void anUnfinishedExportLeavesNothing()
    {
        QFETCH(QString, songName);
        QFETCH(QString, targetName);
        QFETCH(bool, cancelAtOnce);
        QFETCH(bool, cancelMidway);
        QFETCH(int, outcome);
        QFETCH(QString, reasonNames);
        QTemporaryDir folder;
        // Ten seconds of one long note: several progress reports.
        write(folder, QStringLiteral("long.mid"), file(0, 96, {track("00903C64 8E00803C00")}));
        write(folder, QStringLiteral("notmidi.mid"), QByteArray("RIFF not a song"));
        const QByteArray old("the file that was there");
        const QString target = write(folder, targetName, old);
        // Hidden files are listed too, so a temporary file with a leading dot would show up as a
        // difference.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);

        // When already true here, the flag is set before the export starts. Otherwise the progress
        // callback may set it during the first report.
        std::atomic<bool> cancel{cancelAtOnce};
        int reports = 0;
        const songexport::Result result = exportSong(folder.filePath(songName), target, [&](double) {
            ++reports;
            if (cancelMidway)
                cancel = true;
        }, &cancel);
        QCOMPARE(int(result.outcome), outcome);
        if (!reasonNames.isEmpty())
            QVERIFY2(result.reason.contains(reasonNames), qPrintable(result.reason));
        // Exactly one report shows that the export looks at the flag again before it reports a
        // second time.
        if (cancelMidway)
            QCOMPARE(reports, 1);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), old);
    }

    void anUnloadableSoundfontIsNamed()
    {
        QTemporaryDir folder;
        // The length is given because the literal holds zero bytes and would otherwise end at the
        // first. The RIFF size of 4 covers just the "sfbk" kind, so the file has a valid start but
        // no chunks.
        const QString soundfont = write(folder, QStringLiteral("broken.sf2"), QByteArray("RIFF\x04\0\0\0sfbk", 12));
        const std::atomic<bool> never{false};
        const QString target = folder.filePath(QStringLiteral("out.wav"));
        // Calls run() directly, since exportSong() always passes the working soundfont.
        const songexport::Result result = songexport::run({m_song, target, soundfont}, never, {});
        QCOMPARE(result.outcome, songexport::Outcome::Failed);
        QVERIFY2(result.reason.contains(soundfont), qPrintable(result.reason));
        QVERIFY(!QFile::exists(target));
    }

private:
    QTemporaryDir m_folder;
    QString m_song;
    QString m_wav;
    std::vector<short> m_wavSamples;
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(SongExportTest)
#include "tst_songexport.moc"
