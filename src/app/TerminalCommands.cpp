/*
 * Runs the actions that need no window and turns their outcome into an exit status. Results go to
 * standard output, progress and errors to standard error. A render shares one flag with the signal
 * handler: the handler sets it, and the export is given it to learn that it should stop.
 */
#include "TerminalCommands.h"

#include "CommandLine.h"
#include "SettingsLocation.h"
#include "SongExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int StatusFailed = 1;
constexpr int StatusWrongCommandLine = 2;
constexpr int StatusInterrupted = 130;

std::atomic<bool> interrupted{false};

// A signal handler may do very little; setting a lock-free atomic is allowed, printing or removing
// a file is not.
void noteInterrupt(int) { interrupted.store(true); }

void say(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Ctrl+C or a kill ends the render as a failure does, with its unfinished file removed.
void catchInterrupts()
{
    // The braces zero sa_flags, so the handler stays installed after the first signal and further
    // ones just set the flag again.
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int render(const CommandLine& command)
{
    catchInterrupts();
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    const QString name = QFileInfo(command.song).fileName();
    // -1 differs from every percentage, so 0% is shown too, and afterwards tells that nothing was
    // shown.
    int shown = -1;
    const auto progress = [&](double done) {
        // Cut to whole percents, so 0.421 and 0.428 both give 42 and print once.
        const int percent = static_cast<int>(done * 100);
        if (!showProgress || percent == shown)
            return;
        shown = percent;
        say(stderr, QStringLiteral("\rorvalle: rendering %1: %2%").arg(name).arg(percent));
    };
    songexport::Request request;
    request.song = QDir::current().absoluteFilePath(command.song);
    request.target = QDir::current().absoluteFilePath(command.target);
    // An empty name must stay empty: made absolute, it would become the current folder.
    request.soundfont = command.soundfont.isEmpty() ? QString() : QDir::current().absoluteFilePath(command.soundfont);
    const songexport::Result result = songexport::run(request, interrupted, progress);
    // The progress line ends without a newline; this keeps the next message off it.
    if (shown >= 0)
        say(stderr, QStringLiteral("\n"));
    switch (result.outcome) {
    case songexport::Outcome::Written:
        return 0;
    case songexport::Outcome::Cancelled:
        say(stderr, QStringLiteral("orvalle: interrupted; %1 was not written\n").arg(command.target));
        return StatusInterrupted;
    case songexport::Outcome::Failed:
        break;
    }
    say(stderr, QStringLiteral("orvalle: %1\n").arg(result.reason));
    return StatusFailed;
}

}  // namespace

int runInTerminal(const CommandLine& command, int argc, char* argv[])
{
    // Needs no display, and applicationDirPath() below requires an application object.
    QCoreApplication app(argc, argv);
    switch (command.action) {
    case CommandLine::Action::Help: {
        const ProgramPlace place = programPlace(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
        say(stdout, helpText(QDir::toNativeSeparators(QFileInfo(place.settingsFile).absolutePath())));
        return 0;
    }
    case CommandLine::Action::Version:
        say(stdout, versionText());
        return 0;
    case CommandLine::Action::Render:
        return render(command);
    case CommandLine::Action::Refuse:
    case CommandLine::Action::Play:
        break;
    }
    say(stderr, QStringLiteral("orvalle: %1 (see orvalle --help)\n").arg(command.error));
    return StatusWrongCommandLine;
}
