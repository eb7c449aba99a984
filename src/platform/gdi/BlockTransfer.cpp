/*
 * Moves and combines blocks of pixels between surfaces, and reads and sets single pixels. Callers
 * count in a surface's logical pixels; deviceRect() turns these into the pixels of its image,
 * where one logical pixel may cover several. Bounds are therefore checked in logical units before
 * any conversion, and changed() is told the logical area after the pixels are written.
 */
#include "BlockTransfer.h"

#include <algorithm>
#include <cstdint>

namespace {

// The pixels alpha keeps fully opaque, whatever the operation does to colour.
constexpr QRgb OpaqueAlpha = 0xFF000000u;

// combineRow() has no case for other codes and would draw nothing, so bitBlt() turns them away
// first.
bool knownOperation(RasterOp op)
{
    return op == SRCCOPY || op == SRCPAINT || op == SRCAND;
}

// The part [first, first + count) of offsets i for which both start + i lies in
// [0, limit) and sourceStart + i in [0, sourceLimit).
struct Span {
    std::int64_t first = 0;
    std::int64_t count = 0;
};

Span clip(std::int64_t start, std::int64_t limit, std::int64_t sourceStart, std::int64_t sourceLimit,
          std::int64_t count)
{
    // With start -3, limit 10, sourceStart 2, sourceLimit 6 and count 8, first is 3 and end is 4:
    // only offset 3 remains, from source 5 to destination 0. The 64-bit values keep the negations
    // and differences from overflowing for any int.
    const std::int64_t first = std::max({std::int64_t(0), -start, -sourceStart});
    const std::int64_t end = std::min({count, limit - start, sourceLimit - sourceStart});
    return end > first ? Span{first, end - first} : Span{};
}

// Under SRCAND a white source pixel keeps the destination and a black one blackens it; under
// SRCPAINT black keeps it and white whitens it. SRCCOPY takes the source's alpha along unchanged.
void combineRow(QRgb* dest, const QRgb* src, std::int64_t count, RasterOp op)
{
    switch (op) {
    case SRCCOPY:
        std::copy(src, src + count, dest);
        break;
    case SRCPAINT:
        for (std::int64_t i = 0; i < count; ++i)
            dest[i] = (dest[i] | src[i]) | OpaqueAlpha;
        break;
    case SRCAND:
        for (std::int64_t i = 0; i < count; ++i)
            dest[i] = (dest[i] & src[i]) | OpaqueAlpha;
        break;
    }
}

} // namespace

bool bitBlt(SurfaceHandle dest, int x, int y, int w, int h, SurfaceHandle src, int sx, int sy, RasterOp op)
{
    Surface* target = Surface::fromHandle(dest);
    const Surface* source = Surface::fromHandle(src);
    if (!target || !source || !knownOperation(op))
        return false;
    // Tested after the handles and the operation, so an empty block with a bad handle still
    // returns false.
    if (w <= 0 || h <= 0)
        return true;

    const Span columns = clip(x, target->width(), sx, source->width(), w);
    const Span rows = clip(y, target->height(), sy, source->height(), h);
    if (columns.count == 0 || rows.count == 0)
        return true;

    // Both spans now lie within their surfaces, so the sums fit an int again.
    const QRect from = source->deviceRect(QRect(static_cast<int>(sx + columns.first), static_cast<int>(sy + rows.first),
                                                static_cast<int>(columns.count), static_cast<int>(rows.count)));
    const QRect logical(static_cast<int>(x + columns.first), static_cast<int>(y + rows.first),
                        static_cast<int>(columns.count), static_cast<int>(rows.count));
    const QRect to = target->deviceRect(logical);
    // A transfer within one surface reads the block as it was before any of it is written.
    QImage block = source->image().copy(from);
    // Surfaces of one window share a ratio; a block between two that do not is scaled.
    if (block.size() != to.size())
        block = block.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage& pixels = target->pixels();
    for (int row = 0; row < to.height(); ++row) {
        auto* into = reinterpret_cast<QRgb*>(pixels.scanLine(to.top() + row)) + to.left();
        // The block starts at its own row and column 0, while the destination is offset by to.
        const auto* out = reinterpret_cast<const QRgb*>(block.constScanLine(row));
        combineRow(into, out, to.width(), op);
    }
    target->changed(logical);
    return true;
}

ColourRef getPixel(SurfaceHandle surface, int x, int y)
{
    const Surface* target = Surface::fromHandle(surface);
    if (!target || !target->rect().contains(x, y))
        return CLR_INVALID;
    // The top left device pixel stands for the whole logical one, which setPixel() fills evenly.
    return colourRef(target->image().pixel(target->deviceRect(QRect(x, y, 1, 1)).topLeft()));
}

ColourRef setPixel(SurfaceHandle surface, int x, int y, ColourRef colour)
{
    Surface* target = Surface::fromHandle(surface);
    if (!target || !target->rect().contains(x, y))
        return CLR_INVALID;
    const QRect device = target->deviceRect(QRect(x, y, 1, 1));
    QImage& pixels = target->pixels();
    for (int row = device.top(); row <= device.bottom(); ++row)
        std::fill_n(reinterpret_cast<QRgb*>(pixels.scanLine(row)) + device.left(), device.width(), rgbOf(colour));
    target->changed(QRect(x, y, 1, 1));
    // Converting there and back drops the bits above the low 24, so setting -1 paints white and
    // returns 0x00FFFFFF, which cannot be mistaken for CLR_INVALID.
    return colourRef(rgbOf(colour));
}
