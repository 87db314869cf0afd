#pragma once

class QCoreApplication;

// SIGTERM, SIGINT and SIGHUP end the station like closing the window does, so the
// engine and the singletons it owns are torn down as on a normal exit (and
// the exit upload runs). Unix only; elsewhere it does nothing.
//
// A signal may come at any moment: before the application object exists,
// during a wait of the start (a store held by another program, the system
// keyring), while the window is built, or while a nested event loop runs.
// The handler only raises a flag and wakes the notifier; the notifier stays
// on for the whole run and ends every event loop running then (a nested one
// included, so none can keep a signal to itself, and Qt then lets no new one
// run until the main loop). The start reads the flag between its steps and
// before the main loop, and ends there instead of going on.

// From the first line of main: the signals raise the flag from then on.
void catchTerminationSignals();

// Once the application object exists: a signal then also ends its event
// loops (catches the signals too, if that was not done yet).
void quitOnTerminationSignals(QCoreApplication *app);

// The start is over: the main loop runs from here on (or the start stopped
// at one of its steps). Until then, a signal the start does not act on within
// kStartStopMs (the window's build is one step of a second or two that
// nothing can interrupt) ends the process there, saying so: every store is
// written whole or not at all and its lock ends with the process, so an end
// at any moment loses nothing.
constexpr int kStartStopMs = 700;
void startIsOver();

// Whether SIGTERM or SIGINT came: read by the start between its steps and by
// waits that run before the event loop or outside it (a store held by
// another program), which end on it.
bool terminationAsked();
