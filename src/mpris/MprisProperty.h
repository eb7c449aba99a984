#pragma once

#include "MprisInterface.h"

#include <QDBusMetaType>
#include <QLatin1String>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <span>

// One property of an interface as the bus sees it. Each interface writes its
// properties once, in a table of these, and its introspection, its reads and
// the type check of every write come from that table, so that what the bus is
// told and what it is given cannot disagree.
template <typename Interface>
struct MprisProperty {
    const char* name;
    const char* type;  // the D-Bus signature
    QVariant (*read)(const Interface&);
    // Null for a read-only property. Given only a value of the declared type;
    // it checks what the type alone cannot say.
    QDBusMessage (Interface::*write)(const QDBusMessage&, const QVariant&) = nullptr;
    // False for what changes all the time, so that the bus is not told of
    // every change and clients ask for it instead (the position).
    bool announced = true;
};

template <typename Interface>
using MprisProperties = std::span<const MprisProperty<Interface>>;

// The table's <property> elements, in its order.
template <typename Interface>
QString introspectionOf(MprisProperties<Interface> table)
{
    QString xml;
    for (const MprisProperty<Interface>& property : table)
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                   .arg(QLatin1String(property.name), QLatin1String(property.type),
                        property.write ? QLatin1String("readwrite") : QLatin1String("read"));
    return xml;
}

// Every property's value now, each in its declared type; with announcedOnly,
// those the bus is told of when they change.
template <typename Interface>
QVariantMap valuesOf(MprisProperties<Interface> table, const Interface& interface, bool announcedOnly)
{
    QVariantMap values;
    for (const MprisProperty<Interface>& property : table)
        if (property.announced || !announcedOnly)
            values.insert(QLatin1String(property.name), property.read(interface));
    return values;
}

// The reply to a write of name: an invalid message when the table has no
// writable property of that name, "invalid arguments" for a value of another
// type than it declares, else what the property's writer answers. Nothing is
// converted: a client that sends the wrong type is told so.
template <typename Interface>
QDBusMessage writeTo(MprisProperties<Interface> table, Interface& interface, const QDBusMessage& message,
                     const QString& name, const QVariant& value)
{
    for (const MprisProperty<Interface>& property : table) {
        if (name != QLatin1String(property.name))
            continue;
        if (!property.write)
            return {};
        if (value.metaType() != QDBusMetaType::signatureToMetaType(property.type))
            return invalidArguments(message,
                                    name + QStringLiteral(" takes a value of type ") + QLatin1String(property.type));
        return (interface.*property.write)(message, value);
    }
    return {};
}

// An interface whose properties are its table: Interface gives its name(), the
// <method> and <signal> elements of its introspection (methodsIntrospection()),
// its table (propertyTable()) and call(); the rest comes from the table.
template <typename Interface>
class MprisTableInterface : public MprisInterface {
public:
    QString introspection() const final
    {
        return QStringLiteral("  <interface name=\"%1\">\n").arg(name()) + Interface::methodsIntrospection()
            + introspectionOf(Interface::propertyTable()) + QStringLiteral("  </interface>\n");
    }
    QVariantMap properties() const final { return valuesOf(Interface::propertyTable(), self(), false); }
    QVariantMap announcedProperties() const final { return valuesOf(Interface::propertyTable(), self(), true); }
    QDBusMessage write(const QDBusMessage& message, const QString& property, const QVariant& value) final
    {
        return writeTo(Interface::propertyTable(), static_cast<Interface&>(*this), message, property, value);
    }

private:
    const Interface& self() const { return static_cast<const Interface&>(*this); }
};
