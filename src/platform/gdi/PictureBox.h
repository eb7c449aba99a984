#pragma once

#include "ScaleContainer.h"
#include "Surface.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class BorderFrame;

// A picture box: a surface that keeps what is drawn on it in a persistent
// image of its inner area, and shows that image. Moving the box or covering it
// never erases the drawing, and the program never has to redraw it.
//
// Left, Top, Width and Height are in the container's scale units: the scale of
// the picture box or form it lies on, twips on any other window. Width and
// Height include the border. Its own drawing (print, fillBox) and ScaleWidth,
// ScaleHeight are in its own scale mode. Children are placed from its inner
// edge and clipped by it.
//
// A new box has no border, measures in twips, and draws black on the window
// colour of the palette.
class PictureBox : public QWidget, public ScaleContainer {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    double left() const;
    void setLeft(double left);
    double top() const;
    void setTop(double top);
    double width() const;
    void setWidth(double width);
    double height() const;
    void setHeight(double height);
    void setGeometryUnits(double left, double top, double width, double height);

    bool hasBorder() const { return m_border; }
    // Keeps the outer size; the inner area gives up the border's width.
    void setBorderStyle(bool fixedSingle);
    int borderPixels() const;

    // The outer rectangle, border included, in the container's pixels.
    QRect outerPixels() const;
    void setOuterPixels(const QRect& outer);

    std::int16_t scaleMode() const override { return m_scaleMode; }
    // Twips (1) or pixels (3); anything else throws std::invalid_argument.
    void setScaleMode(std::int16_t scaleMode);
    double scaleWidth() const;
    double scaleHeight() const;

    // The background picture, drawn at the inner top-left over the back colour.
    // Setting it, like setting the back colour, erases what was drawn.
    QImage picture() const { return m_picture; }
    void setPicture(const QImage& picture);

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor& colour);
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& colour);

    // Where the next print starts, in own units.
    double currentX() const { return m_currentX; }
    void setCurrentX(double x) { m_currentX = x; }
    double currentY() const { return m_currentY; }
    void setCurrentY(double y) { m_currentY = y; }

    // Erases the drawing back to the back colour and picture; the next print starts at (0, 0).
    void cls();
    // Draws the text with its top at the current position, in font() and the
    // fore colour, then moves the current position to the start of the next line.
    void print(const QString& text);
    // A filled box, outline and inside, from corner to corner both included.
    void fillBox(double x1, double y1, double x2, double y2, const QColor& colour);

    Surface& surface() { return m_surface; }
    const Surface& surface() const { return m_surface; }
    SurfaceHandle hdc() const { return m_surface.handle(); }

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    double containerUnitsX() const;
    double containerUnitsY() const;
    bool blendsIntoContainer(const QRect& goingTo) const;
    bool showsOnlyBackColourAt(const QRect& placed) const;
    void holdChange(const QRect& area);
    void flushChanges();
    void placeOnScreen();
    void placeChildrenOnScreen();
    void followGeometry();
    void placeFrame();
    void eraseToBackground();
    int pixelX(double units) const;
    int pixelY(double units) const;

    Surface m_surface;
    QImage m_picture;
    QColor m_backColor;
    QColor m_foreColor;
    std::int16_t m_scaleMode = Twips;
    bool m_border = false;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    bool m_erased = false;  // nothing drawn since the image was last erased
    QRect m_inner;          // where the inner area lies in the container, in its pixels
    QImage m_shown;         // what was last painted; transparent where nothing was
    QRect m_unflushed;      // changed since it was last compared with what was painted
    bool m_flushPosted = false;
    QPointer<BorderFrame> m_frame;
};
