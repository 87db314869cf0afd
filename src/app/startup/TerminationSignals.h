#pragma once

class QCoreApplication;

// SIGTERM and SIGINT end the event loop like closing the window does, so the
// engine and the singletons it owns are torn down as on a normal exit (and
// the exit upload runs). Unix only; elsewhere it does nothing.
void quitOnTerminationSignals(QCoreApplication *app);
