#pragma once

#include "ScaleContainer.h"
#include "Surface.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <optional>

class PictureCanvas;

// A picture box: a control that keeps what is drawn on it in a persistent
// image of its inner area, and shows that image. Moving the box or covering it
// never erases the drawing, and the program never has to redraw it.
//
// The box paints its border itself, around an inner canvas that shows the
// image and holds the controls placed in the box: a picture box made on
// another one lies on that one's canvas, is placed from its inner edge and is
// clipped by it. A control of another kind goes on canvas().
//
// Its place, the ...Units members, is in the container's scale units: the
// scale of the picture box or form it lies on, on any other window twips of
// that window (Twips.h); width and height include the border. Its own drawing
// (print, fillBox) and scaleWidth, scaleHeight are in its own scale mode.
//
// A move that would change no pixel on the screen is held: the box keeps
// showing where it was until something it shows, or what lies under it,
// changes, so an empty box moved over an empty one costs no painting. Only a
// box without border or controls of its own, alone on the canvas of another
// box, can be compared so; geometry() is where the box shows, outerPixels()
// where it is.
//
// The image holds as many pixels to each of the box's pixels as its screen's
// device pixel ratio (Surface.h): places and sizes stay in logical pixels.
//
// A new box has no border, measures in twips, and draws black on the window
// colour of the palette.
class PictureBox : public QWidget, public ScaleContainer {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* container = nullptr);
    ~PictureBox() override;

    double leftUnits() const;
    void setLeftUnits(double left);
    double topUnits() const;
    void setTopUnits(double top);
    double widthUnits() const;
    void setWidthUnits(double width);
    double heightUnits() const;
    void setHeightUnits(double height);
    void setGeometryUnits(double left, double top, double width, double height);

    bool hasBorder() const { return m_border; }
    // Keeps the outer size; the inner area gives up the border's width.
    void setBorderStyle(bool fixedSingle);
    int borderPixels() const;

    // The place, border included, in the container's pixels.
    QRect outerPixels() const;
    void setOuterPixels(const QRect& outer);

    // Where controls placed in the box lie.
    QWidget* canvas() const;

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
    // Whether it shows its back colour alone: no picture, and nothing drawn since it was erased.
    bool isBlank() const { return onlyColour().has_value(); }
    // Draws the text with its top at the current position, in font() and the
    // fore colour, then moves the current position to the start of the next line.
    void print(const QString& text);
    // A filled box, outline and inside, from corner to corner both included.
    void fillBox(double x1, double y1, double x2, double y2, const QColor& colour);

    Surface& surface();
    const Surface& surface() const;
    SurfaceHandle hdc() const;

    void setVisible(bool visible) override;

signals:
    // The mouse on the inner area, at x, y in the box's own scale units: a
    // button pressed, or the mouse moved while buttons are held (a drag).
    void mouseDown(Qt::MouseButton button, double x, double y);
    void mouseMove(Qt::MouseButtons buttons, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class PictureCanvas;

    static QWidget* canvasOf(QWidget* container);
    double containerUnitsX() const;
    double containerUnitsY() const;
    std::optional<QRgb> onlyColour() const;
    bool looksTheSameAt(const QPoint& place) const;
    void showAtPlace();
    void showChildrenAtPlace();
    void followSize();
    void eraseToBackground();
    int pixelX(double units) const;
    int pixelY(double units) const;

    PictureCanvas* m_canvas;
    QImage m_picture;
    QColor m_backColor;
    QColor m_foreColor;
    std::int16_t m_scaleMode = Twips;
    bool m_border = false;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    bool m_erased = false;          // nothing drawn since the image was last erased
    std::optional<QPoint> m_heldAt; // where the box is while a held move keeps it showing elsewhere
};
