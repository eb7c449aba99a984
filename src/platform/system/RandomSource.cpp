#include "RandomSource.h"

#include <chrono>

ClockSeededRandom::ClockSeededRandom()
    : m_engine(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count()))
{
}

float ClockSeededRandom::next()
{
    // 24 random bits fill a float's mantissa exactly, so the result never
    // rounds up to 1 (as a float uniform distribution may).
    return static_cast<float>(m_engine() >> 8) * 0x1p-24f;
}
