/*
 * Keeps a picture in device pixels behind a size in logical pixels, and finds a surface again from
 * its handle through one shared table. Construction enters the surface in that table and
 * destruction removes it. Resizing and changing the ratio both build a new filled image, paint the
 * old one onto it, and report the whole area through changed(), which passes the listener only
 * what lies inside the surface.
 */
#include "Surface.h"

#include <QPainter>

#include <cmath>

#include <unordered_map>

namespace {

// Every surface lives on the window's thread, so the table needs no lock.
std::unordered_map<SurfaceHandle, Surface*>& liveSurfaces()
{
    static std::unordered_map<SurfaceHandle, Surface*> surfaces;
    return surfaces;
}

SurfaceHandle nextHandle()
{
    // Counting starts at 1, which leaves 0 free to name nothing.
    static SurfaceHandle last = 0;
    return ++last;
}

int devicePixels(int logical, qreal ratio)
{
    return qRound(logical * ratio);
}

QImage filledImage(QSize size, const QColor& fill, qreal ratio)
{
    QImage image(devicePixels(size.width(), ratio), devicePixels(size.height(), ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(fill.rgb());
    return image;
}

} // namespace

// m_image is built from m_size and m_ratio, so both must stay declared before it.
Surface::Surface(QSize size, const QColor& fill, qreal ratio)
    : m_size(size.expandedTo(QSize(0, 0))), m_ratio(ratio > 0.0 ? ratio : 1.0),
      m_image(filledImage(m_size, fill, m_ratio)), m_handle(nextHandle())
{
    liveSurfaces().emplace(m_handle, this);
}

Surface::~Surface()
{
    liveSurfaces().erase(m_handle);
}

Surface* Surface::fromHandle(SurfaceHandle handle)
{
    const auto found = liveSurfaces().find(handle);
    return found == liveSurfaces().end() ? nullptr : found->second;
}

// An edge between logical pixels lies on the device pixel nearest it, so
// that neighbouring areas share their edges and cover every pixel once.
QRect Surface::deviceRect(const QRect& area) const
{
    if (area.isEmpty())
        return {};
    // At ratio 1.5, logical column 0 covers device columns 0 to 1 and column 1 covers column 2
    // alone.
    return QRect(QPoint(devicePixels(area.left(), m_ratio), devicePixels(area.top(), m_ratio)),
                 QPoint(devicePixels(area.right() + 1, m_ratio) - 1, devicePixels(area.bottom() + 1, m_ratio) - 1));
}

QRect Surface::logicalRect(const QRect& device) const
{
    if (device.isEmpty())
        return {};
    const auto down = [this](int pixels) { return static_cast<int>(std::floor(pixels / m_ratio)); };
    const auto up = [this](int pixels) { return static_cast<int>(std::ceil(pixels / m_ratio)); };
    // Rounds outward, so no device pixel is missed: at ratio 1.5, device column 1 gives logical
    // columns 0 to 1.
    return QRect(QPoint(down(device.left()), down(device.top())),
                 QPoint(up(device.right() + 1) - 1, up(device.bottom() + 1) - 1));
}

void Surface::changed(const QRect& area)
{
    const QRect visible = area & rect();
    if (m_listener && !visible.isEmpty())
        m_listener(visible);
}

void Surface::resize(QSize size, const QColor& fill)
{
    size = size.expandedTo(QSize(0, 0));
    if (size == m_size)
        return;
    QImage resized = filledImage(size, fill, m_ratio);
    if (!m_image.isNull() && !resized.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, m_image);
    }
    // Size and image are replaced before changed(), which clips to the new size and whose listener
    // may read both.
    m_size = size;
    m_image = resized;
    changed(rect());
}

void Surface::setRatio(qreal ratio, const QColor& fill)
{
    if (ratio <= 0.0 || ratio == m_ratio)
        return;
    QImage redrawn = filledImage(m_size, fill, ratio);
    if (!m_image.isNull() && !redrawn.isNull()) {
        QPainter painter(&redrawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target is in logical pixels; the painter scales it by the new image's ratio.
        painter.drawImage(QRectF(rect()), m_image);
    }
    m_ratio = ratio;
    m_image = redrawn;
    changed(rect());
}

void Surface::setChangeListener(std::function<void(const QRect&)> listener)
{
    m_listener = std::move(listener);
}
