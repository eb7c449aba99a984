/*
 * Checks that wave images decode to interleaved float samples at the output's rate and channel
 * count, and that the player queues them, replaces them and closes its output. The decoding tests
 * need no audio device and look only at the returned samples. The player tests choose SDL's driver
 * through the environment before they make a player, then follow the sound by queuedBytes() and
 * outputOpen(). Input that cannot be decoded yields an empty optional from the decoder and false
 * from play().
 */
#include "SdlWavePlayer.h"
#include "WaveBytes.h"
#include "WaveDecoder.h"

#include <QTest>

#include <cmath>
#include <cstring>

// SDL's dummy audio driver plays in real time into nothing, so queued sound
// only ever shrinks while a test looks at it.
class TestWavePlayer : public QObject {
    Q_OBJECT

private slots:
    void decodesTheCommonForms_data();
    void decodesTheCommonForms();
    void decodesSampleValuesExactly();
    void rejectsBytesThatAreNoWave_data();
    void rejectsBytesThatAreNoWave();
    void refusesASoundTooLongToConvert();
    void noAudioOutputPlaysNothingAndFailsNothing();
    void playsAndANewCallReplacesTheSound();
    void outputClosesOnceTheSoundHasPlayed();
};

namespace {

// Packs the floats' raw bytes in the machine's own byte order, as sample data for a float wave.
QByteArray floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float v : values)
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}

} // namespace

void TestWavePlayer::decodesTheCommonForms_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<double>("seconds");

    // 8-bit PCM is unsigned, so silence is the middle value 0x80, not zero. One byte per frame
    // makes 11025 bytes one second at 11025 Hz.
    QTest::newRow("PCM 8 bit mono 11025 Hz") << waveImage(WavePcm, 8, 1, 11025, QByteArray(11025, '\x80')) << 1.0;
    QTest::newRow("PCM 16 bit stereo 44100 Hz") << silence16(2, 44100, 22050) << 0.5;
    QTest::newRow("PCM 16 bit mono 22050 Hz") << silence16(1, 22050, 22050) << 1.0;
    QTest::newRow("PCM 16 bit stereo 48000 Hz") << silence16(2, 48000, 4800) << 0.1;
    QTest::newRow("float mono 32000 Hz") << waveImage(WaveFloat, 32, 1, 32000, QByteArray(32000 * 4, '\0')) << 1.0;
}

void TestWavePlayer::decodesTheCommonForms()
{
    QFETCH(QByteArray, image);
    QFETCH(double, seconds);

    const auto samples = decodeWaveImage(image);
    QVERIFY(samples.has_value());
    // The vector holds one float per channel and frame, so its size is divided by the channel
    // count to get frames.
    const double frames = double(samples->size()) / OutputChannels;
    // Changing the rate may gain or lose a few frames at the ends, so one percent is allowed: a
    // sound of 0.5 seconds may be 0.005 seconds off.
    QVERIFY2(std::abs(frames - seconds * OutputSampleRate) <= 0.01 * seconds * OutputSampleRate,
             qPrintable(QString::number(frames)));
}

void TestWavePlayer::decodesSampleValuesExactly()
{
    QByteArray pcm(6, '\0');
    // 16-bit samples are scaled by 1/32768, so 16384 becomes 0.5 and -32768 becomes -1. Each mono
    // sample then appears twice, once per output channel. These values are exact in binary, which
    // allows an exact comparison.
    const qint16 values[] = {0, 16384, -32768};
    std::memcpy(pcm.data(), values, sizeof values);
    const auto mono = decodeWaveImage(waveImage(WavePcm, 16, 1, 48000, pcm));
    QVERIFY(mono.has_value());
    QCOMPARE(*mono, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, -1.0f, -1.0f}));

    const auto stereo = decodeWaveImage(waveImage(WaveFloat, 32, 2, 48000, floats({0.25f, -0.75f, 1.0f, 0.0f})));
    QVERIFY(stereo.has_value());
    QCOMPARE(*stereo, (std::vector<float>{0.25f, -0.75f, 1.0f, 0.0f}));
}

void TestWavePlayer::rejectsBytesThatAreNoWave_data()
{
    QTest::addColumn<QByteArray>("image");

    const QByteArray valid = silence16(1, 8000, 100);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is not a wave file, only some words");
    QTest::newRow("RIFF alone") << QByteArray("RIFF");
    QTest::newRow("header cut short") << valid.left(30);
    // Only the fourth letter of the mark differs from a valid image, so the refusal can come from
    // nothing else.
    QTest::newRow("no RIFF mark") << QByteArray("RIFX") + valid.mid(4);
    QTest::newRow("unknown format tag") << waveImage(0x7777, 16, 1, 8000, QByteArray(200, '\0'));
    QTest::newRow("no channels") << waveImage(WavePcm, 16, 0, 8000, QByteArray(200, '\0'));
}

void TestWavePlayer::rejectsBytesThatAreNoWave()
{
    QFETCH(QByteArray, image);
    QVERIFY(!decodeWaveImage(image).has_value());
}

// 10,000 seconds at 1 Hz come to about 3.8 GB at the output's rate, more than
// SDL can convert in one piece.
void TestWavePlayer::refusesASoundTooLongToConvert()
{
    // Two bytes per sample make 20000 bytes 10,000 samples. The input is small; it is the
    // converted size that passes the 2147483647 bytes an int can count.
    QVERIFY(!decodeWaveImage(waveImage(WavePcm, 16, 1, 1, QByteArray(20000, '\0'))).has_value());
}

void TestWavePlayer::noAudioOutputPlaysNothingAndFailsNothing()
{
    // The variable is set before the player exists and stays set for the rest of the process, so
    // each test that makes a player sets its own driver.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    SdlWavePlayer player;
    QVERIFY(!player.play(silence16(1, 8000, 800)));
    QCOMPARE(player.queuedBytes(), std::size_t(0));
}

void TestWavePlayer::playsAndANewCallReplacesTheSound()
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    SdlWavePlayer player;
    // Size of the second sound, 4800 frames or 0.1 seconds. It separates the two cases below: ten
    // seconds of sound leave far more than this queued, and a replaced queue can hold no more.
    const std::size_t shortBytes = std::size_t(4800) * OutputChannels * sizeof(float);

    QVERIFY(player.play(silence16(1, 48000, 48000 * 10)));
    QVERIFY(player.queuedBytes() > shortBytes);

    QVERIFY(player.play(silence16(2, 48000, 4800)));
    // Had the new sound been added behind the old one, nearly ten seconds would still be queued
    // here.
    QVERIFY(player.queuedBytes() <= shortBytes);

    // The long sound is queued again so that the refused play below has something to clear; an
    // empty queue would prove nothing.
    QVERIFY(player.play(silence16(1, 48000, 48000 * 10)));
    QVERIFY(!player.play(QByteArray("garbage")));
    QCOMPARE(player.queuedBytes(), std::size_t(0));
}

void TestWavePlayer::outputClosesOnceTheSoundHasPlayed()
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    SdlWavePlayer player;
    QVERIFY(player.play(silence16(1, 48000, 48000 * 10)));
    // With most of ten seconds still queued, this call must leave the output open.
    player.closeIfPlayed();
    QVERIFY(player.outputOpen());

    // A wave that does not play stops the sound and leaves the queue empty.
    QVERIFY(!player.play(QByteArray("garbage")));
    // Stopping the sound does not close the output; that is left to closeIfPlayed(), which closes
    // it once the queue is empty.
    QVERIFY(player.outputOpen());
    player.closeIfPlayed();
    QVERIFY(!player.outputOpen());

    // A closed output is opened again by the next play.
    QVERIFY(player.play(silence16(1, 48000, 4800)));
    QVERIFY(player.outputOpen());
    QVERIFY(player.queuedBytes() > 0);
}

QTEST_GUILESS_MAIN(TestWavePlayer)
#include "tst_waveplayer.moc"
