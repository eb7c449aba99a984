#pragma once

#include "MessageDialog.h"

#include <QString>

#include <functional>
#include <vector>

// Message boxes that show nothing and return at once: each one is kept, in
// order, and onShow runs while it would be on screen.
class CountingMessages : public MessageDialog {
public:
    struct Shown {
        QString title;
        QString text;
    };
    std::vector<Shown> shown;
    std::function<void()> onShow;
    void show(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({title, text});
        if (onShow)
            onShow();
    }
};
