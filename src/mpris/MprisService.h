#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <vector>

class MprisInterface;
class PlayerFace;

// The player offered on a message bus as a media player (MPRIS 2) that
// desktops, their media keys and playerctl drive. The object answers every
// call and property request itself, so that each argument and each written
// value is checked against the type the interfaces declare, and anything
// else is refused with "invalid arguments" instead of converted. Every
// request runs on the player's thread and does what the same click would do.
// The service lives no longer than the player it serves.
class MprisService : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit MprisService(PlayerFace& face, QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the player's object and name on bus. False, with nothing
    // left registered, when the bus is not connected or the name is taken:
    // the program then simply runs without it.
    bool publish(const QDBusConnection& bus);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusMessage answer(const QDBusMessage& message);
    QDBusMessage answerProperties(const QDBusMessage& message);
    MprisInterface* interfaceNamed(const QString& name) const;
    void announceChanges();
    // Seeked: the place moved other than by playing on.
    void announceSeek(std::int32_t ms);
    void withdraw();

    std::vector<std::unique_ptr<MprisInterface>> m_interfaces;
    // What the bus was last told of each interface, in the same order.
    std::vector<QVariantMap> m_told;
    QDBusConnection m_bus;
    bool m_published = false;
};
