#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// A piece of work in progress shown to the user, with a Cancel button, while the window goes
// on: it closes when the last reference to it goes.
class WorkProgressView {
public:
    virtual ~WorkProgressView() = default;
    // 0 to 1.
    virtual void setDone(double part) = 0;
};

// Opens the progress of a piece of work; `cancel` runs when the user asks to stop it.
class WorkProgress {
public:
    virtual ~WorkProgress() = default;
    virtual std::unique_ptr<WorkProgressView> open(QWidget* owner, const QString& title, const QString& text,
                                                   std::function<void()> cancel) = 0;
};

class DialogWorkProgress final : public WorkProgress {
public:
    std::unique_ptr<WorkProgressView> open(QWidget* owner, const QString& title, const QString& text,
                                           std::function<void()> cancel) override;
};
