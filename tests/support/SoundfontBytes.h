#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Small SoundFont 2 files built from their parts, for tests that must know every zone.
namespace soundfontbytes {

struct Generator {
    std::uint16_t id = 0;
    std::uint16_t amount = 0;
};

Generator keyRange(int low, int high);
Generator velocityRange(int low, int high);
Generator instrument(int index);
Generator sample(int index);
Generator attenuation(int centibels);
Generator pan(int tenthsOfAPercent);

// A modulator record: source, destination, amount, amount source, transform.
struct Modulator {
    std::uint16_t source = 0;
    std::uint16_t destination = 0;
    std::int16_t amount = 0;
};

// Generators in the order they are written; a zone without instrument (or sample) is global.
struct Zone {
    std::vector<Generator> generators;
    std::vector<Modulator> modulators;
};

struct Preset {
    int bank = 0;
    int program = 0;
    std::vector<Zone> zones;
};

// Samples are mono at 44100 Hz with their root key 60, looped over all their frames.
QByteArray soundfont(const std::vector<Preset>& presets, const std::vector<std::vector<Zone>>& instruments,
                     const std::vector<std::vector<std::int16_t>>& samples);

// `bytes` written to `path`; false where that fails.
bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace soundfontbytes
