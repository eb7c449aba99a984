/*
 * Checks which entry the player goes on to when a file ends: the next in the list, one picked at
 * random, or the same again. Tests end a file through the harness and then read the selected
 * entry, the device's mode and strPLAYED, the string of marks with one letter per entry, 'x' for
 * played and 'o' for not yet played. Random numbers are scripted, so a pick can be worked out
 * beforehand: it is the whole part of the number times one less than the count of unplayed
 * entries, counted along those entries. Other tests cover files that fail to open, have no length
 * or end before a tick.
 */
#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "Shuffle.h"

#include <QCheckBox>
#include <QPushButton>

#include <random>

namespace {

using Cycle = QList<int>;

// Random numbers from a fixed seed: the same run every time.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(unsigned seed) : m_engine(seed) {}
    // Keeps the upper 24 of 32 bits, as many as a float holds exactly, and scales them into the
    // range from 0 up to but not including 1. The largest result is 0.99999994; converting all 32
    // bits could round up to 1.
    float next() override { return static_cast<float>(m_engine() >> 8) * 0x1p-24f; }

private:
    // The C++ standard fixes this engine's sequence, so a seed gives the same numbers on other
    // platforms too.
    std::mt19937 m_engine;
};

// True just after a new cycle has begun, as the entry then playing is marked only when it ends. No
// marks at all means that no cycle exists yet, so an empty string gives false.
bool allUnplayed(const QString& marks)
{
    return !marks.isEmpty() && marks.count(u'o') == marks.size();
}

// A tune of notes rising quarter notes from middle C, `notes` long; every third one in format 1
// with a tempo track of its own, at 100 beats a minute.
Fixture risingTune(int notes)
{
    QByteArray events;
    for (int n = 0; n < notes; ++n) {
        // The key has to come out as two hex digits: 3c for the first note, 49 for the fourteenth,
        // the highest used here.
        const QByteArray key = QByteArray::number(0x3C + n, 16);
        events += "0090" + key + "40" + "6080" + key + "00";
    }
    // Of the tunes with 1 to 14 notes, those with 3, 6, 9 and 12 take the second form.
    if (notes % 3 != 0)
        return {midibytes::file(0, 96, {midibytes::track(events.constData())})};
    return {midibytes::file(1, 96, {midibytes::track("00FF510309270C"), midibytes::track(events.constData())})};
}

}  // namespace

class TestTrackAdvance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shuffleStep_data();
    void shuffleStep();

    void cyclesFollowThePickRule_data();
    void cyclesFollowThePickRule();
    void randomCheckedMidPlayStartsFreshCycle_data();
    void randomCheckedMidPlayStartsFreshCycle();
    void uncheckingKeepsMarksCheckingAgainBeginsNewCycle();
    void repeatWinsOverRandomAndLeavesMarks();
    void randomWithOneEntryPlaysItAgain();
    void sequentialAdvanceWraps_data();
    void sequentialAdvanceWraps();
    void gestureBesideTheEntriesKeepsThePlayingOneSelected_data();
    void gestureBesideTheEntriesKeepsThePlayingOneSelected();
    void notifyDoesNothingUnlessEnded();
    void fileThatFailsToOpenEndsPlayback();
    void fileOfNoPlayingTimeThatFollowsItselfRestsAtItsEnd_data();
    void fileOfNoPlayingTimeThatFollowsItselfRestsAtItsEnd();
    void fileOfNoPlayingTimeGoesOnToAnotherEntry();
    void fileEndedBeforeATickGoesOnAtTheNextTick_data();
    void fileEndedBeforeATickGoesOnAtTheNextTick();
    void longRandomRunPlaysEveryEntryOncePerCycle();

private:
    // count short files "00.mid", "01.mid" ...; starts the window and plays entry first.
    void startWith(int count, int first);
    void clickBox(int index);
    std::unique_ptr<PlayerHarness> h;
};

// Runs before each data row too, so the marks, the flags and the count of drawn numbers start
// afresh.
void TestTrackAdvance::init()
{
    h = std::make_unique<PlayerHarness>();
}

void TestTrackAdvance::cleanup()
{
    h.reset();
}

// The names are padded to two digits so that the sorted list has them in the order of their
// numbers, and an index in the list is also the number in the file's name.
void TestTrackAdvance::startWith(int count, int first)
{
    for (int i = 0; i < count; ++i)
        h->addFile(ShortFile, QStringLiteral("%1.mid").arg(i, 2, 10, QLatin1Char('0')));
    h->start();
    // Selecting does not play; the click on the button below does, and it takes the selected
    // entry.
    h->controls().listFILE->setListIndex(static_cast<std::int16_t>(first));
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
}

// Box 0 is Repeat and box 1 is Random. A click toggles, so a second call with the same index
// unchecks the box.
void TestTrackAdvance::clickBox(int index)
{
    QTest::mouseClick(h->controls().chkTrick[static_cast<std::size_t>(index)], Qt::LeftButton);
}

void TestTrackAdvance::shuffleStep_data()
{
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("r");
    QTest::addColumn<QString>("marksAfter");
    QTest::addColumn<int>("chosen");

    // 0.35 times 9 is 3.15, so entry 3 comes, although it is the one that has just ended: without
    // marks there is nothing to record it in.
    QTest::newRow("no marks: nothing marked, fresh cycle") << "" << 3 << 10 << 0.35f << "oooooooooo" << 3;
    // 0.99999994 times 9 stays just under 9, so the pick is 8. With n unplayed entries the last of
    // them cannot be picked as long as n is above 1.
    QTest::newRow("factor n-1 never reaches the last") << "" << 0 << 10 << 0.99999994f << "oooooooooo" << 8;
    // With two left the factor is 1, so the whole part is 0 for any number below 1, and the first
    // unplayed entry comes.
    QTest::newRow("two left: the first is taken") << "xoxo" << 0 << 4 << 0.99f << "xoxo" << 1;
    QTest::newRow("one left: that one") << "xxoo" << 2 << 4 << 0.5f << "xxxo" << 3;
    // Marking entry 3 leaves none unplayed, so the marks start again. The last entry, which closes
    // a cycle, cannot be picked first in the next one.
    QTest::newRow("all played: new cycle, ended may not come first") << "xxxo" << 3 << 4 << 0.0f << "oooo" << 0;
    // Entry 5 is marked first, which leaves 0, 2 and 4. 0.7 times 2 is 1.4, so the pick is number
    // 1 among them, counted from 0: entry 2.
    QTest::newRow("walk skips played entries") << "oxoxoo" << 5 << 6 << 0.7f << "oxoxox" << 2;
    QTest::newRow("index outside the marks marks nothing") << "ooo" << -1 << 3 << 0.5f << "ooo" << 1;
    // -1 stands for no entry, both for the selected one going in and for the result.
    QTest::newRow("empty list chooses nothing") << "" << -1 << 0 << 0.5f << "" << -1;
}

void TestTrackAdvance::shuffleStep()
{
    QFETCH(QString, marks);
    QFETCH(int, selected);
    QFETCH(int, count);
    QFETCH(float, r);
    QFETCH(QString, marksAfter);
    QFETCH(int, chosen);
    ScriptedRandom random;
    random.values = {r};
    const std::int16_t result = shuffleNext(marks, static_cast<std::int16_t>(selected),
                                            static_cast<std::int16_t>(count), random);
    QCOMPARE(result, static_cast<std::int16_t>(chosen));
    QCOMPARE(marks, marksAfter);
    // One number is drawn whatever the case, even for an empty list or a single entry left, so
    // scripts can count on one value per call.
    QCOMPARE(random.drawn, 1);
}

void TestTrackAdvance::cyclesFollowThePickRule_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<Cycle>>("allowed");
    // Two unplayed entries give the first of them, so 0 always comes before 1.
    QTest::newRow("two entries alternate, first first") << 2 << QList<Cycle>{{0, 1}};
    // The first pick is 0 or 1, as the number is multiplied by 2. Of the two then left the lower
    // one comes, so entry 2 is last either way.
    QTest::newRow("three entries: 0,1,2 or 1,0,2") << 3 << QList<Cycle>{{0, 1, 2}, {1, 0, 2}};
}

void TestTrackAdvance::cyclesFollowThePickRule()
{
    QFETCH(int, count);
    QFETCH(QList<Cycle>, allowed);
    startWith(count, 0);
    // Checked after play has begun, so the first end of a file builds the marks and starts cycle
    // one.
    clickBox(1);
    QCOMPARE(h->window->state().flgRANDOM, std::int16_t{-1});
    h->random->values = {0.0f, 0.99f, 0.5f, 0.2f, 0.8f, 0.6f, 0.4f, 0.95f, 0.1f, 0.7f, 0.3f, 0.9f,
                         0.05f, 0.55f, 0.45f, 0.85f, 0.15f, 0.65f, 0.35f, 0.75f, 0.25f, 0.999f};

    QList<Cycle> cycles;
    QSet<int> seen;
    for (int end = 0; end < 20; ++end) {
        h->endCurrentFile();
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        QCOMPARE(h->device->position(), 0);
        // The first end already meets this condition, so the list of cycles is not empty when
        // last() is used below.
        if (allUnplayed(h->window->state().strPLAYED))
            cycles.append(Cycle{});
        cycles.last().append(h->selected());
    }
    cycles.removeLast();  // may be unfinished
    // Twenty ends hold ten cycles of two, or six cycles of three and a part; less the last one,
    // nine or six remain.
    QVERIFY(cycles.size() >= 5);
    for (const Cycle& cycle : cycles) {
        QVERIFY2(allowed.contains(cycle), qPrintable(QString("cycle %1").arg(
                                              [&] { QStringList s; for (int i : cycle) s << QString::number(i); return s.join(','); }())));
        for (int i : cycle)
            seen.insert(i);
    }
    // Entries that were never picked would show here as a smaller count.
    QCOMPARE(seen.size(), count);
}

void TestTrackAdvance::randomCheckedMidPlayStartsFreshCycle_data()
{
    QTest::addColumn<float>("r");
    QTest::addColumn<int>("next");
    QTest::newRow("lowest") << 0.0f << 0;
    // 0.35 times 9 is 3.15: the playing entry is not marked when the cycle starts, so it may
    // follow itself.
    QTest::newRow("the entry that has just ended again") << 0.35f << 3;
    QTest::newRow("highest: entry 8, never 9") << 0.99999994f << 8;
}

void TestTrackAdvance::randomCheckedMidPlayStartsFreshCycle()
{
    QFETCH(float, r);
    QFETCH(int, next);
    startWith(10, 3);
    h->output->renderMilliseconds(100);
    clickBox(1);
    // Checking the box empties the marks; they are built at the next end of a file, when the first
    // pick is made.
    QVERIFY(h->window->state().strPLAYED.isEmpty());
    h->random->values = {r};
    h->endCurrentFile();
    QCOMPARE(h->window->state().strPLAYED, QString(10, u'o'));
    QCOMPARE(h->selected(), static_cast<std::int16_t>(next));
    QCOMPARE(h->device->fileName(), h->folder() + QStringLiteral("/%1.mid").arg(next, 2, 10, QLatin1Char('0')));
    QCOMPARE(h->controls().comMAIN->text(), QString("Stop"));
    QCOMPARE(h->window->state().flgSTOP, std::uint8_t{0});
}

void TestTrackAdvance::uncheckingKeepsMarksCheckingAgainBeginsNewCycle()
{
    startWith(4, 0);
    clickBox(1);
    h->random->values = {0.0f, 0.0f, 0.0f};
    h->endCurrentFile();  // builds "oooo", plays 0
    h->endCurrentFile();  // marks 0, plays 1
    h->endCurrentFile();  // marks 1, plays 2
    // Entry 2 is playing now and still has its 'o', since an entry is marked when it ends.
    QCOMPARE(h->window->state().strPLAYED, QString("xxoo"));
    QCOMPARE(h->selected(), std::int16_t{2});

    clickBox(1);
    QCOMPARE(h->window->state().flgRANDOM, std::int16_t{0});
    // Unchecking clears the flag alone and leaves the marks as they are.
    QCOMPARE(h->window->state().strPLAYED, QString("xxoo"));
    h->endCurrentFile();  // sequential: 3; the marks stay
    QCOMPARE(h->selected(), std::int16_t{3});
    QCOMPARE(h->window->state().strPLAYED, QString("xxoo"));

    clickBox(1);
    QVERIFY(h->window->state().strPLAYED.isEmpty());
    h->random->values = {0.99f};
    h->endCurrentFile();
    QCOMPARE(h->window->state().strPLAYED, QString("oooo"));
    // 0.99 times 3 is 2.97, so entry 2 comes. It is free to, because the old marks went when the
    // box was checked again.
    QCOMPARE(h->selected(), std::int16_t{2});
}

void TestTrackAdvance::repeatWinsOverRandomAndLeavesMarks()
{
    startWith(3, 0);
    clickBox(1);
    h->random->values = {0.0f, 0.0f};
    h->endCurrentFile();
    h->endCurrentFile();
    // The first end built the marks and picked 0; the second marked 0 and took the lower of the
    // two left.
    QCOMPARE(h->window->state().strPLAYED, QString("xoo"));
    QCOMPARE(h->selected(), std::int16_t{1});

    clickBox(0);
    QCOMPARE(h->window->state().flgREPEAT, std::int16_t{-1});
    // Kept to show that Repeat asks for no random number, so it does not use up the script either.
    const int drawn = h->random->drawn;
    for (int end = 0; end < 3; ++end) {
        h->endCurrentFile();
        QCOMPARE(h->selected(), std::int16_t{1});
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        QCOMPARE(h->device->position(), 0);
    }
    QCOMPARE(h->window->state().strPLAYED, QString("xoo"));
    QCOMPARE(h->random->drawn, drawn);
}

void TestTrackAdvance::randomWithOneEntryPlaysItAgain()
{
    startWith(1, 0);
    clickBox(1);
    h->random->values = {0.7f, 0.2f, 0.9f};
    for (int end = 0; end < 3; ++end) {
        h->endCurrentFile();
        QCOMPARE(h->selected(), std::int16_t{0});
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        // At each end the one entry is marked, which finishes the cycle, so a new one starts and
        // the factor of 0 picks entry 0 whatever the number.
        QCOMPARE(h->window->state().strPLAYED, QString("o"));
    }
}

void TestTrackAdvance::sequentialAdvanceWraps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<int>>("played");
    // From entry 1 the next is 2, then the list starts again at 0.
    QTest::newRow("three from the middle") << 3 << 1 << QList<int>{2, 0, 1, 2};
    QTest::newRow("one entry again and again") << 1 << 0 << QList<int>{0, 0, 0};
}

void TestTrackAdvance::sequentialAdvanceWraps()
{
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(QList<int>, played);
    startWith(count, first);
    for (int expected : played) {
        h->endCurrentFile();
        QCOMPARE(h->selected(), static_cast<std::int16_t>(expected));
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    }
    // Advancing in order neither builds marks nor draws numbers.
    QVERIFY(h->window->state().strPLAYED.isEmpty());
    QCOMPARE(h->random->drawn, 0);
}

void TestTrackAdvance::gestureBesideTheEntriesKeepsThePlayingOneSelected_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("next");
    QTest::newRow("click below the entries, then the next") << "below" << false << 2;
    QTest::newRow("click below the entries, then the same") << "below" << true << 1;
    QTest::newRow("Ctrl+click on the playing entry") << "ctrl-click" << false << 2;
    QTest::newRow("Ctrl+Space") << "ctrl-space" << true << 1;
}

// The list's own gestures for clearing a selection must not lose which
// entry plays: what follows it goes by the selected entry.
void TestTrackAdvance::gestureBesideTheEntriesKeepsThePlayingOneSelected()
{
    QFETCH(QString, gesture);
    QFETCH(bool, repeat);
    QFETCH(int, next);
    startWith(3, 1);
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    // The list needs its real layout on screen for the points below to hit the entry or the space
    // under it.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (repeat)
        clickBox(0);

    QWidget* view = ui.listFILE->viewport();
    // Two pixels above the bottom of the view, where three entries do not reach.
    if (gesture == "below")
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() - 2));
    if (gesture == "ctrl-click")
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier,
                          ui.listFILE->visualItemRect(ui.listFILE->item(1)).center());
    if (gesture == "ctrl-space")
        QTest::keyClick(ui.listFILE, Qt::Key_Space, Qt::ControlModifier);
    // Checked before the file ends as well, so a lost selection is told apart from a wrong choice
    // of what follows.
    QCOMPARE(h->selected(), std::int16_t{1});
    QCOMPARE(h->device->fileName(), h->folder() + "/01.mid");

    h->endCurrentFile();
    QCOMPARE(h->selected(), static_cast<std::int16_t>(next));
    QCOMPARE(h->device->fileName(), h->folder() + QStringLiteral("/%1.mid").arg(next, 2, 10, QLatin1Char('0')));
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
}

void TestTrackAdvance::notifyDoesNothingUnlessEnded()
{
    startWith(3, 0);
    h->output->renderMilliseconds(200);
    const int position = h->device->position();
    // Sent while the file is still playing: neither the entry nor the position may change.
    emit h->device->SequencerNotify();
    QCOMPARE(h->selected(), std::int16_t{0});
    QCOMPARE(h->device->position(), position);

    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    // After a stop nothing is open, and a late notification must not start the next entry.
    emit h->device->SequencerNotify();
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(h->controls().comMAIN->text(), QString("Play"));
    QCOMPARE(h->selected(), std::int16_t{0});
}

void TestTrackAdvance::fileThatFailsToOpenEndsPlayback()
{
    h->addFile(ShortFile, "a.mid");
    h->addFile(BadMagicFile, "b.mid");
    h->start();
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    // The end of a.mid leads to b.mid, which cannot be opened. The player stays on it instead of
    // going on down the list.
    h->endCurrentFile();
    QCOMPARE(h->selected(), std::int16_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(h->controls().comMAIN->text(), QString("Play"));
    QCOMPARE(h->window->state().flgSTOP, std::uint8_t{1});
    QCOMPARE(h->controls().lblFILENAME->caption(), QString("b — not a MIDI file"));
    // With nothing open, neither an end nor a bare notification may move on from the failed entry.
    h->endCurrentFile();
    emit h->device->SequencerNotify();
    QCOMPARE(h->selected(), std::int16_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);

    // The button tries the selected entry again; the other entry plays when chosen.
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    QCOMPARE(h->controls().comMAIN->text(), QString("Play"));
    h->controls().listFILE->setListIndex(0);
    h->window->listFILE_Click();
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->controls().comMAIN->text(), QString("Stop"));
}

void TestTrackAdvance::fileOfNoPlayingTimeThatFollowsItselfRestsAtItsEnd_data()
{
    QTest::addColumn<int>("box");  // -1: none
    QTest::newRow("alone in its folder") << -1;
    QTest::newRow("Repeat") << 0;
    QTest::newRow("Random, alone") << 1;
}

void TestTrackAdvance::fileOfNoPlayingTimeThatFollowsItselfRestsAtItsEnd()
{
    QFETCH(int, box);
    const bool repeat = box == 0;
    h->addFile(EmptySongFile, "empty.mid");
    // Under Repeat a second entry is there to be passed over, which shows that the box is what
    // holds the player on the empty file.
    if (repeat)
        h->addFile(ShortFile, "other.mid");
    h->start();
    if (box >= 0)
        clickBox(box);
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    QCOMPARE(h->controls().listFILE->fileName(), QString("empty.mid"));
    // Were it read again, it would now play for four seconds.
    h->addFile(ScaleFile, "empty.mid");
    for (int end = 0; end < 3; ++end) {
        h->endCurrentFile();
        emit h->device->SequencerNotify();
        QCOMPARE(h->device->mode(), SequencerDevice::ModeStopped);
        // The replaced file is 4,000 ms long, so a length of 0 shows that the file was not opened
        // again.
        QCOMPARE(h->device->length(), 0);
        QCOMPARE(h->controls().listFILE->fileName(), QString("empty.mid"));
        QCOMPARE(h->controls().comMAIN->text(), QString("Stop"));
    }
    // Without Repeat the other entry follows it at once; alone, it rests until the button.
    clickBox(repeat ? 0 : 1);
    // For the other rows this click turns Random on or off. With one entry that changes nothing
    // about what follows, so the file goes on resting.
    if (repeat) {
        QCOMPARE(h->controls().listFILE->fileName(), QString("other.mid"));
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        return;
    }
    QCOMPARE(h->device->mode(), SequencerDevice::ModeStopped);
    QCOMPARE(h->device->length(), 0);
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    // The first click stops and closes, the second opens the file anew and so finds the longer one
    // now in its place.
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h->device->length(), 4000);
}

void TestTrackAdvance::fileOfNoPlayingTimeGoesOnToAnotherEntry()
{
    h->addFile(EmptySongFile, "a.mid");
    h->addFile(ShortFile, "b.mid");
    h->start();
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    h->endCurrentFile();
    QCOMPARE(h->selected(), std::int16_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    h->endCurrentFile();
    QCOMPARE(h->selected(), std::int16_t{0});
    // The list has wrapped back to the empty file, which counts as playing once started although
    // its length is 0.
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
}

void TestTrackAdvance::fileEndedBeforeATickGoesOnAtTheNextTick_data()
{
    QTest::addColumn<bool>("empty");  // else 5 ms
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QList<int>>("next");
    // Each end leads to the other entry, back and forth, without an endless run between two ticks.
    QTest::newRow("two empty files alternate") << true << 2 << false << QList<int>{1, 0, 1};
    QTest::newRow("5 ms files in turn") << false << 3 << false << QList<int>{1, 2, 0, 1};
    QTest::newRow("a 5 ms file on Repeat") << false << 1 << true << QList<int>{0, 0, 0};
}

void TestTrackAdvance::fileEndedBeforeATickGoesOnAtTheNextTick()
{
    QFETCH(bool, empty);
    QFETCH(int, files);
    QFETCH(bool, repeat);
    QFETCH(QList<int>, next);
    // One tick of 96 to the quarter lasts about 5.2 ms at MIDI's default of half a second a
    // quarter.
    const Fixture tiny{midibytes::file(0, 96, {midibytes::track("00903C40 01803C00")})};
    for (int i = 0; i < files; ++i)
        h->addFile(empty ? EmptySongFile : tiny, QStringLiteral("%1.mid").arg(i));
    h->start();
    if (repeat)
        clickBox(0);
    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    for (const int entry : next) {
        const std::int16_t before = h->selected();
        // Runs past the end without a window tick in between, which is the case that has to wait.
        h->output->renderMilliseconds(h->device->length() + 50);
        // Lets notifications that sit in the event queue arrive before the state is checked.
        QCoreApplication::processEvents();
        // Ended, and heard for less than a tick: it waits, whatever else comes meanwhile.
        h->window->mmcMIDI_SequencerNotify();
        QCOMPARE(h->device->mode(), SequencerDevice::ModeStopped);
        QCOMPARE(h->selected(), before);
        QCOMPARE(h->controls().comMAIN->text(), QString("Stop"));
        // The tick is what moves on, so files this short follow one another no faster than one per
        // tick.
        h->window->timLABEL_Timer();
        QCOMPARE(h->selected(), std::int16_t(entry));
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    }
}

void TestTrackAdvance::longRandomRunPlaysEveryEntryOncePerCycle()
{
    // Fourteen tunes of different lengths and both formats, so the run does not rest on one kind
    // of file.
    for (int notes = 1; notes <= 14; ++notes)
        h->addFile(risingTune(notes), QStringLiteral("tune %1.mid").arg(notes));
    // A low rate keeps the long files quick to render.
    h->output = std::make_shared<ManualAudioOutput>(8000);
    h->start();
    auto seeded = std::make_shared<SeededRandom>(20240611);
    h->random->values.clear();
    const int count = h->controls().listFILE->listCount();
    QVERIFY(count >= 10);

    QTest::mouseClick(h->controls().comMAIN, Qt::LeftButton);
    clickBox(1);
    QList<int> cycle;
    int cyclesChecked = 0;
    for (int end = 0; end < 200; ++end) {
        // One fresh number for each end, matching the single draw that a pick makes.
        h->random->values = {seeded->next()};
        h->endCurrentFile();
        const QString marks = h->window->state().strPLAYED;
        // The marks are either not built yet or hold one letter for each entry.
        QVERIFY(marks.isEmpty() || marks.size() == count);
        QCOMPARE(marks.count(u'o') + marks.count(u'x'), marks.size());
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        // A new cycle has begun, so the entries gathered until now must be a whole one. At the
        // first end there are none yet, and nothing is checked.
        if (allUnplayed(marks)) {
            if (!cycle.isEmpty()) {
                QCOMPARE(cycle.size(), count);
                // As many different entries as the list has, in a cycle of that length, means that
                // none came twice and none was left out.
                QCOMPARE(QSet<int>(cycle.begin(), cycle.end()).size(), count);
                ++cyclesChecked;
            }
            cycle.clear();
        }
        // Added after the clearing above, since the entry now selected is the first of the new
        // cycle.
        cycle.append(h->selected());
        QCOMPARE(marks.at(h->selected()), u'o');
    }
    // With 14 entries new cycles begin at ends 0, 14 and so on to 196, which makes 14 complete
    // ones; the bound asks for 200 / 14 - 1 = 13.
    QVERIFY(cyclesChecked >= 200 / count - 1);
}

QTEST_MAIN(TestTrackAdvance)
#include "tst_trackadvance.moc"
