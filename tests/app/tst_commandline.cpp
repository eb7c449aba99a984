/*
 * Checks the command line twice over: `parses` calls `parseCommandLine` in this process and
 * compares the fields it returns, while the terminal tests start the built program and judge its
 * exit code, its two output streams and the files it leaves. Qt Test runs each `_data` function
 * before the test of the same name and then calls the test once a row. The rows of one table share
 * no state, and each run of `answersInATerminal` gets a temporary folder of its own.
 */
#include "CommandLine.h"
#include "MidiBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace midibytes;

// Lets the enum travel through a data column and back out in QFETCH. It specialises a Qt template,
// so it has to stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Columns hold the arguments, then the expected fields in the order `parses` fetches them. A
    // row streams its values by position, so a new column needs a value in every row.
    void parses_data()
    {
        using Action = CommandLine::Action;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("soundfont");
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        const QStringList none;
        QTest::newRow("nothing") << none << Action::Play << none << "" << "" << "" << "";
        QTest::newRow("files and addresses") << QStringList{"a.mid", "file:///b.mid"} << Action::Play
                                             << QStringList{"a.mid", "file:///b.mid"} << "" << "" << "" << "";
        QTest::newRow("soundfont for the run") << QStringList{"--soundfont", "x.sf2", "a.mid"} << Action::Play
                                               << QStringList{"a.mid"} << "x.sf2" << "" << "" << "";
        QTest::newRow("soundfont with =") << QStringList{"--soundfont=x.sf3"} << Action::Play << none << "x.sf3" << "" << "" << "";
        // The two names after --render become song and target and stay out of the files, and an
        // option may still follow them.
        QTest::newRow("render") << QStringList{"--render", "a.mid", "a.wav", "--soundfont", "x.sf2"} << Action::Render
                                << none << "x.sf2" << "a.mid" << "a.wav" << "";
        // Once -- is passed nothing is an option any more, so even --help lands among the files.
        QTest::newRow("after -- a dash is a file") << QStringList{"--", "-a.mid", "--help"} << Action::Play
                                                   << QStringList{"-a.mid", "--help"} << "" << "" << "" << "";
        // Help beats version though it comes later, and the file named beside it is kept.
        QTest::newRow("help wins") << QStringList{"a.mid", "--version", "-h"} << Action::Help << QStringList{"a.mid"}
                                   << "" << "" << "" << "";
        QTest::newRow("version") << QStringList{"-V"} << Action::Version << none << "" << "" << "" << "";
        // A mistake outranks help, even when --help comes first.
        QTest::newRow("unknown option") << QStringList{"--help", "--loud"} << Action::Refuse << none << "" << "" << ""
                                        << "unknown option '--loud'";
        QTest::newRow("unknown short option") << QStringList{"-x"} << Action::Refuse << none << "" << "" << ""
                                              << "unknown option '-x'";
        QTest::newRow("soundfont without a file") << QStringList{"--soundfont"} << Action::Refuse << none << "" << ""
                                                  << "" << "option --soundfont needs a file";
        // An empty value after the equals sign counts as no value and gets the same message as a
        // missing one.
        QTest::newRow("soundfont given empty") << QStringList{"--soundfont="} << Action::Refuse << none << "" << ""
                                               << "" << "option --soundfont needs a file";
        QTest::newRow("render without its file") << QStringList{"--render", "a.mid"} << Action::Refuse << none << ""
                                                 << "" << "" << "option --render needs a song and an audio file";
        QTest::newRow("render and a file more") << QStringList{"--render", "a.mid", "a.wav", "b.mid"} << Action::Refuse
                                                << none << "" << "" << "" << "--render writes one song; 'b.mid' is one file too many";
        // Each --render here has both its files, so it is the repetition alone that is refused.
        QTest::newRow("render twice") << QStringList{"--render", "a.mid", "a.wav", "--render", "b.mid", "b.wav"}
                                      << Action::Refuse << none << "" << "" << "" << "option --render given twice";
        QTest::newRow("a value to a flag") << QStringList{"--version=2"} << Action::Refuse << none << "" << "" << ""
                                           << "option --version takes no value";
    }

    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QStringList, files);
        QFETCH(QString, soundfont);
        QFETCH(QString, song);
        QFETCH(QString, target);
        QFETCH(QString, error);
        const CommandLine command = parseCommandLine(arguments);
        QCOMPARE(command.action, action);
        QCOMPARE(command.error, error);
        // For a refused command only the action and the message are compared; what the other
        // fields hold then is left open. The message is compared before this, so an accepted
        // command must have an empty one.
        if (action == CommandLine::Action::Refuse)
            return;
        QCOMPARE(command.files, files);
        QCOMPARE(command.soundfont, soundfont);
        QCOMPARE(command.song, song);
        QCOMPARE(command.target, target);
    }

    // The real program, as a script runs it: no display, no session bus, no sound server.
    void answersInATerminal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // 0 when the request was carried out, 1 when the work itself failed, 2 when the command
        // line was refused.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // begins standard output
        QTest::addColumn<QString>("err");  // the one line of standard error, or empty for none
        // Whether the run adds an audio file to the folder.
        QTest::addColumn<bool>("written");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: orvalle" << "" << false;
        // The line break pins the end of the version: if 1.2 is expected, a program that prints
        // 1.2.1 fails.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "orvalle " ORVALLE_VERSION "\n" << "" << false;
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "song.mid"} << 2 << ""
                                        << "orvalle: unknown option '--frobnicate' (see orvalle --help)" << false;
        QTest::newRow("render") << QStringList{"--render", "song.mid", "song.flac"} << 0 << "" << "" << true;
        QTest::newRow("render of no song") << QStringList{"--render", "nothing.mid", "song.flac"} << 1 << ""
                                           << "orvalle: cannot play nothing.mid" << false;
        QTest::newRow("render into no folder") << QStringList{"--render", "song.mid", "gone/song.wav"} << 1 << ""
                                               << "orvalle: cannot write gone/song.wav" << false;
        // The file given as the soundfont exists but is a MIDI song, so the refusal must come from
        // its content.
        QTest::newRow("render with a soundfont that is none") << QStringList{"--soundfont", "song.mid", "--render", "song.mid", "song.wav"}
                                                           << 1 << "" << "orvalle: cannot use the soundfont song.mid: not a soundfont, or damaged" << false;
    }

    void answersInATerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(bool, written);
        QTemporaryDir folder;
        QFile song(folder.filePath(QStringLiteral("song.mid")));
        QVERIFY(song.open(QIODevice::WriteOnly));
        // One note: key 60 (3C) on at velocity 100 (64) with no delay, then off 96 ticks (hex 60)
        // later.
        song.write(file(0, 96, {track("00903C64 60803C00")}));
        // Closing writes out what is buffered, so the program finds the whole song.
        song.close();
        QProcess program;
        // The rows name their files relatively, so they resolve inside the temporary folder.
        program.setWorkingDirectory(folder.path());
        program.start(QStringLiteral(ORVALLE_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(60000));
        const QString standardOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString standardError = QString::fromLocal8Bit(program.readAllStandardError());
        // After a crash the exit code means nothing, so the kind of exit is checked first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == status, qPrintable(standardError));
        // Every text starts with an empty one, so a row that expects no output needs the separate
        // test for emptiness.
        QVERIFY2(out.isEmpty() ? standardOut.isEmpty() : standardOut.startsWith(out), qPrintable(standardOut));
        if (err.isEmpty()) {
            QCOMPARE(standardError, QString());
        } else {
            // Paths are given whole, so the line names them whole.
            const QString line = QString(err).replace(QStringLiteral("song.mid"), folder.filePath(QStringLiteral("song.mid")))
                                             .replace(QStringLiteral("nothing.mid"), folder.filePath(QStringLiteral("nothing.mid")))
                                             .replace(QStringLiteral("gone/"), folder.filePath(QStringLiteral("gone/")));
            // The single line break rules out further lines after the expected one.
            QVERIFY2(standardError.startsWith(line) && standardError.count(QLatin1Char('\n')) == 1, qPrintable(standardError));
        }
        // The song is always there, so one file means nothing was written and two mean the audio
        // file alone was added. Hidden files count too, which catches a partial or temporary file
        // left behind by a failed render.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), written ? 2 : 1);
    }

    void helpNamesWhereTheSettingsLive()
    {
        QProcess program;
        program.start(QStringLiteral(ORVALLE_PROGRAM), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(30000));
        const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());
        // The text looked for is also the failure message, so a failure names what the help lacks.
        for (const char* option : {"--soundfont FILE", "--render SONG OUT", "--help", "--version", "Inital.dat"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
        // A copy in a build tree keeps its settings beside it.
        QVERIFY2(help.contains(QDir::toNativeSeparators(QFileInfo(QStringLiteral(ORVALLE_PROGRAM)).absolutePath())), qPrintable(help));
    }
};

// Runs without a GUI application, so the test itself needs no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
