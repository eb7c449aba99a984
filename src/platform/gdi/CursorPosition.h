#pragma once

#include <QPoint>

#include <optional>

// The mouse cursor's position in screen pixels.
QPoint cursorPosition();

// Tests place the cursor themselves; nullopt gives the real one back.
void setCursorPositionOverride(std::optional<QPoint> position);
