/*
 * Describes the player to the bus and passes Raise and Quit on to its face. The properties are
 * constants, so the service never finds a change in them to announce.
 */
#include "MprisRootInterface.h"

#include "MprisNames.h"
#include "PlayerFace.h"

#include <QStringList>

MprisRootInterface::MprisRootInterface(PlayerFace& face)
    : m_face(face)
{
}

QString MprisRootInterface::name() const
{
    return MprisNames::RootInterface;
}

QString MprisRootInterface::introspection() const
{
    return QStringLiteral(
        "  <interface name=\"org.mpris.MediaPlayer2\">\n"
        "    <method name=\"Raise\"/>\n"
        "    <method name=\"Quit\"/>\n"
        "    <property name=\"CanQuit\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanRaise\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"HasTrackList\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"Identity\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"DesktopEntry\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"SupportedUriSchemes\" type=\"as\" access=\"read\"/>\n"
        "    <property name=\"SupportedMimeTypes\" type=\"as\" access=\"read\"/>\n"
        "  </interface>\n");
}

QVariantMap MprisRootInterface::properties() const
{
    // The names and types have to match the introspection above; a QStringList travels as "as".
    return {
        {QStringLiteral("CanQuit"), true},
        {QStringLiteral("CanRaise"), true},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), QStringLiteral("Orvalle")},
        {QStringLiteral("DesktopEntry"), QStringLiteral("org.orvalle.Orvalle")},
        {QStringLiteral("SupportedUriSchemes"), QStringList{QStringLiteral("file")}},
        {QStringLiteral("SupportedMimeTypes"),
         QStringList{QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi")}},
    };
}

QDBusMessage MprisRootInterface::call(const QDBusMessage& message)
{
    const QString method = message.member();
    // The name is tested before the arguments, so a method of another interface is passed over and
    // not refused for its arguments.
    if (method != QLatin1String("Raise") && method != QLatin1String("Quit"))
        return {};
    if (!message.signature().isEmpty())
        return invalidArguments(message, method + QStringLiteral(" takes no arguments"));
    // The reply is sent only after this function returns, so quit() has to return as well; ending
    // the process on the spot would leave the caller without an answer.
    if (method == QLatin1String("Raise"))
        m_face.raise();
    else
        m_face.quit();
    return message.createReply();
}

QDBusMessage MprisRootInterface::write(const QDBusMessage&, const QString&, const QVariant&)
{
    // Nothing here can be written; the service turns the invalid message into a read-only error.
    return {};
}
