#include "MprisHandOver.h"

#include "FilesToOpen.h"
#include "MprisNames.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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

HandOver handOverToRunningPlayer(const QDBusConnection& bus, const QStringList& files, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    if (!bus.isConnected() || !waitForPlayer(bus, waitMs))
        return HandOver::NoPlayer;
    // The events run while a call waits, so that a player in this same
    // process, as in the tests, can answer. A player that has not answered
    // one call is not asked another: each would wait as long again.
    const auto call = [&](const QDBusMessage& message) {
        return bus.call(message, QDBus::BlockWithGui, int(std::max<qint64>(1, deadline.remainingTime())));
    };
    const auto unanswered = [](const QDBusMessage& reply) {
        const QDBusError::ErrorType error = QDBusError(reply).type();
        return error == QDBusError::NoReply || error == QDBusError::Timeout;
    };
    for (const QString& file : files) {
        const QString uri = addressOf(file);
        const QDBusMessage reply = call(request(MprisNames::PlayerInterface, QStringLiteral("OpenUri"), {uri}));
        if (unanswered(reply))
            return HandOver::NoAnswer;
        if (reply.type() == QDBusMessage::ReplyMessage)
            break;
    }
    const QDBusMessage raised = call(request(MprisNames::RootInterface, QStringLiteral("Raise")));
    if (unanswered(raised))
        return HandOver::NoAnswer;
    return raised.type() == QDBusMessage::ReplyMessage ? HandOver::Done : HandOver::NoPlayer;
}
