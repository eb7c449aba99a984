/*
 * Drives the player's main window through its folder, file and drive lists, then compares what the
 * lists, the button, the marks, the messages and the device hold. Qt Test calls init() and
 * cleanup() around every test, so each one works on a harness of its own behind the shared pointer
 * h. Files and volumes are laid out first, start() follows, and only then are the controls from
 * WindowControls used. The drive tests use temporary folders as volumes, since those can be
 * deleted while the window still offers them.
 */
#include "PlayerHarness.h"

#include "AutoSizeLabel.h"
#include "ByteNames.h"
#include "DriveList.h"
#include "FileNames.h"
#include "FileList.h"
#include "FolderList.h"
#include "PictureBox.h"
#include "PictureChecks.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Says in Japanese that the drive named was not found. The tests compare the message text whole,
// so a change of wording in the player has to be made here too.
const QString DriveMissing = QStringLiteral("指定したドライブが見つかりません");

// QDir and QTemporaryDir give paths with forward slashes, while the lists and the device are
// compared in the platform's own form, so expected paths pass through here first.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

class TestBrowsing : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderChangeReadsFilesBeforeStoppingAndEmptiesMarks();
    void folderChangeWhileStoppedRunsTheSameSteps();
    void everyMidiExtensionInAnyCaseIsListedAndPlays();
    void namesThatAreNotUtf8AreListedShownAndPlayed();
    void emptyFolderGivesEmptyListAndIdleButton();
    void readableDriveMovesFolderAndStops();
    void unreadableDriveGivesOneMessageAndReturns();
    void unreadableReturnGivesTwoMessagesThenStops();

private:
    std::unique_ptr<PlayerHarness> h;
};

void TestBrowsing::init()
{
    h = std::make_unique<PlayerHarness>();
}

void TestBrowsing::cleanup()
{
    // Released here and not left to the next init(): make_unique would build the new harness
    // before the assignment let go of the old one, and two would exist at once.
    h.reset();
}

// Checks an order as well as a result: the new file list is read while the old tune still plays
// and its marks still stand, and only then is the player stopped and the marks emptied.
void TestBrowsing::folderChangeReadsFilesBeforeStoppingAndEmptiesMarks()
{
    h->addFile(ShortFile, "a.mid");
    h->addFile(ShortFile, "b.mid");
    QDir(h->programDir.path()).mkdir("other");
    h->addFile(ScaleFile, "other/c.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    ui.chkTrick[1]->click();
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    h->endCurrentFile();
    // Two files, both picked by now, give two marks.
    QCOMPARE(w.state().strPLAYED, QString("oo"));

    // What the window holds at the moment the file list is read afresh.
    struct Seen {
        std::int32_t mode;
        std::uint8_t flgSTOP;
        QString marks;
    };
    std::vector<Seen> atRefill;
    // The slot runs directly inside the insertion, so it records the state in the middle of
    // setPath(), which cannot be seen once that call has returned.
    connect(ui.listFILE->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        atRefill.push_back({h->device->mode(), w.state().flgSTOP, w.state().strPLAYED});
    });

    ui.listDIR->setPath(h->programDir.filePath("other"));
    // The new folder holds one file, so one insertion is expected; a second would mean the list
    // was filled twice. The check also guards the index below, as a failed QCOMPARE leaves the
    // test.
    QCOMPARE(atRefill.size(), std::size_t{1});
    QCOMPARE(atRefill[0].mode, SequencerDevice::ModePlaying);
    QCOMPARE(atRefill[0].flgSTOP, std::uint8_t{0});
    QCOMPARE(atRefill[0].marks, QString("oo"));

    QCOMPARE(ui.listFILE->path(), native(h->programDir.filePath("other")));
    QCOMPARE(ui.listFILE->listCount(), std::int16_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    QVERIFY(stripIsBlank(*ui.picFILENAME));
    QVERIFY(w.state().strPLAYED.isEmpty());

    // The next Random pick starts a cycle over the new list.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    h->endCurrentFile();
    // One file gives one mark, against two in the folder before.
    QCOMPARE(w.state().strPLAYED, QString("o"));
}

// Nothing has been started here, so there is no tune to stop; the button, the flag and the device
// must still end up as they do after a change during play.
void TestBrowsing::folderChangeWhileStoppedRunsTheSameSteps()
{
    QDir(h->programDir.path()).mkdir("other");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    ui.listDIR->setPath(h->programDir.filePath("other"));
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(w.state().flgSTOP, std::uint8_t{1});
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
}

void TestBrowsing::everyMidiExtensionInAnyCaseIsListedAndPlays()
{
    // The letters run from a to H with the case alternating, so comparing entry(i) with midi[i]
    // also pins an order that ignores case. Sorted by character code, B.MID would come before
    // a.mid.
    const QStringList midi = {"a.mid", "B.MID", "c.midi", "D.Midi", "e.kar", "F.KAR", "g.rmi", "H.RMI"};
    for (const QString& name : midi)
        h->addFile(ScaleFile, name);
    // Near misses: an ending cut short, one too long, a MIDI ending that is not the last, one
    // without its dot, and a longer word that begins with kar.
    for (const char* other : {"notes.txt", "i.mi", "j.midi2", "k.mid.txt", "lmid", "m.karaoke"})
        h->addFile(ScaleFile, other);
    // A folder whose name ends like a MIDI file must not be counted among the files.
    QVERIFY(QDir(h->programDir.path()).mkdir("folder.midi"));
    h->start();
    const WindowControls ui = h->controls();
    QCOMPARE(ui.listFILE->listCount(), std::int16_t(midi.size()));
    for (std::int16_t i = 0; i < ui.listFILE->listCount(); ++i) {
        QCOMPARE(ui.listFILE->entry(i), midi[i]);
        // visualItemRect() answers in viewport coordinates, so the click goes to the viewport and
        // not to the list itself. From the second round on it arrives while another file plays and
        // has to switch to the new one.
        QTest::mouseClick(ui.listFILE->viewport(), Qt::LeftButton, {},
                          ui.listFILE->visualItemRect(ui.listFILE->item(i)).center());
        QCOMPARE(ui.listFILE->listIndex(), i);
        QCOMPARE(h->device->fileName(), native(h->programDir.filePath(midi[i])));
        QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
        QCOMPARE(ui.comMAIN->text(), QString("Stop"));
    }
}

// Follows names that are not valid UTF-8 through both lists, the caption and the device: what is
// shown carries replacement characters, while what is opened must still give back the exact bytes.
void TestBrowsing::namesThatAreNotUtf8AreListedShownAndPlayed()
{
    const QByteArray program = QFile::encodeName(h->programDir.path());
    // As a local it is destroyed when the test ends, before cleanup() lets go of the harness and
    // its temporary folder.
    const RemovedByBytes removed(program);
    makeFolderByBytes(program + '/' + Latin1Name);
    writeFileByBytes(program + '/' + Latin1Name + '/' + ShiftJisName + ".mid", ScaleFile.bytes);
    writeFileByBytes(program + '/' + Latin1Name + ".kar", ScaleFile.bytes);
    h->start();
    const WindowControls ui = h->controls();
    // U+FFFD, the character that stands in for bytes that cannot be read as UTF-8.
    const QString R(QChar(0xFFFD));

    QCOMPARE(ui.listFILE->listCount(), std::int16_t{1});
    QCOMPARE(ui.listFILE->item(0)->text(), "Caf" + R + ".kar");
    QCOMPARE(bytesOfName(ui.listFILE->entry(0)), Latin1Name + ".kar");
    QTest::mouseClick(ui.listFILE->viewport(), Qt::LeftButton, {},
                      ui.listFILE->visualItemRect(ui.listFILE->item(0)).center());
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(bytesOfName(h->device->fileName()), program + '/' + Latin1Name + ".kar");
    QCOMPARE(ui.lblFILENAME->caption(), "Caf" + R);

    // The folder is offered under the name as it reads, and opened by its bytes.
    const QList<QListWidgetItem*> shown = ui.listDIR->findItems("Caf" + R, Qt::MatchEndsWith);
    QCOMPARE(shown.size(), 1);
    ui.listDIR->setCurrentItem(shown.first());
    QTest::keyClick(ui.listDIR, Qt::Key_Return);
    QCOMPARE(bytesOfName(ui.listDIR->path()), program + '/' + Latin1Name);
    QCOMPARE(ui.listDIR->currentItem()->text().trimmed(), "Caf" + R);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(ui.listFILE->listCount(), std::int16_t{1});
    // The second byte of a Shift-JIS character may be plain ASCII, which is why ~, f and B survive
    // between the replaced bytes.
    QCOMPARE(ui.listFILE->item(0)->text(), R + "~" + R + "f" + R + "B.mid");
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(bytesOfName(h->device->fileName()), program + '/' + Latin1Name + '/' + ShiftJisName + ".mid");
    QCOMPARE(ui.lblFILENAME->caption(), R + "~" + R + "f" + R + "B");
}

void TestBrowsing::emptyFolderGivesEmptyListAndIdleButton()
{
    h->addFile(ShortFile, "a.mid");
    QDir(h->programDir.path()).mkdir("empty");
    h->start();
    const WindowControls ui = h->controls();
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    ui.listDIR->setPath(h->programDir.filePath("empty"));
    QCOMPARE(ui.listFILE->listCount(), std::int16_t{0});
    // The first click started a.mid; this one finds an empty list and must leave the player idle.
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
}

void TestBrowsing::readableDriveMovesFolderAndStops()
{
    QTemporaryDir other;
    writeFixture(ShortFile, QDir(other.path()).filePath("x.mid"));
    h->volumes->list = {{"/", ""}, {native(other.path()), "OTHER"}};
    h->addFile(ShortFile, "a.mid");
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    ui.chkTrick[1]->click();
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    h->endCurrentFile();
    QVERIFY(!w.state().strPLAYED.isEmpty());

    // Index 1 is the second volume given above; choosing it must move folder and files along, stop
    // the tune and empty the marks, without a message.
    ui.listDRIVE->setCurrentIndex(1);
    QCOMPARE(ui.listDRIVE->drive(), native(other.path()));
    QCOMPARE(ui.listDIR->path(), native(other.path()));
    QCOMPARE(ui.listFILE->entry(0), QString("x.mid"));
    QCOMPARE(h->device->mode(), SequencerDevice::ModeNotOpen);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QVERIFY(w.state().strPLAYED.isEmpty());
    QVERIFY(h->messages->shown.empty());
}

void TestBrowsing::unreadableDriveGivesOneMessageAndReturns()
{
    QTemporaryDir gone;
    const QString goneRoot = native(gone.path());
    h->addFile(ScaleFile, "a.mid");
    h->volumes->list = {{"/", ""}, {goneRoot, "CD"}};
    h->start();
    const WindowControls ui = h->controls();
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    // Deleted only after start(), so the drive list still offers the folder although it can no
    // longer be read.
    QVERIFY(gone.remove());

    QString driveDuringMessage;
    // Runs while the message is up and notes the drive shown then: the missing one. The list goes
    // back to the old drive only afterwards.
    h->messages->onShow = [&] { driveDuringMessage = ui.listDRIVE->drive(); };
    ui.listDRIVE->setCurrentIndex(1);

    QCOMPARE(h->messages->shown.size(), std::size_t{1});
    QCOMPARE(h->messages->shown[0].text, DriveMissing);
    QCOMPARE(h->messages->shown[0].title, QString("Orvalle"));
    QCOMPARE(driveDuringMessage, goneRoot);
    QCOMPARE(ui.listDRIVE->drive(), QString("/"));
    QCOMPARE(ui.listDIR->path(), h->folder());
    // Going back to the folder's own drive leaves the folder, and the music, alone.
    QCOMPARE(h->device->mode(), SequencerDevice::ModePlaying);
    QCOMPARE(ui.comMAIN->text(), QString("Stop"));
}

// Both the drive chosen and the one to return to are gone. The first failure gives one message,
// the way back a second, and there it must end instead of trying on and on.
void TestBrowsing::unreadableReturnGivesTwoMessagesThenStops()
{
    QTemporaryDir base;
    QDir root(base.path());
    QVERIFY(root.mkpath("a/music"));
    QVERIFY(root.mkpath("b"));
    const QString a = native(root.filePath("a"));
    const QString b = native(root.filePath("b"));
    h->volumes->list = {{"/", ""}, {a, "A"}, {b, "B"}};
    h->start();
    frmMAIN& w = *h->window;
    const WindowControls ui(w);
    ui.listDRIVE->setDrive(a);
    // One level below the drive, so the check of the path further down tells a return to the old
    // folder from a return to the drive's root.
    ui.listDIR->setPath(root.filePath("a/music"));
    QVERIFY(QDir(a).removeRecursively());
    QVERIFY(QDir(b).removeRecursively());

    ui.listDRIVE->setDrive(b);
    QCOMPARE(h->messages->shown.size(), std::size_t{2});
    QCOMPARE(h->messages->shown[1].text, DriveMissing);
    QCOMPARE(ui.listDRIVE->drive(), a);
    QCOMPARE(ui.listDIR->path(), native(root.filePath("a/music")));

    // The window goes on working.
    w.timLABEL_Timer();
    QTest::mouseClick(ui.comMAIN, Qt::LeftButton);
    QCOMPARE(ui.comMAIN->text(), QString("Play"));
    QCOMPARE(h->messages->shown.size(), std::size_t{2});
}

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
