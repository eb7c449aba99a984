/*
 * Turns a tree of entries into a Qt menu, one recursive call for each submenu, and shows it
 * without waiting; the menu deletes itself once closed.
 */
#include "PopupMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QTimer>

namespace {

void fill(QMenu& menu, const std::vector<MenuEntry>& entries)
{
    QActionGroup* choice = nullptr;
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        if (!entry.entries.empty()) {
            fill(*menu.addMenu(entry.text), entry.entries);
            continue;
        }
        QAction* action = menu.addAction(entry.text);
        action->setEnabled(static_cast<bool>(entry.run));
        if (entry.checkable) {
            // One exclusive group serves this whole level, even across separators, so ticking one
            // entry unticks the others.
            if (!choice)
                choice = new QActionGroup(&menu);
            action->setCheckable(true);
            action->setChecked(entry.checked);
            choice->addAction(action);
        }
        // The handler and the timer each hold a copy of run, which thus outlives the entries and
        // the deleted menu.
        if (entry.run)
            // Queued, so that the menu has closed before anything the entry opens.
            QObject::connect(action, &QAction::triggered, &menu, [run = entry.run] { QTimer::singleShot(0, run); });
    }
}

}  // namespace

void QtPopupMenu::popup(QWidget* owner, std::vector<MenuEntry> entries, QPoint globalPosition)
{
    auto* menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(*menu, entries);
    menu->popup(globalPosition);
}
