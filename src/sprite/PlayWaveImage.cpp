/*
 * Hands a wave to the player, and ignores an empty one.
 */
#include "modSprite.h"

#include "WavePlayer.h"

void PlayWaveImage(const QByteArray& wave, WavePlayer& player)
{
    if (wave.isEmpty())
        return;
    player.play(wave);
}
