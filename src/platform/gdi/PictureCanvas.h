#pragma once

#include "ScaleContainer.h"
#include "Surface.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class PictureBox;

// The inner area of a picture box: it shows the box's image and holds the
// controls placed in the box, so Qt clips them at the box's inner edge. It
// measures in the box's scale mode.
//
// Changes to the image are held until the drawing of the moment is done and
// then compared with what was last painted: only the pixels that differ are
// painted again, so a drawing cleared and made again to the same pixels costs
// no painting.
class PictureCanvas final : public QWidget, public ScaleContainer {
    Q_OBJECT

public:
    explicit PictureCanvas(PictureBox& box);

    PictureBox& box() const { return m_box; }
    std::int16_t scaleMode() const override;

    Surface& surface() { return m_surface; }
    const Surface& surface() const { return m_surface; }

    void holdChange(const QRect& area);
    // Whether a change of the image still waits to be compared with what was painted.
    bool holdsChanges() const { return m_flushPosted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void flushChanges();

    PictureBox& m_box;
    Surface m_surface;
    QImage m_shown;     // what was last painted; transparent where nothing was
    QRect m_unflushed;  // changed since it was last compared with what was painted
    bool m_flushPosted = false;
};
