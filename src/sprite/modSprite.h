#pragma once

// modSprite: stand-alone graphics and sound routines that work on a form the
// caller supplies. A sprite lives in three picture-box elements (image, mask,
// save-under) of the form's control arrays; its SpriteInfo record carries
// their handles and sizes. Lengths are taken as pixel counts, so the form and
// its picture boxes are meant to measure in pixels.
//
// Errors are not handled here: they reach the caller as exceptions (16-bit
// overflow as OverflowError), with the steps before them done. Only
// ReadWholeFile catches its errors.

#include "CursorPosition.h"
#include "Form.h"
#include "PictureBox.h"
#include "SpriteForm.h"
#include "SpriteInfo.h"
#include "WavePlayer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Sprites set up since the program started; the index of the newest.
extern std::int16_t intSPRITES;
// Offset of the background view into the background source.
extern std::int16_t intBGX;
extern std::int16_t intBGY;

// Creates element intSPRITES + 1 of the three arrays for a new sprite, from
// the image source's picture and size and the mask source's picture, and fills
// the record; the sprite is drawn into destination. At most 21 sprites fit:
// the 22nd overflows with its image element already created.
void SpriteCreate(SpriteInfo& sprite, SpriteForm& form, PictureBox& imageSource, PictureBox& maskSource,
                  PictureBox& destination, std::int16_t margin);

// Builds the mask of element index from a key colour: where the image has the
// key colour, the image turns black and the mask white; elsewhere the mask is
// black and the image stays. The image element's scale mode is restored.
void SpriteMakeMask(SpriteForm& form, std::int16_t index, std::int32_t keyColour);

// Draws a ready sprite at background position (x, y) minus the scroll offset,
// mask with AND then image with OR; a sprite wholly left of or above the view
// is moved on by one background size. Records that are not ready are ignored.
void SpritePut(SpriteForm& form, SpriteInfo& sprite, std::int16_t x, std::int16_t y);

// SpritePut at the record's position plus (dx, dy); the old place is not erased.
void SpriteMove(SpriteForm& form, SpriteInfo& sprite, std::int16_t dx, std::int16_t dy);

// Copies the save-under buffer to the destination at (intX, intY), without the
// scroll offset and whatever the record holds.
void SpriteRestore(const SpriteInfo& sprite);

// Moves the offset by (dx, dy), wraps it into the source once, and redraws the
// whole view from the source with one, two or four copies.
void ScrollBackground(PictureBox& view, PictureBox& source, std::int16_t dx, std::int16_t dy);

// Reads the whole file into text, without the spaces at both ends: -1. On any
// error text is empty: 0. A missing file in an existing folder is created
// empty and reads as empty. Only a regular file is read (a FIFO, a device or
// a folder fails at once), and only up to ReadWholeFileMaximumBytes.
std::int16_t ReadWholeFile(QString fileName, QByteArray& text);
inline constexpr qsizetype ReadWholeFileMaximumBytes = qsizetype{256} * 1024 * 1024;

// Starts playing a wave file image on the player and returns at once; a new
// call stops the sound still playing. An empty text does nothing; bytes that
// are no wave image play nothing.
void PlayWaveImage(const QByteArray& wave, WavePlayer& player = systemWavePlayer());

// -1 when the mouse cursor lies strictly inside image, a control on form; else 0.
// The form's twips per pixel is that of its screen unless it chose another.
std::int16_t CursorOverImage(Form& form, const PictureBox& image, const CursorPosition& cursor = systemCursor());
