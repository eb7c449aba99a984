#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler may do no more than write a byte and touch lock-free atomics: the
// pipe carries the news to the event loop, where anything may be done.
std::array<int, 2> wakePipe{-1, -1};

// A hang-up (the terminal that started us closed, the session ended) ends the player as a
// close does, so its settings are kept.
constexpr std::array<int, 3> CaughtSignals{SIGTERM, SIGINT, SIGHUP};

static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
std::atomic<int> signalsCaught{0};
// When the first came, on the monotonic clock in nanoseconds; 0 until then.
std::atomic<std::int64_t> firstSignalAt{0};
std::atomic<std::int64_t> patienceNanoseconds{0};
std::atomic<bool> quickEndAllowed{false};

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The signal does what it would have done had it not been caught. It stays blocked
// until the handler returns, and then ends the process.
void endAsTheSignalWould(int number)
{
    struct sigaction byDefault { };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(number, &byDefault, nullptr);
    ::raise(number);
}

extern "C" void noteTermination(int number)
{
    const int savedErrno = errno;
    if (quickEndAllowed)
        ::_exit(0);
    // Signals can come on any thread at once: the first may not have noted its time yet.
    if (signalsCaught.fetch_add(1) == 0) {
        firstSignalAt = monotonicNanoseconds();
    } else {
        const std::int64_t first = firstSignalAt;
        if (first != 0 && monotonicNanoseconds() - first >= patienceNanoseconds)
            endAsTheSignalWould(number);
    }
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
    for (const int number : CaughtSignals)
        sigaddset(&action.sa_mask, number);
    for (const int number : CaughtSignals) {
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(number, &action, nullptr);
    }
}

}  // namespace

TerminationSignals::TerminationSignals(std::chrono::milliseconds patience, QObject* parent) : QObject(parent)
{
    if (::pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    patienceNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(patience).count();
    m_notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    setHandler(noteTermination, SA_RESTART);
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
    signalsCaught = 0;
    firstSignalAt = 0;
    quickEndAllowed = false;
}

bool TerminationSignals::isHurried() const
{
    return signalsCaught > 1;
}

void TerminationSignals::endQuicklyFromHere()
{
    quickEndAllowed = true;
    if (isHurried()) {
        std::fflush(nullptr);
        ::_exit(0);
    }
}

void TerminationSignals::drain()
{
    std::array<char, 16> bytes{};
    bool caught = false;
    while (::read(wakePipe[0], bytes.data(), bytes.size()) > 0)
        caught = true;
    if (caught && !m_requested) {
        m_requested = true;
        emit terminationRequested();
    }
}
