/*
 * Converts twips to pixel geometry, and the screen's pixel size back to twips, at the scale
 * twipsPerPixelOf() gives for the widget in hand.
 */
#include "FormPlacement.h"

#include "PictureBox.h"
#include "Twips.h"

#include <QScreen>
#include <QWidget>

void placeInTwips(QWidget& control, double left, double top, double width, double height)
{
    const TwipsPerPixel twips = twipsPerPixelOf(control);
    const QRect pixels(twips.pixelsX(left), twips.pixelsY(top), twips.pixelsX(width), twips.pixelsY(height));
    // Through its own place a picture box sizes its image at once, also before the window first shows.
    if (auto* box = qobject_cast<PictureBox*>(&control))
        box->setOuterPixels(pixels);
    else
        control.setGeometry(pixels);
}

void makeFixedSingleWindow(QWidget& window, double width, double height)
{
    // CustomizeWindowHint turns off the default title bar hints, so only the buttons named here
    // are requested. setWindowFlags() hides a window already showing, so this belongs before the
    // first show.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint);
    const TwipsPerPixel twips = twipsPerPixelOf(window);
    window.setFixedSize(twips.pixelsX(width), twips.pixelsY(height));
}

QSizeF screenSizeTwips(const QWidget& window)
{
    const QScreen* screen = window.screen();
    // A default QSize is -1 by -1, so without a screen the result is negative and isEmpty() holds
    // for it.
    const QSize pixels = screen ? screen->geometry().size() : QSize();
    const TwipsPerPixel twips = twipsPerPixelOf(window);
    return {pixels.width() * twips.x, pixels.height() * twips.y};
}
