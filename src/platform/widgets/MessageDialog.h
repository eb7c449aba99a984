#pragma once

#include <QString>

class QWidget;

// A modal message with an OK button only and no icon; show() returns once
// the user has closed it. Tests put their own in its place to count messages.
class MessageDialog {
public:
    virtual ~MessageDialog() = default;
    virtual void show(QWidget* owner, const QString& title, const QString& text) = 0;
};

class ModalMessageDialog final : public MessageDialog {
public:
    void show(QWidget* owner, const QString& title, const QString& text) override;
};
