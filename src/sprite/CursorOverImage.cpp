/*
 * Tells whether the cursor lies over a picture on a form, -1 for yes and 0 for no, by working out
 * where the picture starts from the form's outer position and frame.
 */
#include "modSprite.h"

#include "IntegerRules.h"
#include "Twips.h"

std::int16_t CursorOverImage(Form& form, const PictureBox& image, const CursorPosition& cursorPosition)
{
    std::int16_t result = 0;
    const QPoint cursor = cursorPosition.position();

    const std::int16_t scaleMode = form.scaleMode();
    form.setScaleMode(Form::Pixels);

    const TwipsPerPixel twips = twipsPerPixelOf(form);
    const std::int16_t tx = roundToInt16(twips.x);
    const std::int16_t ty = roundToInt16(twips.y);
    // With an outer size of 408 by 331 pixels and an inside of 400 by 300, the border is 4 and the
    // caption 331 - 300 - 8 = 23.
    const std::int32_t border = roundToInt32(form.widthTwips() / tx - form.scaleWidth()) / 2;
    const std::int16_t caption = roundToInt16(form.heightTwips() / ty - form.scaleHeight() - 2.0 * border);
    const std::int16_t left = roundToInt16(form.leftTwips() / tx + border + image.leftUnits());
    const std::int16_t top = roundToInt16(form.topTwips() / ty + border + caption + image.topUnits());

    // Strict on all sides: a cursor exactly on an edge is outside.
    if (left < cursor.x() && cursor.x() < left + image.widthUnits() && top < cursor.y() && cursor.y() < top + image.heightUnits())
        result = -1;

    form.setScaleMode(scaleMode);
    return result;
}
