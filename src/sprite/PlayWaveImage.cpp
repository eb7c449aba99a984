#include "modSprite.h"

#include "WavePlayer.h"

void PlayWaveImage(const QByteArray& wave)
{
    if (wave.isEmpty())
        return;
    wavePlayer().play(wave);
}
