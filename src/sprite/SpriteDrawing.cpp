/*
 * Draws sprites with a shape by two raster copies: the mask cuts a black hole into the
 * destination, and the image is then merged into it. SpriteMakeMask prepares both pictures from a
 * key colour. SpriteMove is a SpritePut at a shifted position, so it obeys the same ready flag.
 */
#include "modSprite.h"

#include "BlockTransfer.h"
#include "IntegerRules.h"

namespace {

constexpr std::int16_t Ready = -1;
constexpr ColourRef Black = colourRef(0, 0, 0);
constexpr ColourRef White = colourRef(255, 255, 255);

// A sprite wholly before the view's edge is brought round by one background size.
std::int16_t wrappedDrawPosition(std::int16_t position, std::int16_t offset, std::int16_t size, double background)
{
    const std::int16_t draw = sub16(position, offset);
    // With size 32, offset 600 and background 640, position 10 gives -590, which becomes 50. A
    // result of -20 stays, since part of the sprite still shows.
    return draw < sub16(0, size) ? roundToInt16(draw + background) : draw;
}

} // namespace

void SpriteMakeMask(SpriteForm& form, std::int16_t index, std::int32_t keyColour)
{
    PictureBox& image = form.picSpriteImage[index];
    const std::int16_t scaleMode = image.scaleMode();
    // In pixels, so that the scale sizes below count the same units as getPixel and setPixel.
    image.setScaleMode(PictureBox::Pixels);

    // The mask element is reached only where a mask pixel is set, so the
    // image pixel of a key-coloured first pixel is already black when a
    // missing mask element fails.
    const std::int16_t lastRow = roundToInt16(image.scaleHeight() - 1);
    // An int counter can pass a last row of 32767, where a 16-bit one would wrap and never end the
    // loop.
    for (int i = 0; i <= lastRow; ++i) {
        const std::int16_t lastColumn = roundToInt16(image.scaleWidth() - 1);
        for (int j = 0; j <= lastColumn; ++j) {
            if (getPixel(image.hdc(), j, i) == keyColour) {
                // Black adds nothing when SpritePut merges the image, so the background shows
                // through here.
                setPixel(image.hdc(), j, i, Black);
                setPixel(form.picSpriteMask[index].hdc(), j, i, White);
            } else {
                setPixel(form.picSpriteMask[index].hdc(), j, i, Black);
            }
        }
    }

    image.setScaleMode(scaleMode);
}

void SpritePut(SpriteForm& form, SpriteInfo& sprite, std::int16_t x, std::int16_t y)
{
    if (sprite.flgReady != Ready)
        return;
    // Kept in background coordinates, before offset and wrapping, since SpriteMove adds its step
    // to them.
    sprite.intX = x;
    sprite.intY = y;

    const std::int16_t dx = wrappedDrawPosition(sprite.intX, intBGX, sprite.intImageWidth, form.picBGOriginal.widthUnits());
    const std::int16_t dy = wrappedDrawPosition(sprite.intY, intBGY, sprite.intImageHeight, form.picBGOriginal.heightUnits());

    // White mask pixels keep the destination and black ones clear it. This must come first: after
    // the image, it would erase what was just drawn.
    bitBlt(sprite.hdcDest, dx, dy, sprite.intMaskWidth, sprite.intMaskHeight, sprite.hdcMask, 0, 0, SRCAND);
    bitBlt(sprite.hdcDest, dx, dy, sprite.intImageWidth, sprite.intImageHeight, sprite.hdcImage, 0, 0, SRCPAINT);
}

void SpriteMove(SpriteForm& form, SpriteInfo& sprite, std::int16_t dx, std::int16_t dy)
{
    SpritePut(form, sprite, add16(sprite.intX, dx), add16(sprite.intY, dy));
}

void SpriteRestore(const SpriteInfo& sprite)
{
    bitBlt(sprite.hdcDest, sprite.intX, sprite.intY, sprite.intSaveWidth, sprite.intSaveHeight, sprite.hdcSave, 0, 0,
           SRCCOPY);
}
