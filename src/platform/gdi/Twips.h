#pragma once

#include <optional>

class QScreen;
class QWidget;

// A twip is 1/1440 inch. Windows and their controls are placed in twips; how
// many twips one pixel is follows the logical DPI of the window's screen.
struct TwipsPerPixel {
    double x = 15.0;
    double y = 15.0;

    // Twips as whole pixels: the nearest, halves to even.
    int pixelsX(double twips) const;
    int pixelsY(double twips) const;
};

// 1440 / the screen's logical DPI (15 at 96 DPI); 15 where there is no screen.
TwipsPerPixel twipsPerPixelOfScreen(const QScreen* screen);

// A window that lays out and measures its controls at a twips per pixel of
// its own choosing instead of its screen's, so that a layout can be checked
// at any DPI.
class TwipsWindow {
public:
    std::optional<TwipsPerPixel> chosenTwipsPerPixel() const { return m_chosen; }
    // nullopt gives the screen's value back.
    void chooseTwipsPerPixel(std::optional<TwipsPerPixel> twipsPerPixel) { m_chosen = twipsPerPixel; }

protected:
    virtual ~TwipsWindow() = default;

private:
    std::optional<TwipsPerPixel> m_chosen;
};

// What a control measures with: the choice of its window, else the window's screen's.
TwipsPerPixel twipsPerPixelOf(const QWidget& control);
