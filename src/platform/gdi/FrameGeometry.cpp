/*
 * Converts a window's outer frame to twips and back. Sizes are the client area plus the frame's
 * margins, while positions come straight from the frame's corner and need no margins.
 */
#include "FrameGeometry.h"

#include "Twips.h"

#include <QWidget>

#include <algorithm>

namespace {

QMargins frameOf(const QWidget& window, const QMargins& expected)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // A frame starting at x = 100 around a client area starting at 104 has a left margin of 4.
    if (frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    // Equal rectangles mean that Qt reports no frame, so the caller's margins stand in.
    return expected;
}

}  // namespace

QPointF framePositionTwips(const QWidget& window)
{
    const QPoint pixels = window.frameGeometry().topLeft();
    const TwipsPerPixel twips = twipsPerPixelOf(window);
    return {pixels.x() * twips.x, pixels.y() * twips.y};
}

QSizeF frameSizeTwips(const QWidget& window, const QMargins& expected)
{
    const QSize pixels = window.geometry().size().grownBy(frameOf(window, expected));
    const TwipsPerPixel twips = twipsPerPixelOf(window);
    return {pixels.width() * twips.x, pixels.height() * twips.y};
}

void moveFrameToTwips(QWidget& window, double left, double top)
{
    // A window's move places its frame, known or not.
    const TwipsPerPixel twips = twipsPerPixelOf(window);
    window.move(twips.pixelsX(left), twips.pixelsY(top));
}

void setFrameWidthTwips(QWidget& window, double width, const QMargins& expected)
{
    const QMargins frame = frameOf(window, expected);
    // At 15 twips per pixel, a width of 3000 is 200 pixels, and margins of 4 on each side leave a
    // client width of 192. A width smaller than the frame gives 0 rather than a negative size.
    window.resize(std::max(0, twipsPerPixelOf(window).pixelsX(width) - frame.left() - frame.right()), window.height());
}

void setFrameHeightTwips(QWidget& window, double height, const QMargins& expected)
{
    const QMargins frame = frameOf(window, expected);
    window.resize(window.width(), std::max(0, twipsPerPixelOf(window).pixelsY(height) - frame.top() - frame.bottom()));
}
