/*
 * Drives the player's MPRIS service over a real session bus and checks the replies against the
 * window, the device and the announcements. startPlayer() publishes the service on the process's
 * own bus connection and opens a second one, client, on which requests go out and signals come in.
 * Service and client share one thread, so call() sends without blocking and pumps events until the
 * reply is there. The bus keeps the order of one sender's messages, so a further property read
 * serves as a barrier: after it, earlier signals are in the ChangeRecorder, which can then be
 * compared or cleared.
 */
#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "FolderList.h"
#include "MprisNames.h"
#include "MprisService.h"
#include "PlayerFace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// Used to open the connection and again to close it in cleanup(), so that each test gets a new
// connection instead of the last one's.
const QString ClientName = QStringLiteral("orvalle-test-client");

// a{sv} arrives as an argument still to be read.
QVariantMap asMap(const QVariant& value)
{
    // QtDBus does not unpack a map by itself; it hands over a QDBusArgument, on which toMap()
    // would give an empty map. A value that is no map at all, such as the invalid one of a failed
    // read, ends as an empty map too.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// The D-Bus signature of a value as it arrived.
QString signatureOf(const QVariant& value)
{
    // A container still packed carries its own signature, a{sv} for the metadata. A plain value
    // has become a Qt type by now, whose signature is looked up: qlonglong gives x, bool gives b.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

// The name and type of each <property> of interface in an introspection.
QMap<QString, QString> declaredProperties(const QString& xml, const QString& interface)
{
    QMap<QString, QString> declared;
    QXmlStreamReader reader(xml);
    QString current;
    // readNextStartElement() returns false at each closing tag, not just at the end, so atEnd()
    // decides when to stop; after such a false the reader stands on no start element and the round
    // is skipped. A parse error also counts as the end.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (!reader.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("interface"))
            current = attributes.value("name").toString();
        else if (reader.name() == QLatin1String("property") && current == interface)
            declared.insert(attributes.value("name").toString(), attributes.value("type").toString());
    }
    // The map is sorted by name, which lets its keys be compared directly with those of a GetAll
    // reply.
    return declared;
}

}  // namespace

// What the player has announced with PropertiesChanged, in order.
class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    struct Change {
        QString name;
        QVariant value;
    };
    // One entry for each property, not for each signal: a signal that carries two properties adds
    // two.
    std::vector<Change> changes;
    // One entry for each signal, so its length tells whether several properties came together or
    // apart.
    QStringList interfaces;

    // Every property named, each as often as it was announced, sorted.
    QStringList names() const
    {
        // Repeats are kept, so a property announced twice fails a comparison with a list that has
        // it once. Sorting makes the result independent of the order of arrival.
        QStringList result;
        for (const Change& c : changes)
            result << c.name;
        result.sort();
        return result;
    }
    QVariant last(const QString& name) const
    {
        // Searches from the newest back. A property that was not announced gives an invalid
        // variant, which reads as an empty text, false or 0.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->name == name)
                return it->value;
        return {};
    }
    // The positions that Seeked announced, in microseconds.
    QList<qlonglong> seeks;

    void clear()
    {
        // Forgets what has arrived, not what is still on its way; a test makes a round trip first
        // when earlier signals must not count for the next step.
        changes.clear();
        interfaces.clear();
        seeks.clear();
    }

public slots:
    void recordSeek(qlonglong position) { seeks << position; }
    // Must stay a slot with these parameter types, since the bus connection finds it by its SLOT()
    // text and matches it to the signal's arguments. The third argument, the names of properties
    // invalidated without a value, is not recorded.
    void record(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        interfaces << interface;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            changes.push_back({it.key(), it.value()});
    }
};

class TestMprisPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identifiesItselfAndItsAbilities();
    void introspectionDeclaresEachPropertyAsItIsRead_data();
    void introspectionDeclaresEachPropertyAsItIsRead();
    void canPlayFollowsTheFileList_data();
    void canPlayFollowsTheFileList();

    void requestRunsTheWindowsHandlers_data();
    void requestRunsTheWindowsHandlers();
    void requestsOnAnEmptyListChangeNothing_data();
    void requestsOnAnEmptyListChangeNothing();

    void propertiesDescribeThePlayingFile();
    void fileThatCannotOpenIsStoppedWithNothingToDescribe();
    void eachChangeIsAnnouncedOnce();

    void playModeWrittenFromTheBusReachesBoxAndFlag_data();
    void playModeWrittenFromTheBusReachesBoxAndFlag();
    void shuffleFromTheBusEmptiesTheMarksAsATickDoes();
    void loopStatusTellsWhatFollows_data();
    void loopStatusTellsWhatFollows();
    void writesOfAnotherTypeOrValueAreRefused_data();
    void writesOfAnotherTypeOrValueAreRefused();
    void callsWithOtherArgumentsAreRefused_data();
    void callsWithOtherArgumentsAreRefused();

    void pauseKeepsThePlaceWhileTheWindowShowsStopped();
    void afterAPauseTheButtonGoesOnAndAnEntryStartsOver_data();
    void afterAPauseTheButtonGoesOnAndAnEntryStartsOver();
    void seekMovesThePlaceAndIsAnnounced_data();
    void seekMovesThePlaceAndIsAnnounced();
    void seekWhilePausedStaysPaused();
    void repeatStartingAFileAgainIsASeek();
    void rateIsOneAndZeroPauses();
    void volumeScalesTheSynthesizerForTheRun_data();
    void volumeScalesTheSynthesizerForTheRun();

    void openUriPlaysALocalMidiFileAsAClickWould_data();
    void openUriPlaysALocalMidiFileAsAClickWould();
    void openUriRefusesWhatItCannotPlay_data();
    void openUriRefusesWhatItCannotPlay();

    void raiseBringsTheWindowBackFromMinimized();
    void quitClosesTheWindowAsTheUserWould();
    void publishFailsWithoutBusOrWhenTheNameIsTaken();
    void failureToPublishIsLoggedOnceWhenAsked();

private:
    void startPlayer(const QStringList& files);
    void playEntry(std::int16_t index);
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    QDBusMessage player(const QString& method, const QVariantList& arguments = {});
    QVariant property(const QString& interface, const QString& name);
    QVariant playerProperty(const QString& name);
    void setPlayerProperty(const QString& name, const QVariant& value);
    QDBusMessage writeProperty(const QString& interface, const QString& name, const QVariant& value);

    // Service and recorder are made anew for each test, the service by startPlayer() and the
    // recorder by init(); nothing carries over from one data row to the next.
    std::unique_ptr<PlayerHarness> h;
    std::unique_ptr<MprisService> service;
    std::unique_ptr<ChangeRecorder> recorder;
    QDBusConnection client{QString()};
};

void TestMprisPlayer::initTestCase()
{
    // The window closed by Quit is the test's, not the last of a program.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestMprisPlayer::init()
{
    // A skip in init() skips the test function as well, so without a bus the tests are reported as
    // skipped, not failed.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no private session bus (run under dbus-run-session)");
    h = std::make_unique<PlayerHarness>();
    recorder = std::make_unique<ChangeRecorder>();
}

void TestMprisPlayer::cleanup()
{
    // The client goes first, so that no signal is delivered to a recorder already gone; the
    // service goes before the harness, whose window it was built on.
    client = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(ClientName);
    recorder.reset();
    service.reset();
    h.reset();
}

// The files, all the four-second scale, then the window and its service,
// and a second connection that talks to it through the bus.
void TestMprisPlayer::startPlayer(const QStringList& files)
{
    // The files are there before the window starts, so its first reading of the folder finds them.
    // With no names given, the player starts on an empty list.
    for (const QString& name : files)
        h->addFile(ScaleFile, name);
    h->start();
    service = std::make_unique<MprisService>(h->window->face());
    QVERIFY(service->publish(QDBusConnection::sessionBus()));
    client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, ClientName);
    QVERIFY(client.isConnected());
    // Subscribes to both signals before the test's first request, so that nothing the request
    // causes is missed. connect() returns false if a slot's signature does not fit, which would
    // otherwise show as silence.
    QVERIFY(client.connect(MprisNames::Service, MprisNames::ObjectPath,
                           MprisNames::PropertiesInterface, QStringLiteral("PropertiesChanged"),
                           recorder.get(), SLOT(record(QString, QVariantMap, QStringList))));
    QVERIFY(client.connect(MprisNames::Service, MprisNames::ObjectPath, MprisNames::PlayerInterface,
                           QStringLiteral("Seeked"), recorder.get(), SLOT(recordSeek(qlonglong))));
    // The match rule is in place once a call has gone round.
    property(MprisNames::RootInterface, QStringLiteral("Identity"));
    // What was announced up to here belongs to the set-up; tests count from zero.
    recorder->clear();
}

// As the user's click on an entry, then half a second of it.
void TestMprisPlayer::playEntry(std::int16_t index)
{
    // The handler works on the selected entry, so the selection comes first. The 500 ms are
    // rendered on demand and do not pass by the clock, so tests can expect exact positions: 500 on
    // the device, 500000 microseconds on the bus.
    h->controls().listFILE->setListIndex(index);
    h->window->listFILE_Click();
    h->output->renderMilliseconds(500);
}

// The service answers on this thread, so the reply comes while the events
// are pumped; signals sent before it have been delivered by then.
QDBusMessage TestMprisPlayer::call(const QString& interface, const QString& method,
                                   const QVariantList& arguments)
{
    // A blocking call would hold up the very thread that has to answer it, and end in a timeout.
    QDBusMessage message = QDBusMessage::createMethodCall(MprisNames::Service,
                                                          MprisNames::ObjectPath, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = client.asyncCall(message);
    QDBusPendingCallWatcher watcher(pending);
    // The spy is in place before the check for a reply, so the signal cannot slip through between
    // the two. If ten seconds pass without a reply, reply() gives a message of invalid type, which
    // fails the callers' comparison with ReplyMessage or ErrorMessage.
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    if (!watcher.isFinished())
        finished.wait(10000);
    return pending.reply();
}

QDBusMessage TestMprisPlayer::player(const QString& method, const QVariantList& arguments)
{
    return call(MprisNames::PlayerInterface, method, arguments);
}

QVariant TestMprisPlayer::property(const QString& interface, const QString& name)
{
    // Get returns its value wrapped in a D-Bus variant, which is taken off at the end. An error
    // reply gives an invalid variant; tests that care about the error itself use call() instead.
    const QDBusMessage reply =
        call(MprisNames::PropertiesInterface, QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QVariant TestMprisPlayer::playerProperty(const QString& name)
{
    return property(MprisNames::PlayerInterface, name);
}

QDBusMessage TestMprisPlayer::writeProperty(const QString& interface, const QString& name,
                                            const QVariant& value)
{
    // The wrapper makes the argument a D-Bus variant as Set demands and keeps the type inside:
    // QVariant(0) travels as an integer, not as a boolean. The tests of refused writes depend on
    // that.
    return call(MprisNames::PropertiesInterface, QStringLiteral("Set"),
                {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

void TestMprisPlayer::setPlayerProperty(const QString& name, const QVariant& value)
{
    // For writes that must succeed; a write expected to fail goes through writeProperty(), which
    // returns the reply unchecked.
    QCOMPARE(writeProperty(MprisNames::PlayerInterface, name, value).type(),
             QDBusMessage::ReplyMessage);
}

void TestMprisPlayer::identifiesItselfAndItsAbilities()
{
    // A player just started: a file is in the list, but none is selected or playing, so these are
    // the values before any request.
    startPlayer({"a.mid"});
    QVERIFY(client.interface()->isServiceRegistered(MprisNames::Service));
    const QString root = MprisNames::RootInterface;
    QCOMPARE(property(root, "Identity").toString(), QString("Orvalle"));
    QCOMPARE(property(root, "DesktopEntry").toString(), QString("org.orvalle.Orvalle"));
    QCOMPARE(property(root, "CanQuit").toBool(), true);
    QCOMPARE(property(root, "CanRaise").toBool(), true);
    QCOMPARE(property(root, "HasTrackList").toBool(), false);
    QCOMPARE(playerProperty("CanControl").toBool(), true);
    QCOMPARE(playerProperty("CanPause").toBool(), true);
    QCOMPARE(playerProperty("CanSeek").toBool(), true);
    QCOMPARE(playerProperty("Volume").toDouble(), 1.0);
    QCOMPARE(playerProperty("Rate").toDouble(), 1.0);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    QCOMPARE(playerProperty("LoopStatus").toString(), QString("Playlist"));
    QCOMPARE(playerProperty("Shuffle").toBool(), false);
    QCOMPARE(property(root, "SupportedUriSchemes").toStringList(), QStringList{"file"});
    QCOMPARE(property(root, "SupportedMimeTypes").toStringList(),
             (QStringList{"audio/midi", "audio/x-midi"}));
    // Stopped means no track, so there are no entries at all, not entries with empty values.
    QVERIFY(asMap(playerProperty("Metadata")).isEmpty());
    QCOMPARE(playerProperty("Position").toLongLong(), 0);
}

void TestMprisPlayer::introspectionDeclaresEachPropertyAsItIsRead_data()
{
    QTest::addColumn<QString>("interface");
    QTest::newRow("root") << QString(MprisNames::RootInterface);
    QTest::newRow("player") << QString(MprisNames::PlayerInterface);
}

// Playing, so that the metadata has its entries and the position a value.
void TestMprisPlayer::introspectionDeclaresEachPropertyAsItIsRead()
{
    QFETCH(QString, interface);
    startPlayer({"a.mid"});
    playEntry(0);
    // The declared types are taken from the service's own XML and compared with what GetAll sends,
    // so the two cannot drift apart unnoticed.
    const QDBusMessage introspection =
        call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    QCOMPARE(introspection.type(), QDBusMessage::ReplyMessage);
    const QMap<QString, QString> declared =
        declaredProperties(introspection.arguments().constFirst().toString(), interface);
    const QDBusMessage all = call(MprisNames::PropertiesInterface, QStringLiteral("GetAll"), {interface});
    QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
    const QVariantMap values = asMap(all.arguments().constFirst());
    // Both lists are sorted by name, and equality works both ways: a property sent but not
    // declared fails as does one declared but not sent.
    QCOMPARE(QStringList(values.keys()), QStringList(declared.keys()));
    // The name stands on both sides, so a mismatch shows in the report which property it concerns,
    // such as "Position x" against "Position i".
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QCOMPARE(it.key() + QLatin1Char(' ') + signatureOf(it.value()),
                 it.key() + QLatin1Char(' ') + declared.value(it.key()));
}

void TestMprisPlayer::canPlayFollowsTheFileList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("can");
    // Nothing is selected or playing yet, so the abilities follow from the list having entries,
    // not from the player's state.
    QTest::newRow("two entries") << QStringList{"a.mid", "b.mid"} << true;
    QTest::newRow("empty folder") << QStringList{} << false;
}

void TestMprisPlayer::canPlayFollowsTheFileList()
{
    QFETCH(QStringList, files);
    QFETCH(bool, can);
    startPlayer(files);
    QCOMPARE(playerProperty("CanPlay").toBool(), can);
    QCOMPARE(playerProperty("CanGoNext").toBool(), can);
    QCOMPARE(playerProperty("CanGoPrevious").toBool(), can);
}

void TestMprisPlayer::requestRunsTheWindowsHandlers_data()
{
    QTest::addColumn<int>("playing");  // the entry playing before, -1 stopped with none selected
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<int>("selected");  // the entry selected after, playing unless stopped
    QTest::addColumn<bool>("playingAfter");
    QTest::addColumn<int>("positionMs");  // where the device is after; 0: opened afresh

    const QVariantList none;
    // Nothing is selected, so the request itself has to choose an entry; it takes the first.
    QTest::newRow("PlayPause while stopped") << -1 << "PlayPause" << none << 0 << true << 0;
    QTest::newRow("Play while stopped") << -1 << "Play" << none << 0 << true << 0;
    // Staying at 500 is the point here: had Play opened the file again, the position would be 0.
    QTest::newRow("Play while playing goes on") << 1 << "Play" << none << 1 << true << 500;
    // A pause with nothing playing is answered normally and selects nothing.
    QTest::newRow("Pause while stopped") << -1 << "Pause" << none << -1 << false << 0;
    // Stop keeps the selection on entry 1 while the device is closed.
    QTest::newRow("Stop while playing") << 1 << "Stop" << none << 1 << false << 0;
    QTest::newRow("Stop while stopped") << -1 << "Stop" << none << -1 << false << 0;
    QTest::newRow("Next") << 0 << "Next" << none << 1 << true << 0;
    // Of three entries, the one after index 2 is index 0.
    QTest::newRow("Next from the last wraps") << 2 << "Next" << none << 0 << true << 0;
    QTest::newRow("Next while stopped starts the first") << -1 << "Next" << none << 0 << true << 0;
    QTest::newRow("Previous") << 1 << "Previous" << none << 0 << true << 0;
    QTest::newRow("Previous from the first wraps") << 0 << "Previous" << none << 2 << true << 0;
    // With no selection, going back means the end of the list, index 2 of three.
    QTest::newRow("Previous while stopped starts the last")
        << -1 << "Previous" << none << 2 << true << 0;
}

void TestMprisPlayer::requestRunsTheWindowsHandlers()
{
    QFETCH(int, playing);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(int, selected);
    QFETCH(bool, playingAfter);
    QFETCH(int, positionMs);
    startPlayer({"a.mid", "b.mid", "c.mid"});
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // -1 leaves the player as it started, stopped and with no entry selected.
    if (playing >= 0)
        playEntry(static_cast<std::int16_t>(playing));

    const QDBusMessage reply = player(method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    // The index is a 16-bit value; the cast is needed because QCOMPARE wants the same type on both
    // sides.
    QCOMPARE(int(ui.listFILE->listIndex()), selected);
    if (playingAfter) {
        QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
        QCOMPARE(ui.comMAIN->text(), QString("Stop"));
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        // The device must have the selected entry open; the selection alone would not show that
        // the file was changed.
        QCOMPARE(h->device->fileName(), h->folder() + "/" + ui.listFILE->entry(selected));
        QCOMPARE(h->device->position(), positionMs);
        QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));
        // The device counts milliseconds and the bus microseconds: 500 is read as 500000.
        QCOMPARE(playerProperty("Position").toLongLong(), qlonglong(positionMs) * 1000);
    } else {
        // Stopped shows in each place at once: the flag, the button's text, the closed device and
        // the bus. A handler bypassed by the service would leave one of them behind.
        QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
        QCOMPARE(ui.comMAIN->text(), QString("Play"));
        QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
        QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Stopped"));
        QCOMPARE(playerProperty("Position").toLongLong(), 0);
    }
}

void TestMprisPlayer::requestsOnAnEmptyListChangeNothing_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("PlayPause") << "PlayPause";
    QTest::newRow("Play") << "Play";
    QTest::newRow("Next") << "Next";
    QTest::newRow("Previous") << "Previous";
}

void TestMprisPlayer::requestsOnAnEmptyListChangeNothing()
{
    QFETCH(QString, method);
    startPlayer({});
    // Having nothing to play is no error for the caller: the reply is an ordinary one.
    QCOMPARE(player(method).type(), QDBusMessage::ReplyMessage);
    // The value is not used; the read brings in any signal sent before it, so that the empty list
    // below means something.
    playerProperty("PlaybackStatus");
    QCOMPARE(h->window->state().flgSTOP, std::uint8_t{1});
    QCOMPARE(h->controls().comMAIN->text(), QString("Play"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(recorder->names(), QStringList());
}

void TestMprisPlayer::propertiesDescribeThePlayingFile()
{
    // The space in the name lets the URL's encoding show: it must arrive as %20 in the URL and
    // stay a space in the title.
    startPlayer({"first song.mid", "second.mid"});
    QCOMPARE(player("Play").type(), QDBusMessage::ReplyMessage);
    h->output->renderMilliseconds(1000);

    const QVariantMap data = asMap(playerProperty("Metadata"));
    QCOMPARE(data.value("xesam:title").toString(), QString("first song"));
    QCOMPARE(data.value("xesam:title").toString(), h->controls().lblFILENAME->caption());
    QCOMPARE(data.value("xesam:url").toString(),
             QUrl::fromLocalFile(h->folder() + "/first song.mid").toString(QUrl::FullyEncoded));
    QVERIFY(data.value("xesam:url").toString().endsWith("/first%20song.mid"));
    // The type is compared as well as the value, since a 32-bit length would convert without
    // complaint but have another signature on the bus.
    QCOMPARE(data.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
    QCOMPARE(data.value("mpris:length").toLongLong(), qlonglong(h->device->length()) * 1000);
    // Makes sure that the second rendered above lies within the file, so that the position can be
    // 1000000.
    QVERIFY(h->device->length() > 1000);
    QCOMPARE(data.value("mpris:trackid").metaType(), QMetaType::fromType<QDBusObjectPath>());
    // An object path, not a string, ending in the entry's index in the list: 0 for the first file
    // and 1 after Next.
    QCOMPARE(data.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString("/org/orvalle/Orvalle/Track/0"));
    QCOMPARE(playerProperty("Position").toLongLong(), 1000000);

    QCOMPARE(player("Next").type(), QDBusMessage::ReplyMessage);
    const QVariantMap next = asMap(playerProperty("Metadata"));
    QCOMPARE(next.value("xesam:title").toString(), QString("second"));
    QCOMPARE(next.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString("/org/orvalle/Orvalle/Track/1"));
    // The place belongs to the file: after 1000000 in the first, the next starts at 0.
    QCOMPARE(playerProperty("Position").toLongLong(), 0);

    QCOMPARE(player("Stop").type(), QDBusMessage::ReplyMessage);
    QVERIFY(asMap(playerProperty("Metadata")).isEmpty());
    QCOMPARE(playerProperty("Position").toLongLong(), 0);
}

void TestMprisPlayer::fileThatCannotOpenIsStoppedWithNothingToDescribe()
{
    startPlayer({"a.mid"});
    h->addFile(NotMidiFile, "broken.mid");
    // The broken file came after the window had read its folder, so the folder is read again to
    // put it in the list, after a.mid.
    h->window->listDIR_Change();
    QCOMPARE(player("Play").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));

    // An advance to the file that cannot open is announced as the end of playing.
    recorder->clear();
    // The end of a.mid leads on to broken.mid, which cannot open, so the advance itself ends the
    // playing. The selection still moves to the file that failed.
    h->endCurrentFile();
    playerProperty("PlaybackStatus");
    QCOMPARE(h->controls().listFILE->fileName(), QString("broken.mid"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(recorder->last("PlaybackStatus").toString(), QString("Stopped"));
    QVERIFY(asMap(recorder->last("Metadata")).isEmpty());

    // Asked directly, the broken file behaves the same: the request gets an ordinary reply, and
    // the failure shows in the status alone.
    QCOMPARE(player("Play").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    QVERIFY(asMap(playerProperty("Metadata")).isEmpty());
    QCOMPARE(playerProperty("Position").toLongLong(), 0);
}

void TestMprisPlayer::eachChangeIsAnnouncedOnce()
{
    startPlayer({"a.mid", "b.mid"});
    const WindowControls ui = h->controls();
    QVERIFY(QDir(h->programDir.path()).mkdir("empty"));
    // A round trip to the service, after which everything it sent before has arrived.
    auto settle = [this] { playerProperty("PlaybackStatus"); };

    player("Play");
    // One interface for two properties means one signal: status and metadata change together, and
    // a listener does not see a playing status with the old, empty metadata.
    QCOMPARE(recorder->interfaces, QStringList{MprisNames::PlayerInterface});
    QCOMPARE(recorder->names(), (QStringList{"Metadata", "PlaybackStatus"}));
    QCOMPARE(recorder->last("PlaybackStatus").toString(), QString("Playing"));
    QCOMPARE(asMap(recorder->last("Metadata")).value("xesam:title").toString(), QString("a"));

    recorder->clear();
    player("Next");
    // The status was Playing before and after, so it is left out.
    QCOMPARE(recorder->names(), QStringList{"Metadata"});
    QCOMPARE(asMap(recorder->last("Metadata")).value("xesam:title").toString(), QString("b"));

    recorder->clear();
    // A position moves all the time without being announced; clients read it when they need it.
    playerProperty("Position");
    QCOMPARE(recorder->names(), QStringList());

    recorder->clear();
    QTest::mouseClick(ui.chkTrick[0], Qt::LeftButton);
    settle();
    QCOMPARE(recorder->names(), QStringList{"LoopStatus"});
    QCOMPARE(recorder->last("LoopStatus").toString(), QString("Track"));

    // The same file again, from its beginning: nothing that is shown changed.
    recorder->clear();
    // Repeat is on, so b.mid starts over. Title, length and track id stay the same, and a property
    // that keeps its value is not announced.
    h->endCurrentFile();
    settle();
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(recorder->names(), QStringList());

    recorder->clear();
    QTest::mouseClick(ui.chkTrick[0], Qt::LeftButton);
    // With Repeat off, the file after b.mid, the last of two, is a.mid. The click accounts for
    // LoopStatus and the advance for Metadata.
    h->endCurrentFile();
    settle();
    QCOMPARE(recorder->names(), (QStringList{"LoopStatus", "Metadata"}));
    QCOMPARE(asMap(recorder->last("Metadata")).value("xesam:title").toString(), QString("a"));

    recorder->clear();
    // The window's own button, not a request from the bus: changes made there must be announced as
    // well.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    settle();
    QCOMPARE(recorder->names(), (QStringList{"Metadata", "PlaybackStatus"}));
    QCOMPARE(recorder->last("PlaybackStatus").toString(), QString("Stopped"));
    QVERIFY(asMap(recorder->last("Metadata")).isEmpty());

    recorder->clear();
    // An empty list changes four properties at once: nothing can be started, and LoopStatus goes
    // from Playlist to None because no file can follow. The player was stopped before, so status
    // and metadata are not among them.
    ui.listDIR->setPath(h->folder() + "/empty");
    settle();
    QCOMPARE(recorder->names(), (QStringList{"CanGoNext", "CanGoPrevious", "CanPlay", "LoopStatus"}));
    QCOMPARE(recorder->last("CanPlay").toBool(), false);
    QCOMPARE(recorder->last("LoopStatus").toString(), QString("None"));
}

void TestMprisPlayer::playModeWrittenFromTheBusReachesBoxAndFlag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    // The index in chkTrick: 0 is the box for Repeat, 1 the one for Random.
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("LoopStatus Track ticks Repeat")
        << "LoopStatus" << QVariant("Track") << 0 << false << true << QVariant("Track");
    // What is read back is worked out from the player's state, not remembered from the write: None
    // unticks Repeat, but the list still wraps round, so the answer is Playlist.
    QTest::newRow("LoopStatus None clears Repeat, the list wraps round")
        << "LoopStatus" << QVariant("None") << 0 << true << false << QVariant("Playlist");
    QTest::newRow("LoopStatus Playlist clears Repeat")
        << "LoopStatus" << QVariant("Playlist") << 0 << true << false << QVariant("Playlist");
    // These rows with the same state before and after check that a write which changes nothing
    // leaves the box alone and announces nothing.
    QTest::newRow("LoopStatus Playlist while clear")
        << "LoopStatus" << QVariant("Playlist") << 0 << false << false << QVariant("Playlist");
    QTest::newRow("LoopStatus Track while ticked")
        << "LoopStatus" << QVariant("Track") << 0 << true << true << QVariant("Track");
    QTest::newRow("Shuffle on ticks Random")
        << "Shuffle" << QVariant(true) << 1 << false << true << QVariant(true);
    QTest::newRow("Shuffle off clears Random")
        << "Shuffle" << QVariant(false) << 1 << true << false << QVariant(false);
}

void TestMprisPlayer::playModeWrittenFromTheBusReachesBoxAndFlag()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, box);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, checkedAfter);
    QFETCH(QVariant, readBack);
    startPlayer({"a.mid"});
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    QCheckBox* target = ui.chkTrick[static_cast<std::size_t>(box)];
    if (checkedBefore)
        target->click();
    // Brings in the announcement of the click above, so that clearing removes it and just the
    // write is counted.
    playerProperty(name);
    recorder->clear();

    setPlayerProperty(name, value);

    QCOMPARE(target->isChecked(), checkedAfter);
    const std::int16_t flag = box == 0 ? w.state().flgREPEAT : w.state().flgRANDOM;
    // The window's flags hold -1 for on and 0 for off; a flag of 1 would fail here.
    QCOMPARE(flag, std::int16_t(checkedAfter ? -1 : 0));
    QCOMPARE(playerProperty(name), readBack);
    if (checkedBefore == checkedAfter) {
        QCOMPARE(recorder->names(), QStringList());
    } else {
        // Exactly one announcement, and with the value that a read would give, which need not be
        // the one written.
        QCOMPARE(recorder->names(), QStringList{name});
        QCOMPARE(recorder->last(name), readBack);
    }
}

void TestMprisPlayer::shuffleFromTheBusEmptiesTheMarksAsATickDoes()
{
    // startPlayer() would fill the list with the scale, so it starts empty, the short files are
    // added by hand and the folder is read again.
    startPlayer({});
    h->addFile(ShortFile, "a.mid");
    h->addFile(ShortFile, "b.mid");
    h->addFile(ShortFile, "c.mid");
    h->window->listDIR_Change();
    const PlayerState& state = h->window->state();

    setPlayerProperty("Shuffle", true);
    player("Play");
    h->endCurrentFile();
    // The first advance under Random builds the marks, one for each of the three entries.
    QCOMPARE(state.strPLAYED.size(), 3);

    // Random is on already, so this write must not count as a new tick; one that emptied the marks
    // would begin the shuffle afresh. Switching off keeps them too.
    setPlayerProperty("Shuffle", true);
    QCOMPARE(state.strPLAYED.size(), 3);
    setPlayerProperty("Shuffle", false);
    QCOMPARE(state.strPLAYED.size(), 3);
    setPlayerProperty("Shuffle", true);
    // The change from off to on is what empties them.
    QVERIFY(state.strPLAYED.isEmpty());
}

void TestMprisPlayer::loopStatusTellsWhatFollows_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("random");
    QTest::addColumn<QString>("status");
    QTest::newRow("Repeat: the same file") << QStringList{"a.mid", "b.mid"} << true << false << "Track";
    // Repeat goes before Random: the same file plays again, however the other box stands.
    QTest::newRow("Repeat and Random: the same file")
        << QStringList{"a.mid", "b.mid"} << true << true << "Track";
    QTest::newRow("neither: the list wraps round")
        << QStringList{"a.mid", "b.mid"} << false << false << "Playlist";
    QTest::newRow("one entry: it plays again") << QStringList{"a.mid"} << false << false << "Playlist";
    // No value of LoopStatus stands for a shuffle; as playing goes on without end, it counts as
    // Playlist.
    QTest::newRow("Random: the shuffle goes on")
        << QStringList{"a.mid", "b.mid"} << false << true << "Playlist";
    QTest::newRow("empty list: nothing follows") << QStringList{} << false << false << "None";
}

void TestMprisPlayer::loopStatusTellsWhatFollows()
{
    QFETCH(QStringList, files);
    QFETCH(bool, repeat);
    QFETCH(bool, random);
    QFETCH(QString, status);
    startPlayer(files);
    // Clicked rather than set, so that the window's own handler runs and the flag follows the box.
    if (repeat)
        h->controls().chkTrick[0]->click();
    if (random)
        h->controls().chkTrick[1]->click();
    QCOMPARE(playerProperty("LoopStatus").toString(), status);
}

// Each write must carry the type the interface declares; nothing is converted.
void TestMprisPlayer::writesOfAnotherTypeOrValueAreRefused_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");

    const QString player = MprisNames::PlayerInterface;
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    // Converted, 0 would be false and the write would look like an ordinary one; likewise the text
    // in the next row.
    QTest::newRow("Shuffle as the integer 0") << player << "Shuffle" << QVariant(0) << invalid;
    QTest::newRow("Shuffle as the text false") << player << "Shuffle" << QVariant("false") << invalid;
    QTest::newRow("LoopStatus as an integer") << player << "LoopStatus" << QVariant(1) << invalid;
    QTest::newRow("LoopStatus as a boolean") << player << "LoopStatus" << QVariant(false) << invalid;
    QTest::newRow("LoopStatus garbage") << player << "LoopStatus" << QVariant("garbage") << invalid;
    QTest::newRow("LoopStatus in lower case") << player << "LoopStatus" << QVariant("none") << invalid;
    // 1 is a volume the player would take as a double; it is refused for its type alone.
    QTest::newRow("Volume as an integer") << player << "Volume" << QVariant(1) << invalid;
    QTest::newRow("Volume as text") << player << "Volume" << QVariant("0.5") << invalid;
    // The right type, but no place in the range from 0 to 1: comparisons with NaN are false, so
    // clamping by comparison would not reliably catch it.
    QTest::newRow("Volume not a number") << player << "Volume" << QVariant(std::nan("")) << invalid;
    // Here the type is right and the value is not, since the player has one speed; the next row
    // has the right value in the wrong type.
    QTest::newRow("Rate other than 1") << player << "Rate" << QVariant(2.0) << invalid;
    QTest::newRow("Rate as an integer") << player << "Rate" << QVariant(1) << invalid;
    // The value would be a valid status, so the refusal can come only from the property being
    // read-only, and it has an error name of its own.
    QTest::newRow("a read-only property")
        << player << "PlaybackStatus" << QVariant("Stopped")
        << "org.freedesktop.DBus.Error.PropertyReadOnly";
    QTest::newRow("CanQuit of the root")
        << QString(MprisNames::RootInterface) << "CanQuit" << QVariant(false)
        << "org.freedesktop.DBus.Error.PropertyReadOnly";
    QTest::newRow("a property it lacks")
        << player << "Fullscreen" << QVariant(true) << "org.freedesktop.DBus.Error.UnknownProperty";
    QTest::newRow("an interface it lacks")
        << "org.example.Other" << "Shuffle" << QVariant(false)
        << "org.freedesktop.DBus.Error.UnknownInterface";
}

void TestMprisPlayer::writesOfAnotherTypeOrValueAreRefused()
{
    QFETCH(QString, interface);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    startPlayer({"a.mid", "b.mid"});
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // Both modes on, the player playing with the shuffle marks built, so that
    // any effect of a refused write shows.
    ui.chkTrick[0]->click();
    ui.chkTrick[1]->click();
    playEntry(0);
    // Repeat must be off when the file ends, or the same file would start again instead of the
    // shuffle choosing one. What remains is Repeat off, Random on and a file playing.
    ui.chkTrick[0]->click();
    h->endCurrentFile();
    // A copy, since the comparison after the write needs the values from before it. Two marks for
    // two files show that the shuffle was built.
    const PlayerState before = w.state();
    QCOMPARE(before.strPLAYED.size(), 2);
    // What the set-up announced has arrived once a call has gone round.
    playerProperty("PlaybackStatus");
    recorder->clear();

    const QDBusMessage reply = writeProperty(interface, name, value);

    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    // The name of the error matters to clients, so it is compared, not just the fact that there
    // was one.
    QCOMPARE(reply.errorName(), error);
    QCOMPARE(ui.chkTrick[0]->isChecked(), false);
    QCOMPARE(ui.chkTrick[1]->isChecked(), true);
    QCOMPARE(w.state().flgREPEAT, before.flgREPEAT);
    QCOMPARE(w.state().flgRANDOM, before.flgRANDOM);
    QCOMPARE(w.state().strPLAYED, before.strPLAYED);
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    // The state is read back over the bus too: a value cached on the service's side would show
    // here even if the window had not changed.
    QCOMPARE(playerProperty("Shuffle").toBool(), true);
    QCOMPARE(playerProperty("LoopStatus").toString(), QString("Playlist"));
    QCOMPARE(recorder->names(), QStringList());
}

void TestMprisPlayer::callsWithOtherArgumentsAreRefused_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    const QString player = MprisNames::PlayerInterface;
    QTest::newRow("Next with an argument") << player << "Next" << QVariantList{1};
    QTest::newRow("Stop with an argument") << player << "Stop" << QVariantList{QString("now")};
    QTest::newRow("Seek with text") << player << "Seek" << QVariantList{QString("10")};
    // A bare 10 is a 32-bit integer on the bus, while Seek takes a 64-bit one. The offsets in the
    // tests that must succeed are written as qlonglong for this reason.
    QTest::newRow("Seek with a 32-bit offset") << player << "Seek" << QVariantList{10};
    // A single number where a track and a position belong: too few arguments are refused as too
    // many are.
    QTest::newRow("SetPosition without a track")
        << player << "SetPosition" << QVariantList{qlonglong(0)};
    QTest::newRow("OpenUri with a number") << player << "OpenUri" << QVariantList{7};
    QTest::newRow("Quit with an argument")
        << QString(MprisNames::RootInterface) << "Quit" << QVariantList{true};
    // The Properties interface is held to the same rule: the interface is named, but not the
    // property.
    QTest::newRow("Get with one argument")
        << QString(MprisNames::PropertiesInterface) << "Get" << QVariantList{player};
}

void TestMprisPlayer::callsWithOtherArgumentsAreRefused()
{
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    startPlayer({"a.mid", "b.mid"});
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // The window has to be visible first, or the later check could not tell that Quit left it
    // open.
    w.show();
    playEntry(0);

    const QDBusMessage reply = call(interface, method, arguments);

    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QString("org.freedesktop.DBus.Error.InvalidArgs"));
    // A close put off until after the reply would happen now, before the window is looked at.
    QCoreApplication::processEvents();
    QVERIFY(w.isVisible());
    QCOMPARE(int(ui.listFILE->listIndex()), 0);
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    // The place is still that of playEntry(): no Stop, Seek or Next has taken effect.
    QCOMPARE(h->device->position(), 500);
}

void TestMprisPlayer::pauseKeepsThePlaceWhileTheWindowShowsStopped()
{
    startPlayer({"a.mid", "b.mid"});
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    playEntry(1);

    QCOMPARE(player("Pause").type(), QDBusMessage::ReplyMessage);
    // A second of output passes while paused; the place must stay at 500.
    h->output->renderMilliseconds(1000);

    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Paused"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePaused);
    QCOMPARE(h->device->position(), 500);
    QCOMPARE(playerProperty("Position").toLongLong(), 500000);
    // The window has no display for a pause: button and flag are those of a stopped player. Just
    // the device and the bus tell the two apart.
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    QCOMPARE(asMap(playerProperty("Metadata")).value("xesam:title").toString(), QString("b"));
    QCOMPARE(recorder->last("PlaybackStatus").toString(), QString("Paused"));
    // Pausing leaves the place where it was, so it must not be announced as a jump.
    QCOMPARE(recorder->seeks, QList<qlonglong>());

    // A pause while paused changes nothing; PlayPause goes on from the place.
    player("Pause");
    QCOMPARE(h->device->mode(), SequencerDevice::ModePaused);
    QCOMPARE(player("PlayPause").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    // 250 ms on from 500 gives 750, so the file was continued and not opened again.
    h->output->renderMilliseconds(250);
    QCOMPARE(h->device->position(), 750);

    // PlayPause pauses, Play goes on, Stop stops.
    player("PlayPause");
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Paused"));
    player("Play");
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));
    QCOMPARE(h->device->position(), 750);
    player("Pause");
    // From a pause, Stop gives up the place: the device is closed and the metadata empties, where
    // a pause had kept both.
    QCOMPARE(player("Stop").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QVERIFY(asMap(playerProperty("Metadata")).isEmpty());
}

void TestMprisPlayer::afterAPauseTheButtonGoesOnAndAnEntryStartsOver_data()
{
    QTest::addColumn<bool>("byButton");  // else by a click on the entry
    QTest::addColumn<int>("positionMs");
    // The button reads Play in both states; after a pause it goes on at 500, while choosing the
    // entry means the file from its start.
    QTest::newRow("the button goes on from the place") << true << 500;
    QTest::newRow("the entry starts over") << false << 0;
}

void TestMprisPlayer::afterAPauseTheButtonGoesOnAndAnEntryStartsOver()
{
    QFETCH(bool, byButton);
    QFETCH(int, positionMs);
    startPlayer({"a.mid", "b.mid"});
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    playEntry(1);
    player("Pause");
    QCOMPARE(ui.comMAIN->text(), QString("Play"));

    if (byButton)
        QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    else
        w.listFILE_Click();

    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->position(), positionMs);
    // Going on must not move the selection: it stays on entry 1, as when the file was started.
    QCOMPARE(int(ui.listFILE->listIndex()), 1);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));
    h->output->renderMilliseconds(100);
    // Further output proves that it really plays: 600 after the button, 100 after the click on the
    // entry.
    QCOMPARE(h->device->position(), positionMs + 100);
}

void TestMprisPlayer::seekMovesThePlaceAndIsAnnounced_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<int>("entry");       // playing afterwards
    QTest::addColumn<int>("positionMs");  // afterwards, from 500 in entry 1
    QTest::addColumn<QList<qlonglong>>("seeks");

    // Builds the track id the service gives to an entry, from its index in the list; SetPosition
    // acts just if this id is that of the file playing.
    const auto track = [](int entry) {
        return QVariant::fromValue(QDBusObjectPath(QString("/org/orvalle/Orvalle/Track/%1").arg(entry)));
    };
    using Seeks = QList<qlonglong>;
    // The offset counts from the present place in microseconds: 500 ms and 1500000 make 2000 ms,
    // announced as 2000000.
    QTest::newRow("Seek forward") << "Seek" << QVariantList{qlonglong(1500000)} << 1 << 2000 << Seeks{2000000};
    QTest::newRow("Seek back") << "Seek" << QVariantList{qlonglong(-300000)} << 1 << 200 << Seeks{200000};
    // 500 less 2000 would be -1500 ms; the place stops at 0, and the announcement gives the place
    // reached, not the one asked for.
    QTest::newRow("Seek back past the start") << "Seek" << QVariantList{qlonglong(-2000000)} << 1 << 0
                                              << Seeks{0};
    // 500 and 60000 ms lie beyond the 4000 of the file, so entry 2 starts from 0. No Seeked comes,
    // as the new metadata tells the change.
    QTest::newRow("Seek on past the end is Next") << "Seek" << QVariantList{qlonglong(60000000)} << 2 << 0
                                                  << Seeks{};
    QTest::newRow("SetPosition") << "SetPosition" << QVariantList{track(1), qlonglong(3000000)} << 1 << 3000
                                 << Seeks{3000000};
    // The end itself, 4000 ms, is still a valid place, and the file stays open there.
    QTest::newRow("SetPosition to the end") << "SetPosition" << QVariantList{track(1), qlonglong(4000000)}
                                            << 1 << 4000 << Seeks{4000000};
    QTest::newRow("SetPosition of another track is let be")
        << "SetPosition" << QVariantList{track(0), qlonglong(3000000)} << 1 << 500 << Seeks{};
    // One microsecond before the start. Divided by 1000 first, -1 would become 0 and be accepted,
    // so the check has to be made in microseconds.
    QTest::newRow("SetPosition before the start is let be")
        << "SetPosition" << QVariantList{track(1), qlonglong(-1)} << 1 << 500 << Seeks{};
    // One microsecond too far; in whole milliseconds this would be 4000 and pass for the end.
    // Unlike Seek, SetPosition does not go on to the next file.
    QTest::newRow("SetPosition past the end is let be")
        << "SetPosition" << QVariantList{track(1), qlonglong(4000001)} << 1 << 500 << Seeks{};
}

void TestMprisPlayer::seekMovesThePlaceAndIsAnnounced()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(int, entry);
    QFETCH(int, positionMs);
    QFETCH(QList<qlonglong>, seeks);
    startPlayer({"a.mid", "b.mid", "c.mid"});
    playEntry(1);
    // The expected values rest on this length, so it is checked before the request.
    QCOMPARE(h->device->length(), 4000);

    // Requests that are let be get an ordinary reply as well; their lack of effect shows in
    // position and signals.
    QCOMPARE(player(method, arguments).type(), QDBusMessage::ReplyMessage);
    playerProperty("PlaybackStatus");

    QCOMPARE(int(h->controls().listFILE->listIndex()), entry);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->position(), positionMs);
    QCOMPARE(playerProperty("Position").toLongLong(), qlonglong(positionMs) * 1000);
    QCOMPARE(recorder->seeks, seeks);
}

void TestMprisPlayer::seekWhilePausedStaysPaused()
{
    startPlayer({"a.mid"});
    playEntry(0);
    player("Pause");
    recorder->clear();

    // From 500 on by 2000 gives 2500. The output rendered next must not move it, so the seek has
    // not started the playing again.
    player("Seek", {qlonglong(2000000)});
    h->output->renderMilliseconds(500);

    QCOMPARE(h->device->mode(), SequencerDevice::ModePaused);
    QCOMPARE(h->device->position(), 2500);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Paused"));
    QCOMPARE(recorder->seeks, QList<qlonglong>{2500000});
    player("Play");
    h->output->renderMilliseconds(500);
    // Play goes on from the new place: 2500 and 500 more.
    QCOMPARE(h->device->position(), 3000);

    // Stopped, there is no place to move.
    player("Stop");
    recorder->clear();
    // Both requests are answered without an error, open nothing and announce nothing. The track id
    // is right for the file selected, so it is the stopped state that makes SetPosition do
    // nothing.
    QCOMPARE(player("Seek", {qlonglong(1000000)}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(player("SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/orvalle/Orvalle/Track/0")),
                                    qlonglong(1000000)}).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    QCOMPARE(recorder->seeks, QList<qlonglong>());
}

// The same file from its beginning changes no metadata, so Seeked tells it.
void TestMprisPlayer::repeatStartingAFileAgainIsASeek()
{
    startPlayer({"a.mid", "b.mid"});
    const WindowControls ui = h->controls();
    ui.chkTrick[0]->click();
    // Repeat is ticked before the file starts, and the round trip below clears what both
    // announced.
    playEntry(0);
    playerProperty("PlaybackStatus");
    recorder->clear();

    h->endCurrentFile();
    playerProperty("PlaybackStatus");
    QCOMPARE(recorder->seeks, QList<qlonglong>{0});
    h->endCurrentFile();
    playerProperty("PlaybackStatus");
    // The second time counts like the first, although the announced place, 0, is the same.
    QCOMPARE(recorder->seeks, (QList<qlonglong>{0, 0}));

    // Another file is a change of the metadata, not a seek.
    ui.chkTrick[0]->click();
    recorder->clear();
    h->endCurrentFile();
    playerProperty("PlaybackStatus");
    // The list moved on to the next file, which also starts at 0, but that start is not reported
    // as a jump.
    QCOMPARE(ui.listFILE->fileName(), QString("b.mid"));
    QCOMPARE(recorder->seeks, QList<qlonglong>());
}

// The player has one speed: writing it changes nothing, and 0 pauses.
void TestMprisPlayer::rateIsOneAndZeroPauses()
{
    startPlayer({"a.mid"});
    playEntry(0);
    setPlayerProperty("Rate", 1.0);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));
    // The file was not touched by the write of 1: it plays on from the same place.
    QCOMPARE(h->device->position(), 500);
    setPlayerProperty("Rate", 0.0);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Paused"));
    // 0 is taken as a request to pause and is not stored; the speed still reads 1.
    QCOMPARE(playerProperty("Rate").toDouble(), 1.0);
}

void TestMprisPlayer::volumeScalesTheSynthesizerForTheRun_data()
{
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("volume");
    QTest::newRow("a quarter") << 0.25 << 0.25;
    QTest::newRow("silence") << 0.0 << 0.0;
    // Values outside the range from 0 to 1 are not refused but brought to the nearer end: -0.5
    // gives 0 and 1.5 gives 1.
    QTest::newRow("below silence is silence") << -0.5 << 0.0;
    QTest::newRow("no louder than full") << 1.5 << 1.0;
}

void TestMprisPlayer::volumeScalesTheSynthesizerForTheRun()
{
    QFETCH(double, written);
    QFETCH(double, volume);
    startPlayer({"a.mid", "b.mid"});
    playEntry(0);
    // A starting value that none of the rows ends at, so each write is a change. From the usual 1,
    // the row with 1.5 would end where it began and announce nothing.
    setPlayerProperty("Volume", 0.5);
    playerProperty("PlaybackStatus");
    recorder->clear();

    setPlayerProperty("Volume", written);

    QCOMPARE(h->device->volume(), volume);
    QCOMPARE(playerProperty("Volume").toDouble(), volume);
    QCOMPARE(recorder->names(), QStringList{"Volume"});
    // The announcement has the volume in force, 1 for a written 1.5.
    QCOMPARE(recorder->last("Volume").toDouble(), volume);
    // It stays for the next file, and the settings file knows nothing of it.
    player("Next");
    QCOMPARE(h->device->volume(), volume);
    h->window->close();
    QFile settings(QDir(h->programDir.path()).filePath("Inital.dat"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Five line breaks give six pieces; a volume stored on a line of its own would make one more.
    QCOMPARE(settings.readAll().split('\n').size(), 6);
}

void TestMprisPlayer::openUriPlaysALocalMidiFileAsAClickWould_data()
{
    QTest::addColumn<QString>("folder");  // under the program's folder; empty for that folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writtenLater");  // the file comes after the folder was read
    QTest::newRow("in another folder") << "other songs" << "x y.mid" << false;
    QTest::newRow("in the folder shown") << "" << "b.mid" << false;
    // The folder stays the same, so a change of path cannot be what makes the list find the file;
    // it has to be read again.
    QTest::newRow("new in the folder shown") << "" << "new.mid" << true;
    QTest::newRow("upper-case extension") << "other songs" << "LOUD.MID" << false;
}

void TestMprisPlayer::openUriPlaysALocalMidiFileAsAClickWould()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, writtenLater);
    QDir program(h->programDir.path());
    const QString target = folder.isEmpty() ? program.path() : program.filePath(folder);
    QVERIFY(QDir().mkpath(target));
    const QString path = QDir(target).filePath(name);
    // Written before the window starts, or after it further down, as the row demands; in both
    // cases the file is there before the request.
    if (!writtenLater)
        writeFixture(ScaleFile, path);
    startPlayer({"a.mid", "b.mid"});
    if (writtenLater)
        writeFixture(ScaleFile, path);
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    playEntry(0);

    // Encoded as a client would send it: "x y.mid" travels as x%20y.mid and has to be decoded to
    // be found.
    const QDBusMessage reply =
        player("OpenUri", {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});

    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // The window follows to the file's folder, in both the folder list and the file list, so that
    // Next and Previous go on from there.
    QCOMPARE(ui.listDIR->path(), QDir::toNativeSeparators(target));
    QCOMPARE(ui.listFILE->path(), QDir::toNativeSeparators(target));
    QCOMPARE(ui.listFILE->fileName(), name);
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(h->device->fileName(), QDir::toNativeSeparators(path));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    // a.mid was at 500 when the request came; 0 shows that the file was opened for this request.
    QCOMPARE(h->device->position(), 0);
    // The title is the name without its last extension: "LOUD" for LOUD.MID.
    QCOMPARE(asMap(playerProperty("Metadata")).value("xesam:title").toString(), QFileInfo(name).completeBaseName());
}

void TestMprisPlayer::openUriRefusesWhatItCannotPlay_data()
{
    QTest::addColumn<QString>("uri");  // %1 is the program's folder as a file URL
    QTest::newRow("another scheme") << "https://example.org/a.mid";
    QTest::newRow("a file that is not there") << "%1/missing.mid";
    // This file is really there, so its refusal is due to its kind and not to its absence.
    QTest::newRow("a file of another kind") << "%1/notes.txt";
    // Here the name is right and exists, but it is no file; a check of the extension alone would
    // let it through.
    QTest::newRow("a folder named like a MIDI file") << "%1/folder.mid";
    QTest::newRow("a file on another host") << "file://elsewhere/tmp/a.mid";
    // A file of this name is in the folder shown. It is refused because the text is not a file
    // URL, not because the file is missing.
    QTest::newRow("a bare relative name") << "b.mid";
    QTest::newRow("nothing") << "";
}

void TestMprisPlayer::openUriRefusesWhatItCannotPlay()
{
    QFETCH(QString, uri);
    QDir program(h->programDir.path());
    // Folder and text file are made for every row, so that the rows that name them fail for the
    // reason meant.
    QVERIFY(program.mkdir("folder.mid"));
    QFile notes(program.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    startPlayer({"a.mid", "b.mid"});
    const WindowControls ui = h->controls();
    playEntry(0);

    // Rows without the marker are passed as they are, since arg() warns when there is nothing to
    // replace.
    const QString address = uri.contains("%1")
        ? uri.arg(QUrl::fromLocalFile(program.path()).toString(QUrl::FullyEncoded)) : uri;
    const QDBusMessage reply = player("OpenUri", {address});

    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QString("org.freedesktop.DBus.Error.InvalidArgs"));
    QCOMPARE(ui.listDIR->path(), h->folder());
    QCOMPARE(int(ui.listFILE->listIndex()), 0);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    // The refusal must cost the listener nothing: the file that was playing goes on from its
    // place, with folder and selection as before.
    QCOMPARE(h->device->position(), 500);
}

void TestMprisPlayer::raiseBringsTheWindowBackFromMinimized()
{
    startPlayer({"a.mid"});
    frmMAIN& w = *h->window;
    w.showMinimized();
    // Checks that the window system really minimized the window; otherwise the test would pass
    // without Raise doing anything.
    QVERIFY(w.isMinimized());
    QCOMPARE(call(MprisNames::RootInterface, "Raise").type(), QDBusMessage::ReplyMessage);
    QVERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
}

void TestMprisPlayer::quitClosesTheWindowAsTheUserWould()
{
    startPlayer({"a.mid"});
    frmMAIN& w = *h->window;
    w.show();
    player("Play");
    // Changes a setting from the bus, so that the settings file can show that it was written on
    // the way out.
    setPlayerProperty("LoopStatus", QString("Track"));
    const QString settings = QDir(h->programDir.path()).filePath("Inital.dat");
    // No settings yet, so a file found afterwards was written by the closing.
    QVERIFY(!QFile::exists(settings));

    QCOMPARE(call(MprisNames::RootInterface, "Quit").type(), QDBusMessage::ReplyMessage);
    // The window may close after the reply has been sent, so this waits for it and pumps events
    // meanwhile.
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() >= 5);
    // Track, written above, is found on the fourth line as 1, although the flag in memory is -1
    // when on. trimmed() drops a carriage return if the line ends in one.
    QCOMPARE(lines[3].trimmed(), QByteArray("1"));
}

void TestMprisPlayer::publishFailsWithoutBusOrWhenTheNameIsTaken()
{
    startPlayer({"a.mid"});
    MprisService unconnected(h->window->face());
    // A handle to a connection nobody opened is unconnected; publish() reports that by its result
    // and does not throw or wait.
    QVERIFY(!unconnected.publish(QDBusConnection(QStringLiteral("no such connection"))));

    QDBusConnection rivalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("rival"));
    {
        MprisService rival(h->window->face());
        // The other connection reaches the same bus, where the player started above holds the
        // name, so this publish has to fail.
        QVERIFY(!rival.publish(rivalBus));
        // A failed publish takes its object back: the connection must not go on answering on the
        // player's path without having its name.
        QVERIFY(!rivalBus.objectRegisteredAt(MprisNames::ObjectPath));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("rival"));
    // The first player was not disturbed by the rival and still answers under its name.
    QCOMPARE(property(MprisNames::RootInterface, "Identity").toString(), QString("Orvalle"));
}

// Off unless switched on; then each cause once, however often it comes back.
void TestMprisPlayer::failureToPublishIsLoggedOnceWhenAsked()
{
    startPlayer({"a.mid"});
    const QDBusConnection nowhere(QStringLiteral("no such connection"));
    // From here on any warning not announced beforehand fails the test. The first attempt
    // therefore proves the silence of the default.
    QTest::failOnWarning(QRegularExpression("."));
    QVERIFY(!MprisService(h->window->face()).publish(nowhere));

    QLoggingCategory::setFilterRules(QStringLiteral("orvalle.mpris=true"));
    // Takes up exactly one such message. The first attempt below uses it; if the second one logged
    // the same again, failOnWarning() would make the test fail.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^no session bus, so no media controls"));
    QVERIFY(!MprisService(h->window->face()).publish(nowhere));
    QVERIFY(!MprisService(h->window->face()).publish(nowhere));

    QDBusConnection rivalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("rival"));
    // A different cause has its own single message: the earlier one about the bus must not have
    // used it up.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^org.mpris.MediaPlayer2.orvalle is taken"));
    QVERIFY(!MprisService(h->window->face()).publish(rivalBus));
    QDBusConnection::disconnectFromBus(QStringLiteral("rival"));
    // The rules hold for the whole process, so they are reset before another test runs.
    QLoggingCategory::setFilterRules(QString());
}

QTEST_MAIN(TestMprisPlayer)
#include "tst_mprisplayer.moc"
