#include "Form.h"

#include "IntegerRules.h"
#include "Twips.h"

#include <algorithm>

Form::Form(QWidget* parent)
    : QWidget(parent)
{
}

double Form::left() const
{
    return frameGeometry().x() * twipsPerPixelX();
}

double Form::top() const
{
    return frameGeometry().y() * twipsPerPixelY();
}

double Form::width() const
{
    return frameGeometry().width() * twipsPerPixelX();
}

double Form::height() const
{
    return frameGeometry().height() * twipsPerPixelY();
}

void Form::setLeft(double left)
{
    move(roundToInt32(left / twipsPerPixelX()), frameGeometry().y());
}

void Form::setTop(double top)
{
    move(frameGeometry().x(), roundToInt32(top / twipsPerPixelY()));
}

void Form::setWidth(double width)
{
    const int frame = frameGeometry().width() - QWidget::width();
    resize(std::max(0, roundToInt32(width / twipsPerPixelX()) - frame), QWidget::height());
}

void Form::setHeight(double height)
{
    const int frame = frameGeometry().height() - QWidget::height();
    resize(QWidget::width(), std::max(0, roundToInt32(height / twipsPerPixelY()) - frame));
}

void Form::setScaleMode(std::int16_t scaleMode)
{
    m_scaleMode = checkedScaleMode(scaleMode);
}

double Form::scaleWidth() const
{
    return QWidget::width() * unitsPerPixelX(m_scaleMode);
}

double Form::scaleHeight() const
{
    return QWidget::height() * unitsPerPixelY(m_scaleMode);
}
