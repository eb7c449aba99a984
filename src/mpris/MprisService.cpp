/*
 * Puts the player's two interfaces on a message bus as one object and keeps clients informed of
 * changes. Incoming calls go from handleMessage() to answer(), which passes property requests to
 * answerProperties() and the rest to an interface; an invalid reply on the way back means nobody
 * took the call. In the other direction, the face's signals lead to PropertiesChanged and Seeked,
 * which are sent only while the service is published. Both directions share the interface list,
 * whose order also indexes m_told.
 */
#include "MprisService.h"

#include "Diagnostics.h"
#include "MprisNames.h"
#include "MprisPlayerInterface.h"
#include "MprisRootInterface.h"
#include "PlayerFace.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

MprisService::MprisService(PlayerFace& face, QObject* parent)
    : QDBusVirtualObject(parent), m_bus(QString())
{
    // The root interface comes first, so it is also asked first when a call names no interface.
    m_interfaces.push_back(std::make_unique<MprisRootInterface>(face));
    m_interfaces.push_back(std::make_unique<MprisPlayerInterface>(face));
    // The starting values are recorded before the signals are connected, so the first announcement
    // holds only what has changed since construction.
    for (const auto& interface : m_interfaces)
        m_told.push_back(interface->announcedProperties());
    connect(&face, &PlayerFace::changed, this, &MprisService::announceChanges);
    connect(&face, &PlayerFace::seeked, this, &MprisService::announceSeek);
}

MprisService::~MprisService()
{
    // The interfaces still exist here, as members are destroyed after this body, so the object
    // leaves the bus before what answers for it is gone.
    withdraw();
}

bool MprisService::publish(const QDBusConnection& bus)
{
    // Publishing again first takes the object and name off the previous bus, which must happen
    // before m_bus is overwritten.
    withdraw();
    m_bus = bus;
    if (!m_bus.isConnected()) {
        logFailureOnce(Subsystem::Mpris,
                       "no session bus, so no media controls: " + m_bus.lastError().message().toStdString());
        return false;
    }
    // The object goes up before the name, so a client that reacts to the name appearing already
    // finds something to call.
    if (!m_bus.registerVirtualObject(MprisNames::ObjectPath, this)) {
        logFailureOnce(Subsystem::Mpris,
                       "the media player object cannot be registered on the session bus: "
                           + m_bus.lastError().message().toStdString());
        return false;
    }
    if (!m_bus.registerService(MprisNames::Service)) {
        logFailureOnce(Subsystem::Mpris,
                       MprisNames::Service.toStdString()
                           + " is taken on the session bus: " + m_bus.lastError().message().toStdString());
        // Undone by hand, because m_published is still false and withdraw() would return without
        // doing anything.
        m_bus.unregisterObject(MprisNames::ObjectPath);
        return false;
    }
    m_published = true;
    return true;
}

void MprisService::withdraw()
{
    if (!m_published)
        return;
    m_bus.unregisterService(MprisNames::Service);
    m_bus.unregisterObject(MprisNames::ObjectPath);
    m_published = false;
}

// The bus adds the standard properties, introspection and peer interfaces.
QString MprisService::introspect(const QString&) const
{
    QString xml;
    for (const auto& interface : m_interfaces)
        xml += interface->introspection();
    return xml;
}

// Introspection and the peer interface are left to the bus library.
bool MprisService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QDBusMessage reply = answer(message);
    // Returning false hands the message back to the bus library, which then answers it itself;
    // true promises that a reply has been sent here.
    if (reply.type() == QDBusMessage::InvalidMessage)
        return false;
    connection.send(reply);
    return true;
}

QDBusMessage MprisService::answer(const QDBusMessage& message)
{
    if (message.interface() == MprisNames::PropertiesInterface)
        return answerProperties(message);
    if (MprisInterface* interface = interfaceNamed(message.interface()))
        return interface->call(message);
    // A call that names no interface goes to the first that has the method.
    if (message.interface().isEmpty()) {
        for (const auto& interface : m_interfaces) {
            const QDBusMessage reply = interface->call(message);
            if (reply.type() != QDBusMessage::InvalidMessage)
                return reply;
        }
    }
    return {};
}

QDBusMessage MprisService::answerProperties(const QDBusMessage& message)
{
    const QString method = message.member();
    const QString signature = message.signature();
    const QVariantList args = message.arguments();
    // Matching the whole signature guarantees the number and types of the arguments, which the
    // at() calls and the variant unpacking below rely on.
    const bool get = method == QLatin1String("Get") && signature == QLatin1String("ss");
    const bool getAll = method == QLatin1String("GetAll") && signature == QLatin1String("s");
    const bool set = method == QLatin1String("Set") && signature == QLatin1String("ssv");
    if (!get && !getAll && !set) {
        if (method == QLatin1String("Get") || method == QLatin1String("GetAll")
            || method == QLatin1String("Set"))
            return invalidArguments(message, method + QStringLiteral(": wrong arguments"));
        return {};
    }

    MprisInterface* interface = interfaceNamed(args.at(0).toString());
    if (!interface)
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("No interface ") + args.at(0).toString());
    // This takes in the unannounced properties too, so the position can be read although its
    // changes are not sent.
    const QVariantMap values = interface->properties();
    if (getAll)
        return message.createReply(QVariant(values));

    const QString name = args.at(1).toString();
    const auto found = values.constFind(name);
    if (found == values.cend())
        return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property ") + name);
    // Get is declared to return a variant, so the value is wrapped; unwrapped, a bool would go out
    // as "b" instead of "v".
    if (get)
        return message.createReply(QVariant::fromValue(QDBusVariant(found.value())));

    const QVariant value = args.at(2).value<QDBusVariant>().variant();
    const QDBusMessage reply = interface->write(message, name, value);
    // The name was found among the values above, so an invalid message from write() can only mean
    // that the property has no writer.
    if (reply.type() == QDBusMessage::InvalidMessage)
        return message.createErrorReply(QDBusError::PropertyReadOnly, name + QStringLiteral(" is read-only"));
    return reply;
}

MprisInterface* MprisService::interfaceNamed(const QString& name) const
{
    for (const auto& interface : m_interfaces)
        if (interface->name() == name)
            return interface.get();
    return nullptr;
}

// The player says only that something may have changed; the bus hears of
// the properties whose values differ from what it was last told.
void MprisService::announceChanges()
{
    // Each interface gets a signal of its own, since PropertiesChanged carries a single interface
    // name.
    for (std::size_t i = 0; i < m_interfaces.size(); ++i) {
        const QVariantMap now = m_interfaces[i]->announcedProperties();
        QVariantMap changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (m_told[i].value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        // Updated even while unpublished, so changes made in that time are not sent later as if
        // they were new; a client that arrives afterwards reads the current values.
        m_told[i] = now;
        if (changed.isEmpty() || !m_published)
            continue;
        QDBusMessage signal = QDBusMessage::createSignal(
            MprisNames::ObjectPath, MprisNames::PropertiesInterface, QStringLiteral("PropertiesChanged"));
        // The last argument lists properties that changed without their value being given; it is
        // empty because the new values are always sent along.
        signal << m_interfaces[i]->name() << changed << QStringList();
        m_bus.send(signal);
    }
}

void MprisService::announceSeek(std::int32_t ms)
{
    if (!m_published)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(MprisNames::ObjectPath, MprisNames::PlayerInterface, QStringLiteral("Seeked"));
    // MPRIS counts in microseconds. The cast comes before the multiplication because 2,160,000 ms
    // (36 minutes) becomes 2,160,000,000, more than 32 signed bits hold.
    signal << static_cast<qlonglong>(ms) * 1000;
    m_bus.send(signal);
}
