#include "GothicFont.h"
#include "InstanceLock.h"
#include "MprisService.h"
#include "PlayerFace.h"
#include "TerminationSignals.h"
#include "frmMAIN.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Ended from outside, the program ends as when its window is closed,
    // settings saved; the quit also ends a message box that may be open.
    // Caught from the start: one that comes early waits for the event loop.
    TerminationSignals termination;

    // A second start ends here, silently, before anything is shown or written.
    InstanceLock instance;
    if (!instance.acquire())
        return 0;
    if (!instance.held())
        std::fputs("orvalle: no instance lock can be made; a second start will not be noticed\n", stderr);
    const GothicFontPreparation fonts;

    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/orvalle-32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/orvalle-16.xpm"), QSize(16, 16));
    QApplication::setWindowIcon(icon);

    frmMAIN window;
    // Only the instance that runs offers itself to the desktop's media
    // controls; without a session bus it runs without them.
    MprisService mediaControls(window.face());
    mediaControls.publish(QDBusConnection::sessionBus());
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    window.show();
    return app.exec();
}
