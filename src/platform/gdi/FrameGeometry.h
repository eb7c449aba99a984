#pragma once

#include <QMargins>
#include <QPointF>
#include <QSizeF>

class QWidget;

// A top-level window measured as a classic form measures it: by its outer
// frame, in twips of the screen. The one place that converts between a
// window's frame and twips; forms and the player's window both use it.
//
// Until the window manager has framed a window (before it is first shown)
// Qt knows no frame, and the outer size would be the client size. expected
// is the frame the window manager is going to put around it; once the frame
// is known it counts instead.

QPointF framePositionTwips(const QWidget& window);
QSizeF frameSizeTwips(const QWidget& window, const QMargins& expected = {});

// Moves the frame's top left corner to left, top.
void moveFrameToTwips(QWidget& window, double left, double top);

// Sizes the client area so that the outer size becomes width (or height).
void setFrameWidthTwips(QWidget& window, double width, const QMargins& expected = {});
void setFrameHeightTwips(QWidget& window, double height, const QMargins& expected = {});
