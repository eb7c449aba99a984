#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>

// A value of pointer width that names a surface, as a device-context handle
// names a drawing surface. 0 names nothing; a handle is never reused, so a
// handle kept after its surface is gone names nothing too.
using SurfaceHandle = std::uintptr_t;

// An opaque image of 32-bit pixels that block transfers and pixel calls reach
// through its handle. The owner hears of every change, to repaint what shows it.
//
// Its size, and every place on it, is in logical pixels; its image holds
// ratio device pixels to each of them, so that a screen of a device pixel
// ratio of 2 shows a drawing made at its own pixels rather than one doubled.
// A painter on pixels() draws in logical pixels; the pixel calls and block
// transfers of BlockTransfer.h act on whole logical pixels.
class Surface {
public:
    explicit Surface(QSize size = {}, const QColor& fill = Qt::black, qreal ratio = 1.0);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    SurfaceHandle handle() const { return m_handle; }
    static Surface* fromHandle(SurfaceHandle handle);

    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    QSize size() const { return m_size; }
    QRect rect() const { return QRect(QPoint(0, 0), m_size); }
    qreal ratio() const { return m_ratio; }

    // The device pixels of the image that a logical area covers, and the
    // logical area that covers device pixels.
    QRect deviceRect(const QRect& area) const;
    QRect logicalRect(const QRect& device) const;

    // In device pixels, its devicePixelRatio() the surface's ratio.
    const QImage& image() const { return m_image; }

    // For drawing with a painter or by pixel; tell changed() what was drawn,
    // in logical pixels.
    QImage& pixels() { return m_image; }
    void changed(const QRect& area);

    // Keeps the pixels both sizes share; the rest is the fill colour.
    void resize(QSize size, const QColor& fill);
    // What was drawn is kept, scaled to the new ratio; what is drawn from then
    // on is drawn at it.
    void setRatio(qreal ratio, const QColor& fill);

    void setChangeListener(std::function<void(const QRect&)> listener);

private:
    QSize m_size;
    qreal m_ratio = 1.0;
    QImage m_image;
    SurfaceHandle m_handle;
    std::function<void(const QRect&)> m_listener;
};
