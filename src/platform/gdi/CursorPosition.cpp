/*
 * Answers with QCursor's global position through one shared object, built on the first call.
 */
#include "CursorPosition.h"

#include <QCursor>

namespace {

class SystemCursor final : public CursorPosition {
public:
    QPoint position() const override { return QCursor::pos(); }
};

} // namespace

const CursorPosition& systemCursor()
{
    static const SystemCursor cursor;
    return cursor;
}
