#pragma once

#include <QString>

// The operator's password in the desktop's secret service (the system
// keyring), never in a file or settings store. Where no secret service
// runs, nothing is kept: store answers false and read the empty text, each
// with one log line that names no secret. No plain-text fallback exists.
//
// Every call is bounded by waitMs(), and nothing in it can skip the bound:
// - The caller waits on a local event loop (drawing, link reads and signals
//   go on) for the job's answer or the bound, whichever comes first.
// - With no session bus address set, the D-Bus libraries start
//   "dbus-launch --autolaunch" themselves and block the caller's thread in
//   it, out of the bound's reach. The station never lets them: the
//   desktop's usual bus socket ($XDG_RUNTIME_DIR/bus) is named explicitly
//   when it exists, and otherwise no job is started at all and the call
//   says that no keyring is available.
// - An answer that comes after the bound is dropped: the job belongs to
//   itself once started and is deleted when it ends, whatever the wait did
//   meanwhile, so nothing it reaches is gone (a job on the caller's stack
//   was destroyed with its bus call pending, and the late answer crashed
//   the station); what it learnt is never read.

namespace SkyholdLoginSecrets {

constexpr int kWaitMs = 5000;
// Entries of the station in the secret service.
constexpr const char *kService = "SkyholdConfig";
constexpr const char *kLoginPasswordKey = "Credentials/password";
constexpr const char *kSystemPasswordKey = "SkyholdPassword";

bool store(const QString &key, const QString &secret);
QString read(const QString &key);

// Why the last call kept or read nothing, in the operator's words; empty
// after a call that went through (a read that found no entry included).
QString lastProblem();

// The bound of each call; tests shorten it.
int waitMs();
void setWaitMs(int ms);

// The session bus was left off for the run at the start (it did not answer,
// or there is none): no job is started, and each call says `words`.
void leaveBusOff(const QString &words);

// Keyring jobs started and not ended yet (late answers still coming).
int jobsUnderWay();

} // namespace SkyholdLoginSecrets
