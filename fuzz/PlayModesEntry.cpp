#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "CountingMessages.h"
#include "FileList.h"
#include "FixedVolumes.h"
#include "FolderList.h"
#include "ManualAudioOutput.h"
#include "ScriptedRandom.h"
#include "SequencerDevice.h"
#include "WindowControls.h"
#include "frmMAIN.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <set>
#include <vector>

namespace {

// Folders of 0 to 25 short files, and one where two of five files cannot be played.
class FolderTree {
public:
    FolderTree()
    {
        // One note of an eighth at 120 beats per minute: a quarter of a second of playing.
        const QByteArray tune = QByteArray::fromHex("4D546864000000060000000100604D54726B0000000C"
                                                    "00903C4018803C4000FF2F00");
        for (int count : {0, 1, 2, 3, 4, 7, 12, 25})
            m_folders.push_back(makeFolder(QStringLiteral("n%1").arg(count), count, tune, {}));
        // Files 1 and 3 are the broken ones. This folder must stay last, as startWindow takes the
        // last one for the program folder.
        m_folders.push_back(makeFolder(QStringLiteral("mixed"), 5, tune, {1, 3}));
    }

    int count() const { return static_cast<int>(m_folders.size()); }
    QString folder(int index) const { return m_folders.at(static_cast<std::size_t>(index)); }

private:
    QString makeFolder(const QString& name, int files, const QByteArray& tune, const std::set<int>& broken)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        for (int i = 0; i < files; ++i) {
            // The number is padded to two digits, so that t02 sorts before t10 by name.
            QFile file(QDir(path).filePath(QStringLiteral("t%1.mid").arg(i, 2, 10, QLatin1Char('0'))));
            fuzzCheck(file.open(QIODevice::WriteOnly), "the test folders can be written");
            file.write(broken.count(i) ? QByteArray("not a MIDI file") : tune);
        }
        return QDir::toNativeSeparators(path);
    }

    QTemporaryDir m_root;
    std::vector<QString> m_folders;
};

// The window on a test clock, and what the operations have done to the shuffle so far: the
// entries that have ended during the present cycle.
class PlayModesRun {
public:
    explicit PlayModesRun(const FolderTree& tree)
        : m_tree(tree), m_window(startWindow()), m_ui(*m_window)
    {
    }

    void run(FuzzInput& input)
    {
        checkMarks();
        // A step consumes at least its operation byte, so the loop ends; an operation cut off by
        // the end of the input reads zeros for the rest.
        while (!input.atEnd())
            step(input);
    }

private:
    enum Operation {
        ChangeFolder, ClickRepeat, ClickRandom, NotifyNow, PlayToEnd, PlayAWhile,
        ArrowKey, SelectEntry, ClickButton, SupplyDraw, OperationCount
    };

    void step(FuzzInput& input)
    {
        const int operation = input.byte() % OperationCount;
        const QString marksBefore = marks();
        const std::int16_t selectedBefore = selected();
        const std::int16_t countBefore = count();
        const bool endedBefore = m_device->mode() == SequencerDevice::ModeStopped;
        const bool playingBefore = m_device->mode() == SequencerDevice::ModePlaying;
        const std::int16_t repeat = m_window->state().flgREPEAT;
        const std::int16_t random = m_window->state().flgRANDOM;
        const int drawnBefore = m_random->drawn;
        bool handlerRan = false;

        switch (operation) {
        case ChangeFolder:
            m_ui.listDIR->setPath(m_tree.folder(input.byte() % m_tree.count()));
            break;
        case ClickRepeat:
            m_ui.chkTrick[0]->click();
            break;
        case ClickRandom:
            m_ui.chkTrick[1]->click();
            break;
        case NotifyNow:
            // After a tick, as the end of any file that is heard at all comes; the tick runs
            // an advance that waits for it, and the handler then finds a file playing.
            handlerRan = endedBefore;
            m_window->timLABEL_Timer();
            m_window->mmcMIDI_SequencerNotify();
            break;
        case PlayToEnd:
            handlerRan = playingBefore;
            m_window->timLABEL_Timer();
            m_output->renderMilliseconds(m_device->length() + 50);
            QCoreApplication::processEvents();
            break;
        case PlayAWhile:
            m_output->renderMilliseconds(input.byte() * 5);
            QCoreApplication::processEvents();
            break;
        case ArrowKey: {
            static constexpr std::array<int, 4> keys = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End};
            QKeyEvent press(QEvent::KeyPress, keys[input.byte() % keys.size()], Qt::NoModifier);
            QCoreApplication::sendEvent(m_ui.listFILE, &press);
            break;
        }
        case SelectEntry: {
            const std::uint8_t entry = input.byte();
            if (countBefore > 0 && entry % countBefore != selectedBefore) {
                // What the list does when the user clicks an entry other than the selected one.
                m_ui.listFILE->setListIndex(static_cast<std::int16_t>(entry % countBefore));
                emit m_ui.listFILE->userSelected();
            }
            break;
        }
        case ClickButton:
            m_ui.comMAIN->click();
            break;
        case SupplyDraw: {
            std::uint32_t bits = input.byte();
            bits = (bits << 8) | input.byte();
            bits = (bits << 8) | input.byte();
            m_random->values.push_back(static_cast<float>(bits) / float(1 << 24));
            break;
        }
        default:
            break;
        }

        const int draws = m_random->drawn - drawnBefore;
        fuzzCheck(draws <= 1, "one operation shuffles at most once");
        if (draws == 1)
            checkShuffle(marksBefore, selectedBefore, countBefore);
        if (handlerRan)
            checkDecision(repeat, random, draws, selectedBefore, countBefore);
        checkMarks();
    }

    // The entry that has ended is marked, a cycle starts afresh when no entry is left
    // unplayed, and the next entry is one that has not ended in this cycle.
    void checkShuffle(const QString& marksBefore, std::int16_t selectedBefore, std::int16_t countBefore)
    {
        // Empty marks mean no cycle was under way, so the entry selected before is not counted as
        // ended.
        if (marksBefore.isEmpty()) {
            m_endedInCycle.clear();
        } else {
            // The selection may be -1 when nothing is selected, and such an index must not enter
            // the set.
            if (selectedBefore >= 0 && selectedBefore < marksBefore.size())
                m_endedInCycle.insert(selectedBefore);
            // With 3 entries of which 0 and 2 have ended, the end of 1 fills the set; it is
            // emptied and any of the three may come next.
            if (static_cast<std::int16_t>(m_endedInCycle.size()) >= countBefore)
                m_endedInCycle.clear();
        }
        if (countBefore == 0)
            return;
        const std::int16_t next = selected();
        fuzzCheck(next >= 0 && next < countBefore, "the shuffle selects an entry of the list");
        fuzzCheck(m_endedInCycle.count(next) == 0, "a cycle never repeats an entry");
    }

    // What follows an ended entry: itself under Repeat, a shuffled one under Random, else the
    // next one in the list, and the first after the last.
    void checkDecision(std::int16_t repeat, std::int16_t random, int draws, std::int16_t selectedBefore,
                       std::int16_t countBefore)
    {
        // Both flags hold -1 when switched on. Repeat is tested first, so it wins when Random is
        // on too.
        if (repeat == -1) {
            fuzzCheck(draws == 0 && selected() == selectedBefore, "Repeat plays the ended entry again");
        } else if (random == -1) {
            fuzzCheck(draws == 1, "Random shuffles once when an entry ends");
        } else {
            fuzzCheck(draws == 0, "without Random nothing is shuffled");
            if (countBefore > 0) {
                // In a list of 3, entry 1 is followed by 2, and entry 2 by 0; from -1, no
                // selection, the result is also 0.
                const std::int16_t next = selectedBefore + 1 < countBefore ? selectedBefore + 1 : 0;
                fuzzCheck(selected() == next, "the next entry follows, and the first after the last");
            }
        }
    }

    // The marks are empty or one per entry, "o" or "x", and "x" exactly where an entry has
    // ended in the present cycle.
    void checkMarks()
    {
        const QString now = marks();
        // The window has dropped its marks, so the model forgets its cycle with them.
        if (now.isEmpty()) {
            m_endedInCycle.clear();
            return;
        }
        fuzzCheck(now.size() == count(), "the marks are as long as the list");
        for (qsizetype i = 0; i < now.size(); ++i) {
            fuzzCheck(now[i] == u'o' || now[i] == u'x', "the marks hold only \"o\" and \"x\"");
            const bool ended = m_endedInCycle.count(static_cast<std::int16_t>(i)) != 0;
            fuzzCheck((now[i] == u'x') == ended, "\"x\" marks exactly the entries ended in this cycle");
        }
    }

    std::unique_ptr<frmMAIN> startWindow()
    {
        SequencerDevice::Options options;
        options.output = m_output;
        options.loadSoundfont = false;
        auto device = std::make_unique<SequencerDevice>(options);
        // The window takes over the device below, so a plain pointer is kept here for reading its
        // mode and length; it is valid only while the window lives.
        m_device = device.get();

        PlayerEnvironment environment;
        environment.device = std::move(device);
        environment.random = m_random;
        environment.volumes = std::make_shared<FixedVolumes>();
        environment.messages = std::make_shared<CountingMessages>();
        environment.programFolder = m_tree.folder(m_tree.count() - 1);
        environment.screenTwips = QSizeF(1024 * 15.0, 768 * 15.0);
        environment.twipsPerPixel = 15.0;
        environment.tickTimer = false;
        return std::make_unique<frmMAIN>(std::move(environment));
    }

    QString marks() const { return m_window->state().strPLAYED; }
    std::int16_t selected() const { return m_ui.listFILE->listIndex(); }
    std::int16_t count() const { return m_ui.listFILE->listCount(); }

    const FolderTree& m_tree;
    // Members are initialised in the order declared: startWindow uses m_output and m_random and
    // sets m_device, so these three must stand before m_window.
    std::shared_ptr<ManualAudioOutput> m_output = std::make_shared<ManualAudioOutput>();
    std::shared_ptr<ScriptedRandom> m_random = std::make_shared<ScriptedRandom>();
    SequencerDevice* m_device = nullptr;
    std::unique_ptr<frmMAIN> m_window;
    const WindowControls m_ui;
    std::set<std::int16_t> m_endedInCycle;
};

}  // namespace

int fuzzPlayModes(const std::uint8_t* data, std::size_t size)
{
    ensureFuzzApplication();
    // Built on the first call and only read afterwards, so later inputs do not write the files
    // again.
    static const FolderTree tree;
    FuzzInput input(data, size);
    PlayModesRun run(tree);
    run.run(input);
    return 0;
}
