// A player that takes the media player's name on the bus given and then stops itself, as a
// player frozen by SIGSTOP or hung holds its name and answers nothing.
#include "MprisNames.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("frozen"));
    if (!bus.registerService(MprisNames::Service))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    std::raise(SIGSTOP);
    return 0;
}
