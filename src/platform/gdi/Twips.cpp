/*
 * Works out how many twips one pixel spans, from a window's own choice if it has made one, else
 * from its screen's logical DPI, and turns twips into whole pixels with it.
 */
#include "Twips.h"

#include "IntegerRules.h"

#include <QScreen>
#include <QWidget>

namespace {

constexpr double TwipsPerInch = 1440.0;
constexpr double FallbackTwipsPerPixel = 15.0;

double fromDpi(double dpi)
{
    // At 96 DPI a pixel is 15 twips, at 120 DPI 12; zero or less cannot be divided by and takes
    // the fallback.
    return dpi > 0.0 ? TwipsPerInch / dpi : FallbackTwipsPerPixel;
}

} // namespace

int TwipsPerPixel::pixelsX(double twips) const
{
    return roundToInt32(twips / x);
}

int TwipsPerPixel::pixelsY(double twips) const
{
    return roundToInt32(twips / y);
}

TwipsPerPixel twipsPerPixelOfScreen(const QScreen* screen)
{
    if (!screen)
        return {FallbackTwipsPerPixel, FallbackTwipsPerPixel};
    return {fromDpi(screen->logicalDotsPerInchX()), fromDpi(screen->logicalDotsPerInchY())};
}

TwipsPerPixel twipsPerPixelOf(const QWidget& control)
{
    const QWidget* window = control.window();
    const auto* chooser = dynamic_cast<const TwipsWindow*>(window);
    if (chooser && chooser->chosenTwipsPerPixel())
        return *chooser->chosenTwipsPerPixel();
    return twipsPerPixelOfScreen(window->screen());
}
