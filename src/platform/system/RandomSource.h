#pragma once

#include <cstdint>
#include <random>

// Single-precision numbers r with 0 <= r < 1, evenly spread.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual float next() = 0;
};

// Seeded once, from the clock, when it is made.
class ClockSeededRandom final : public RandomSource {
public:
    ClockSeededRandom();
    float next() override;

private:
    std::mt19937 m_engine;
};
