/*
 * Drives the player window with a seeded stream of random events and checks its state after each
 * one. Every seed is one test row with its own RandomSession, which owns the harness, the folder
 * tree and the random generators. The test loop picks an event, lets run() note the state before
 * it and carry it out, and then asks violation() for the first broken rule, so those two must be
 * called in that order with the same event. Counters kept on the way show at the end of a long run
 * whether the interesting paths were reached.
 */
#include "BrowsingTree.h"
#include "PlayerHarness.h"

#include "DriveList.h"
#include "FileList.h"
#include "FolderList.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <random>

// Random user and device events on the player window, over a tree of
// playable and broken files whose parts come and go, with the window's
// invariants checked after every event. ORVALLE_STRESS_EVENTS sets the events
// per seed; ORVALLE_STRESS_SEEDS the seeds, as "7", "1-20" or "3,9,12".

namespace {

constexpr int DefaultEvents = 10000;
// Below this many events a run is too short to be sure of reaching every path.
constexpr int EventsForCoverage = 5000;
// Fixed, so that runs without settings repeat the same event choices. A failing row names its
// seed, which can be run alone through the environment.
const QList<quint32> FixedSeeds = {1, 2, 3, 4, 5};

const QString RefusalTitle = QStringLiteral("Orvalle");
const QString RefusalText = QStringLiteral("指定したドライブが見つかりません");

// An unset variable, text that is no number, zero and negative numbers all fall back to the
// default.
int eventsPerSeed()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORVALLE_STRESS_EVENTS", &ok);
    return ok && n > 0 ? n : DefaultEvents;
}

// Takes single seeds and ranges separated by commas: "1-3,9" gives 1, 2, 3 and 9. A piece that is
// no number reads as 0, and a range whose end is below its start adds nothing.
QList<quint32> seedsToRun()
{
    const QString text = qEnvironmentVariable("ORVALLE_STRESS_SEEDS").trimmed();
    if (text.isEmpty())
        return FixedSeeds;
    QList<quint32> seeds;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = piece.split(u'-');
        // 64 bits wide, so that a range ending at 4294967295 stops; a 32 bit counter would wrap to
        // 0 there and go on for good.
        const quint64 first = range.first().trimmed().toUInt();
        const quint64 last = range.size() > 1 ? range.last().trimmed().toUInt() : first;
        for (quint64 seed = first; seed <= last; ++seed)
            seeds.append(static_cast<quint32>(seed));
    }
    return seeds;
}

enum class Event {
    Button,
    EntryClick,
    EntryKey,
    CheckBox,
    FolderOpen,
    DrivePick,
    DriveKey,
    DrivesReread,
    TreeChange,
    MinimizeRestore,
    TimerTick,
    FileEnd,
    RenderSome,
    Notify,
    PendingEvents,
};

struct WeightedEvent {
    Event event;
    int weight;
    const char* name;
};

// The weights are relative and add up to 96, so a button click comes up about 10 times in 96.
// pickEvent() works from the sum, so a weight can be changed without touching another. nameOf()
// looks up its texts here.
const std::array<WeightedEvent, 15> Events = {{
    {Event::Button, 10, "button"},
    {Event::EntryClick, 12, "entry click"},
    {Event::EntryKey, 8, "arrow key in the file list"},
    {Event::CheckBox, 6, "check box"},
    {Event::FolderOpen, 6, "folder opened"},
    {Event::DrivePick, 5, "drive picked"},
    {Event::DriveKey, 2, "arrow key in the drive list"},
    {Event::DrivesReread, 1, "drives read afresh"},
    {Event::TreeChange, 5, "folder or file taken away or given back"},
    {Event::MinimizeRestore, 2, "minimize or restore"},
    {Event::TimerTick, 14, "timer tick"},
    {Event::FileEnd, 10, "file end"},
    {Event::RenderSome, 5, "some playing time"},
    {Event::Notify, 8, "notify"},
    {Event::PendingEvents, 2, "pending events"},
}};

// Thrown out of the message hook to break a drive change that would ask without end. The test loop
// catches it like other exceptions and reports its text as the failure.
struct TooManyMessages : std::exception {
    const char* what() const noexcept override { return "more than two messages from one event"; }
};

bool isDriveChange(Event e)
{
    return e == Event::DrivePick || e == Event::DriveKey;
}

// Paths the run reached, so that a change that silently stops it reaching
// them does not pass unnoticed.
struct Reached {
    int playing = 0;          // events after which a file was playing
    int advances = 0;         // file ends after which the next file played
    int refusals = 0;         // drive changes answered with a message
    int folderChanges = 0;
    int shuffles = 0;         // events after which the marks existed
};

class RandomSession {
public:
    // The order matters: volumes, output, random values and the message hook are all in place
    // before start(). Two generators are used so that the values prepared for the window take
    // nothing from the stream that chooses events.
    explicit RandomSession(quint32 seed)
        : m_tree(m_harness.programDir.path()), m_events(seed), m_draws(seed ^ 0x9E3779B9u)
    {
        m_harness.volumes->list = m_tree.volumes();
        // Playing time costs rendering; the window cannot tell the rate.
        m_harness.output = std::make_shared<ManualAudioOutput>(8000);
        // The window draws at most once per event, and once per notification
        // a file end queues.
        for (int i = 0; i < 2 * eventsPerSeed(); ++i)
            m_harness.random->values.push_back(nextDraw());
        // A drive change that keeps asking would never return to be checked.
        m_harness.messages->onShow = [this] {
            if (m_harness.messages->shown.size() - m_messagesBefore > 2)
                throw TooManyMessages();
        };
        m_harness.start();
        for (const WeightedEvent& e : Events)
            m_totalWeight += e.weight;
    }

    frmMAIN& window() { return *m_harness.window; }
    const Reached& reached() const { return m_reached; }

    // Walks the table and subtracts weights until the number falls inside one. With r = 25, the
    // button leaves 15 and the entry click leaves 3, which is below 8, so the file list key is
    // chosen. The weights cover the whole range of r, so the last return merely completes the
    // function.
    Event pickEvent()
    {
        int r = uniform(0, m_totalWeight - 1);
        for (const WeightedEvent& e : Events) {
            if (r < e.weight)
                return e.event;
            r -= e.weight;
        }
        return Events.back().event;
    }

    // Carries out one event. The message count, folder and device mode taken first are what
    // record() and violation() compare with afterwards. An exception leaves before record(), so a
    // failed event is not counted.
    void run(Event e)
    {
        m_messagesBefore = m_harness.messages->shown.size();
        m_folderBefore = m_harness.controls().listDIR->path();
        m_modeBefore = m_harness.device->mode();
        frmMAIN& w = window();
        const WindowControls ui(w);
        switch (e) {
        case Event::Button:
            QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
            break;
        case Event::EntryClick:
            clickEntry();
            break;
        case Event::EntryKey: {
            static const std::array<Qt::Key, 6> keys = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                                        Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
            QTest::keyClick(ui.listFILE, keys[static_cast<std::size_t>(uniform(0, keys.size() - 1))]);
            break;
        }
        case Event::CheckBox:
            // Remembers the box and its state, so that violation() can tell whether the click
            // really changed it.
            m_box = uniform(0, 1);
            m_boxBefore = ui.chkTrick[static_cast<std::size_t>(m_box)]->checkState();
            QTest::mouseClick(ui.chkTrick[static_cast<std::size_t>(m_box)], Qt::LeftButton);
            break;
        case Event::FolderOpen:
            openFolder();
            break;
        case Event::DrivePick:
            // What the drop-down does when the user picks an entry.
            if (ui.listDRIVE->count() > 0)
                ui.listDRIVE->setCurrentIndex(uniform(0, ui.listDRIVE->count() - 1));
            break;
        case Event::DriveKey:
            QTest::keyClick(ui.listDRIVE, uniform(0, 1) ? Qt::Key_Up : Qt::Key_Down);
            break;
        case Event::DrivesReread: {
            // Media are mounted and unmounted, and the list reads the volumes
            // as it does when it drops down; now and then none is left.
            std::vector<Volume> volumes = m_tree.volumes();
            // Each volume is dropped with a chance of one in four, so all four are gone about once
            // in 256 times. This is why a drive pick first checks that the list has entries.
            std::erase_if(volumes, [this](const Volume&) { return uniform(0, 3) == 0; });
            m_harness.volumes->list = volumes;
            ui.listDRIVE->refresh();
            break;
        }
        case Event::TreeChange:
            m_tree.toggle(uniform(0, m_tree.partCount() - 1));
            break;
        case Event::MinimizeRestore:
            // Flips the minimized bit alone, so other window states survive the change.
            w.setWindowState(w.windowState() ^ Qt::WindowMinimized);
            break;
        case Event::TimerTick:
            // Calls the handler directly, so ticks come as events of the seeded stream and need no
            // waiting.
            w.timLABEL_Timer();
            break;
        case Event::FileEnd:
            playToTheEnd();
            // Delivers the notification of the end within this event, so record() can see whether
            // the next file has started.
            QCoreApplication::processEvents();
            break;
        case Event::RenderSome:
            m_harness.output->renderMilliseconds(uniform(0, 1000));
            // The notification of an end may stay queued behind later events.
            if (uniform(0, 1))
                QCoreApplication::processEvents();
            break;
        // Sends the notification through the device's signal or straight to the window's handler,
        // whether or not a file is playing.
        case Event::Notify:
            if (uniform(0, 1))
                emit m_harness.device->SequencerNotify();
            else
                w.mmcMIDI_SequencerNotify();
            break;
        case Event::PendingEvents:
            QCoreApplication::processEvents();
            break;
        }
        record(e);
    }

    // What is wrong with the window after event e; empty when nothing is.
    QString violation(Event e)
    {
        frmMAIN& w = window();
        const WindowControls ui(w);
        const PlayerState& s = w.state();
        const QString caption = ui.comMAIN->text();
        // Accepts exactly two pairs, 1 with "Play" and 0 with "Stop"; another flag value fails
        // with either caption.
        if (!(s.flgSTOP == 1 && caption == "Play") && !(s.flgSTOP == 0 && caption == "Stop"))
            return QStringLiteral("flgSTOP is %1 while the button reads \"%2\"").arg(int{s.flgSTOP}).arg(caption);
        if (s.flgSTOP == 1 && m_harness.device->mode() != SequencerDevice::ModeNotOpen)
            return QStringLiteral("stopped, but the device is in mode %1").arg(m_harness.device->mode());

        // The file that plays is the selected entry: what plays next goes by it.
        if (s.flgSTOP == 0 && ui.listFILE->listIndex() == -1)
            return QStringLiteral("playing with no entry selected");

        const QString& marks = s.strPLAYED;
        // The marks are either absent or one for each entry: a list of three files may have "oxo"
        // but not "ox". A list read afresh without resetting the marks would fail here.
        if (!marks.isEmpty() && marks.size() != ui.listFILE->listCount())
            return QStringLiteral("marks \"%1\" for %2 entries").arg(marks).arg(ui.listFILE->listCount());
        if (std::any_of(marks.begin(), marks.end(), [](QChar c) { return c != u'o' && c != u'x'; }))
            return QStringLiteral("marks \"%1\" hold more than \"o\" and \"x\"").arg(marks);

        for (std::size_t i = 0; i < ui.chkTrick.size(); ++i) {
            // Box 0 belongs to repeat and box 1 to random. The flags hold -1 for true, so a
            // checked box with a flag of 1 fails.
            const std::int16_t flag = i == 0 ? s.flgREPEAT : s.flgRANDOM;
            const std::int16_t expected = ui.chkTrick[i]->checkState() == Qt::Checked ? -1 : 0;
            if (flag != expected)
                return QStringLiteral("box %1 is %2 but its flag is %3").arg(i).arg(static_cast<int>(ui.chkTrick[i]->checkState())).arg(flag);
        }
        if (e == Event::CheckBox && ui.chkTrick[static_cast<std::size_t>(m_box)]->checkState() == m_boxBefore)
            return QStringLiteral("the click on box %1 did not reach it").arg(m_box);

        // Nothing that changes the folder starts playing afterwards.
        if (ui.listDIR->path() != m_folderBefore && s.flgSTOP != 1)
            return QStringLiteral("the folder changed to %1, but the player still plays").arg(ui.listDIR->path());
        // The two lists must name the same folder, or the entries shown would belong to another
        // folder than the one marked as current.
        if (ui.listFILE->path() != ui.listDIR->path())
            return QStringLiteral("the file list shows %1, the folder list %2").arg(ui.listFILE->path(), ui.listDIR->path());
        if (!folderContains(m_tree.root(), ui.listDIR->path()))
            return QStringLiteral("the folder list left the tree for %1").arg(ui.listDIR->path());

        const auto& shown = m_harness.messages->shown;
        const auto added = static_cast<int>(shown.size() - m_messagesBefore);
        // A drive change may show up to two messages; for every other event a single one is a
        // failure.
        const int allowed = isDriveChange(e) ? 2 : 0;
        if (added > allowed)
            return QStringLiteral("%1 messages from one event").arg(added);
        // Starts at the first message added by this event, since shown keeps those of the whole
        // session.
        for (auto m = shown.begin() + static_cast<std::ptrdiff_t>(m_messagesBefore); m != shown.end(); ++m) {
            if (m->title != RefusalTitle || m->text != RefusalText)
                return QStringLiteral("a message \"%1\" titled \"%2\"").arg(m->text, m->title);
        }
        return {};
    }

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_events); }
    // Lets callers pass the size of a container less one. The container must not be empty: 0 - 1
    // would wrap, and the distribution needs low <= high.
    int uniform(int low, std::size_t high) { return uniform(low, static_cast<int>(high)); }

    // Evenly spread in [0, 1), with both ends now and then.
    float nextDraw()
    {
        const std::uint32_t bits = m_draws();
        switch (bits % 16) {
        case 0:
            return 0.0f;
        case 1:
            return std::nextafter(1.0f, 0.0f);
        default:
            return static_cast<float>(m_draws() >> 8) / 16777216.0f;
        }
    }

    // Of 100 kinds, 0 to 7 click near the bottom of the view, 8 to 15 click an entry with Ctrl
    // held, and the rest click plainly. An empty list gets the bottom click whatever the kind.
    void clickEntry()
    {
        FileList& list = *m_harness.controls().listFILE;
        QWidget* view = list.viewport();
        const int count = list.count();
        const int kind = uniform(0, 99);
        if (count == 0 || kind < 8) {
            // Below the last entry, where there is room; else on it.
            if (count > 0)
                list.scrollToItem(list.item(count - 1));
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() - 2));
            return;
        }
        QListWidgetItem* item = list.item(uniform(0, count - 1));
        // Scrolled into view first, since the rectangle of an entry outside the viewport would put
        // the click where no entry is.
        list.scrollToItem(item);
        const Qt::KeyboardModifiers modifiers = kind < 16 ? Qt::ControlModifier : Qt::NoModifier;
        QTest::mouseClick(view, Qt::LeftButton, modifiers, list.visualItemRect(item).center());
    }

    // A double-click or Enter on one of the folders the list shows within the
    // tree: the tree's root, the folders down to the current one, its
    // subfolders.
    void openFolder()
    {
        FolderList& folders = *m_harness.controls().listDIR;
        // Each slash in the root stands for one entry above the tree. For a root of /tmp/abc there
        // are two, "/" and "tmp", so index 2 is the tree's own root and the lowest index that may
        // be opened.
        const int aboveTheTree = static_cast<int>(QDir::fromNativeSeparators(m_tree.root()).count(u'/'));
        if (folders.count() <= aboveTheTree)
            return;
        QListWidgetItem* item = folders.item(uniform(aboveTheTree, folders.count() - 1));
        folders.scrollToItem(item);
        const QPoint centre = folders.visualItemRect(item).center();
        // Seven times in ten a double-click, otherwise a click to make the entry current and
        // Return to open it.
        if (uniform(0, 9) < 7) {
            QTest::mouseDClick(folders.viewport(), Qt::LeftButton, {}, centre);
        } else {
            QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centre);
            QTest::keyClick(&folders, Qt::Key_Return);
        }
    }

    // Renders what is left of the file plus 50 milliseconds to get past its end. From the start of
    // a half second file that is 550 in one slice; 4550 would go as 2000, 2000 and 550. With
    // nothing playing, just the 50 are rendered.
    void playToTheEnd()
    {
        SequencerDevice& device = *m_harness.device;
        int left = device.mode() == SequencerDevice::ModePlaying ? device.length() - device.position() + 50 : 50;
        // In slices, so that a long file needs no long buffer.
        constexpr int Slice = 2000;
        while (left > 0) {
            m_harness.output->renderMilliseconds(std::min(left, Slice));
            left -= Slice;
        }
    }

    // Counts what the event led to. An advance needs a device that played both before and after a
    // file end, so a file started from a stop does not count as one.
    void record(Event e)
    {
        const SequencerDevice& device = *m_harness.device;
        if (device.mode() == SequencerDevice::ModePlaying) {
            ++m_reached.playing;
            if (e == Event::FileEnd && m_modeBefore == SequencerDevice::ModePlaying)
                ++m_reached.advances;
        }
        const auto added = m_harness.messages->shown.size() - m_messagesBefore;
        if (added >= 1)
            ++m_reached.refusals;
        if (m_harness.controls().listDIR->path() != m_folderBefore)
            ++m_reached.folderChanges;
        if (!window().state().strPLAYED.isEmpty())
            ++m_reached.shuffles;
    }

    // Declared before the tree, which takes its root from the harness's program folder. Members
    // are destroyed in reverse, so the tree gives its parts back while the harness still exists.
    PlayerHarness m_harness;
    BrowsingTree m_tree;
    std::mt19937 m_events;
    std::mt19937 m_draws;
    int m_totalWeight = 0;

    std::size_t m_messagesBefore = 0;
    QString m_folderBefore;
    std::int32_t m_modeBefore = SequencerDevice::ModeNotOpen;
    int m_box = 0;
    Qt::CheckState m_boxBefore = Qt::Unchecked;
    Reached m_reached;
};

QString nameOf(Event e)
{
    for (const WeightedEvent& w : Events) {
        if (w.event == e)
            return QString::fromLatin1(w.name);
    }
    return {};
}

}  // namespace

class TestRandomWindow : public QObject {
    Q_OBJECT

private slots:
    void randomEventsKeepTheWindowConsistent_data();
    void randomEventsKeepTheWindowConsistent();
};

void TestRandomWindow::randomEventsKeepTheWindowConsistent_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : seedsToRun())
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestRandomWindow::randomEventsKeepTheWindowConsistent()
{
    QFETCH(quint32, seed);
    const int events = eventsPerSeed();
    RandomSession session(seed);
    frmMAIN& w = session.window();
    w.show();
    // The clicks need a window that is really shown; without this wait the first ones could be
    // lost.
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    for (int n = 0; n < events; ++n) {
        const Event e = session.pickEvent();
        QString failure;
        // An exception from a handler counts as a failure of the event that raised it. It is
        // turned into text here so that the message can name the event's number and kind.
        try {
            session.run(e);
            failure = session.violation(e);
        } catch (const std::exception& error) {
            failure = QStringLiteral("an exception escaped: %1").arg(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            failure = QStringLiteral("an exception escaped");
        }
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("event %1 (%2): %3").arg(n).arg(nameOf(e), failure)));
    }

    // A short run may miss a path by chance, so the counters are judged from 5000 events on. There
    // a zero means that the events no longer lead where they should, even if no rule was broken.
    if (events >= EventsForCoverage) {
        const Reached& r = session.reached();
        QVERIFY(r.playing > 0);
        QVERIFY(r.advances > 0);
        QVERIFY(r.refusals > 0);
        QVERIFY(r.folderChanges > 0);
        QVERIFY(r.shuffles > 0);
    }
}

QTEST_MAIN(TestRandomWindow)
#include "tst_randomwindow.moc"
