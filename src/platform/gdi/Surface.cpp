/*
 * Holds a drawing image and enters it under a numeric handle in a table of live surfaces, from
 * construction to destruction, so fromHandle turns a stale number into null. Drawing reaches the
 * listener only through changed, which resize calls itself.
 */
#include "Surface.h"

#include <QPainter>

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
    static SurfaceHandle last = 0;
    // Counts up before returning, so the first handle is 1 and 0 stays free to name nothing.
    return ++last;
}

QImage filledImage(QSize size, const QColor& fill)
{
    QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    image.fill(fill.rgb());
    return image;
}

} // namespace

Surface::Surface(QSize size, const QColor& fill)
    : m_image(filledImage(size, fill))
    , m_handle(nextHandle())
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

void Surface::changed(const QRect& area)
{
    const QRect visible = area & m_image.rect();
    if (m_listener && !visible.isEmpty())
        m_listener(visible);
}

void Surface::resize(QSize size, const QColor& fill)
{
    if (size.expandedTo(QSize(0, 0)) == m_image.size())
        return;
    QImage resized = filledImage(size, fill);
    // A painter cannot draw on an image without pixels, which an empty size gives.
    if (!m_image.isNull() && !resized.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, m_image);
    }
    // Replaced before changed runs, which clips to the size of the new image.
    m_image = resized;
    changed(m_image.rect());
}

void Surface::setChangeListener(std::function<void(const QRect&)> listener)
{
    m_listener = std::move(listener);
}
