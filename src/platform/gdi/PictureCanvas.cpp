#include "PictureCanvas.h"

#include "PictureBox.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

PictureCanvas::PictureCanvas(PictureBox& box)
    : QWidget(&box)
    , m_box(box)
{
    // Every pixel is painted from the persistent image, so Qt may move and
    // expose the canvas without first painting what lies under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
}

std::int16_t PictureCanvas::scaleMode() const
{
    return m_box.scaleMode();
}

void PictureCanvas::holdChange(const QRect& area)
{
    m_unflushed |= area;
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(this, &PictureCanvas::flushChanges, Qt::QueuedConnection);
}

void PictureCanvas::flushChanges()
{
    m_flushPosted = false;
    const QRect area = m_unflushed & m_surface.rect();
    m_unflushed = QRect();
    if (area.isEmpty())
        return;
    const QImage& image = m_surface.image();
    if (m_shown.size() != image.size()) {
        update(area);
        return;
    }
    // Compared in the image's own pixels, of which a logical pixel may hold several.
    const QRect device = m_surface.deviceRect(area);
    QRect differs;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* shown = reinterpret_cast<const QRgb*>(m_shown.constScanLine(y));
        const auto [first, rest] = std::mismatch(now + device.left(), now + device.right() + 1, shown + device.left());
        if (first == now + device.right() + 1)
            continue;
        int last = device.right();
        while (now[last] == shown[last])
            --last;
        differs |= QRect(static_cast<int>(first - now), y, last - static_cast<int>(first - now) + 1, 1);
    }
    if (!differs.isEmpty())
        update(m_surface.logicalRect(differs));
}

void PictureCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect() & m_surface.rect();
    const QImage& image = m_surface.image();
    painter.drawImage(QRectF(area), image, QRectF(m_surface.deviceRect(area)));
    painter.end();
    // No pixel of the image is transparent, so one that is stands for "not known to be shown".
    if (m_shown.size() != image.size()) {
        m_shown = QImage(image.size(), QImage::Format_ARGB32);
        m_shown.fill(Qt::transparent);
    }
    for (const QRect& painted : event->region()) {
        const QRect copied = m_surface.deviceRect(painted & m_surface.rect());
        for (int y = copied.top(); y <= copied.bottom(); ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(y)) + copied.left(), copied.width(),
                        reinterpret_cast<QRgb*>(m_shown.scanLine(y)) + copied.left());
    }
}

void PictureCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    emit m_box.mouseDown(event->button(), at.x() * unitsPerPixelX(scaleMode(), *this),
                         at.y() * unitsPerPixelY(scaleMode(), *this));
}

void PictureCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    emit m_box.mouseMove(event->buttons(), at.x() * unitsPerPixelX(scaleMode(), *this),
                         at.y() * unitsPerPixelY(scaleMode(), *this));
}

bool PictureCanvas::event(QEvent* event)
{
    // A new control may lie where a box whose move was held still shows.
    if (event->type() == QEvent::ChildAdded)
        m_box.showChildrenAtPlace();
    return QWidget::event(event);
}
