#pragma once

// The station's link opened over TCP to a simulated vehicle on this machine,
// the way the vehicle suites connect one: the vehicle listens and beats from
// then on, the link is pointed at it and opened.

#include <QSignalSpy>

#include "MySerialPort.h"
#include "SimVehicle.h"

namespace simlink {

inline bool openTo(SimVehicle &sim, int beatMs)
{
    if (!sim.listenTcp())
        return false;
    sim.startHeartbeats(beatMs);
    MySerialPort *link = MySerialPort::getInstance();
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    link->setHostPort(sim.tcpPort());
    link->openSerialPort();
    return true;
}

// The same, once the station has read the vehicle's whole parameter list.
inline bool connectTo(SimVehicle &sim, int beatMs, int waitMs)
{
    QSignalSpy downloaded(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully);
    return openTo(sim, beatMs) && (downloaded.wait(waitMs) || !downloaded.isEmpty());
}

} // namespace simlink
