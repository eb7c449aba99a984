/*
 * Looks through the strip's image for a pixel that is not opaque black, stopping at the first; an
 * image without pixels counts as blank.
 */
#include "PictureChecks.h"

#include "PictureBox.h"

#include <QImage>

bool stripIsBlank(const PictureBox& strip)
{
    const QImage& image = strip.surface().image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
    return true;
}
