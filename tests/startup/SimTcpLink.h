#pragma once

// The station's link opened over TCP to a simulated vehicle on this machine,
// the way the vehicle suites connect one: the vehicle listens and beats from
// then on, the link is pointed at it and opened.

#include <QSignalSpy>

#include <memory>

#include "../link/LinkWaitReport.h"
#include "LinkConstants.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimVehicle.h"
#include "Vehicle.h"

namespace simlink {

// A simulated vehicle that speaks as the link is set up here (its byte mask
// and command offset) and holds `params`.
inline std::unique_ptr<SimVehicle> linkedVehicle(const QList<SimVehicle::Param> &params)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setMask(LinkConstants::linkByteMask());
    sim->setCommandOffset(LinkConstants::commandOffset());
    sim->setParameters(params);
    return sim;
}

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
    if (!openTo(sim, beatMs)) {
        qWarning() << "The simulated vehicle could not listen on TCP";
        return false;
    }
    QString why;
    if (waitreport::waitFor([&] { return !downloaded.isEmpty(); }, waitMs, QStringLiteral("parameter download"),
                            [&sim] { return waitreport::linkState(&sim); }, &why))
        return true;
    // The case only learns that it failed: where the connect stopped is said here.
    qWarning().noquote() << why;
    return false;
}

// The identity suites' doubt on a link of `unitMs` link seconds: a heartbeat
// missing for one and a half is a gap, and a doubt ends within 20; the
// other timings as in `t`.
inline void setQuickDoubt(int unitMs, Vehicle::Timings t = Vehicle::Timings())
{
    t.heartbeatGapMs = unitMs * 3 / 2;
    t.identityBoundMs = 20 * unitMs;
    MySerialPort::getInstance()->vehicle().setTimings(t);
    MySerialPort::getInstance()->setTelemTimeOut(100);
}

// A case's end: the link closed, its vehicle gone, no reboot of it left to
// expect.
inline void endCase(std::unique_ptr<SimVehicle> &sim)
{
    MySerialPort::getInstance()->closeSerialPort(0);
    sim.reset();
}

} // namespace simlink
