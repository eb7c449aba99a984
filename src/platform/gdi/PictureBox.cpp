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
        update(area);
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
    m_inner = inner;
    if (moveOnly && blendsIntoContainer())
        return;
    placeOnScreen();
    followGeometry();
}

// The player's title strip moves on every tick, also while it is empty: an
// empty box over an empty container of its colour shows nothing of its own,
// so it may stay where it is on screen until something makes it show.
bool PictureBox::blendsIntoContainer() const
{
    const auto* container = qobject_cast<const PictureBox*>(parentWidget());
    if (!container || !isVisible() || m_border || !m_erased || !m_picture.isNull()
        || !findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        return false;
    const QList<QWidget*> neighbours = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return neighbours.size() == 1 && container->m_erased && container->m_picture.isNull()
           && container->m_backColor == m_backColor;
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
    painter.drawImage(area.topLeft(), m_surface.image(), area);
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
