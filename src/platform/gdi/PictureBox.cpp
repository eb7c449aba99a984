#include "PictureBox.h"

#include "IntegerRules.h"
#include "PictureCanvas.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// The platform's default single border, sunken, two pixels deep.
constexpr int BorderThickness = 2;

std::int16_t containerScaleMode(const QWidget* container)
{
    const auto* scaled = dynamic_cast<const ScaleContainer*>(container);
    return scaled ? scaled->scaleMode() : std::int16_t(ScaleContainer::Twips);
}

qsizetype widgetChildren(const QObject& parent)
{
    const QObjectList& children = parent.children();
    return std::count_if(children.begin(), children.end(), [](const QObject* child) { return child->isWidgetType(); });
}

} // namespace

PictureBox::PictureBox(QWidget* container)
    : QWidget(canvasOf(container))
    , m_canvas(new PictureCanvas(*this))
    , m_backColor(palette().color(QPalette::Window))
    , m_foreColor(Qt::black)
{
    // The box paints its border and the canvas everything inside it, so Qt need
    // not paint what lies under the box first and may move it by copying.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_canvas->surface().setChangeListener([this](const QRect& area) {
        m_erased = false;
        showAtPlace();
        showChildrenAtPlace();
        m_canvas->holdChange(area);
    });
    followSize();
}

PictureBox::~PictureBox()
{
    // The controls on the canvas go while the box is still whole.
    delete m_canvas;
}

QWidget* PictureBox::canvasOf(QWidget* container)
{
    auto* box = qobject_cast<PictureBox*>(container);
    return box ? box->canvas() : container;
}

QWidget* PictureBox::canvas() const
{
    return m_canvas;
}

Surface& PictureBox::surface()
{
    return m_canvas->surface();
}

const Surface& PictureBox::surface() const
{
    return m_canvas->surface();
}

SurfaceHandle PictureBox::hdc() const
{
    return m_canvas->surface().handle();
}

double PictureBox::containerUnitsX() const
{
    return unitsPerPixelX(containerScaleMode(parentWidget()), *this);
}

double PictureBox::containerUnitsY() const
{
    return unitsPerPixelY(containerScaleMode(parentWidget()), *this);
}

int PictureBox::borderPixels() const
{
    return m_border ? BorderThickness : 0;
}

QRect PictureBox::outerPixels() const
{
    return QRect(m_heldAt.value_or(pos()), size());
}

void PictureBox::setOuterPixels(const QRect& outer)
{
    const QRect place(outer.topLeft(), outer.size().expandedTo(QSize(0, 0)));
    if (place.size() == size() && place.topLeft() != pos() && looksTheSameAt(place.topLeft())) {
        m_heldAt = place.topLeft();
        return;
    }
    m_heldAt.reset();
    setGeometry(place);
    followSize();
}

// The one colour of the whole image, while nothing has been drawn on it since
// it was erased to the back colour.
std::optional<QRgb> PictureBox::onlyColour() const
{
    if (m_erased && m_picture.isNull())
        return m_backColor.rgb();
    return std::nullopt;
}

// Whether the screen would show the same pixels with the box at `place` as it
// does with the box where it shows now.
bool PictureBox::looksTheSameAt(const QPoint& place) const
{
    const auto* beneath = qobject_cast<const PictureCanvas*>(parentWidget());
    if (!beneath || !isVisible() || m_border || m_canvas->holdsChanges() || beneath->holdsChanges()
        || widgetChildren(*m_canvas) != 0 || widgetChildren(*beneath) != 1)
        return false;
    const std::optional<QRgb> own = onlyColour();
    const std::optional<QRgb> under = beneath->box().onlyColour();
    if (own && under && *own == *under)
        return true;

    // Compared in device pixels, as many to a logical pixel as the ratio says;
    // with a ratio that is no whole number the edges would not line up.
    const qreal ratio = m_canvas->surface().ratio();
    const int scale = qRound(ratio);
    if (ratio != scale || beneath->surface().ratio() != ratio)
        return false;
    const QRect shown(geometry().topLeft() * scale, geometry().size() * scale);
    const QRect moved(place * scale, shown.size());
    const QImage& image = m_canvas->surface().image();
    const QImage& background = beneath->surface().image();
    if (image.size() != shown.size() || background.size() != beneath->size() * scale)
        return false;
    const QRect affected = (shown | moved) & background.rect();
    // Where the screen's pixels come from at column x of row y with the box at `at`.
    const auto source = [&](const QRect& at, int x, int y) {
        if (at.contains(x, y))
            return reinterpret_cast<const QRgb*>(image.constScanLine(y - at.top())) + (x - at.left());
        return reinterpret_cast<const QRgb*>(background.constScanLine(y)) + x;
    };
    // Between two of these columns each row comes wholly from the box or wholly from what is beneath.
    std::array<int, 6> cuts = {affected.left(), shown.left(), shown.right() + 1, moved.left(), moved.right() + 1,
                               affected.right() + 1};
    for (int& cut : cuts)
        cut = std::clamp(cut, affected.left(), affected.right() + 1);
    std::sort(cuts.begin(), cuts.end());
    for (int y = affected.top(); y <= affected.bottom(); ++y)
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const int from = cuts[i];
            const int to = cuts[i + 1];
            if (from < to && !std::equal(source(shown, from, y), source(shown, from, y) + (to - from),
                                         source(moved, from, y)))
                return false;
        }
    return true;
}

void PictureBox::showAtPlace()
{
    if (!m_heldAt)
        return;
    const QPoint place = *m_heldAt;
    m_heldAt.reset();
    move(place);
}

void PictureBox::showChildrenAtPlace()
{
    for (QObject* child : m_canvas->children())
        if (auto* box = qobject_cast<PictureBox*>(child))
            box->showAtPlace();
}

double PictureBox::leftUnits() const
{
    return outerPixels().x() * containerUnitsX();
}

double PictureBox::topUnits() const
{
    return outerPixels().y() * containerUnitsY();
}

double PictureBox::widthUnits() const
{
    return outerPixels().width() * containerUnitsX();
}

double PictureBox::heightUnits() const
{
    return outerPixels().height() * containerUnitsY();
}

void PictureBox::setLeftUnits(double left)
{
    QRect outer = outerPixels();
    outer.moveLeft(roundToInt32(left / containerUnitsX()));
    setOuterPixels(outer);
}

void PictureBox::setTopUnits(double top)
{
    QRect outer = outerPixels();
    outer.moveTop(roundToInt32(top / containerUnitsY()));
    setOuterPixels(outer);
}

void PictureBox::setWidthUnits(double width)
{
    QRect outer = outerPixels();
    outer.setWidth(roundToInt32(width / containerUnitsX()));
    setOuterPixels(outer);
}

void PictureBox::setHeightUnits(double height)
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
    showAtPlace();
    m_border = fixedSingle;
    followSize();
    update();
}

void PictureBox::setScaleMode(std::int16_t scaleMode)
{
    m_scaleMode = checkedScaleMode(scaleMode);
}

double PictureBox::scaleWidth() const
{
    return std::max(0, width() - 2 * borderPixels()) * unitsPerPixelX(m_scaleMode, *this);
}

double PictureBox::scaleHeight() const
{
    return std::max(0, height() - 2 * borderPixels()) * unitsPerPixelY(m_scaleMode, *this);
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
    // A box that nothing has drawn on since it was last cleared stays as it is,
    // so clearing it again, as a timer may do on every tick, costs nothing.
    if (m_erased)
        return;
    Surface& surface = m_canvas->surface();
    QImage& pixels = surface.pixels();
    pixels.fill(m_backColor.rgb());
    if (!m_picture.isNull() && !pixels.isNull()) {
        QPainter painter(&pixels);
        painter.drawImage(0, 0, m_picture);
    }
    surface.changed(surface.rect());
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
    return roundToInt32(units / unitsPerPixelX(m_scaleMode, *this));
}

int PictureBox::pixelY(double units) const
{
    return roundToInt32(units / unitsPerPixelY(m_scaleMode, *this));
}

void PictureBox::print(const QString& text)
{
    Surface& surface = m_canvas->surface();
    QImage& pixels = surface.pixels();
    const QFontMetrics metrics(font(), this);
    const int x = pixelX(m_currentX);
    const int y = pixelY(m_currentY);
    if (!pixels.isNull() && !text.isEmpty()) {
        QPainter painter(&pixels);
        painter.setFont(font());
        painter.setPen(m_foreColor);
        painter.drawText(x, y + metrics.ascent(), text);
        painter.end();
        surface.changed(QRect(0, y, pixels.width(), metrics.height()));
    }
    m_currentX = 0.0;
    m_currentY += metrics.height() * unitsPerPixelY(m_scaleMode, *this);
}

void PictureBox::fillBox(double x1, double y1, double x2, double y2, const QColor& colour)
{
    Surface& surface = m_canvas->surface();
    const int left = pixelX(x1);
    const int right = pixelX(x2);
    const int top = pixelY(y1);
    const int bottom = pixelY(y2);
    const QRect box = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                            QPoint(std::max(left, right), std::max(top, bottom)))
                      & surface.rect();
    if (box.isEmpty())
        return;
    QPainter painter(&surface.pixels());
    painter.fillRect(box, colour);
    painter.end();
    surface.changed(box);
}

void PictureBox::setVisible(bool visible)
{
    showAtPlace();
    QWidget::setVisible(visible);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (!m_border)
        return;
    QPainter painter(this);
    const QPalette& colours = palette();
    const int right = width() - 1;
    const int bottom = height() - 1;

    // Outer ring: shadow above and left, light below and right; the inner ring one shade deeper.
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(0, 0, right - 1, 0);
    painter.drawLine(0, 0, 0, bottom - 1);
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(1, 1, right - 2, 1);
    painter.drawLine(1, 1, 1, bottom - 2);
    painter.setPen(colours.color(QPalette::Midlight));
    painter.drawLine(1, bottom - 1, right - 1, bottom - 1);
    painter.drawLine(right - 1, 1, right - 1, bottom - 1);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followSize();
}

void PictureBox::moveEvent(QMoveEvent* event)
{
    // A move made through QWidget puts the box where it then shows.
    m_heldAt.reset();
    QWidget::moveEvent(event);
}

bool PictureBox::event(QEvent* event)
{
    // Held moves are compared within one container only.
    if (event->type() == QEvent::ParentChange)
        showAtPlace();
    // On a screen of another device pixel ratio, what is drawn from then on is drawn at it.
    if (event->type() == QEvent::ScreenChangeInternal)
        followSize();
    return QWidget::event(event);
}

// Qt defers the resize event of a hidden widget until it shows; the image must
// have the inner size at once, since it is drawn on and read while hidden.
void PictureBox::followSize()
{
    const int border = borderPixels();
    const QRect inner(border, border, std::max(0, width() - 2 * border), std::max(0, height() - 2 * border));
    m_canvas->setGeometry(inner);
    // What a resize adds is filled with the back colour, so an erased box without
    // a picture stays erased.
    const bool erased = m_erased && m_picture.isNull();
    m_canvas->surface().resize(inner.size(), m_backColor);
    m_canvas->surface().setRatio(devicePixelRatioF(), m_backColor);
    m_erased = erased;
}
