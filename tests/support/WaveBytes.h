/*
 * Builds wave files in memory, each number written little-endian whatever the host's byte order.
 * waveImage() works from the inside out, as every chunk's size stands before the bytes it counts,
 * and silence16() passes it zeroed samples.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

// A whole wave file: RIFF header, "fmt " chunk and "data" chunk.
inline QByteArray waveImage(std::uint16_t formatTag, std::uint16_t bits, std::uint16_t channels,
                            std::uint32_t sampleRate, const QByteArray& data)
{
    auto u16 = [](std::uint16_t v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // Bytes in one frame across all channels: 16-bit stereo gives 4, hence 176400 bytes a second
    // at 44100 Hz.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    QByteArray format = u16(formatTag) + u16(channels) + u32(sampleRate) + u32(sampleRate * blockAlign)
                        + u16(blockAlign) + u16(bits);
    QByteArray body = QByteArray("WAVE") + "fmt " + u32(static_cast<std::uint32_t>(format.size())) + format + "data"
                      + u32(static_cast<std::uint32_t>(data.size())) + data;
    // The size leaves out "RIFF" and itself: with the 16-byte format it is 36 plus the data's
    // length.
    return QByteArray("RIFF") + u32(static_cast<std::uint32_t>(body.size())) + body;
}

inline constexpr std::uint16_t WavePcm = 1;
inline constexpr std::uint16_t WaveFloat = 3;

// frames of 16-bit silence, a valid sound of the given length.
inline QByteArray silence16(std::uint16_t channels, std::uint32_t sampleRate, int frames)
{
    return waveImage(WavePcm, 16, channels, sampleRate, QByteArray(frames * channels * 2, '\0'));
}
