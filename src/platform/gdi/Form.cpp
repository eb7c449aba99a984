#include "Form.h"

#include "FrameGeometry.h"

Form::Form(QWidget* parent)
    : QWidget(parent)
{
}

double Form::left() const
{
    return framePositionTwips(*this).x();
}

double Form::top() const
{
    return framePositionTwips(*this).y();
}

double Form::width() const
{
    return frameSizeTwips(*this).width();
}

double Form::height() const
{
    return frameSizeTwips(*this).height();
}

void Form::setLeft(double left)
{
    moveFrameToTwips(*this, left, top());
}

void Form::setTop(double top)
{
    moveFrameToTwips(*this, left(), top);
}

void Form::setWidth(double width)
{
    setFrameWidthTwips(*this, width);
}

void Form::setHeight(double height)
{
    setFrameHeightTwips(*this, height);
}

void Form::setScaleMode(std::int16_t scaleMode)
{
    m_scaleMode = checkedScaleMode(scaleMode);
}

double Form::scaleWidth() const
{
    return QWidget::width() * unitsPerPixelX(m_scaleMode, *this);
}

double Form::scaleHeight() const
{
    return QWidget::height() * unitsPerPixelY(m_scaleMode, *this);
}
