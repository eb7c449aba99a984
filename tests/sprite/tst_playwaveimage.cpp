/*
 * Checks that PlayWaveImage hands its bytes to the WavePlayer it is given, using a player that
 * records them and makes no sound. The tests call the function and then compare the recorded list
 * with what was passed. The recorder is replaced before each test function, so calls from one test
 * never count in the next.
 */
#include "WaveBytes.h"
#include "WavePlayer.h"
#include "modSprite.h"

#include <QTest>

#include <vector>

class TestPlayWaveImage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void emptyTextMakesNoCall();
    void playerGetsACopyThatOutlivesTheText();
    void everyCallReachesThePlayer();
    void bytesThatAreNoWaveRaiseNothing();

private:
    struct RecordingPlayer : WavePlayer {
        std::vector<QByteArray> played;
        bool accepts = true;
        bool play(const QByteArray& image) override
        {
            played.push_back(image);
            return accepts;
        }
    };
    RecordingPlayer m_player;
};

void TestPlayWaveImage::init()
{
    m_player = RecordingPlayer();
}

void TestPlayWaveImage::emptyTextMakesNoCall()
{
    PlayWaveImage(QByteArray(), m_player);
    QVERIFY(m_player.played.empty());
}

void TestPlayWaveImage::playerGetsACopyThatOutlivesTheText()
{
    const QByteArray original = silence16(1, 22050, 100);
    {
        QByteArray text = original;
        PlayWaveImage(text, m_player);
        // Overwriting and clearing the argument after the call would spoil a recording that still
        // relied on its storage.
        text.fill('x');
        text.clear();
    }
    QCOMPARE(m_player.played.size(), std::size_t(1));
    QCOMPARE(m_player.played.front(), original);
}

void TestPlayWaveImage::everyCallReachesThePlayer()
{
    PlayWaveImage(silence16(1, 8000, 10), m_player);
    PlayWaveImage(silence16(2, 44100, 20), m_player);
    QCOMPARE(m_player.played.size(), std::size_t(2));
    QCOMPARE(m_player.played.back(), silence16(2, 44100, 20));
}

void TestPlayWaveImage::bytesThatAreNoWaveRaiseNothing()
{
    // A player that refuses the bytes returns false, and the call must still return without an
    // exception.
    m_player.accepts = false;
    PlayWaveImage(QByteArray("not a wave at all"), m_player);
    QCOMPARE(m_player.played.size(), std::size_t(1));
}

QTEST_APPLESS_MAIN(TestPlayWaveImage)
#include "tst_playwaveimage.moc"
