/*
 * Checks how arguments become absolute paths, and how the window answers files handed to it by
 * path or by drag. Arguments pass through filesFromArguments() to openFirstPlayable(), which goes
 * through them in order. Drags are built by hand and sent to the window in the order of a real
 * one: enter, sometimes move, then drop. Each event is marked as not accepted before it is sent,
 * so an accepted one shows the window's own answer. Tests that need a window build a new harness
 * for every row of their table.
 */
#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "ByteNames.h"
#include "FileNames.h"
#include "FilesToOpen.h"
#include "FolderList.h"
#include "PictureBox.h"
#include "PlayerFace.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

// Files named from outside the window: on the command line, or dropped on it.
class TestOpenFromOutside : public QObject {
    Q_OBJECT

private slots:
    void argumentsNameLocalFiles_data();
    void argumentsNameLocalFiles();

    void droppedMidiFilePlaysAsAClickWould_data();
    void droppedMidiFilePlaysAsAClickWould();
    void dragOfNoMidiFileIsRefused_data();
    void dragOfNoMidiFileIsRefused();
    void dropIsTakenAsACopy_data();
    void dropIsTakenAsACopy();

    void firstPlayableOfSeveralFilesPlays_data();
    void firstPlayableOfSeveralFilesPlays();
    void namesThatAreNotUtf8OpenByTheirBytes_data();
    void namesThatAreNotUtf8OpenByTheirBytes();

    void aFolderOfMoreFilesThanTheListHoldsIsToldOfAndWhatLiesPastIsRefused();

private:
    // A drag of the given addresses, %1 standing for the program's folder as a URL.
    static QMimeData* dragOf(const QStringList& uris, const QString& folder);
};

// The expected paths are worked out against /music/here, the working folder the test passes in.
// They are compared as text, so none of these files has to exist.
void TestOpenFromOutside::argumentsNameLocalFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("nothing") << QStringList{} << QStringList{};
    QTest::newRow("an absolute path") << QStringList{"/music/a.mid"} << QStringList{"/music/a.mid"};
    QTest::newRow("a relative path, from the working folder")
        << QStringList{"songs/a.mid"} << QStringList{"/music/here/songs/a.mid"};
    QTest::newRow("a path that climbs") << QStringList{"../b.mid"} << QStringList{"/music/b.mid"};
    QTest::newRow("a file address") << QStringList{"file:///music/a.mid"} << QStringList{"/music/a.mid"};
    // The escapes are decoded: %20 becomes a space and %23 a # that belongs to the name and does
    // not start a fragment.
    QTest::newRow("a file address with escapes")
        << QStringList{"file:///music/Ode%20to%20Joy%20%231.mid"} << QStringList{"/music/Ode to Joy #1.mid"};
    // localhost means the same as no host at all; the next row names another machine, whose files
    // cannot be reached by a local path, and yields nothing.
    QTest::newRow("a file address of this host")
        << QStringList{"file://localhost/music/a.mid"} << QStringList{"/music/a.mid"};
    QTest::newRow("a file address of another host") << QStringList{"file://elsewhere/music/a.mid"}
                                                    << QStringList{};
    QTest::newRow("another scheme") << QStringList{"https://example.org/a.mid"} << QStringList{};
    // The sftp address, the empty argument and the lone dashes drop out, and the other three keep
    // their order.
    QTest::newRow("several, in their order, the unusable left out")
        << QStringList{"b.mid", "sftp://host/x.mid", "", "file:///c/a.mid", "--", "/z.mid"}
        << QStringList{"/music/here/b.mid", "/c/a.mid", "/z.mid"};
    // A scheme has to begin with a letter, so 12 is none and the whole argument is a file name.
    QTest::newRow("a name with a colon that is no scheme")
        << QStringList{"12:30 take.mid"} << QStringList{"/music/here/12:30 take.mid"};
    // Nothing is sorted out by its ending at this stage; that happens when the file is opened.
    QTest::newRow("other files are named too, the player refuses them")
        << QStringList{"notes.txt"} << QStringList{"/music/here/notes.txt"};
}

void TestOpenFromOutside::argumentsNameLocalFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QCOMPARE(filesFromArguments(arguments, QStringLiteral("/music/here")), files);
}

// One file more than the list can hold lies in the folder. The window has to say so, refuse the
// file past the end without disturbing the tune, and still find a new file that falls within the
// limit.
void TestOpenFromOutside::aFolderOfMoreFilesThanTheListHoldsIsToldOfAndWhatLiesPastIsRefused()
{
    PlayerHarness h;
    const QDir big(h.programDir.filePath(QStringLiteral("big")));
    QVERIFY(QDir().mkpath(big.path()));
    // Running up to and including MaxEntries makes 32768 files, f00000 to f32767, so the last lies
    // one past the end. The five padded digits make the order by name the same as the order by
    // number.
    for (int i = 0; i <= FileList::MaxEntries; ++i) {
        QFile file(big.filePath(QStringLiteral("f%1.mid").arg(i, 5, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The files made above are empty; this one gets real contents, so that there is something to
    // play.
    writeFixture(ScaleFile, big.filePath(QStringLiteral("f00000.mid")));
    h.start();
    const WindowControls ui(*h.window);

    ui.listDIR->setPath(QDir::toNativeSeparators(big.path()));
    QCOMPARE(ui.listFILE->listCount(), FileList::MaxEntries);
    QCOMPARE(ui.lblFILENAME->caption(), QString("Only the first 32767 files of this folder are listed"));
    // The notice also has to be drawn in the strip, not just held as the label's caption.
    QVERIFY(!ui.picFILENAME->isBlank());

    QVERIFY(h.window->face().openFile(big.filePath(QStringLiteral("f00000.mid"))));
    // Past the last entry: refused as it is, and what plays goes on.
    for (int call = 0; call < 3; ++call)
        QVERIFY(!h.window->face().openFile(big.filePath(QStringLiteral("f32767.mid"))));
    // Three refusals in a row must neither stop the tune nor replace it.
    QCOMPARE(h.device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h.device->fileName(), QDir::toNativeSeparators(big.filePath(QStringLiteral("f00000.mid"))));
    // A file that came since, before the last entry, is read in and plays.
    writeFixture(ScaleFile, big.filePath(QStringLiteral("a.mid")));
    // In name order a.mid comes before all the f names, so after a fresh reading the list ends at
    // f32765.mid.
    QVERIFY(h.window->face().openFile(big.filePath(QStringLiteral("a.mid"))));
    QCOMPARE(ui.listFILE->fileName(), QString("a.mid"));
    QCOMPARE(h.device->mode(), SequencerDevice::ModePlaying);
}

// The caller owns the data returned. Drag events only point to it, so it has to outlive them; the
// tests keep it in a unique_ptr declared before the events.
QMimeData* TestOpenFromOutside::dragOf(const QStringList& uris, const QString& folder)
{
    QList<QUrl> urls;
    // Fully encoded, so that a space or another special character in the temporary path still
    // makes a valid address once it is put into the text.
    const QString base = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    // replace() works on a copy and leaves an address without %1 as it is, whereas arg() would
    // warn about the missing marker.
    for (const QString& uri : uris)
        urls << QUrl(QString(uri).replace(QStringLiteral("%1"), base));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void TestOpenFromOutside::droppedMidiFilePlaysAsAClickWould_data()
{
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<QString>("folder");  // where the lists are afterwards, under the program's
    QTest::addColumn<QString>("playing");

    QTest::newRow("a file of another folder")
        << QStringList{"%1/more/c.mid"} << "more" << "c.mid";
    QTest::newRow("a file of the folder shown") << QStringList{"%1/b.mid"} << "" << "b.mid";
    QTest::newRow("several: the first plays")
        << QStringList{"%1/more/c.mid", "%1/b.mid"} << "more" << "c.mid";
    // Two kinds of failure come first: a file that is no MIDI file by its ending, and one that
    // does not exist.
    QTest::newRow("several: the first that can")
        << QStringList{"%1/notes.txt", "%1/missing.mid", "%1/more/c.mid"} << "more" << "c.mid";
    // broken.mid exists and has the right ending, so only trying to open it shows that it cannot
    // play.
    QTest::newRow("several: a broken first is passed over") << QStringList{"%1/broken.mid", "%1/more/c.mid"} << "more"
                                                            << "c.mid";
}

// A tune is already half a second in when the drop comes, so the checks at the end can tell the
// new file from the old one going on.
void TestOpenFromOutside::droppedMidiFilePlaysAsAClickWould()
{
    QFETCH(QStringList, uris);
    QFETCH(QString, folder);
    QFETCH(QString, playing);
    PlayerHarness h;
    h.addFile(ScaleFile, "a.mid");
    h.addFile(ScaleFile, "b.mid");
    h.addFile(NotMidiFile, "notes.txt");
    h.addFile(NotMidiFile, "broken.mid");
    const QDir program(h.programDir.path());
    QVERIFY(program.mkdir("more"));
    h.addFile(ScaleFile, "more/c.mid");
    h.start();
    frmMAIN& w = *h.window;
    const WindowControls ui(w);
    ui.listFILE->setListIndex(0);
    w.listFILE_Click();
    h.output->renderMilliseconds(500);

    std::unique_ptr<QMimeData> data(dragOf(uris, program.path()));
    // The drag has to enter and be accepted first; a drop without that would not reach the window.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&w, &drop);

    QVERIFY(drop.isAccepted());
    // The rows name the folder relative to the program's; where none is named, the lists stay in
    // the folder they started in.
    const QString shown = folder.isEmpty() ? h.folder() : QDir::toNativeSeparators(program.filePath(folder));
    QCOMPARE(ui.listDIR->path(), shown);
    QCOMPARE(ui.listFILE->fileName(), playing);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{0});
    QCOMPARE(h.device->fileName(), QDir::toNativeSeparators(shown + "/" + playing));
    QCOMPARE(h.device->mode(), SequencerDevice::ModePlaying);
    // The dropped file plays from its beginning; 500 here would mean the old tune's position was
    // kept.
    QCOMPARE(h.device->position(), 0);
}

void TestOpenFromOutside::dragOfNoMidiFileIsRefused_data()
{
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<bool>("entered");  // the drag itself looks like one of MIDI files
    QTest::newRow("a text file") << QStringList{"%1/notes.txt"} << false;
    QTest::newRow("a web address") << QStringList{"https://example.org/a.mid"} << false;
    QTest::newRow("no addresses") << QStringList{} << false;
    // The drag is judged by its names alone, and this one ends like a MIDI file, so it is let in.
    // Only the drop finds that there is no such file.
    QTest::newRow("a MIDI file that is not there") << QStringList{"%1/missing.mid"} << true;
}

// Refusing a drag must leave no trace: the same entry stays selected and the tune plays on from
// where it was.
void TestOpenFromOutside::dragOfNoMidiFileIsRefused()
{
    QFETCH(QStringList, uris);
    QFETCH(bool, entered);
    PlayerHarness h;
    h.addFile(ScaleFile, "a.mid");
    h.addFile(NotMidiFile, "notes.txt");
    h.start();
    frmMAIN& w = *h.window;
    const WindowControls ui(w);
    ui.listFILE->setListIndex(0);
    w.listFILE_Click();
    h.output->renderMilliseconds(500);

    // A file manager that offers a move: whatever it is told, it must not be a move.
    const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
    std::unique_ptr<QMimeData> data(dragOf(uris, h.programDir.path()));
    QDragEnterEvent enter(QPoint(10, 10), offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(&w, &enter);
    QCOMPARE(enter.isAccepted(), entered);
    QDropEvent drop(QPointF(10, 10), offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    // Checks the premise of the test: with Shift held and a move on offer, Qt proposes the move,
    // which is the answer the window must not give.
    QCOMPARE(drop.proposedAction(), Qt::MoveAction);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&w, &drop);

    // Refused in every row, also in the one whose drag was let in.
    QVERIFY(!drop.isAccepted());
    // A drop whose drag was refused never reaches the window.
    if (entered)
        QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
    QCOMPARE(ui.listFILE->fileName(), QString("a.mid"));
    QCOMPARE(h.device->mode(), SequencerDevice::ModePlaying);
    // Nothing has been rendered since the 500 ms above, so any other position would mean the tune
    // was stopped or started again.
    QCOMPARE(h.device->position(), 500);
}

void TestOpenFromOutside::firstPlayableOfSeveralFilesPlays_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("playing");  // empty: none plays
    QTest::addColumn<QString>("shown");  // the entry the list shows afterwards

    QTest::newRow("a broken first file") << QStringList{"damaged.mid", "more/c.midi"} << "c.midi"
                                         << "c.midi";
    // Four arguments fail in different ways before b.kar: a wrong ending, a missing file, broken
    // contents and a folder that does not exist.
    QTest::newRow("broken, missing and other files first")
        << QStringList{"notes.txt", "gone.mid", "damaged.mid", "file:///nowhere/x.mid", "b.kar"} << "b.kar"
        << "b.kar";
    QTest::newRow("the first of two that play") << QStringList{"b.kar", "more/c.midi"} << "b.kar"
                                                << "b.kar";
    // gone.mid cannot be selected because no list contains it, so the entry left showing is
    // damaged.mid, the one that was there but failed.
    QTest::newRow("none plays: the broken one is shown with its reason") << QStringList{"gone.mid", "damaged.mid"} << ""
                                                                         << "damaged.mid";
}

void TestOpenFromOutside::firstPlayableOfSeveralFilesPlays()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, playing);
    QFETCH(QString, shown);
    PlayerHarness h;
    h.addFile(NotMidiFile, "damaged.mid");
    h.addFile(ScaleFile, "b.kar");
    // Holds a real tune under a text file's name, so it is the ending and not the contents that
    // rules it out.
    h.addFile(ScaleFile, "notes.txt");
    QVERIFY(QDir(h.programDir.path()).mkdir("more"));
    h.addFile(ScaleFile, "more/c.midi");
    h.start();
    const WindowControls ui = h.controls();

    // The program's folder serves as the working folder, so the relative names in the table lead
    // to the files made above.
    const QStringList files = filesFromArguments(arguments, h.programDir.path());
    // The result is true exactly when one of the files plays.
    QCOMPARE(h.window->face().openFirstPlayable(files), !playing.isEmpty());
    QCOMPARE(ui.listFILE->fileName(), shown);
    if (playing.isEmpty()) {
        QCOMPARE(ui.comMAIN->text(), QString("Play"));
        QCOMPARE(h.device->mode(), SequencerDevice::ModeNotOpen);
        // The caption gives the name without its ending, a dash and the reason. Only the start is
        // compared, which leaves the wording of the reason free.
        QVERIFY(ui.lblFILENAME->caption().startsWith("damaged — "));
        return;
    }
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    // Compared without its folder, since the table names only the file.
    QCOMPARE(QFileInfo(h.device->fileName()).fileName(), playing);
    QCOMPARE(h.device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(h.device->position(), 0);
}

void TestOpenFromOutside::namesThatAreNotUtf8OpenByTheirBytes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a path on the command line") << "path";
    QTest::newRow("an address on the command line") << "address";
    QTest::newRow("a drop") << "drop";
}

// A Latin-1 folder holding a Shift-JIS file, beside the same names as Qt would
// read them, which must not be opened in their place.
void TestOpenFromOutside::namesThatAreNotUtf8OpenByTheirBytes()
{
    QFETCH(QString, how);
    PlayerHarness h;
    const QByteArray program = QFile::encodeName(h.programDir.path());
    // Declared after the harness and so destroyed before it, while the harness still has its
    // temporary folder.
    const RemovedByBytes removed(program);
    const QByteArray folder = program + '/' + Latin1Name;
    const QByteArray file = folder + '/' + ShiftJisName + ".mid";
    makeFolderByBytes(folder);
    writeFileByBytes(file, ScaleFile.bytes);
    // The decoy: its name is what the Latin-1 bytes turn into when read as UTF-8, replacement
    // characters included, which makes it a different file on disk.
    h.addFile(ScaleFile, QString::fromUtf8(Latin1Name + ".mid"));
    h.start();
    const WindowControls ui = h.controls();

    // Each byte outside the plain set becomes one escape, for example 0xE9 becomes %E9, whatever
    // encoding it belongs to. The slashes are kept so that the path stays a path.
    const QByteArray address = "file://" + file.toPercentEncoding("/");
    QCOMPARE(addressOf(nameFromBytes(file)), QString::fromLatin1(address));
    // The drop row takes the address here too, so the checks of the argument run for it as well
    // before the drag is made.
    const QByteArray argument = how == "path" ? file : address;
    // The program's own name comes first, as in main(). Exactly one file is expected from the two
    // entries, so that name must not be taken for a file.
    const char* const argv[] = {"orvalle", argument.constData()};
    const QStringList files = filesFromArguments(argumentsOf(2, argv), h.programDir.path());
    QCOMPARE(files.size(), 1);
    QCOMPARE(bytesOfName(files.first()), file);
    if (how == "drop") {
        auto data = std::make_unique<QMimeData>();
        // Put in as the raw text of a uri-list, whose lines end in CR LF, and not by way of QUrl,
        // so the window gets the escapes as written here.
        data->setData("text/uri-list", address + "\r\n");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(h.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(h.window.get(), &drop);
        QVERIFY(drop.isAccepted());
    } else {
        QVERIFY(h.window->face().openFirstPlayable(files));
    }

    // Compared as bytes because the readable forms will not do: different bytes can all turn into
    // the same replacement character.
    QCOMPARE(bytesOfName(ui.listDIR->path()), folder);
    QCOMPARE(bytesOfName(ui.listFILE->fileName()), ShiftJisName + ".mid");
    QCOMPARE(bytesOfName(h.device->fileName()), file);
    QCOMPARE(h.device->mode(), SequencerDevice::ModePlaying);
}

// A source told that its file was moved deletes it: a file manager that proposes
// a move (as many do for a drag within one disk) lost the file it dropped.
void TestOpenFromOutside::dropIsTakenAsACopy_data()
{
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");  // Shift proposes a move, Alt a link
    // IgnoreAction stands for a drag the window has to refuse.
    QTest::addColumn<Qt::DropAction>("taken");

    QTest::newRow("a copy offered") << Qt::DropActions(Qt::CopyAction) << Qt::KeyboardModifiers() << Qt::CopyAction;
    QTest::newRow("a move proposed, a copy offered too") << (Qt::MoveAction | Qt::CopyAction | Qt::LinkAction)
                                                         << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::CopyAction;
    // With no copy on offer the link is taken, which leaves the source's file in place as well.
    QTest::newRow("a move proposed, a link offered too")
        << (Qt::MoveAction | Qt::LinkAction) << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::LinkAction;
    // The copy wins even over a proposed link, so the window goes by its own order of preference
    // and not by the keys held.
    QTest::newRow("a link proposed, a copy offered too")
        << (Qt::CopyAction | Qt::LinkAction) << Qt::KeyboardModifiers(Qt::AltModifier) << Qt::CopyAction;
    // With nothing but a move on offer, the window has to turn the file down, even though it could
    // play it.
    QTest::newRow("only a move offered") << Qt::DropActions(Qt::MoveAction) << Qt::KeyboardModifiers()
                                         << Qt::IgnoreAction;
}

// Asks for the same answer at all three stages of the drag, since a source may act on what it was
// told at any of them.
void TestOpenFromOutside::dropIsTakenAsACopy()
{
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(Qt::DropAction, taken);
    PlayerHarness h;
    h.addFile(ScaleFile, "a.mid");
    h.addFile(ScaleFile, "b.mid");
    h.start();
    frmMAIN& w = *h.window;
    const WindowControls ui(w);
    const bool takes = taken != Qt::IgnoreAction;

    std::unique_ptr<QMimeData> data(dragOf({"%1/b.mid"}, h.programDir.path()));
    QDragEnterEvent enter(QPoint(10, 10), offered, data.get(), Qt::LeftButton, keys);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(&w, &enter);
    QCOMPARE(enter.isAccepted(), takes);
    // The action is compared only for an accepted event; for a refused one, being refused is all
    // that counts.
    if (takes)
        QCOMPARE(enter.dropAction(), taken);
    // Sent at another point than the enter event, as when the pointer travels across the window
    // before the button is let go.
    QDragMoveEvent move(QPoint(20, 20), offered, data.get(), Qt::LeftButton, keys);
    move.setAccepted(false);
    QCoreApplication::sendEvent(&w, &move);
    QCOMPARE(move.isAccepted(), takes);
    if (takes)
        QCOMPARE(move.dropAction(), taken);
    QDropEvent drop(QPointF(20, 20), offered, data.get(), Qt::LeftButton, keys);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&w, &drop);

    QCOMPARE(drop.isAccepted(), takes);
    if (takes)
        QCOMPARE(drop.dropAction(), taken);
    // Nothing was selected or played before the drop, so after a refusal the list still has no
    // current file and the device is not open.
    QCOMPARE(ui.listFILE->fileName(), takes ? QString("b.mid") : QString());
    QCOMPARE(h.device->mode(), takes ? SequencerDevice::ModePlaying : SequencerDevice::ModeNotOpen);
}

QTEST_MAIN(TestOpenFromOutside)
#include "tst_openfromoutside.moc"
