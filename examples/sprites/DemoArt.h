#pragma once

#include <QByteArray>
#include <QImage>

// Everything the demo shows and plays is made here, by code.

// The colour the sprite pictures leave transparent.
inline constexpr QRgb KeyColour = 0xFFFF00FF;

// A landscape of tiles that repeats without a seam when wrapped around.
QImage backgroundPicture(int width, int height);

// 32 x 32 sprites on the key colour.
QImage ballPicture();
QImage starPicture();

// A short two-tone chime: a whole wave file, 16-bit mono.
QByteArray chimeWave();
