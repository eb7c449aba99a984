#pragma once

#include "BlockTransfer.h"
#include "modSprite.h"

#include <QImage>

#include <memory>

// A form laid out in pixels the way a caller of the toolkit would: templates
// to the right of the view, each with the size of a 32 x 32 sprite, and a
// 640 x 480 background without border.
struct SpriteFixture {
    static constexpr int SpriteSize = 32;

    std::unique_ptr<SpriteForm> form = std::make_unique<SpriteForm>();
    PictureBox* view = nullptr;
    PictureBox* imageSource = nullptr;
    PictureBox* maskSource = nullptr;

    SpriteFixture()
    {
        intSPRITES = 0;
        intBGX = 0;
        intBGY = 0;
        form->setScaleMode(Form::Pixels);
        form->resize(1000, 700);
        place(form->picSpriteImage[0], 700, 10, SpriteSize, SpriteSize);
        place(form->picSpriteMask[0], 740, 10, SpriteSize, SpriteSize);
        place(form->picSpriteSave[0], 780, 10, SpriteSize, SpriteSize);
        place(form->picSpriteWork, 820, 10, 48, 40);
        place(form->picBGOriginal, 0, 1000, 640, 480);
        form->picSpriteSave[0].hide();
        view = new PictureBox(form.get());
        place(*view, 0, 0, 700, 500);
        imageSource = new PictureBox(form.get());
        place(*imageSource, 900, 10, SpriteSize, SpriteSize);
        maskSource = new PictureBox(form.get());
        place(*maskSource, 940, 10, SpriteSize, SpriteSize);
    }

    static void place(PictureBox& box, int x, int y, int w, int h)
    {
        box.setScaleMode(PictureBox::Pixels);
        box.setGeometryUnits(x, y, w, h);
    }

    SpriteInfo create(std::int16_t margin = 0)
    {
        SpriteInfo sprite;
        SpriteCreate(sprite, *form, *imageSource, *maskSource, *view, margin);
        return sprite;
    }
};

// A picture whose every pixel differs from its neighbours, so a misplaced copy shows.
inline QImage patternImage(int width, int height, int seed = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x + seed) & 0xFF, (y + seed) & 0xFF, ((x >> 8) | ((y >> 8) << 4)) + 0x80));
    return image;
}

inline void fill(PictureBox& box, const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            setPixel(box.hdc(), x, y, colourRef(picture.pixel(x, y)));
}
