#pragma once

#include <cstddef>
#include <cstdint>

// Makes the one application of the run, on the offscreen platform, unless one already exists.
void ensureFuzzApplication();

// Ends the run with a message when a rule does not hold; the fuzzer keeps the input.
void fuzzCheck(bool holds, const char* rule);

// Reads an input front to back; past its end every read gives zero.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
