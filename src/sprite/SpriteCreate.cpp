/*
 * Gives a sprite the next index, loads its image, mask and save elements under that index, and
 * records their device contexts and sizes in the SpriteInfo. The drawing functions work from that
 * record, so a later change of an element's size does not reach them. The count intSPRITES is
 * shared by all sprites, and the work box is one for all of them too.
 */
#include "modSprite.h"

#include "IntegerRules.h"

namespace {

// The elements of a sprite lie this far below their templates, per sprite index.
constexpr std::int16_t ElementSpacing = 1500;

// Needs element 0, whose position it copies; index 2 lands 2 * 1500 = 3000 units below it.
PictureBox& loadBelowTemplate(PictureBoxArray& array, std::int16_t index)
{
    PictureBox& element = array.load(index);
    element.setLeftUnits(array[0].leftUnits());
    element.setTopUnits(array[0].topUnits() + mul16(index, ElementSpacing));
    return element;
}

} // namespace

void SpriteCreate(SpriteInfo& sprite, SpriteForm& form, PictureBox& imageSource, PictureBox& maskSource,
                  PictureBox& destination, std::int16_t margin)
{
    // Counted before anything is loaded, so an index is used up even if a later step fails.
    const std::int16_t n = add16(intSPRITES, 1);
    intSPRITES = n;
    sprite.intIndex = n;

    PictureBox& image = loadBelowTemplate(form.picSpriteImage, n);
    image.setWidthUnits(imageSource.widthUnits());
    image.setHeightUnits(imageSource.heightUnits());
    image.setPicture(imageSource.picture());

    PictureBox& mask = loadBelowTemplate(form.picSpriteMask, n);
    // Sized by the image source, not the mask source, because SpritePut lays both at one position
    // and they must cover the same area.
    mask.setWidthUnits(imageSource.widthUnits());
    mask.setHeightUnits(imageSource.heightUnits());
    mask.setPicture(maskSource.picture());

    image.setVisible(true);
    mask.setVisible(true);

    PictureBox& save = loadBelowTemplate(form.picSpriteSave, n);

    sprite.intMargin = margin;

    sprite.hdcImage = image.hdc();
    sprite.intX = 0;
    sprite.intY = 0;
    sprite.intImageWidth = roundToInt16(image.widthUnits());
    sprite.intImageHeight = roundToInt16(image.heightUnits());

    sprite.hdcMask = mask.hdc();
    sprite.intMaskWidth = roundToInt16(mask.widthUnits());
    sprite.intMaskHeight = roundToInt16(mask.heightUnits());

    sprite.hdcDest = destination.hdc();
    sprite.intDestWidth = roundToInt16(destination.scaleWidth());
    sprite.intDestHeight = roundToInt16(destination.scaleHeight());

    // As large as the mask, and so as the image, to let SpriteRestore cover the sprite's whole
    // rectangle.
    save.setWidthUnits(mask.widthUnits());
    save.setHeightUnits(mask.heightUnits());

    sprite.hdcSave = save.hdc();
    sprite.intSaveWidth = roundToInt16(save.widthUnits());
    sprite.intSaveHeight = roundToInt16(save.heightUnits());

    sprite.hdcWork = form.picSpriteWork.hdc();
    sprite.intWorkWidth = roundToInt16(form.picSpriteWork.widthUnits());
    sprite.intWorkHeight = roundToInt16(form.picSpriteWork.heightUnits());

    // Set once all contexts and sizes are in place, as SpritePut skips a sprite without it.
    sprite.flgReady = -1;
}
