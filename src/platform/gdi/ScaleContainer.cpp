/*
 * Gives the units one pixel spans, 1 in pixel mode and otherwise the twips per pixel the control's
 * window uses, and rejects scale modes other than these two.
 */
#include "ScaleContainer.h"

#include "Twips.h"

#include <stdexcept>

double unitsPerPixelX(std::int16_t scaleMode, const QWidget& control)
{
    return scaleMode == ScaleContainer::Pixels ? 1.0 : twipsPerPixelOf(control).x;
}

double unitsPerPixelY(std::int16_t scaleMode, const QWidget& control)
{
    return scaleMode == ScaleContainer::Pixels ? 1.0 : twipsPerPixelOf(control).y;
}

std::int16_t checkedScaleMode(std::int16_t scaleMode)
{
    if (scaleMode != ScaleContainer::Twips && scaleMode != ScaleContainer::Pixels)
        throw std::invalid_argument("scale mode must be twips (1) or pixels (3)");
    return scaleMode;
}
