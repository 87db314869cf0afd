#include "TerminationSignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_quitPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_asked = 0;

void onTerminationSignal(int)
{
    g_asked = 1;
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    const ssize_t ignored = ::write(g_quitPipe[1], &byte, 1);
    (void)ignored;
}

} // namespace

bool terminationAsked()
{
    return g_asked != 0;
}

void quitOnTerminationSignals(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_quitPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
        notifier->setEnabled(false);
        char byte;
        const ssize_t ignored = ::read(g_quitPipe[0], &byte, 1);
        (void)ignored;
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

#else

void quitOnTerminationSignals(QCoreApplication *) {}
bool terminationAsked() { return false; }

#endif
