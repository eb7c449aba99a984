#include "MprisHandOver.h"

#include "FilesToOpen.h"
#include "MprisNames.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

namespace {

bool playerOnBus(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* names = bus.interface();
    return names && names->isServiceRegistered(MprisNames::Service).value();
}

// Waits, with the events of this thread running, until the player's name has
// an owner or waitMs have passed.
bool waitForPlayer(const QDBusConnection& bus, int waitMs)
{
    if (playerOnBus(bus))
        return true;
    QDBusServiceWatcher watcher(MprisNames::Service, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    // It may have come between the first look and the watch.
    if (playerOnBus(bus))
        return true;
    loop.exec();
    return playerOnBus(bus);
}

QDBusMessage request(const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(MprisNames::Service, MprisNames::ObjectPath, interface, method);
    message.setArguments(arguments);
    return message;
}

}  // namespace

bool handOverToRunningPlayer(const QDBusConnection& bus, const QStringList& files, int waitMs)
{
    if (!bus.isConnected() || !waitForPlayer(bus, waitMs))
        return false;
    // The events run while a call waits, so that a player in this same
    // process, as in the tests, can answer.
    for (const QString& file : files) {
        const QString uri = addressOf(file);
        const QDBusMessage reply = bus.call(request(MprisNames::PlayerInterface, QStringLiteral("OpenUri"), {uri}),
                                            QDBus::BlockWithGui, waitMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            break;
    }
    const QDBusMessage raised =
        bus.call(request(MprisNames::RootInterface, QStringLiteral("Raise")), QDBus::BlockWithGui, waitMs);
    return raised.type() == QDBusMessage::ReplyMessage;
}
