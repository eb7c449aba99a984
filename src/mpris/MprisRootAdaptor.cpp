/*
 * Gives the bus fixed facts about the player and passes Raise and Quit to the main window.
 */
#include "MprisRootAdaptor.h"

#include "MprisService.h"
#include "frmMAIN.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), m_service(service)
{
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Orvalle");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("org.orvalle.Orvalle");
}

void MprisRootAdaptor::Raise()
{
    frmMAIN& window = m_service.window();
    // Comes first, as a minimized window has to be restored before it can be in front; it also
    // undoes a maximized state.
    window.showNormal();
    window.raise();
    window.activateWindow();
}

void MprisRootAdaptor::Quit()
{
    QMetaObject::invokeMethod(&m_service.window(), &QWidget::close, Qt::QueuedConnection);
}
