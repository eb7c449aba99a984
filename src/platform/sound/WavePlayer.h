#pragma once

#include <QByteArray>

// Plays a whole wave file held in memory (RIFF header and data) and returns
// at once while it sounds. The player keeps what it needs of the image, so
// the caller's bytes may change or go as soon as play() returns. A new call
// stops the sound still playing, whether or not its own image plays.
class WavePlayer {
public:
    virtual ~WavePlayer() = default;

    // False when nothing plays: the bytes are not a wave image the decoder
    // accepts, or there is no audio output. Never throws for either.
    virtual bool play(const QByteArray& image) = 0;
};

// The system's player, made when first used.
WavePlayer& systemWavePlayer();
