#pragma once

#include <QSizeF>

class QWidget;

// The layout of the program's window is given in twips; these convert it,
// once, to pixels at the twips per pixel of the window (Twips.h).

// Places a control at left, top with the outer size width x height, all in
// twips of its parent's client area (a picture box's inner area).
void placeInTwips(QWidget& control, double left, double top, double width, double height);

// A window whose client area is width x height twips and cannot be resized,
// with a minimize button and no maximize button.
void makeFixedSingleWindow(QWidget& window, double width, double height);

// The size of the window's screen in its twips; empty where there is no screen.
QSizeF screenSizeTwips(const QWidget& window);
