#pragma once

#include <QPoint>

// Where the mouse cursor is, in screen pixels. Tests place it themselves.
class CursorPosition {
public:
    virtual ~CursorPosition() = default;
    virtual QPoint position() const = 0;
};

// The window system's cursor.
const CursorPosition& systemCursor();
