#include "FormPlacement.h"

#include "IntegerRules.h"
#include "PictureBox.h"
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

int pixelsX(double twips)
{
    return roundToInt32(twips / twipsPerPixelX());
}

int pixelsY(double twips)
{
    return roundToInt32(twips / twipsPerPixelY());
}

}  // namespace

void placeInTwips(QWidget& control, double left, double top, double width, double height)
{
    const QRect pixels(pixelsX(left), pixelsY(top), pixelsX(width), pixelsY(height));
    // Through its own place a picture box sizes its image at once, also before the window first shows.
    if (auto* box = qobject_cast<PictureBox*>(&control))
        box->setOuterPixels(pixels);
    else
        control.setGeometry(pixels);
}

void makeFixedSingleWindow(QWidget& window, double width, double height)
{
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint);
    window.setFixedSize(pixelsX(width), pixelsY(height));
}

QSizeF screenSizeTwips()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const QSize pixels = screen ? screen->geometry().size() : QSize();
    return {pixels.width() * twipsPerPixelX(), pixels.height() * twipsPerPixelY()};
}
