#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

// One interface of the media player object: its methods and properties as
// the bus sees them, each argument and each written value checked against
// the type the interface declares.
class MprisInterface {
public:
    virtual ~MprisInterface() = default;

    virtual QString name() const = 0;
    // The interface's <interface> element for the object's introspection.
    virtual QString introspection() const = 0;
    // Every property with its value now, each in the type declared for it.
    virtual QVariantMap properties() const = 0;
    // Those of them that the bus is told of when they change.
    virtual QVariantMap announcedProperties() const = 0;
    // The reply to a call of one of the interface's methods; an invalid
    // message when it has no method of that name.
    virtual QDBusMessage call(const QDBusMessage& message) = 0;
    // The reply to a write of a writable property; an invalid message when
    // the property cannot be written.
    virtual QDBusMessage write(const QDBusMessage& message, const QString& property,
                               const QVariant& value) = 0;
};

// "Invalid arguments": a call or a write whose types or values the interface
// does not take.
inline QDBusMessage invalidArguments(const QDBusMessage& message, const QString& why)
{
    return message.createErrorReply(QDBusError::InvalidArgs, why);
}
