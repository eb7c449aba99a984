#pragma once

// A twip is 1/1440 inch. Windows and their controls are placed in twips; the
// number of twips in one pixel follows the logical DPI of the primary screen
// (15 at 96 DPI) and is 15 where there is no screen at all.
double twipsPerPixelX();
double twipsPerPixelY();

// Replaces the screen's value in both directions, so that layouts can be
// checked at any DPI; a value <= 0 gives the screen's value back.
void setTwipsPerPixelOverride(double twipsPerPixel);
