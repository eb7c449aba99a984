#include "ContextMenuTrigger.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

ContextMenuTrigger::ContextMenuTrigger(QWidget& window) : QObject(&window), m_window(window)
{
    // The lists' viewports and a combo box's parts are widgets of their own, made and remade
    // by Qt: watching the application's events, and keeping those of this window, meets all.
    qApp->installEventFilter(this);
}

bool ContextMenuTrigger::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick
        && type != QEvent::ContextMenu && type != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_window)
        return false;
    switch (type) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
            return false;
        emit requested(widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2)));
        return true;
    }
    case QEvent::ContextMenu: {
        // The one a right click brings has been answered at the click's release.
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() != QContextMenuEvent::Mouse)
            emit requested(widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2)));
        return true;
    }
    default: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        if (type == QEvent::MouseButtonRelease)
            emit requested(mouse->globalPosition().toPoint());
        return true;
    }
    }
}
