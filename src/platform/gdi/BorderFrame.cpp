/*
 * Lays a widget around a rectangle, masks out its middle and paints two one-pixel rings in the
 * remaining band.
 */
#include "BorderFrame.h"

#include <QPainter>
#include <QRegion>

BorderFrame::BorderFrame(QWidget* container)
    : QWidget(container)
{
    // Clicks on the ring pass to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BorderFrame::surround(const QRect& inner)
{
    // An inner area of 100 x 50 at (10, 10) gives a 104 x 54 widget at (8, 8), whose mask leaves
    // out the 100 x 50 pixels at (2, 2).
    const QRect outer = inner.adjusted(-Thickness, -Thickness, Thickness, Thickness);
    setGeometry(outer);
    setMask(QRegion(rect()) - QRegion(rect().adjusted(Thickness, Thickness, -Thickness, -Thickness)));
}

void BorderFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const int right = width() - 1;
    const int bottom = height() - 1;

    // Outer ring: shadow above and left, light below and right; the inner ring one shade deeper.
    painter.setPen(colours.color(QPalette::Mid));
    // Stops short of the right column, which the light line fills from top to bottom.
    painter.drawLine(0, 0, right - 1, 0);
    painter.drawLine(0, 0, 0, bottom - 1);
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(1, 1, right - 2, 1);
    painter.drawLine(1, 1, 1, bottom - 2);
    painter.setPen(colours.color(QPalette::Midlight));
    painter.drawLine(1, bottom - 1, right - 1, bottom - 1);
    painter.drawLine(right - 1, 1, right - 1, bottom - 1);
}
