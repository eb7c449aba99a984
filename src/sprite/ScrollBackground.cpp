/*
 * Moves the shared offsets intBGX and intBGY by one step and fills the view from the source at
 * that offset, as if the source repeated in both directions. What reaches past the source's right
 * or bottom edge is taken from its start, so one call makes one, two or four copies. SpritePut
 * subtracts the same offsets, which keeps sprites in place on the background.
 */
#include "modSprite.h"

#include "BlockTransfer.h"
#include "IntegerRules.h"

namespace {

// Wraps by one source size at most, so a step larger than the source stays outside it.
std::int16_t steppedOffset(std::int16_t offset, std::int16_t step, double sourceSize)
{
    const std::int16_t moved = add16(offset, step);
    // For a source 640 wide, 630 + 20 wraps to 10, while 630 + 10 stays at 640; the whole view is
    // then taken from column 0.
    if (moved > sourceSize)
        return roundToInt16(moved - sourceSize);
    // Going back, 5 - 20 = -15 becomes 625.
    if (moved < 0)
        return roundToInt16(moved + sourceSize);
    return moved;
}

// Every position and size is converted before the copy, so an overflow stops at that copy.
void copyBlock(PictureBox& view, double x, double y, double w, double h, PictureBox& source, double sx, double sy)
{
    const std::int16_t destX = roundToInt16(x);
    const std::int16_t destY = roundToInt16(y);
    const std::int16_t width = roundToInt16(w);
    const std::int16_t height = roundToInt16(h);
    const std::int16_t sourceX = roundToInt16(sx);
    const std::int16_t sourceY = roundToInt16(sy);
    bitBlt(view.hdc(), destX, destY, width, height, source.hdc(), sourceX, sourceY, SRCCOPY);
}

} // namespace

void ScrollBackground(PictureBox& view, PictureBox& source, std::int16_t dx, std::int16_t dy)
{
    const double sw = source.scaleWidth();
    const double sh = source.scaleHeight();
    intBGX = steppedOffset(intBGX, dx, sw);
    intBGY = steppedOffset(intBGY, dy, sh);

    const double vw = view.scaleWidth();
    const double vh = view.scaleHeight();
    const double x = intBGX;
    const double y = intBGY;
    // With a source 640 wide, a view of 320 and x at 500, the first 140 columns come from column
    // 500 and the other 180 from column 0. One wrap per direction is enough while the view is no
    // larger than the source.
    const bool pastRight = x + vw > sw;
    const bool pastBottom = y + vh > sh;

    if (!pastRight && !pastBottom) {
        copyBlock(view, 0, 0, vw, vh, source, x, y);
    } else if (pastRight && !pastBottom) {
        copyBlock(view, 0, 0, sw - x, vh, source, x, y);
        copyBlock(view, sw - x, 0, vw - (sw - x), vh, source, 0, y);
    } else if (!pastRight && pastBottom) {
        copyBlock(view, 0, 0, vw, sh - y, source, x, y);
        copyBlock(view, 0, sh - y, vw, vh - (sh - y), source, x, 0);
    } else {
        // The corner case: right, bottom and diagonal remainders each restart at the source's 0 in
        // the direction they overflow.
        copyBlock(view, 0, 0, sw - x, sh - y, source, x, y);
        copyBlock(view, sw - x, 0, vw - (sw - x), sh - y, source, 0, y);
        copyBlock(view, sw - x, sh - y, vw - (sw - x), vh - (sh - y), source, 0, 0);
        copyBlock(view, 0, sh - y, sw - x, vh - (sh - y), source, x, 0);
    }
}
