#include "WavePlayer.h"

#include "SdlWavePlayer.h"

namespace {

WavePlayer* replacement = nullptr;

} // namespace

WavePlayer& wavePlayer()
{
    if (replacement)
        return *replacement;
    static SdlWavePlayer system;
    return system;
}

void setWavePlayer(WavePlayer* player)
{
    replacement = player;
}
