#include "MprisService.h"

#include "MprisNames.h"
#include "MprisPlayerAdaptor.h"
#include "MprisRootAdaptor.h"

#include <QDBusMessage>
#include <QStringList>

MprisService::MprisService(frmMAIN& window, QObject* parent)
    : QObject(parent), m_window(window), m_bus(QString())
{
    // The adaptors are exported with the object that owns them.
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);
}

MprisService::~MprisService()
{
    withdraw();
}

bool MprisService::publish(const QDBusConnection& bus)
{
    withdraw();
    m_bus = bus;
    if (!m_bus.isConnected())
        return false;
    if (!m_bus.registerObject(MprisNames::ObjectPath, this))
        return false;
    if (!m_bus.registerService(MprisNames::Service)) {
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

void MprisService::announce(const QString& interface, const QVariantMap& changed) const
{
    if (!m_published)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        MprisNames::ObjectPath, MprisNames::PropertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}
