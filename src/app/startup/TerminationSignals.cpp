#include "TerminationSignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_quitPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_asked = 0;

void onTerminationSignal(int)
{
    const int saved = errno;
    g_asked = 1;
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest. The
    // socket does not block: signals that come faster than they are read
    // need no more than the bytes already waiting.
    const ssize_t ignored = ::write(g_quitPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

} // namespace

bool terminationAsked()
{
    return g_asked != 0;
}

void catchTerminationSignals()
{
    if (g_quitPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_quitPipe) != 0) {
        g_quitPipe[0] = g_quitPipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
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
bool terminationAsked() { return false; }

#endif
