#pragma once

#include <cstdint>

class QWidget;

// A surface that measures its inner area, and places its children, in its own
// scale units. Controls placed on anything else measure in twips.
class ScaleContainer {
public:
    enum ScaleModeValue : std::int16_t { Twips = 1, Pixels = 3 };

    virtual std::int16_t scaleMode() const = 0;

protected:
    ~ScaleContainer() = default;
};

// How many units of the scale mode one pixel of the control is.
double unitsPerPixelX(std::int16_t scaleMode, const QWidget& control);
double unitsPerPixelY(std::int16_t scaleMode, const QWidget& control);

// Throws std::invalid_argument for a scale mode other than twips or pixels.
std::int16_t checkedScaleMode(std::int16_t scaleMode);
