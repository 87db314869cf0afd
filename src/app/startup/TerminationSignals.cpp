#include "TerminationSignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <atomic>
#include <thread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_quitPipe[2] = {-1, -1};
// Wakes the start's watch (blocking reads, a write that never blocks).
int g_watchPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_asked = 0;
std::atomic<bool> g_startOver{false};

// Waits for a signal while the station starts; one that the start has not
// acted on in time ends the process at once.
void watchTheStart()
{
    char byte;
    while (::read(g_watchPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    for (int waited = 0; waited < kStartStopMs; waited += 10) {
        if (g_startOver.load())
            return;
        ::usleep(10000);
    }
    if (g_startOver.load())
        return;
    static const char kLine[] = "Stopped by a signal while starting (window, cut short); the window is not shown\n";
    const ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    ::_exit(0);
}

void onTerminationSignal(int)
{
    const int saved = errno;
    g_asked = 1;
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest. The
    // socket does not block: signals that come faster than they are read
    // need no more than the bytes already waiting.
    ssize_t ignored = ::write(g_quitPipe[1], &byte, 1);
    ignored = ::write(g_watchPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

} // namespace

bool terminationAsked()
{
    return g_asked != 0;
}

void startIsOver()
{
    g_startOver.store(true);
}

void catchTerminationSignals()
{
    if (g_quitPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_quitPipe) != 0) {
        g_quitPipe[0] = g_quitPipe[1] = -1;
        return;
    }
    if (::pipe2(g_watchPipe, O_CLOEXEC) == 0) {
        ::fcntl(g_watchPipe[1], F_SETFL, O_NONBLOCK);
        std::thread(watchTheStart).detach();
    }
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A closed terminal ends the station as SIGTERM does, not at once.
    sigaction(SIGHUP, &action, nullptr);
}

void quitOnTerminationSignals(QCoreApplication *app)
{
    catchTerminationSignals();
    if (g_quitPipe[0] < 0)
        return;
    // Never turned off: a later signal (the second SIGTERM of an operator
    // whose first one a wait took) must reach the loop running then.
    auto *notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char bytes[64];
        while (::read(g_quitPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::exit(0);
    });
    // A signal that came before the notifier existed is waiting in the pipe:
    // the first pass of any event loop sees it.
}

#else

void catchTerminationSignals() {}
void quitOnTerminationSignals(QCoreApplication *) {}
void startIsOver() {}
bool terminationAsked() { return false; }

#endif
