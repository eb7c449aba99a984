#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

// Every sound goes to the output in one format, so the output is opened once
// and any wave image is converted to it: 32-bit float, stereo, interleaved.
inline constexpr int OutputSampleRate = 48000;
inline constexpr int OutputChannels = 2;

// Decodes a wave image (PCM 8, 16, 24 or 32 bit, float, and the compressed
// forms SDL reads) and converts it to the output format. nullopt when the
// bytes are not a wave image SDL accepts, or when the converted sound would
// pass 2 GiB, more than SDL converts.
std::optional<std::vector<float>> decodeWaveImage(const QByteArray& image);
