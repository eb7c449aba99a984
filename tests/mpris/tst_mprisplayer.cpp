#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "FolderList.h"
#include "MprisNames.h"
#include "MprisService.h"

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
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include <algorithm>

namespace {

const QString ClientName = QStringLiteral("orvalle-test-client");

// a{sv} arrives as an argument still to be read.
QVariantMap asMap(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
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
    std::vector<Change> changes;
    QStringList interfaces;

    // Every property named, each as often as it was announced, sorted.
    QStringList names() const
    {
        QStringList result;
        for (const Change& c : changes)
            result << c.name;
        result.sort();
        return result;
    }
    QVariant last(const QString& name) const
    {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->name == name)
                return it->value;
        return {};
    }
    void clear()
    {
        changes.clear();
        interfaces.clear();
    }

public slots:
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
    void canPlayFollowsTheFileList_data();
    void canPlayFollowsTheFileList();

    void requestRunsTheWindowsHandlers_data();
    void requestRunsTheWindowsHandlers();
    void requestsOnAnEmptyListChangeNothing_data();
    void requestsOnAnEmptyListChangeNothing();

    void propertiesDescribeThePlayingFile();
    void fileThatCannotOpenHasNoLength();
    void eachChangeIsAnnouncedOnce();

    void playModeWrittenFromTheBusReachesBoxAndFlag_data();
    void playModeWrittenFromTheBusReachesBoxAndFlag();
    void shuffleFromTheBusEmptiesTheMarksAsATickDoes();

    void raiseBringsTheWindowBackFromMinimized();
    void quitClosesTheWindowAsTheUserWould();
    void publishFailsWithoutBusOrWhenTheNameIsTaken();

private:
    void startPlayer(const QStringList& files);
    void playEntry(std::int16_t index);
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    QDBusMessage player(const QString& method, const QVariantList& arguments = {});
    QVariant property(const QString& interface, const QString& name);
    QVariant playerProperty(const QString& name);
    void setPlayerProperty(const QString& name, const QVariant& value);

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
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no private session bus (run under dbus-run-session)");
    h = std::make_unique<PlayerHarness>();
    recorder = std::make_unique<ChangeRecorder>();
}

void TestMprisPlayer::cleanup()
{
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
    for (const QString& name : files)
        h->addFile(ScaleFile, name);
    h->start();
    service = std::make_unique<MprisService>(*h->window);
    QVERIFY(service->publish(QDBusConnection::sessionBus()));
    client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, ClientName);
    QVERIFY(client.isConnected());
    QVERIFY(client.connect(MprisNames::Service, MprisNames::ObjectPath,
                           MprisNames::PropertiesInterface, QStringLiteral("PropertiesChanged"),
                           recorder.get(), SLOT(record(QString, QVariantMap, QStringList))));
    // The match rule is in place once a call has gone round.
    property(MprisNames::RootInterface, QStringLiteral("Identity"));
    recorder->clear();
}

// As the user's click on an entry, then half a second of it.
void TestMprisPlayer::playEntry(std::int16_t index)
{
    h->window->listFILE->setListIndex(index);
    h->window->listFILE_Click();
    h->output->renderMilliseconds(500);
}

// The service answers on this thread, so the reply comes while the events
// are pumped; signals sent before it have been delivered by then.
QDBusMessage TestMprisPlayer::call(const QString& interface, const QString& method,
                                   const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(MprisNames::Service,
                                                          MprisNames::ObjectPath, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = client.asyncCall(message);
    QDBusPendingCallWatcher watcher(pending);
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

void TestMprisPlayer::setPlayerProperty(const QString& name, const QVariant& value)
{
    const QDBusMessage reply =
        call(MprisNames::PropertiesInterface, QStringLiteral("Set"),
             {MprisNames::PlayerInterface, name, QVariant::fromValue(QDBusVariant(value))});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
}

void TestMprisPlayer::identifiesItselfAndItsAbilities()
{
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
    QCOMPARE(playerProperty("CanSeek").toBool(), false);
    QCOMPARE(playerProperty("Rate").toDouble(), 1.0);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    QCOMPARE(playerProperty("LoopStatus").toString(), QString("None"));
    QCOMPARE(playerProperty("Shuffle").toBool(), false);
    QVERIFY(asMap(playerProperty("Metadata")).isEmpty());
    QCOMPARE(playerProperty("Position").toLongLong(), 0);
}

void TestMprisPlayer::canPlayFollowsTheFileList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("can");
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
    QTest::newRow("PlayPause while stopped") << -1 << "PlayPause" << none << 0 << true << 0;
    QTest::newRow("PlayPause while playing") << 1 << "PlayPause" << none << 1 << false << 0;
    QTest::newRow("Play while stopped") << -1 << "Play" << none << 0 << true << 0;
    QTest::newRow("Play while playing goes on") << 1 << "Play" << none << 1 << true << 500;
    QTest::newRow("Pause while playing") << 1 << "Pause" << none << 1 << false << 0;
    QTest::newRow("Stop while playing") << 1 << "Stop" << none << 1 << false << 0;
    QTest::newRow("Stop while stopped") << -1 << "Stop" << none << -1 << false << 0;
    QTest::newRow("Next") << 0 << "Next" << none << 1 << true << 0;
    QTest::newRow("Next from the last wraps") << 2 << "Next" << none << 0 << true << 0;
    QTest::newRow("Next while stopped starts the first") << -1 << "Next" << none << 0 << true << 0;
    QTest::newRow("Previous") << 1 << "Previous" << none << 0 << true << 0;
    QTest::newRow("Previous from the first wraps") << 0 << "Previous" << none << 2 << true << 0;
    QTest::newRow("Previous while stopped starts the last")
        << -1 << "Previous" << none << 2 << true << 0;
    QTest::newRow("Seek does nothing")
        << 1 << "Seek" << QVariantList{qlonglong(2000000)} << 1 << true << 500;
    QTest::newRow("SetPosition does nothing")
        << 1 << "SetPosition"
        << QVariantList{QVariant::fromValue(QDBusObjectPath("/org/orvalle/Orvalle/Track/1")),
                        qlonglong(3000000)}
        << 1 << true << 500;
    QTest::newRow("OpenUri does nothing")
        << 1 << "OpenUri" << QVariantList{QString("file:///elsewhere/x.mid")} << 1 << true << 500;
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
    if (playing >= 0)
        playEntry(static_cast<std::int16_t>(playing));

    const QDBusMessage reply = player(method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    QCOMPARE(int(w.listFILE->listIndex()), selected);
    if (playingAfter) {
        QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
        QCOMPARE(w.comMAIN->text(), QString("Stop"));
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        QCOMPARE(h->device->fileName(), h->folder() + "/" + w.listFILE->entry(selected));
        QCOMPARE(h->device->position(), positionMs);
        QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));
        QCOMPARE(playerProperty("Position").toLongLong(), qlonglong(positionMs) * 1000);
    } else {
        QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
        QCOMPARE(w.comMAIN->text(), QString("Play"));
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
    QCOMPARE(player(method).type(), QDBusMessage::ReplyMessage);
    playerProperty("PlaybackStatus");
    QCOMPARE(h->window->state().flgSTOP, std::uint8_t{1});
    QCOMPARE(h->window->comMAIN->text(), QString("Play"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(recorder->names(), QStringList());
}

void TestMprisPlayer::propertiesDescribeThePlayingFile()
{
    startPlayer({"first song.mid", "second.mid"});
    QCOMPARE(player("Play").type(), QDBusMessage::ReplyMessage);
    h->output->renderMilliseconds(1000);

    const QVariantMap data = asMap(playerProperty("Metadata"));
    QCOMPARE(data.value("xesam:title").toString(), QString("first song"));
    QCOMPARE(data.value("xesam:title").toString(), h->window->lblFILENAME->caption());
    QCOMPARE(data.value("xesam:url").toString(),
             QUrl::fromLocalFile(h->folder() + "/first song.mid").toString(QUrl::FullyEncoded));
    QVERIFY(data.value("xesam:url").toString().endsWith("/first%20song.mid"));
    QCOMPARE(data.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
    QCOMPARE(data.value("mpris:length").toLongLong(), qlonglong(h->device->length()) * 1000);
    QVERIFY(h->device->length() > 1000);
    QCOMPARE(data.value("mpris:trackid").metaType(), QMetaType::fromType<QDBusObjectPath>());
    QCOMPARE(data.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString("/org/orvalle/Orvalle/Track/0"));
    QCOMPARE(playerProperty("Position").toLongLong(), 1000000);

    QCOMPARE(player("Next").type(), QDBusMessage::ReplyMessage);
    const QVariantMap next = asMap(playerProperty("Metadata"));
    QCOMPARE(next.value("xesam:title").toString(), QString("second"));
    QCOMPARE(next.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString("/org/orvalle/Orvalle/Track/1"));
    QCOMPARE(playerProperty("Position").toLongLong(), 0);

    QCOMPARE(player("Stop").type(), QDBusMessage::ReplyMessage);
    QVERIFY(asMap(playerProperty("Metadata")).isEmpty());
    QCOMPARE(playerProperty("Position").toLongLong(), 0);
}

void TestMprisPlayer::fileThatCannotOpenHasNoLength()
{
    startPlayer({});
    h->addFile(NotMidiFile, "broken.mid");
    h->window->listDIR_Change();
    QCOMPARE(player("Play").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QString("Playing"));
    const QVariantMap data = asMap(playerProperty("Metadata"));
    QCOMPARE(data.value("xesam:title").toString(), QString("broken"));
    QVERIFY(!data.contains("mpris:length"));
    QCOMPARE(playerProperty("Position").toLongLong(), 0);
}

void TestMprisPlayer::eachChangeIsAnnouncedOnce()
{
    startPlayer({"a.mid", "b.mid"});
    frmMAIN& w = *h->window;
    QVERIFY(QDir(h->programDir.path()).mkdir("empty"));
    // A round trip to the service, after which everything it sent before has arrived.
    auto settle = [this] { playerProperty("PlaybackStatus"); };

    player("Play");
    QCOMPARE(recorder->interfaces, QStringList{MprisNames::PlayerInterface});
    QCOMPARE(recorder->names(), (QStringList{"Metadata", "PlaybackStatus"}));
    QCOMPARE(recorder->last("PlaybackStatus").toString(), QString("Playing"));
    QCOMPARE(asMap(recorder->last("Metadata")).value("xesam:title").toString(), QString("a"));

    recorder->clear();
    player("Next");
    QCOMPARE(recorder->names(), QStringList{"Metadata"});
    QCOMPARE(asMap(recorder->last("Metadata")).value("xesam:title").toString(), QString("b"));

    recorder->clear();
    playerProperty("Position");
    QCOMPARE(recorder->names(), QStringList());

    recorder->clear();
    QTest::mouseClick(w.chkTrick[0], Qt::LeftButton);
    settle();
    QCOMPARE(recorder->names(), QStringList{"LoopStatus"});
    QCOMPARE(recorder->last("LoopStatus").toString(), QString("Track"));

    // The same file again, from its beginning: nothing that is shown changed.
    recorder->clear();
    h->endCurrentFile();
    settle();
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(recorder->names(), QStringList());

    recorder->clear();
    QTest::mouseClick(w.chkTrick[0], Qt::LeftButton);
    h->endCurrentFile();
    settle();
    QCOMPARE(recorder->names(), (QStringList{"LoopStatus", "Metadata"}));
    QCOMPARE(asMap(recorder->last("Metadata")).value("xesam:title").toString(), QString("a"));

    recorder->clear();
    QTest::mouseClick(w.comMAIN, Qt::LeftButton);
    settle();
    QCOMPARE(recorder->names(), (QStringList{"Metadata", "PlaybackStatus"}));
    QCOMPARE(recorder->last("PlaybackStatus").toString(), QString("Stopped"));
    QVERIFY(asMap(recorder->last("Metadata")).isEmpty());

    recorder->clear();
    w.listDIR->setPath(h->folder() + "/empty");
    settle();
    QCOMPARE(recorder->names(), (QStringList{"CanGoNext", "CanGoPrevious", "CanPlay"}));
    QCOMPARE(recorder->last("CanPlay").toBool(), false);
}

void TestMprisPlayer::playModeWrittenFromTheBusReachesBoxAndFlag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("LoopStatus Track ticks Repeat")
        << "LoopStatus" << QVariant("Track") << 0 << false << true << QVariant("Track");
    QTest::newRow("LoopStatus None clears Repeat")
        << "LoopStatus" << QVariant("None") << 0 << true << false << QVariant("None");
    QTest::newRow("LoopStatus Playlist clears Repeat")
        << "LoopStatus" << QVariant("Playlist") << 0 << true << false << QVariant("None");
    QTest::newRow("LoopStatus Track while ticked")
        << "LoopStatus" << QVariant("Track") << 0 << true << true << QVariant("Track");
    QTest::newRow("unknown LoopStatus is ignored")
        << "LoopStatus" << QVariant("Sideways") << 0 << false << false << QVariant("None");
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
    QCheckBox* target = w.chkTrick[static_cast<std::size_t>(box)];
    if (checkedBefore)
        target->click();
    playerProperty(name);
    recorder->clear();

    setPlayerProperty(name, value);

    QCOMPARE(target->isChecked(), checkedAfter);
    const std::int16_t flag = box == 0 ? w.state().flgREPEAT : w.state().flgRANDOM;
    QCOMPARE(flag, std::int16_t(checkedAfter ? -1 : 0));
    QCOMPARE(playerProperty(name), readBack);
    if (checkedBefore == checkedAfter) {
        QCOMPARE(recorder->names(), QStringList());
    } else {
        QCOMPARE(recorder->names(), QStringList{name});
        QCOMPARE(recorder->last(name), readBack);
    }
}

void TestMprisPlayer::shuffleFromTheBusEmptiesTheMarksAsATickDoes()
{
    startPlayer({});
    h->addFile(ShortFile, "a.mid");
    h->addFile(ShortFile, "b.mid");
    h->addFile(ShortFile, "c.mid");
    h->window->listDIR_Change();
    const PlayerState& state = h->window->state();

    setPlayerProperty("Shuffle", true);
    player("Play");
    h->endCurrentFile();
    QCOMPARE(state.strPLAYED.size(), 3);

    setPlayerProperty("Shuffle", true);
    QCOMPARE(state.strPLAYED.size(), 3);
    setPlayerProperty("Shuffle", false);
    QCOMPARE(state.strPLAYED.size(), 3);
    setPlayerProperty("Shuffle", true);
    QVERIFY(state.strPLAYED.isEmpty());
}

void TestMprisPlayer::raiseBringsTheWindowBackFromMinimized()
{
    startPlayer({"a.mid"});
    frmMAIN& w = *h->window;
    w.showMinimized();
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
    setPlayerProperty("LoopStatus", QString("Track"));
    const QString settings = QDir(h->programDir.path()).filePath("Inital.dat");
    QVERIFY(!QFile::exists(settings));

    QCOMPARE(call(MprisNames::RootInterface, "Quit").type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() >= 5);
    QCOMPARE(lines[3].trimmed(), QByteArray("1"));
}

void TestMprisPlayer::publishFailsWithoutBusOrWhenTheNameIsTaken()
{
    startPlayer({"a.mid"});
    MprisService unconnected(*h->window);
    QVERIFY(!unconnected.publish(QDBusConnection(QStringLiteral("no such connection"))));

    QDBusConnection rivalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("rival"));
    {
        MprisService rival(*h->window);
        QVERIFY(!rival.publish(rivalBus));
        QVERIFY(!rivalBus.objectRegisteredAt(MprisNames::ObjectPath));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("rival"));
    QCOMPARE(property(MprisNames::RootInterface, "Identity").toString(), QString("Orvalle"));
}

QTEST_MAIN(TestMprisPlayer)
#include "tst_mprisplayer.moc"
