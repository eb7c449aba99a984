#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// One entry of a menu: a command, a submenu (where it has entries), or a line between groups.
struct MenuEntry {
    QString text;
    std::function<void()> run;  // null, with no entries: shown greyed
    bool checked = false;  // shown with a tick; the entries of a submenu that tick form one choice
    bool checkable = false;
    std::vector<MenuEntry> entries;
    bool separator = false;

    static MenuEntry line()
    {
        MenuEntry entry;
        entry.separator = true;
        return entry;
    }
};

// Shows a menu and returns at once; the entry chosen runs on the window's thread once the
// menu has closed. Tests put their own in its place to see the entries and choose one.
class PopupMenu {
public:
    virtual ~PopupMenu() = default;
    virtual void popup(QWidget* owner, std::vector<MenuEntry> entries, QPoint globalPosition) = 0;
};

class QtPopupMenu final : public PopupMenu {
public:
    void popup(QWidget* owner, std::vector<MenuEntry> entries, QPoint globalPosition) override;
};
