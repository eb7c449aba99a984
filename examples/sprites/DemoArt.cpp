/*
 * Makes the demo's pictures with QPainter and its sound by arithmetic, the same on each call. A
 * sprite starts as a canvas of the key colour and gets one shape painted on it with hard edges;
 * the pixels left in the key colour are those to be masked out later. The background is sky, tiles
 * and a ridge painted over each other in that order. The chime is computed as samples first,
 * because the wave header in front of them must state their size.
 */
#include "DemoArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// DemoWindow.cpp has its own constant of this value for its boxes; the two must change together.
constexpr int SpriteSize = 32;
constexpr int Tile = 64;

// The format has no alpha channel, so the key colour alone marks what is transparent.
QImage keyedCanvas()
{
    QImage image(SpriteSize, SpriteSize, QImage::Format_RGB32);
    image.fill(KeyColour);
    return image;
}

// Sprite edges must be exactly the key colour or exactly opaque: no blending
// into the key colour, which would leave a pink fringe.
void paintOpaque(QImage& image, const QPainterPath& shape, const QBrush& brush)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The default pen would draw a thin black outline around the shape.
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(shape);
}

// Lowest byte first, as wave files need: 22050 is 0x5622, so size 2 appends 22 then 56.
void appendLittleEndian(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

QImage backgroundPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The first and last colours are equal, so the bottom edge meets the top when the picture
    // wraps.
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(40, 70, 150));
    sky.setColorAt(0.5, QColor(90, 150, 210));
    sky.setColorAt(1.0, QColor(40, 70, 150));
    painter.fillRect(image.rect(), sky);

    painter.setRenderHint(QPainter::Antialiasing);
    // Only whole tiles are drawn: 960 by 640 gives 15 by 10.
    for (int ty = 0; ty < height / Tile; ++ty)
        for (int tx = 0; tx < width / Tile; ++tx) {
            const QRect tile(tx * Tile, ty * Tile, Tile, Tile);
            // Tile (4, 2) gets hue 148 + 142 = 290 and, its sum being even, a fill. Its dot has
            // hue 470 % 360 = 110 and radius 6 + 26 % 10 = 12.
            const int hue = (tx * 37 + ty * 71) % 360;
            if ((tx + ty) % 2 == 0)
                painter.fillRect(tile, QColor::fromHsv(hue, 90, 220));
            painter.setPen(QPen(QColor(20, 40, 90), 1));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
            // shrunk to stay inside the tile.
            painter.drawRect(tile.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromHsv((hue + 180) % 360, 170, 230));
            const int r = 6 + (tx * 5 + ty * 3) % 10;
            painter.drawEllipse(tile.center(), r, r);
        }

    // A ridge across the whole width, periodic in x so the wrap shows no seam.
    QPainterPath ridge;
    ridge.moveTo(0, height);
    for (int x = 0; x <= width; x += 4) {
        // The phase makes one turn over the width, and the whole factors 3 and 7 bring both sines
        // back to zero at the right edge, level with the left.
        const double phase = 2.0 * std::numbers::pi * x / width;
        ridge.lineTo(x, height * 0.78 - 40.0 * std::sin(3 * phase) - 18.0 * std::sin(7 * phase));
    }
    ridge.lineTo(width, height);
    ridge.closeSubpath();
    // The ridge has no outline because the tile loop left the painter without a pen.
    painter.setBrush(QColor(40, 120, 60));
    painter.drawPath(ridge);
    return image;
}

QImage ballPicture()
{
    QImage image = keyedCanvas();
    QPainterPath disc;
    disc.addEllipse(QRectF(2, 2, SpriteSize - 4, SpriteSize - 4));
    QRadialGradient shade(QPointF(11, 10), 22);
    shade.setColorAt(0.0, QColor(255, 230, 230));
    shade.setColorAt(0.3, QColor(230, 40, 40));
    shade.setColorAt(1.0, QColor(90, 0, 0));
    paintOpaque(image, disc, shade);
    return image;
}

QImage starPicture()
{
    QImage image = keyedCanvas();
    QPainterPath star;
    // One pixel below the middle, since the star reaches 15 up but its lower tips only about 12
    // down.
    const QPointF centre(SpriteSize / 2.0, SpriteSize / 2.0 + 1);
    // Ten points 36 degrees apart, outer and inner in turn. The first angle points straight up, as
    // y grows downwards, and lands on (16, 2).
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 15.0 : 6.5;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    QLinearGradient gold(0, 0, 0, SpriteSize);
    gold.setColorAt(0.0, QColor(255, 250, 170));
    gold.setColorAt(1.0, QColor(230, 150, 0));
    paintOpaque(image, star, gold);
    return image;
}

QByteArray chimeWave()
{
    constexpr int sampleRate = 22050;
    // Multiplying first keeps the integer division from losing the fraction: 992250 / 100 gives
    // 9922 frames, about 0.45 s.
    constexpr int frames = sampleRate * 45 / 100;
    QByteArray data;
    data.reserve(frames * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        const double tone = t < 0.12 ? 880.0 : 1318.5;
        // Time since the current tone began, so the envelope starts afresh at 0.12 s.
        const double since = t < 0.12 ? t : t - 0.12;
        // A decay, a rise over the first 2.5 ms that avoids a click, and a fade to almost nothing
        // at the last frame.
        const double envelope = std::exp(-9.0 * since) * std::min(1.0, since * 400.0) * (1.0 - double(i) / frames);
        // The two sines add up to at most 1.3, so the value stays within 0.65 and cannot overflow
        // 16 bits.
        const double value = 0.5 * envelope * (std::sin(2 * std::numbers::pi * tone * t)
                                               + 0.3 * std::sin(4 * std::numbers::pi * tone * t));
        appendLittleEndian(data, static_cast<quint16>(static_cast<qint16>(std::lround(value * 32767.0))), 2);
    }

    QByteArray wave("RIFF");
    // The size counts what follows this field: 36 bytes of header and the samples, here 36 + 19844
    // = 19880.
    appendLittleEndian(wave, 36 + quint32(data.size()), 4);
    wave += "WAVEfmt ";
    appendLittleEndian(wave, 16, 4);
    appendLittleEndian(wave, 1, 2);  // PCM
    appendLittleEndian(wave, 1, 2);  // mono
    appendLittleEndian(wave, sampleRate, 4);
    // Bytes per second, then bytes per frame and bits per sample; all three follow from 16-bit
    // mono.
    appendLittleEndian(wave, sampleRate * 2, 4);
    appendLittleEndian(wave, 2, 2);
    appendLittleEndian(wave, 16, 2);
    wave += "data";
    appendLittleEndian(wave, quint32(data.size()), 4);
    return wave + data;
}
