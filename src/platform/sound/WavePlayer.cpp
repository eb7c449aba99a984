/*
 * Hands every caller the same player, an SdlWavePlayer built on the first call.
 */
#include "WavePlayer.h"

#include "SdlWavePlayer.h"

WavePlayer& systemWavePlayer()
{
    static SdlWavePlayer system;
    return system;
}
