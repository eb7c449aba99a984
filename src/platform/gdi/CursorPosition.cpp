#include "CursorPosition.h"

#include <QCursor>

namespace {

std::optional<QPoint> overridePosition;

} // namespace

QPoint cursorPosition()
{
    return overridePosition ? *overridePosition : QCursor::pos();
}

void setCursorPositionOverride(std::optional<QPoint> position)
{
    overridePosition = position;
}
