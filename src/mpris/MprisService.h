#pragma once

#include <QDBusConnection>
#include <QObject>

class frmMAIN;

// The player window offered on a message bus as a media player that desktops
// and their media keys can drive. Every request runs the window's own
// handlers on the window's thread, so it does what the same click would do.
// The service lives no longer than the window it serves.
class MprisService : public QObject {
    Q_OBJECT
public:
    explicit MprisService(frmMAIN& window, QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the player's object and name on bus. False, with nothing
    // left registered, when the bus is not connected or the name is taken:
    // the program then simply runs without it.
    bool publish(const QDBusConnection& bus);

    frmMAIN& window() const { return m_window; }

    // Announces changed values of interface's properties to the bus.
    void announce(const QString& interface, const QVariantMap& changed) const;

private:
    void withdraw();

    frmMAIN& m_window;
    QDBusConnection m_bus;
    bool m_published = false;
};
