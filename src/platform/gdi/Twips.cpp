#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr double TwipsPerInch = 1440.0;
constexpr double FallbackTwipsPerPixel = 15.0;

double overrideTwipsPerPixel = 0.0;

QScreen* primaryScreen()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                        : nullptr;
}

double fromDpi(double dpi)
{
    return dpi > 0.0 ? TwipsPerInch / dpi : FallbackTwipsPerPixel;
}

} // namespace

double twipsPerPixelX()
{
    if (overrideTwipsPerPixel > 0.0)
        return overrideTwipsPerPixel;
    const QScreen* screen = primaryScreen();
    return screen ? fromDpi(screen->logicalDotsPerInchX()) : FallbackTwipsPerPixel;
}

double twipsPerPixelY()
{
    if (overrideTwipsPerPixel > 0.0)
        return overrideTwipsPerPixel;
    const QScreen* screen = primaryScreen();
    return screen ? fromDpi(screen->logicalDotsPerInchY()) : FallbackTwipsPerPixel;
}

void setTwipsPerPixelOverride(double twipsPerPixel)
{
    overrideTwipsPerPixel = twipsPerPixel > 0.0 ? twipsPerPixel : 0.0;
}
