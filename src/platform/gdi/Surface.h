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
class Surface {
public:
    explicit Surface(QSize size = {}, const QColor& fill = Qt::black);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    SurfaceHandle handle() const { return m_handle; }
    static Surface* fromHandle(SurfaceHandle handle);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }
    QRect rect() const { return m_image.rect(); }

    const QImage& image() const { return m_image; }

    // For drawing with a painter or by pixel; tell changed() what was drawn.
    QImage& pixels() { return m_image; }
    void changed(const QRect& area);

    // Keeps the pixels both sizes share; the rest is the fill colour.
    void resize(QSize size, const QColor& fill);

    void setChangeListener(std::function<void(const QRect&)> listener);

private:
    QImage m_image;
    SurfaceHandle m_handle;
    std::function<void(const QRect&)> m_listener;
};
