#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Asks for the window's context menu wherever the user asks for one: a right click on any
// control of the window, the Menu key or Shift+F10. The right click is taken from the controls
// whole, press and release, so that it selects nothing and clicks nothing.
class ContextMenuTrigger : public QObject {
    Q_OBJECT
public:
    explicit ContextMenuTrigger(QWidget& window);

signals:
    // Where the menu opens, on the screen.
    void requested(QPoint globalPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
};
