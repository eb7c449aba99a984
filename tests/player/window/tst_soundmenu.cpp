/*
 * Drives the sound menu of the player window: soundfonts, output devices, export and the about
 * text. The window gets fakes that record what it asks for and give the answers a test has set.
 * openMenu() makes the window hand its entries to RecordingMenu, and choose() then runs the
 * callback of the entry found by its texts. init() makes new fakes, folders and a window for each
 * test; calling start() again acts a second run over the same program folder. An export outlasts
 * the call that begins it, so tests wait for exportEnded.
 */
#include "FileDialogs.h"
#include "FileList.h"
#include "OutputDevices.h"
#include "PlayerHarness.h"
#include "PopupMenu.h"
#include "SongExport.h"
#include "SoundMenu.h"
#include "SoundfontBytes.h"
#include "Soundfonts.h"
#include "WorkProgress.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <sndfile.h>

namespace {

// Menus that show nothing: the last one shown is kept, and a test chooses in it by its texts.
class RecordingMenu : public PopupMenu {
public:
    // Replaced by the next popup, so a pointer from find() is good until the menu is opened again.
    std::vector<MenuEntry> shown;
    int popups = 0;
    void popup(QWidget*, std::vector<MenuEntry> entries, QPoint) override
    {
        shown = std::move(entries);
        ++popups;
    }
    // Goes down one level for each text, so {"Soundfont", "Alpha"} looks for Soundfont at the top
    // and for Alpha among its entries. Gives null when a level has no such text, and for an empty
    // path.
    const MenuEntry* find(const QStringList& path) const
    {
        const std::vector<MenuEntry>* entries = &shown;
        const MenuEntry* found = nullptr;
        for (const QString& text : path) {
            // Cleared at each level; otherwise a missing text would leave the parent as the
            // result.
            found = nullptr;
            for (const MenuEntry& entry : *entries)
                if (entry.text == text)
                    found = &entry;
            if (!found)
                return nullptr;
            entries = &found->entries;
        }
        return found;
    }
    // Writes a submenu as plain strings for comparison: a separator becomes "-" and a checked
    // entry gets "* " in front, as in "* Beta". An unknown submenu gives an empty list.
    QStringList texts(const QString& submenu) const
    {
        QStringList texts;
        if (const MenuEntry* menu = find({submenu}))
            for (const MenuEntry& entry : menu->entries)
                texts.append(entry.separator ? QStringLiteral("-") : (entry.checked ? "* " : "") + entry.text);
        return texts;
    }
    // False when the entry is missing or has no callback, which is how the window marks an entry
    // that cannot be used, so a test can wrap the call in QVERIFY.
    bool choose(const QStringList& path) const
    {
        const MenuEntry* entry = find(path);
        if (!entry || !entry->run)
            return false;
        entry->run();
        return true;
    }
};

class ScriptedDialogs : public FileDialogs {
public:
    QString openAnswer;
    QString saveAnswer;
    QString filterAnswer = QStringLiteral("WAV (*.wav)");
    // Replacing a file is refused unless a test says otherwise.
    bool confirmAnswer = false;
    // Counts the questions, so a test can tell a refusal from a question that was not asked.
    int confirms = 0;
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return openAnswer; }
    // Gives back two answers, as a save dialog does: the path, and through chosen the filter that
    // was picked, which decides the ending when the path has none.
    QString saveFile(QWidget*, const QString&, const QString&, const QString&, QString* chosen) override
    {
        *chosen = filterAnswer;
        return saveAnswer;
    }
    bool confirm(QWidget*, const QString&, const QString&) override
    {
        ++confirms;
        return confirmAnswer;
    }
};

// A progress that shows nothing; the test presses its Cancel.
class ScriptedProgress : public WorkProgress {
public:
    // One open progress display. It counts itself in and out of owner.open_, so the count falls
    // back to 0 when the window lets go of the view, however the work ended. The owner has to
    // outlive it.
    struct View : WorkProgressView {
        ScriptedProgress& owner;
        explicit View(ScriptedProgress& o) : owner(o) { ++owner.open_; }
        ~View() override { --owner.open_; }
        void setDone(double part) override { owner.done.push_back(part); }
    };
    int open_ = 0;
    // The parts reported, in order; an export that finishes ends with 1.0.
    std::vector<double> done;
    // What the Cancel button would run, set when the display opens, so it may be called after an
    // export has begun.
    std::function<void()> cancel;
    std::unique_ptr<WorkProgressView> open(QWidget*, const QString&, const QString&, std::function<void()> c) override
    {
        // Kept before the view is handed out, so a test can cancel as soon as choose() returns.
        cancel = std::move(c);
        return std::make_unique<View>(*this);
    }
};

class FakeOutputs : public OutputDevices {
public:
    // The id goes to choose() and into the settings, while the second string is what the menu
    // shows.
    std::vector<OutputDevice> devices{{"alsa_output.usb", "USB Headset"}, {"hdmi", "HDMI Monitor"}};
    // May be set to an id that is not in devices, which stands for a device that has been
    // unplugged.
    std::string current;
    std::vector<OutputDevice> list() override { return devices; }
    void choose(const std::string& id) override { current = id; }
    std::string chosen() const override { return current; }
};

// Builds a tiny soundfont of one preset, one instrument and one sample, then writes name into its
// INFO chunk. The menu shows that name, not the file's, so the tests can tell the two apart.
QByteArray namedSoundfont(const QByteArray& name)
{
    using namespace soundfontbytes;
    QByteArray bytes =
        soundfont({{0, 0, {{{instrument(0)}, {}}}}}, {{{{sample(0)}, {}}}}, {std::vector<std::int16_t>(64, 1000)});
    // Its INFO name is "Test" padded to six bytes; the same length keeps every size right.
    const qsizetype at = bytes.indexOf(QByteArray("INAM\x06\0\0\0Test\0\0", 14));
    // Skips the four bytes of the chunk's id and the four of its size. "Beta" gets two zero bytes
    // and "Alpha" one; a longer name is cut to six bytes, which would leave no zero at its end.
    bytes.replace(at + 8, 6, name.leftJustified(6, '\0', true));
    return bytes;
}

}  // namespace

class SoundMenuTest : public QObject {
    Q_OBJECT

private slots:
    // Prepares the folders, the soundfonts and the songs before start(), so the first window
    // already finds them.
    void init()
    {
        h = std::make_unique<PlayerHarness>();
        menus = std::make_shared<RecordingMenu>();
        dialogs = std::make_shared<ScriptedDialogs>();
        progress = std::make_shared<ScriptedProgress>();
        outputs = std::make_shared<FakeOutputs>();
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
        // A folder of its own below data, so that aCancelledExportLeavesNothing can expect no
        // files directly in data.
        fonts = data->filePath(QStringLiteral("soundfonts"));
        QDir().mkpath(fonts);
        QVERIFY(soundfontbytes::writeFile(fonts + "/alpha.sf2", namedSoundfont("Alpha")));
        QVERIFY(soundfontbytes::writeFile(fonts + "/beta.sf2", namedSoundfont("Beta")));
        h->addFile(ScaleFile, QStringLiteral("scale.mid"));
        h->addFile(ShortFile, QStringLiteral("short.mid"));
        start();
    }

    // Destroys the window while the fakes are still there; init() replaces those for the next
    // test.
    void cleanup() { h.reset(); }

    void rightClickAnywhereOpensTheMenuAndChangesNothing_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* name : {"listFILE", "listDIR", "listDRIVE", "comMAIN", "chkTrick0", "picTIME", "window"})
            QTest::newRow(name) << name;
    }

    void rightClickAnywhereOpensTheMenuAndChangesNothing()
    {
        QFETCH(QString, control);
        const WindowControls ui = h->controls();
        // The row "window" matches no branch below and keeps this target, the window's own
        // surface.
        QWidget* target = h->window.get();
        QPoint at(5, 5);
        if (control == "listFILE") {
            // Mouse events of a scrolling list arrive at its viewport. The point lies on the first
            // entry, so a right click that selected would show in listIndex().
            target = ui.listFILE->viewport();
            at = ui.listFILE->visualItemRect(ui.listFILE->item(0)).center();
        } else if (control == "listDIR") {
            target = reinterpret_cast<QAbstractScrollArea*>(ui.listDIR)->viewport();
        } else if (control == "listDRIVE") {
            target = reinterpret_cast<QWidget*>(ui.listDRIVE);
        } else if (control == "comMAIN") {
            target = ui.comMAIN;
        } else if (control == "chkTrick0") {
            target = ui.chkTrick[0];
        } else if (control == "picTIME") {
            target = reinterpret_cast<QWidget*>(ui.picTIME);
        }
        QTest::mouseClick(target, Qt::RightButton, {}, at);
        // The double click after the single one must neither play the entry nor open a second
        // menu, so the count stays at 1.
        QTest::mouseDClick(target, Qt::RightButton, {}, at);
        QCOMPARE(menus->popups, 1);
        QCOMPARE(ui.listFILE->listIndex(), std::int16_t(-1));
        QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
        QCOMPARE(ui.comMAIN->text(), QStringLiteral("Play"));
        QCOMPARE(ui.chkTrick[0]->isChecked(), false);
        QVERIFY(h->messages->shown.empty());
    }

    void menuKeyAndShiftF10OpenTheMenu()
    {
        const WindowControls ui = h->controls();
        ui.listFILE->setFocus();
        // Sent as the event that the menu key causes, with Keyboard as its reason.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), ui.listFILE->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(ui.listFILE, &key);
        QCOMPARE(menus->popups, 1);
        QTest::keyClick(ui.listFILE, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menus->popups, 2);
        // F10 without Shift is no request for the menu, so the count stays at 2.
        QTest::keyClick(ui.listFILE, Qt::Key_F10);
        QCOMPARE(menus->popups, 2);
        QCOMPARE(ui.listFILE->listIndex(), std::int16_t(-1));
    }

    void menuOffersTheSoundfontsTheOutputsAndTheRest()
    {
        // Set directly and not through the menu, so what follows tests how the menu shows a choice
        // and not how it makes one.
        h->window->soundMenu().chooseSoundfont(fonts + "/beta.sf2");
        outputs->current = "hdmi";
        openMenu();
        // The texts are the names inside the soundfonts; the files are called alpha.sf2 and
        // beta.sf2.
        QCOMPARE(menus->texts("Soundfont"), (QStringList{"Alpha", "* Beta", "-", "Other soundfont file…"}));
        QCOMPARE(menus->texts("Output"), (QStringList{"System default", "USB Headset", "* HDMI Monitor"}));
        QStringList top;
        for (const MenuEntry& entry : menus->shown)
            top.append(entry.separator ? "-" : entry.text);
        QCOMPARE(top, (QStringList{"Soundfont", "Output", "-", "Export to audio file…", "About Orvalle"}));
        // Nothing selected: nothing to export.
        QVERIFY(!menus->find({"Export to audio file…"})->run);
        // A sink gone is no choice: the default plays.
        outputs->current = "gone";
        // The entries are made anew at each opening, which is how the change to the outputs comes
        // to be seen.
        openMenu();
        QCOMPARE(menus->texts("Output").first(), QStringLiteral("* System default"));
    }

    void choicesAreKeptAndRestoredBesideInitalDat()
    {
        openMenu();
        QVERIFY(menus->choose({"Soundfont", "Alpha"}));
        QVERIFY(menus->choose({"Output", "USB Headset"}));
        // A soundfont found through the menu is held by its canonical path, while
        // chooseSoundfont() keeps the path it was given. If the temporary folder is reached
        // through a link, the two differ.
        QCOMPARE(h->device->soundfont(), QFileInfo(fonts + "/alpha.sf2").canonicalFilePath());
        QCOMPARE(outputs->current, std::string("alsa_output.usb"));
        // Closing writes Inital.dat, whose lines are counted below; the sound choices go to
        // orvalle.conf instead.
        h->window->close();
        const QString conf = h->programDir.filePath(QStringLiteral("orvalle.conf"));
        QSettings settings(conf, QSettings::IniFormat);
        QCOMPARE(settings.value("sound/soundfont").toString(), QFileInfo(fonts + "/alpha.sf2").canonicalFilePath());
        QCOMPARE(settings.value("sound/output").toString(), QStringLiteral("alsa_output.usb"));
        // Inital.dat keeps its five lines.
        QFile initial(h->programDir.filePath(QStringLiteral("Inital.dat")));
        QVERIFY(initial.open(QIODevice::ReadOnly));
        QCOMPARE(initial.readAll().count('\n'), 5);

        // The fake outlives the window, so it has to forget the choice; otherwise the check after
        // start() would pass without anything being restored.
        outputs->current.clear();
        start();
        QCOMPARE(h->device->soundfont(), QFileInfo(fonts + "/alpha.sf2").canonicalFilePath());
        QCOMPARE(outputs->current, std::string("alsa_output.usb"));
        openMenu();
        QCOMPARE(menus->texts("Soundfont").first(), QStringLiteral("* Alpha"));
    }

    void aSoundfontThatCannotLoadIsRefusedAndTheOldOneStays_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a soundfont") << QByteArray("just text") << "not a soundfont, or damaged";
        // Begins like a real soundfont and breaks off after 300 bytes, so looking at the start of
        // the file is not enough to refuse it.
        QTest::newRow("truncated") << namedSoundfont("Cut").left(300) << "not a soundfont, or damaged";
        // Empty bytes mean that no file is written at all.
        QTest::newRow("missing") << QByteArray() << "no such file";
    }

    void aSoundfontThatCannotLoadIsRefusedAndTheOldOneStays()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // Something has to be in use first, to show that the refusal leaves it in place.
        h->window->soundMenu().chooseSoundfont(fonts + "/alpha.sf2");
        const QString bad = data->filePath(QStringLiteral("bad.sf2"));
        QFile::remove(bad);
        if (!bytes.isEmpty())
            QVERIFY(soundfontbytes::writeFile(bad, bytes));
        // The answer is laid out beforehand, since choosing the entry asks for the file at once.
        dialogs->openAnswer = bad;
        openMenu();
        QVERIFY(menus->choose({"Soundfont", "Other soundfont file…"}));
        QCOMPARE(h->messages->shown.size(), std::size_t{1});
        // The message has to name the file as well as the reason.
        QVERIFY2(h->messages->shown[0].text.contains(bad) && h->messages->shown[0].text.contains(reason),
                 qPrintable(h->messages->shown[0].text));
        QCOMPARE(h->device->soundfont(), fonts + "/alpha.sf2");
        // Read without closing the window first: the earlier choice is already stored, and the
        // refused one has not replaced it.
        QCOMPARE(
            QSettings(h->programDir.filePath("orvalle.conf"), QSettings::IniFormat).value("sound/soundfont").toString(),
            fonts + "/alpha.sf2");
    }

    void aKeptSoundfontThatVanishedGivesTheDefault()
    {
        h->window->soundMenu().chooseSoundfont(fonts + "/beta.sf2");
        h->window->close();
        // Removed between the two runs, so the kept path leads nowhere when the next window
        // starts.
        QVERIFY(QFile::remove(fonts + "/beta.sf2"));
        start();
        QCOMPARE(h->device->soundfont(), QString());
        // A kept soundfont that is missing passes without a message, unlike a missing one that the
        // user has just chosen.
        QVERIFY(h->messages->shown.empty());
    }

    void aSoundfontForTheRunIsUsedButNotKept()
    {
        h->window->close();
        // Here the soundfont comes through the environment and not from the settings.
        start(fonts + "/beta.sf2");
        QCOMPARE(h->device->soundfont(), fonts + "/beta.sf2");
        openMenu();
        QVERIFY(menus->choose({"Soundfont", "Alpha"}));
        QCOMPARE(h->device->soundfont(), QFileInfo(fonts + "/alpha.sf2").canonicalFilePath());
        // In such a run even a choice made in the menu is not stored, though the device takes it
        // at once.
        QVERIFY(!QSettings(h->programDir.filePath("orvalle.conf"), QSettings::IniFormat).contains("sound/soundfont"));
    }

    // The playing song goes on from where it was with the new sound, playing.
    void aNewSoundfontKeepsThePlayingSongsPlace()
    {
        const WindowControls ui = h->controls();
        selectScale();
        // Selecting alone does not start a song while the window is stopped, so the handler of the
        // click is called directly.
        h->window->listFILE_Click();
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        h->output->renderMilliseconds(400);
        const std::int32_t before = h->device->position();
        // 400 ms were rendered; the check leaves 50 ms of slack and makes sure that the place to
        // be kept is not 0.
        QVERIFY(before >= 350);
        h->window->soundMenu().chooseSoundfont(fonts + "/alpha.sf2");
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        // Nothing is rendered while the soundfont changes, so the place must be the same to the
        // millisecond.
        QCOMPARE(h->device->position(), before);
        h->output->renderMilliseconds(100);
        // Shows that the song really runs on with the new sound, and does not just report its old
        // place: at least 90 of the 100 ms rendered have to count.
        QVERIFY(h->device->position() >= before + 90);
        QCOMPARE(ui.comMAIN->text(), QStringLiteral("Stop"));
    }

    void aboutNamesVersionLicencesAndTheSoundfont()
    {
        h->window->soundMenu().chooseSoundfont(fonts + "/beta.sf2");
        openMenu();
        QVERIFY(menus->choose({"About Orvalle"}));
        QCOMPARE(h->messages->shown.size(), std::size_t{1});
        const QString text = h->messages->shown[0].text;
        // ORVALLE_VERSION is a string literal joined to the name before it. "Beta" comes from the
        // soundfont chosen above, so the text has to be made for the present state.
        for (const QString& part :
             {QStringLiteral("Orvalle " ORVALLE_VERSION), QStringLiteral("MIT"), QStringLiteral("Qt "),
              QStringLiteral("FluidSynth"), QStringLiteral("LGPL"), QStringLiteral("Beta")})
            QVERIFY2(text.contains(part), qPrintable(text));
        h->messages->shown.clear();
    }

    void exportWritesTheSelectedSong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("format");
        QTest::newRow("a name without extension, WAV chosen") << "scale"
                                                              << "WAV (*.wav)"
                                                              << "scale.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QTest::newRow("a name without extension, FLAC chosen") << "scale"
                                                               << "FLAC (*.flac)"
                                                               << "scale.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        // The ending typed by the user decides the format, even against the filter: scale.ogg
        // stays Ogg Vorbis and does not become scale.ogg.wav.
        QTest::newRow("the extension named wins") << "scale.ogg"
                                                  << "WAV (*.wav)"
                                                  << "scale.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    }

    void exportWritesTheSelectedSong()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(int, format);
        selectScale();
        dialogs->saveAnswer = data->filePath(name);
        dialogs->filterAnswer = filter;
        openMenu();
        // Connected before the export begins, so its end cannot be missed.
        QSignalSpy ended(&h->window->soundMenu(), &SoundMenu::exportEnded);
        QVERIFY(menus->choose({"Export to audio file…"}));
        // The display is already open and the export under way when choose() returns; the work
        // itself goes on after that.
        QCOMPARE(progress->open_, 1);
        QVERIFY(h->window->soundMenu().exporting());
        // The window goes on meanwhile: the menu opens, with no second export in it.
        openMenu();
        QVERIFY(!menus->find({"Export to audio file…"})->run);
        // Runs the event loop until the signal comes; the minute is an upper limit, not a delay.
        QVERIFY(ended.wait(60000));
        QCOMPARE(progress->open_, 0);
        QVERIFY(h->messages->shown.empty());
        // libsndfile wants the format to be 0 when it opens such a file for reading, and fills in
        // the rest.
        SF_INFO info{};
        SNDFILE* sound = sf_open(QFile::encodeName(data->filePath(written)).constData(), SFM_READ, &info);
        QVERIFY(sound);
        sf_close(sound);
        // Compares what the file holds, container and encoding, so a right name over wrong
        // contents fails.
        QCOMPARE(info.format, format);
        // More than half a second of sound, so a file with a header but no song does not pass.
        QVERIFY(info.frames > songexport::SampleRate / 2);
        QVERIFY(!progress->done.empty());
        QCOMPARE(progress->done.back(), 1.0);
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSays_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSays()
    {
        QFETCH(bool, replace);
        selectScale();
        const QString target = data->filePath(QStringLiteral("there.flac"));
        // Three bytes long, so a size above 3 at the end means that the song was written over
        // them.
        QVERIFY(soundfontbytes::writeFile(target, "old"));
        dialogs->saveAnswer = target;
        dialogs->confirmAnswer = replace;
        openMenu();
        QSignalSpy ended(&h->window->soundMenu(), &SoundMenu::exportEnded);
        QVERIFY(menus->choose({"Export to audio file…"}));
        // The question comes once in both rows, before anything is written.
        QCOMPARE(dialogs->confirms, 1);
        // After a refusal no export begins, so there would be no signal to wait for.
        if (replace)
            QVERIFY(ended.wait(60000));
        QCOMPARE(h->window->soundMenu().exporting(), false);
        QCOMPARE(QFileInfo(target).size() > 3, replace);
    }

    void aCancelledExportLeavesNothing()
    {
        // A long song, so that the cancel comes first.
        h->addFile(Fixture{midibytes::file(0, 96, {midibytes::track("00903C64 FF7F803C00")})},
                   QStringLiteral("long.mid"));
        // Setting the same folder again makes the list read it anew; long.mid was added after the
        // window had filled it.
        h->controls().listFILE->setPath(h->folder());
        selectNamed("long.mid");
        dialogs->saveAnswer = data->filePath(QStringLiteral("long.ogg"));
        openMenu();
        QSignalSpy ended(&h->window->soundMenu(), &SoundMenu::exportEnded);
        QVERIFY(menus->choose({"Export to audio file…"}));
        // Called straight after the start, with no event loop in between.
        progress->cancel();
        // A cancelled export ends with the same signal as a finished one, and without a message.
        QVERIFY(ended.wait(60000));
        QVERIFY(h->messages->shown.empty());
        // Looks for hidden files too, so a partly written file under another name would be found.
        // The soundfonts folder is not a file and does not count.
        QCOMPARE(QDir(data->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

private:
    // Makes a window over the harness's program folder with the fakes in place, and replaces the
    // one before. A soundfont passed in is meant for this run.
    void start(const QString& runSoundfont = QString())
    {
        PlayerEnvironment env = h->environment();
        // Has to be taken before the environment is moved: the window then owns the device, and
        // h->device merely points to it.
        h->device = env.device.get();
        env.menus = menus;
        env.dialogs = dialogs;
        env.progress = progress;
        env.outputs = outputs;
        // The menu looks in this folder for soundfonts, so Alpha and Beta are what it finds.
        env.soundfontFolders = {fonts};
        env.soundfont = runSoundfont;
        h->window = std::make_unique<frmMAIN>(std::move(env));
    }

    // The point does not matter, as RecordingMenu ignores where it is told to appear.
    void openMenu() { h->window->soundMenu().popup(QPoint(0, 0)); }

    void selectNamed(const QString& name)
    {
        FileList* list = h->controls().listFILE;
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        // Selects by row, as listFILE counts its entries in std::int16_t.
        list->setListIndex(std::int16_t(list->row(items.first())));
    }

    void selectScale() { selectNamed(QStringLiteral("scale.mid")); }

    std::unique_ptr<PlayerHarness> h;
    // The fakes are shared with the window, so a test can change an answer after the window was
    // built and have it take effect.
    std::shared_ptr<RecordingMenu> menus;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<ScriptedProgress> progress;
    std::shared_ptr<FakeOutputs> outputs;
    std::unique_ptr<QTemporaryDir> data;
    QString fonts;
};

QTEST_MAIN(SoundMenuTest)
#include "tst_soundmenu.moc"
