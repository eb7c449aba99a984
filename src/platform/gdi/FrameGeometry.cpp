#include "FrameGeometry.h"

#include "IntegerRules.h"
#include "Twips.h"

#include <QWidget>

#include <algorithm>

namespace {

int pixelsX(double twips)
{
    return roundToInt32(twips / twipsPerPixelX());
}

int pixelsY(double twips)
{
    return roundToInt32(twips / twipsPerPixelY());
}

QMargins frameOf(const QWidget& window, const QMargins& expected)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    if (frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    return expected;
}

}  // namespace

QPointF framePositionTwips(const QWidget& window)
{
    const QPoint pixels = window.frameGeometry().topLeft();
    return {pixels.x() * twipsPerPixelX(), pixels.y() * twipsPerPixelY()};
}

QSizeF frameSizeTwips(const QWidget& window, const QMargins& expected)
{
    const QSize pixels = window.geometry().size().grownBy(frameOf(window, expected));
    return {pixels.width() * twipsPerPixelX(), pixels.height() * twipsPerPixelY()};
}

void moveFrameToTwips(QWidget& window, double left, double top)
{
    // A window's move places its frame, known or not.
    window.move(pixelsX(left), pixelsY(top));
}

void setFrameWidthTwips(QWidget& window, double width, const QMargins& expected)
{
    const QMargins frame = frameOf(window, expected);
    window.resize(std::max(0, pixelsX(width) - frame.left() - frame.right()), window.height());
}

void setFrameHeightTwips(QWidget& window, double height, const QMargins& expected)
{
    const QMargins frame = frameOf(window, expected);
    window.resize(window.width(), std::max(0, pixelsY(height) - frame.top() - frame.bottom()));
}
