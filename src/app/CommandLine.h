#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Action {
        Play,     // the window, playing the first of `files` that can play
        Help,     // the usage on standard output
        Version,  // the version on standard output
        Render,   // `song` written to the audio file `target`, no window
        Refuse,   // a wrong command line: `error` on standard error, status 2
    };

    Action action = Action::Play;
    QStringList files;  // as given, paths or file:// addresses
    QString soundfont;  // --soundfont, for this run only; empty: the one chosen
    QString song;
    QString target;
    QString error;      // one line, without the program's name
};

// Reads the arguments that follow the program's name. Options come before "--"; after it,
// and for every argument that does not begin with "-", they are files. --help and --version
// win over everything else but a wrong option.
CommandLine parseCommandLine(const QStringList& arguments);

// The text of --help, which names where the settings of this copy live.
QString helpText(const QString& settingsFolder);
QString versionText();
