#pragma once

#include <QColor>
#include <QRgb>

#include <cstdint>

// The graphics interface's colour value: 0x00BBGGRR, red in the low byte.
// Held signed, as the callers compare it with 32-bit signed key colours.
using ColourRef = std::int32_t;

// What a pixel read outside its surface gives: all bits set.
inline constexpr ColourRef CLR_INVALID = -1;

constexpr ColourRef colourRef(int red, int green, int blue)
{
    return static_cast<ColourRef>((static_cast<std::uint32_t>(blue & 0xFF) << 16)
                                  | (static_cast<std::uint32_t>(green & 0xFF) << 8)
                                  | static_cast<std::uint32_t>(red & 0xFF));
}

inline ColourRef colourRef(QRgb rgb)
{
    return colourRef(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

inline ColourRef colourRef(const QColor& colour)
{
    return colourRef(colour.rgb());
}

// Opaque, as every pixel of a surface is.
constexpr QRgb rgbOf(ColourRef colour)
{
    const auto value = static_cast<std::uint32_t>(colour);
    return qRgb(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}
