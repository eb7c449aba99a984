#include "PictureBox.h"

#include "BorderFrame.h"
#include "IntegerRules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

std::int16_t containerScaleMode(const QWidget* container)
{
    const auto* scaled = dynamic_cast<const ScaleContainer*>(container);
    return scaled ? scaled->scaleMode() : std::int16_t(ScaleContainer::Twips);
}

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
    , m_backColor(palette().color(QPalette::Window))
    , m_foreColor(Qt::black)
{
    // Every pixel is painted from the persistent image, so Qt may move and
    // expose the box without first painting what lies under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    m_surface.setChangeListener([this](const QRect& area) {
        m_erased = false;
        placeOnScreen();
        placeChildrenOnScreen();
        holdChange(area);
    });
    m_inner = QWidget::geometry();
    followGeometry();
}

PictureBox::~PictureBox()
{
    delete m_frame.data();
}

double PictureBox::containerUnitsX() const
{
    return unitsPerPixelX(containerScaleMode(parentWidget()));
}

double PictureBox::containerUnitsY() const
{
    return unitsPerPixelY(containerScaleMode(parentWidget()));
}

int PictureBox::borderPixels() const
{
    return m_border ? BorderFrame::Thickness : 0;
}

QRect PictureBox::outerPixels() const
{
    const int border = borderPixels();
    return m_inner.adjusted(-border, -border, border, border);
}

void PictureBox::setOuterPixels(const QRect& outer)
{
    const int border = borderPixels();
    const QRect inner(outer.x() + border, outer.y() + border, std::max(0, outer.width() - 2 * border),
                      std::max(0, outer.height() - 2 * border));
    const bool moveOnly = inner.size() == m_inner.size();
    const bool unseen = moveOnly && blendsIntoContainer(inner);
    m_inner = inner;
    if (unseen)
        return;
    placeOnScreen();
    followGeometry();
}

// The player's title strip moves on every tick, also while it is empty or only
// the empty part of it is in view. Over an empty container of its colour, a box
// whose part in view shows nothing but its back colour, where it is on screen and
// where it is going, shows nothing of its own; it may stay where it is on screen
// until something makes it show.
bool PictureBox::blendsIntoContainer(const QRect& goingTo) const
{
    const auto* container = qobject_cast<const PictureBox*>(parentWidget());
    if (!container || !isVisible() || m_border || !m_picture.isNull() || m_flushPosted
        || !findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        return false;
    const QList<QWidget*> neighbours = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (neighbours.size() != 1 || !container->m_erased || !container->m_picture.isNull()
        || container->m_backColor != m_backColor)
        return false;
    return m_erased || (showsOnlyBackColourAt(QWidget::geometry()) && showsOnlyBackColourAt(goingTo));
}

// Whether the part of the image that lies inside the container, with the box
// placed at `placed`, is all back colour.
bool PictureBox::showsOnlyBackColourAt(const QRect& placed) const
{
    const QRect inView = (placed & parentWidget()->rect()).translated(-placed.topLeft()) & m_surface.rect();
    const QRgb back = m_backColor.rgb();
    const QImage& image = m_surface.image();
    for (int y = inView.top(); y <= inView.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row + inView.left(), row + inView.right() + 1, [back](QRgb pixel) { return pixel == back; }))
            return false;
    }
    return true;
}

// The player clears its progress bar and draws it again on every tick, mostly
// to the same pixels; comparing once the drawing is done, against what was last
// painted, repaints only what has changed.
void PictureBox::holdChange(const QRect& area)
{
    m_unflushed |= area;
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(this, &PictureBox::flushChanges, Qt::QueuedConnection);
}

void PictureBox::flushChanges()
{
    m_flushPosted = false;
    const QRect area = m_unflushed & m_surface.rect();
    m_unflushed = QRect();
    if (area.isEmpty())
        return;
    if (m_shown.size() != m_surface.size()) {
        update(area);
        return;
    }
    const QImage& image = m_surface.image();
    QRect differs;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* shown = reinterpret_cast<const QRgb*>(m_shown.constScanLine(y));
        const auto [first, rest] = std::mismatch(now + area.left(), now + area.right() + 1, shown + area.left());
        if (first == now + area.right() + 1)
            continue;
        int last = area.right();
        while (now[last] == shown[last])
            --last;
        differs |= QRect(static_cast<int>(first - now), y, last - static_cast<int>(first - now) + 1, 1);
    }
    if (!differs.isEmpty())
        update(differs);
}

void PictureBox::placeOnScreen()
{
    if (QWidget::geometry() != m_inner)
        setGeometry(m_inner);
}

void PictureBox::placeChildrenOnScreen()
{
    for (auto* child : findChildren<PictureBox*>(Qt::FindDirectChildrenOnly))
        child->placeOnScreen();
}

double PictureBox::left() const
{
    return outerPixels().x() * containerUnitsX();
}

double PictureBox::top() const
{
    return outerPixels().y() * containerUnitsY();
}

double PictureBox::width() const
{
    return outerPixels().width() * containerUnitsX();
}

double PictureBox::height() const
{
    return outerPixels().height() * containerUnitsY();
}

void PictureBox::setLeft(double left)
{
    QRect outer = outerPixels();
    outer.moveLeft(roundToInt32(left / containerUnitsX()));
    setOuterPixels(outer);
}

void PictureBox::setTop(double top)
{
    QRect outer = outerPixels();
    outer.moveTop(roundToInt32(top / containerUnitsY()));
    setOuterPixels(outer);
}

void PictureBox::setWidth(double width)
{
    QRect outer = outerPixels();
    outer.setWidth(roundToInt32(width / containerUnitsX()));
    setOuterPixels(outer);
}

void PictureBox::setHeight(double height)
{
    QRect outer = outerPixels();
    outer.setHeight(roundToInt32(height / containerUnitsY()));
    setOuterPixels(outer);
}

void PictureBox::setGeometryUnits(double left, double top, double width, double height)
{
    setOuterPixels(QRect(roundToInt32(left / containerUnitsX()), roundToInt32(top / containerUnitsY()),
                         roundToInt32(width / containerUnitsX()), roundToInt32(height / containerUnitsY())));
}

void PictureBox::setBorderStyle(bool fixedSingle)
{
    if (fixedSingle == m_border)
        return;
    const QRect outer = outerPixels();
    m_border = fixedSingle;
    setOuterPixels(outer);
}

void PictureBox::setScaleMode(std::int16_t scaleMode)
{
    m_scaleMode = checkedScaleMode(scaleMode);
}

double PictureBox::scaleWidth() const
{
    return QWidget::width() * unitsPerPixelX(m_scaleMode);
}

double PictureBox::scaleHeight() const
{
    return QWidget::height() * unitsPerPixelY(m_scaleMode);
}

void PictureBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_erased = false;
    eraseToBackground();
}

void PictureBox::setBackColor(const QColor& colour)
{
    m_backColor = colour;
    m_erased = false;
    eraseToBackground();
}

void PictureBox::setForeColor(const QColor& colour)
{
    m_foreColor = colour;
}

void PictureBox::eraseToBackground()
{
    // The window clears its boxes on every tick of its timer; a box that nothing
    // has drawn on since it was last cleared stays as it is and repaints nothing,
    // so a stopped player costs next to nothing.
    if (m_erased)
        return;
    QImage& pixels = m_surface.pixels();
    pixels.fill(m_backColor.rgb());
    if (!m_picture.isNull() && !pixels.isNull()) {
        QPainter painter(&pixels);
        painter.drawImage(0, 0, m_picture);
    }
    m_surface.changed(m_surface.rect());
    m_erased = true;
}

void PictureBox::cls()
{
    eraseToBackground();
    m_currentX = 0.0;
    m_currentY = 0.0;
}

int PictureBox::pixelX(double units) const
{
    return roundToInt32(units / unitsPerPixelX(m_scaleMode));
}

int PictureBox::pixelY(double units) const
{
    return roundToInt32(units / unitsPerPixelY(m_scaleMode));
}

void PictureBox::print(const QString& text)
{
    QImage& pixels = m_surface.pixels();
    const QFontMetrics metrics(font(), this);
    const int x = pixelX(m_currentX);
    const int y = pixelY(m_currentY);
    if (!pixels.isNull() && !text.isEmpty()) {
        QPainter painter(&pixels);
        painter.setFont(font());
        painter.setPen(m_foreColor);
        painter.drawText(x, y + metrics.ascent(), text);
        painter.end();
        m_surface.changed(QRect(0, y, pixels.width(), metrics.height()));
    }
    m_currentX = 0.0;
    m_currentY += metrics.height() * unitsPerPixelY(m_scaleMode);
}

void PictureBox::fillBox(double x1, double y1, double x2, double y2, const QColor& colour)
{
    const int left = pixelX(x1);
    const int right = pixelX(x2);
    const int top = pixelY(y1);
    const int bottom = pixelY(y2);
    const QRect box = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                            QPoint(std::max(left, right), std::max(top, bottom)))
                      & m_surface.rect();
    if (box.isEmpty())
        return;
    QPainter painter(&m_surface.pixels());
    painter.fillRect(box, colour);
    painter.end();
    m_surface.changed(box);
}

void PictureBox::setVisible(bool visible)
{
    placeOnScreen();
    QWidget::setVisible(visible);
    placeFrame();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const QImage& image = m_surface.image();
    painter.drawImage(area.topLeft(), image, area);
    painter.end();
    // No pixel of the image is transparent, so one that is stands for "not known to be shown".
    if (m_shown.size() != image.size()) {
        m_shown = QImage(image.size(), QImage::Format_ARGB32);
        m_shown.fill(Qt::transparent);
    }
    for (const QRect& painted : event->region()) {
        const QRect copied = painted & image.rect();
        for (int y = copied.top(); y <= copied.bottom(); ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(y)) + copied.left(), copied.width(),
                        reinterpret_cast<QRgb*>(m_shown.scanLine(y)) + copied.left());
    }
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followGeometry();
}

void PictureBox::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeFrame();
}

bool PictureBox::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange) {
        placeOnScreen();
        delete m_frame.data();
        placeFrame();
    }
    // A new neighbour may lie under a child that has not yet been moved on screen.
    if (event->type() == QEvent::ChildAdded)
        placeChildrenOnScreen();
    return QWidget::event(event);
}

// Qt defers the resize event of a hidden widget until it shows; the image must
// have the inner size at once, since it is drawn on and read while hidden.
void PictureBox::followGeometry()
{
    // What a resize adds is filled with the back colour, so an erased box without
    // a picture stays erased.
    const bool erased = m_erased && m_picture.isNull();
    m_surface.resize(QWidget::size(), m_backColor);
    m_erased = erased;
    // More or less of a child not yet moved on screen may now be in view.
    placeChildrenOnScreen();
    placeFrame();
}

void PictureBox::placeFrame()
{
    if (!m_border || !parentWidget()) {
        delete m_frame.data();
        return;
    }
    if (!m_frame)
        m_frame = new BorderFrame(parentWidget());
    m_frame->surround(geometry());
    m_frame->stackUnder(this);
    m_frame->setVisible(!isHidden());
}
