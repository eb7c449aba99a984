/*
 * Hands the outer position and size to the FrameGeometry functions, and scales the inner area by
 * the form's own scale mode.
 */
#include "Form.h"

#include "FrameGeometry.h"

Form::Form(QWidget* parent)
    : QWidget(parent)
{
}

double Form::leftTwips() const
{
    return framePositionTwips(*this).x();
}

double Form::topTwips() const
{
    return framePositionTwips(*this).y();
}

double Form::widthTwips() const
{
    return frameSizeTwips(*this).width();
}

double Form::heightTwips() const
{
    return frameSizeTwips(*this).height();
}

void Form::setLeftTwips(double left)
{
    // A move needs both coordinates, so the current top is read back and passed along.
    moveFrameToTwips(*this, left, topTwips());
}

void Form::setTopTwips(double top)
{
    moveFrameToTwips(*this, leftTwips(), top);
}

void Form::setWidthTwips(double width)
{
    setFrameWidthTwips(*this, width);
}

void Form::setHeightTwips(double height)
{
    setFrameHeightTwips(*this, height);
}

void Form::setScaleMode(std::int16_t scaleMode)
{
    // A refused mode throws before the assignment, so the old one stays in force.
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
