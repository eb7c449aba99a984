#include "SoundfontDiscovery.h"
#include "SoundfontInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// RIFF stores its sizes lowest byte first: 300, or 0x12C, becomes 2C 01 00 00.
QByteArray littleEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A body of odd length gets a zero byte after it that the size does not count: "odd" is stored
// with size 3 and takes 12 bytes in all.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray bytes = QByteArray(id, 4) + littleEndian(quint32(body.size())) + body;
    if (body.size() % 2)
        bytes += '\0';
    return bytes;
}

// The start of a soundfont: its INFO chunk with the texts given, then the rest cut off, which
// is all the reader looks at.
QByteArray soundfontStart(const QList<QPair<const char*, QByteArray>>& texts)
{
    QByteArray info("INFO");
    // The lengths are given because these bytes contain zeros, at which a plain string literal
    // would end.
    info += chunk("ifil", QByteArray("\x02\0\x01\0", 4));
    for (const auto& [id, text] : texts)
        info += chunk(id, text);
    // The second list has its type and no samples, and the RIFF size matches these shortened
    // contents.
    const QByteArray body = QByteArray("sfbk") + chunk("LIST", info) + chunk("LIST", QByteArray("sdta"));
    return chunk("RIFF", body);
}

// Makes the folders on the way, so tests can name deep paths at once. If that fails, opening the
// file fails and the result is false, as it is after a short write.
bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class SoundfontDiscoveryTest : public QObject {
    Q_OBJECT

private slots:
    void infoChunkIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("copyright");
        // The lengths take in the closing zero, 10 + 1 and 22 + 1, and the texts expected have
        // none, so the reader must drop it.
        QTest::newRow("name and copyright") << soundfontStart(
            {{"INAM", QByteArray("General GS\0", 11)}, {"ICOP", QByteArray("Copyright 2027 S. Font\0", 23)}})
                                            << "General GS"
                                            << "Copyright 2027 S. Font";
        // The comment chunk before the name has three bytes and a pad. A reader that forgot the
        // pad would look for the next chunk one byte too early and miss the name.
        QTest::newRow("odd length padded") << soundfontStart({{"ICMT", "odd"}, {"INAM", "Piano"}}) << "Piano"
                                           << "";
        QTest::newRow("UTF-8") << soundfontStart({{"INAM", "Fl\xc3\xbbte"}}) << QString::fromUtf8("Fl\xc3\xbbte") << "";
        // The byte FB alone is not valid UTF-8, so it has to be read as Latin-1 and give the same
        // text as the row above.
        QTest::newRow("Latin-1") << soundfontStart({{"INAM", "Fl\xfbte"}}) << QString::fromUtf8("Fl\xc3\xbbte") << "";
        QTest::newRow("no name") << soundfontStart({}) << ""
                                 << "";
        QByteArray truncated = soundfontStart({{"INAM", "Cut short"}});
        // Twelve bytes of RIFF header, twelve of list header and twelve of version chunk leave
        // four: the cut falls after the letters INAM, before their size.
        truncated.truncate(40);
        QTest::newRow("truncated") << truncated << ""
                                   << "";
        // A well-formed RIFF header of another type: the first four letters alone must not be
        // enough.
        QTest::newRow("not a soundfont") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << ""
                                         << "";
        QTest::newRow("empty") << QByteArray() << ""
                               << "";
    }

    // Opening a FIFO to read normally waits for a writer, and none comes here, so a reader that
    // simply opened it would hang. The extension and the owner's read permission leave its kind as
    // the reason to refuse it.
    void aFifoIsNoSoundfont()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("fifo.sf2"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QCOMPARE(SoundfontInfo::read(path).name, QString());
        QVERIFY(findSoundfonts({folder.path()}).empty());
    }

    void infoChunkIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, copyright);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("font.sf2"));
        QVERIFY(write(path, bytes));
        const SoundfontInfo info = SoundfontInfo::read(path);
        QCOMPARE(info.name, name);
        QCOMPARE(info.copyright, copyright);
    }

    void foldersFollowTheBaseDirectories_data()
    {
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("dataDirs");
        QTest::addColumn<QStringList>("folders");
        // The data home gives one folder, each data directory three. Empty strings stand for unset
        // variables and bring in the defaults.
        QTest::newRow("unset") << ""
                               << ""
                               << QStringList{"/home/u/.local/share/soundfonts",
                                              "/usr/local/share/soundfonts",
                                              "/usr/local/share/sounds/sf2",
                                              "/usr/local/share/sounds/sf3",
                                              "/usr/share/soundfonts",
                                              "/usr/share/sounds/sf2",
                                              "/usr/share/sounds/sf3"};
        // The slash at the end of "/b/" must not be doubled in the folders made from it.
        QTest::newRow("set") << "/data"
                             << "/a:/b/"
                             << QStringList{"/data/soundfonts", "/a/soundfonts", "/a/sounds/sf2", "/a/sounds/sf3",
                                            "/b/soundfonts",    "/b/sounds/sf2", "/b/sounds/sf3"};
        // The relative data home gives way to the default under the home folder. Of the data
        // directories "rel" and the empty entry drop out; as "/c" remains, the defaults are not
        // used.
        QTest::newRow("relative entries ignored")
            << "data"
            << "rel::/c"
            << QStringList{"/home/u/.local/share/soundfonts", "/c/soundfonts", "/c/sounds/sf2", "/c/sounds/sf3"};
    }

    void foldersFollowTheBaseDirectories()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, dataDirs);
        QFETCH(QStringList, folders);
        // The home folder is passed in, so the result does not depend on who runs the test.
        QCOMPARE(soundfontFolders(dataHome, dataDirs, QStringLiteral("/home/u")), folders);
    }

    // Each file once, by its own name, whatever links and folders lead to it.
    void findsEachSoundfontOnce()
    {
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("home"));
        const QString system = root.filePath(QStringLiteral("usr"));
        const QString other = root.filePath(QStringLiteral("opt"));
        QVERIFY(write(home + "/soundfonts/mine.sf2", soundfontStart({{"INAM", "My Piano"}})));
        // Three cases in one: a folder below the one searched, an extension in capitals, and no
        // name inside, so that the file's base name, Drums, is shown.
        QVERIFY(write(home + "/soundfonts/kits/Drums.SF3", soundfontStart({})));
        QVERIFY(write(system + "/sounds/sf2/FluidR3_GM.sf2", soundfontStart({{"INAM", "Fluid R3 GM"}})));
        QVERIFY(write(system + "/sounds/sf2/readme.txt", "not one"));
        QVERIFY(write(system + "/sounds/sf2/wave.wav", "not one"));
        QVERIFY(QFile::link(system + "/sounds/sf2/FluidR3_GM.sf2", system + "/sounds/sf2/default-GM.sf2"));
        QVERIFY(QDir().mkpath(system + "/sounds/sf3"));
        // A link with another extension in another folder must still count as the file it leads
        // to.
        QVERIFY(QFile::link(system + "/sounds/sf2/FluidR3_GM.sf2", system + "/sounds/sf3/default-GM.sf3"));
        // Leads to a file that does not exist and must be left out.
        QVERIFY(QFile::link(system + "/sounds/sf2/missing.sf2", system + "/sounds/sf3/dangling.sf3"));
        // The same folder twice in the data folders, and through a link.
        QVERIFY(QFile::link(system, other));
        const QString dataDirs = system + ":" + other + ":" + system;
        const QStringList folders = soundfontFolders(home, dataDirs, root.path());

        const std::vector<FoundSoundfont> found = findSoundfonts(folders);
        QStringList names;
        QStringList paths;
        for (const FoundSoundfont& soundfont : found) {
            names.append(soundfont.name);
            paths.append(soundfont.path);
        }
        // Sorted by name: in the order of the folders, the two files under home would come before
        // Fluid R3 GM.
        QCOMPARE(names, (QStringList{"Drums", "Fluid R3 GM", "My Piano"}));
        // Canonical paths, because the temporary folder may itself be reached through a link.
        QCOMPARE(paths,
                 (QStringList{QFileInfo(home + "/soundfonts/kits/Drums.SF3").canonicalFilePath(),
                              QFileInfo(system + "/sounds/sf2/FluidR3_GM.sf2").canonicalFilePath(),
                              QFileInfo(home + "/soundfonts/mine.sf2").canonicalFilePath()}));
    }

    void leavesOutWhatCannotBeRead()
    {
        // File permissions do not stop root from reading, so the locked file would be found.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir root;
        const QString hidden = root.filePath(QStringLiteral("soundfonts/locked.sf2"));
        QVERIFY(write(hidden, soundfontStart({{"INAM", "Locked"}})));
        QVERIFY(write(root.filePath(QStringLiteral("soundfonts/open.sf2")), soundfontStart({{"INAM", "Open"}})));
        // Leaves the owner the right to write but not to read. It comes after the file is written,
        // with valid contents, so that nothing but the permission can keep it out.
        QVERIFY(QFile::setPermissions(hidden, QFileDevice::WriteOwner));
        const std::vector<FoundSoundfont> found = findSoundfonts({root.filePath(QStringLiteral("soundfonts"))});
        // The size is checked first, because front() of an empty vector is undefined.
        QCOMPARE(found.size(), std::size_t{1});
        QCOMPARE(found.front().name, QStringLiteral("Open"));
    }
};

QTEST_GUILESS_MAIN(SoundfontDiscoveryTest)
#include "tst_soundfontdiscovery.moc"
