#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler may do no more than write a byte: the pipe carries the news to
// the event loop, where anything may be done.
std::array<int, 2> wakePipe{-1, -1};

// A hang-up (the terminal that started us closed, the session ended) ends the player as a
// close does, so its settings are kept.
constexpr std::array<int, 3> CaughtSignals{SIGTERM, SIGINT, SIGHUP};

extern "C" void noteTermination(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

// A signal that the program was started with ignored stays ignored, as
// nohup and a shell's background jobs expect.
void setHandler(void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (const int number : CaughtSignals) {
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(number, &action, nullptr);
    }
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    setHandler(noteTermination, SA_RESTART | SA_RESETHAND);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    setHandler(SIG_DFL, 0);
    delete m_notifier;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe = {-1, -1};
}

void TerminationSignals::drain()
{
    std::array<char, 16> bytes{};
    bool caught = false;
    while (::read(wakePipe[0], bytes.data(), bytes.size()) > 0)
        caught = true;
    if (caught) {
        m_requested = true;
        emit terminationRequested();
    }
}
