#pragma once

#include <QByteArray>
#include <QString>

// The desktop's session bus, asked once before the window is built. Qt's
// accessibility bridge (on the desktop platforms) and the system keyring both
// connect to it on the GUI thread, and libdbus waits up to 25 s for each
// answer, out of reach of any bound of the station's: a bus that accepts and
// answers late, or never, held the window for 25 s, or left a black screen.
//
// So the bus is asked first, within kAnswerMs: the station connects to it and
// opens the D-Bus handshake; a bus that answers is used as usual. One that
// does not answer in time, or no bus at all (where libdbus would start
// "dbus-launch" and wait for it), is left off for the whole run: the bus
// address of the process is replaced by one that fails at once, so the
// bridge, the keyring and every other D-Bus client of the process give up
// without waiting, and the keyring says why in its own words.
namespace sessionbus {

constexpr int kAnswerMs = 3000;

struct Verdict
{
    // The bus answered (or its transport is not one the station can ask:
    // it is used as it is).
    bool usable = true;
    // Why it is left off, in the operator's words; empty when usable, or
    // when there is no bus at all (nothing to say until the keyring is asked).
    QString words;
};

// Asks the bus DBUS_SESSION_BUS_ADDRESS names (or the desktop's usual socket,
// $XDG_RUNTIME_DIR/bus, when none is named), within answerMs.
Verdict ask(int answerMs = kAnswerMs);

// Leaves the bus off for this process (see above); `keyringWords` is what a
// keyring call then says.
void leaveOff(const QString &keyringWords);

// The address the process's bus is replaced by.
QByteArray offAddress();

} // namespace sessionbus
