#include "MprisPlayerInterface.h"

#include "FilesToOpen.h"
#include "MprisNames.h"
#include "PlayerFace.h"

#include <QDBusObjectPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

const QString TrackPathPrefix = QStringLiteral("/org/orvalle/Orvalle/Track/");

// The methods that take nothing, and what each asks of the player.
struct PlainMethod {
    const char* name;
    void (PlayerFace::*request)();
};
// A new row is enough for call() to accept a method, but introspection() has to list it too, as
// clients learn from there what they can call.
constexpr PlainMethod PlainMethods[] = {
    {"Play", &PlayerFace::play},   {"PlayPause", &PlayerFace::playPause},
    {"Pause", &PlayerFace::pause}, {"Stop", &PlayerFace::stop},
    {"Next", &PlayerFace::next},   {"Previous", &PlayerFace::previous},
};

}  // namespace

MprisPlayerInterface::MprisPlayerInterface(PlayerFace& face)
    : m_face(face)
{
}

QString MprisPlayerInterface::name() const
{
    return MprisNames::PlayerInterface;
}

QString MprisPlayerInterface::methodsIntrospection()
{
    return QStringLiteral("    <method name=\"Next\"/>\n"
                          "    <method name=\"Previous\"/>\n"
                          "    <method name=\"Pause\"/>\n"
                          "    <method name=\"PlayPause\"/>\n"
                          "    <method name=\"Stop\"/>\n"
                          "    <method name=\"Play\"/>\n"
                          "    <method name=\"Seek\">\n"
                          "      <arg name=\"Offset\" type=\"x\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <method name=\"SetPosition\">\n"
                          "      <arg name=\"TrackId\" type=\"o\" direction=\"in\"/>\n"
                          "      <arg name=\"Position\" type=\"x\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <method name=\"OpenUri\">\n"
                          "      <arg name=\"Uri\" type=\"s\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <signal name=\"Seeked\">\n"
                          "      <arg name=\"Position\" type=\"x\"/>\n"
                          "    </signal>\n");
}

MprisProperties<MprisPlayerInterface> MprisPlayerInterface::propertyTable()
{
    using Self = MprisPlayerInterface;
    static constexpr MprisProperty<Self> table[] = {
        {"PlaybackStatus", "s", [](const Self& self) -> QVariant { return self.playbackStatus(); }},
        {"LoopStatus", "s", [](const Self& self) -> QVariant { return self.loopStatus(); }, &Self::writeLoopStatus},
        {"Rate", "d", [](const Self&) -> QVariant { return 1.0; }, &Self::writeRate},
        {"Shuffle", "b",
         [](const Self& self) -> QVariant { return self.m_face.playMode(PlayerFace::PlayMode::Random); },
         &Self::writeShuffle},
        {"Metadata", "a{sv}", [](const Self& self) -> QVariant { return self.metadata(); }},
        {"Volume", "d", [](const Self& self) -> QVariant { return self.m_face.volume(); }, &Self::writeVolume},
        {"Position", "x", [](const Self& self) -> QVariant { return qlonglong{self.m_face.positionMs()} * 1000; },
         nullptr, false},
        {"MinimumRate", "d", [](const Self&) -> QVariant { return 1.0; }},
        {"MaximumRate", "d", [](const Self&) -> QVariant { return 1.0; }},
        {"CanGoNext", "b", [](const Self& self) -> QVariant { return self.m_face.hasEntries(); }},
        {"CanGoPrevious", "b", [](const Self& self) -> QVariant { return self.m_face.hasEntries(); }},
        {"CanPlay", "b", [](const Self& self) -> QVariant { return self.m_face.hasEntries(); }},
        {"CanPause", "b", [](const Self&) -> QVariant { return true; }},
        {"CanSeek", "b", [](const Self&) -> QVariant { return true; }},
        {"CanControl", "b", [](const Self&) -> QVariant { return true; }},
    };
    return table;
}

QString MprisPlayerInterface::playbackStatus() const
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // status added later.
    switch (m_face.status()) {
    case PlayerFace::Status::Playing: return QStringLiteral("Playing");
    case PlayerFace::Status::Paused: return QStringLiteral("Paused");
    case PlayerFace::Status::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

QString MprisPlayerInterface::trackId() const
{
    // Both metadata() and setPosition() use this, so the id a client was given can be compared
    // with the current one: entry 3 gives /org/orvalle/Orvalle/Track/3.
    return TrackPathPrefix + QString::number(m_face.entry());
}

// Without Repeat the list wraps round from its last entry to its first, so
// something follows every file as long as the list has entries.
QString MprisPlayerInterface::loopStatus() const
{
    // Repeat is asked first, so with the box on even an empty list reports "Track".
    if (m_face.playMode(PlayerFace::PlayMode::Repeat))
        return QStringLiteral("Track");
    return m_face.hasEntries() ? QStringLiteral("Playlist") : QStringLiteral("None");
}

QVariantMap MprisPlayerInterface::metadata() const
{
    if (m_face.status() == PlayerFace::Status::Stopped)
        return {};
    QVariantMap data;
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId())));
    data.insert(QStringLiteral("xesam:title"), m_face.title());
    data.insert(QStringLiteral("xesam:url"), addressOf(m_face.filePath()));
    // A file that could not be opened has no length to tell.
    if (m_face.fileOpen())
        data.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(m_face.lengthMs()) * 1000);
    return data;
}

QDBusMessage MprisPlayerInterface::call(const QDBusMessage& message)
{
    const QString method = message.member();
    for (const PlainMethod& plain : PlainMethods) {
        if (method != QLatin1String(plain.name))
            continue;
        // The signature spells out the argument types, so an empty one means no arguments. It is
        // checked before the request runs, and a refused call leaves the player as it was.
        if (!message.signature().isEmpty())
            return invalidArguments(message, method + QStringLiteral(" takes no arguments"));
        (m_face.*plain.request)();
        // The requests return nothing, so this reply says that the request was passed on, not that
        // the player could carry it out.
        return message.createReply();
    }
    if (method == QLatin1String("Seek"))
        return seek(message);
    if (method == QLatin1String("SetPosition"))
        return setPosition(message);
    if (method == QLatin1String("OpenUri"))
        return openUri(message);
    // Neither a reply nor an error: the service offers a call without an interface name to the
    // next interface, and otherwise leaves the message to the bus library.
    return {};
}

// Local MIDI files only, played as a click on them in the file list would.
QDBusMessage MprisPlayerInterface::openUri(const QDBusMessage& message)
{
    if (message.signature() != QLatin1String("s"))
        return invalidArguments(message, QStringLiteral("OpenUri takes an address (s)"));
    const QString text = message.arguments().constFirst().toString();
    const QString file = localFileOf(QUrl(text, QUrl::StrictMode));
    if (file.isEmpty())
        return invalidArguments(message, QStringLiteral("Only local files (file://) are opened: ") + text);
    if (!m_face.openFile(file))
        return invalidArguments(message, QStringLiteral("Not a MIDI file that can be played: ") + text);
    return message.createReply();
}

// Back before the beginning starts the file again; on past its end goes to
// the next entry, as MPRIS asks. Nothing while stopped.
QDBusMessage MprisPlayerInterface::seek(const QDBusMessage& message)
{
    if (message.signature() != QLatin1String("x"))
        return invalidArguments(message, QStringLiteral("Seek takes an offset in microseconds (x)"));
    // This also covers a file that could not be opened. The caller gets a normal reply, not an
    // error.
    if (!m_face.fileOpen())
        return message.createReply();
    // The division drops the fraction towards zero: -1500 becomes -1, and an offset of less than a
    // millisecond becomes 0. Dividing before adding also means that even the largest 64-bit offset
    // leaves room for the sum.
    const qlonglong offsetMs = message.arguments().constFirst().toLongLong() / 1000;
    // At 3000 ms an offset of -5000000 gives -2000, raised to 0. At 58000 ms of a 60000 ms file,
    // +5000000 gives 63000, which is past the end and moves on.
    const qlonglong target = std::max<qlonglong>(0, m_face.positionMs() + offsetMs);
    // A target exactly at the end is still a seek. What reaches the narrowing cast lies between 0
    // and the length.
    if (target > m_face.lengthMs())
        m_face.next();
    else
        m_face.seekTo(static_cast<std::int32_t>(target));
    return message.createReply();
}

// A place outside the file, or for a track that no longer plays, is let be.
QDBusMessage MprisPlayerInterface::setPosition(const QDBusMessage& message)
{
    if (message.signature() != QLatin1String("ox"))
        return invalidArguments(message,
                                QStringLiteral("SetPosition takes a track and a position in microseconds (ox)"));
    const QString track = message.arguments().at(0).value<QDBusObjectPath>().path();
    const qlonglong positionUs = message.arguments().at(1).toLongLong();
    // Compared in microseconds, before the division. With a length of 60000 ms, 60000000 is
    // accepted and 60000001 is not; divided first, 60000999 would become 60000 and slip through.
    if (m_face.fileOpen() && track == trackId() && positionUs >= 0
        && positionUs <= static_cast<qlonglong>(m_face.lengthMs()) * 1000)
        m_face.seekTo(static_cast<std::int32_t>(positionUs / 1000));
    // An ignored request gets the same reply as one carried out.
    return message.createReply();
}

// The player repeats one track or goes on through the list; "None", which it
// cannot do, asks as "Playlist" does for no repeat.
QDBusMessage MprisPlayerInterface::writeLoopStatus(const QDBusMessage& message, const QVariant& value)
{
    const QString status = value.toString();
    const bool known = status == QLatin1String("None") || status == QLatin1String("Track")
                       || status == QLatin1String("Playlist");
    if (!known)
        return invalidArguments(message,
                                QStringLiteral("LoopStatus is \"None\", \"Track\" or \"Playlist\" (s)"));
    const bool repeat = status == QLatin1String("Track");
    // Only a change is a click: writing the mode there is leaves it as it is.
    if (m_face.playMode(PlayerFace::PlayMode::Repeat) != repeat)
        m_face.setPlayMode(PlayerFace::PlayMode::Repeat, repeat);
    return message.createReply();
}

QDBusMessage MprisPlayerInterface::writeShuffle(const QDBusMessage& message, const QVariant& value)
{
    const bool on = value.toBool();
    // As above: writing Random while it is on keeps the shuffle marks.
    if (m_face.playMode(PlayerFace::PlayMode::Random) != on)
        m_face.setPlayMode(PlayerFace::PlayMode::Random, on);
    return message.createReply();
}

// Below 0 is silence, as MPRIS asks, and the synthesizer goes no louder than 1.
QDBusMessage MprisPlayerInterface::writeVolume(const QDBusMessage& message, const QVariant& value)
{
    if (std::isnan(value.toDouble()))
        return invalidArguments(message, QStringLiteral("Volume is a number from 0 to 1 (d)"));
    m_face.setVolume(std::clamp(value.toDouble(), 0.0, 1.0));
    return message.createReply();
}

// The player plays at its own speed only; a rate of 0 asks for a pause, as
// MPRIS says.
QDBusMessage MprisPlayerInterface::writeRate(const QDBusMessage& message, const QVariant& value)
{
    if (value.toDouble() != 0.0 && value.toDouble() != 1.0)
        return invalidArguments(message, QStringLiteral("Rate is 1, or 0 for a pause (d)"));
    if (value.toDouble() == 0.0)
        m_face.pause();
    return message.createReply();
}
