/*
 * Answers for the org.mpris.MediaPlayer2 interface with a table of constant properties, none of
 * them writable, and two methods handed to the player's face. The base template builds
 * introspection and property reads from that table, while call() takes the method calls and checks
 * their arguments before it acts.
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

QString MprisRootInterface::methodsIntrospection()
{
    return QStringLiteral("    <method name=\"Raise\"/>\n"
                          "    <method name=\"Quit\"/>\n");
}

MprisProperties<MprisRootInterface> MprisRootInterface::propertyTable()
{
    using Self = MprisRootInterface;
    // Static because the returned span only points at these entries. The lambdas capture nothing,
    // so each converts to the plain function pointer an entry holds.
    static constexpr MprisProperty<Self> table[] = {
        {"CanQuit", "b", [](const Self&) -> QVariant { return true; }},
        {"CanRaise", "b", [](const Self&) -> QVariant { return true; }},
        {"HasTrackList", "b", [](const Self&) -> QVariant { return false; }},
        {"Identity", "s", [](const Self&) -> QVariant { return QStringLiteral("Orvalle"); }},
        {"DesktopEntry", "s", [](const Self&) -> QVariant { return QStringLiteral("org.orvalle.Orvalle"); }},
        {"SupportedUriSchemes", "as", [](const Self&) -> QVariant { return QStringList{QStringLiteral("file")}; }},
        {"SupportedMimeTypes", "as",
         [](const Self&) -> QVariant {
             return QStringList{QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi")};
         }},
    };
    return table;
}

QDBusMessage MprisRootInterface::call(const QDBusMessage& message)
{
    const QString method = message.member();
    // An invalid message means "not mine", which lets MprisService::answer() try the next
    // interface when the call named none.
    if (method != QLatin1String("Raise") && method != QLatin1String("Quit"))
        return {};
    if (!message.signature().isEmpty())
        return invalidArguments(message, method + QStringLiteral(" takes no arguments"));
    if (method == QLatin1String("Raise"))
        m_face.raise();
    else
        m_face.quit();
    return message.createReply();
}
