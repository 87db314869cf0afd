#pragma once

class QCoreApplication;

// SIGTERM and SIGINT end the event loop like closing the window does, so the
// engine and the singletons it owns are torn down as on a normal exit (and
// the exit upload runs). Unix only; elsewhere it does nothing.
void quitOnTerminationSignals(QCoreApplication *app);

// Whether SIGTERM or SIGINT came: read by waits that run before the event
// loop or outside it (a store held by another program), which end on it.
bool terminationAsked();
