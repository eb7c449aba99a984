/*
 * Every picture box gets the form as parent; each array starts from one template.
 */
#include "SpriteForm.h"

SpriteForm::SpriteForm(QWidget* parent)
    : Form(parent)
    , picSpriteImage(new PictureBox(this))
    , picSpriteMask(new PictureBox(this))
    , picSpriteSave(new PictureBox(this))
    , picSpriteWork(*new PictureBox(this))
    , picBGOriginal(*new PictureBox(this))
{
}
