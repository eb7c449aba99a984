#include "CommandLine.h"
#include "FilesToOpen.h"
#include "GothicFont.h"
#include "InstanceLock.h"
#include "MprisHandOver.h"
#include "MprisService.h"
#include "PlayerFace.h"
#include "TerminalCommands.h"
#include "TerminationSignals.h"
#include "frmMAIN.h"
#include "icons/orvalle-16.xpm"
#include "icons/orvalle-32.xpm"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

// How long a second start waits in all for the running player to answer: it
// may have been started a moment before and not be on the bus yet.
constexpr int HandOverWaitMs = 3000;

}  // namespace

int main(int argc, char* argv[])
{
    // Read before Qt sees the arguments: what needs no window must not need a display. By
    // their bytes, so that a file whose name is not valid UTF-8 is found (FilesToOpen.h).
    const CommandLine command = parseCommandLine(argumentsOf(argc, argv));
    if (command.action != CommandLine::Action::Play)
        return runInTerminal(command, argc, argv);
    QApplication app(argc, argv);
    // The launcher's and the window's name for the desktop, so that the dock
    // and "Open with" find this window under the launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvalle.Orvalle"));
    const QStringList files = filesFromArguments(command.files, QDir::currentPath());
    // Ended from outside, the program ends as when its window is closed,
    // settings saved, however many signals come. Caught from the start: a
    // signal that comes before the window is up ends a message box of the
    // start-up that may be open, and the window closes as soon as it is there.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    // A second start ends here, before anything is shown or written; the files
    // it was given play in the running window, which comes to the front. Only
    // a running player that holds its name but does not answer is told of.
    InstanceLock instance;
    if (!instance.acquire()) {
        if (handOverToRunningPlayer(QDBusConnection::sessionBus(), files, HandOverWaitMs) == HandOver::NoAnswer)
            std::fputs("orvalle: the player that runs does not answer; this start ends without it\n", stderr);
        return 0;
    }
    if (!instance.held())
        std::fprintf(stderr,
                     "orvalle: no instance lock can be made (%s), so the check for a running instance is given up: "
                     "a second start will not be noticed\n",
                     qPrintable(instance.refusals().join(QStringLiteral("; "))));
    const GothicFontPreparation fonts;

    // Built in as XPM data, which Qt reads itself, as the folder list's icons are.
    QIcon icon;
    icon.addPixmap(QPixmap(orvalle_32));
    icon.addPixmap(QPixmap(orvalle_16));
    QApplication::setWindowIcon(icon);

    PlayerEnvironment environment;
    if (!command.soundfont.isEmpty())
        environment.soundfont = QDir::current().absoluteFilePath(command.soundfont);
    frmMAIN window(std::move(environment));
    // Only the instance that runs offers itself to the desktop's media
    // controls; without a session bus it runs without them.
    MprisService mediaControls(window.face());
    mediaControls.publish(QDBusConnection::sessionBus());
    const auto endAsWhenClosed = [&window] {
        window.close();
        QCoreApplication::quit();
    };
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, endAsWhenClosed);
    if (termination.isRequested())
        QTimer::singleShot(0, &window, endAsWhenClosed);
    window.show();
    // Once the window is up: the first of the files that can play plays, as a
    // click on it would.
    QMetaObject::invokeMethod(
        &window, [&window, files] { window.face().openFirstPlayable(files); }, Qt::QueuedConnection);
    const int status = app.exec();
    // The window has closed and saved the settings: what is left of the ending,
    // the sound's and the bus's goodbyes, need not keep a second signal waiting.
    termination.endQuicklyFromHere();
    return status;
}
