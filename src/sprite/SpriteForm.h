#pragma once

#include "Form.h"
#include "PictureBox.h"
#include "PictureBoxArray.h"

// The form a caller of the sprite toolkit supplies: the toolkit reaches these
// controls by their names. Element 0 of each array is the template that the
// caller places; sprites get elements 1, 2, ... The caller lays the controls
// out and chooses their properties; all start with the defaults of a new
// picture box.
class SpriteForm : public Form {
    Q_OBJECT

public:
    explicit SpriteForm(QWidget* parent = nullptr);

    PictureBoxArray picSpriteImage;
    PictureBoxArray picSpriteMask;
    PictureBoxArray picSpriteSave;
    PictureBox& picSpriteWork;
    PictureBox& picBGOriginal;
};
