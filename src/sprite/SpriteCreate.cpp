#include "modSprite.h"

#include "IntegerRules.h"

namespace {

// The elements of a sprite lie this far below their templates, per sprite index.
constexpr std::int16_t ElementSpacing = 1500;

PictureBox& loadBelowTemplate(PictureBoxArray& array, std::int16_t index)
{
    PictureBox& element = array.load(index);
    element.setLeft(array[0].left());
    element.setTop(array[0].top() + mul16(index, ElementSpacing));
    return element;
}

} // namespace

void SpriteCreate(SpriteInfo& sprite, SpriteForm& form, PictureBox& imageSource, PictureBox& maskSource,
                  PictureBox& destination, std::int16_t margin)
{
    const std::int16_t n = add16(intSPRITES, 1);
    intSPRITES = n;
    sprite.intIndex = n;

    PictureBox& image = loadBelowTemplate(form.picSpriteImage, n);
    image.setWidth(imageSource.width());
    image.setHeight(imageSource.height());
    image.setPicture(imageSource.picture());

    PictureBox& mask = loadBelowTemplate(form.picSpriteMask, n);
    mask.setWidth(imageSource.width());
    mask.setHeight(imageSource.height());
    mask.setPicture(maskSource.picture());

    image.setVisible(true);
    mask.setVisible(true);

    PictureBox& save = loadBelowTemplate(form.picSpriteSave, n);

    sprite.intMargin = margin;

    sprite.hdcImage = image.hdc();
    sprite.intX = 0;
    sprite.intY = 0;
    sprite.intImageWidth = roundToInt16(image.width());
    sprite.intImageHeight = roundToInt16(image.height());

    sprite.hdcMask = mask.hdc();
    sprite.intMaskWidth = roundToInt16(mask.width());
    sprite.intMaskHeight = roundToInt16(mask.height());

    sprite.hdcDest = destination.hdc();
    sprite.intDestWidth = roundToInt16(destination.scaleWidth());
    sprite.intDestHeight = roundToInt16(destination.scaleHeight());

    save.setWidth(mask.width());
    save.setHeight(mask.height());

    sprite.hdcSave = save.hdc();
    sprite.intSaveWidth = roundToInt16(save.width());
    sprite.intSaveHeight = roundToInt16(save.height());

    sprite.hdcWork = form.picSpriteWork.hdc();
    sprite.intWorkWidth = roundToInt16(form.picSpriteWork.width());
    sprite.intWorkHeight = roundToInt16(form.picSpriteWork.height());

    sprite.flgReady = -1;
}
