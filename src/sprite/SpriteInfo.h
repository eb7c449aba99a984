#pragma once

#include "Surface.h"

#include <array>
#include <cstdint>

// One sprite's record, owned by the caller and handed to every sprite routine:
// the handles and sizes of its elements, so that drawing needs no control.
// A fresh record has every field 0 and is not ready.
struct SpriteInfo {
    SurfaceHandle hdcImage = 0;
    std::int16_t intX = 0;  // position in background coordinates
    std::int16_t intY = 0;
    std::int16_t intImageWidth = 0;
    std::int16_t intImageHeight = 0;
    std::array<std::uint8_t, 4> bytReserved{};
    std::int16_t intMargin = 0;  // kept for the caller; no routine reads it
    std::int16_t intIndex = 0;   // element index in the three arrays
    std::int16_t flgReady = 0;   // -1 once set up
    SurfaceHandle hdcDest = 0;
    std::int16_t intDestWidth = 0;
    std::int16_t intDestHeight = 0;
    SurfaceHandle hdcSave = 0;
    std::int16_t intSaveWidth = 0;
    std::int16_t intSaveHeight = 0;
    SurfaceHandle hdcMask = 0;
    std::int16_t intMaskWidth = 0;
    std::int16_t intMaskHeight = 0;
    SurfaceHandle hdcWork = 0;
    std::int16_t intWorkWidth = 0;
    std::int16_t intWorkHeight = 0;
};
