#pragma once

#include <QtGlobal>

// A port on 127.0.0.1 that nothing listens on, for the whole run of the
// process: bound and never listening, so every connection to it is refused
// and no program running beside this one can take it.
//
// A port taken from a server that was then closed is no such port: the
// system gives it out again, often to a simulated vehicle of a suite
// running in parallel, which then takes the probe's or the station's
// connection as its new peer and drops its own station's link.
//
// Returns 0 when no port could be bound.
quint16 refusingTcpPort();
