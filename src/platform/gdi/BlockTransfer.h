#pragma once

#include "ColourRef.h"
#include "Surface.h"

#include <cstdint>

// The raster operations of a block transfer, by their graphics-interface
// codes; each acts on the red, green and blue of every pixel.
enum RasterOp : std::uint32_t {
    SRCCOPY = 0x00CC0020,   // destination = source
    SRCPAINT = 0x00EE0086,  // destination = destination OR source
    SRCAND = 0x008800C6,    // destination = destination AND source
};

// Transfers a w x h block from (sx, sy) of src to (x, y) of dest. A pixel
// whose destination or source lies outside its surface is left alone, and a
// width or height of zero or less draws nothing. Source and destination may be
// the same surface and may overlap. False when a handle names no surface or the
// operation is unknown; a transfer clipped to nothing still succeeds.
bool bitBlt(SurfaceHandle dest, int x, int y, int w, int h, SurfaceHandle src, int sx, int sy, RasterOp op);

// CLR_INVALID for a pixel outside its surface or a handle that names none.
ColourRef getPixel(SurfaceHandle surface, int x, int y);

// Returns the colour set, or CLR_INVALID when nothing was set.
ColourRef setPixel(SurfaceHandle surface, int x, int y, ColourRef colour);
