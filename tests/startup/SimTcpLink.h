#pragma once

// The station's link opened over TCP to a simulated vehicle on this machine,
// the way the vehicle suites connect one: the vehicle listens and beats from
// then on, the link is pointed at it and opened.

#include <QSignalSpy>
#include <QUdpSocket>

#include <memory>

#include "../link/LinkWaitReport.h"
#include "CommLinkSettings.h"
#include "LinkConstants.h"
#include "MySerialPort.h"
#include "SerialPortLister.h"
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

// The kinds of link the suites open to a vehicle.
enum Transport { Tcp, Udp, Pty };

// A UDP port free on this machine now, for the station to bind.
inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0) ? probe.localPort() : 0;
}

// The link opened over `transport` as the operator would open it: TCP to the
// vehicle listening, UDP with the vehicle beating to the station's port, or
// the vehicle's pseudo-terminal as the one serial port listed (at
// `ptyBytesPerSecond` each way, 0: unbounded). Whether it could be set up;
// the vehicle's answers are the caller's to wait for.
inline bool openOver(SimVehicle &sim, int transport, int beatMs, int ptyBytesPerSecond = 0)
{
    MySerialPort *link = MySerialPort::getInstance();
    switch (transport) {
    case Tcp:
        return openTo(sim, beatMs);
    case Udp: {
        const quint16 station = freeUdpPort();
        if (station == 0 || !sim.bindUdp(QHostAddress::LocalHost, 0))
            return false;
        sim.setUdpPeer(QHostAddress::LocalHost, station);
        link->setInterFace(MySerialPort::UdpKind);
        link->setHostPort(station);
        break;
    }
    case Pty: {
        if (!sim.openPty())
            return false;
        if (ptyBytesPerSecond > 0) {
            sim.setBandwidth(ptyBytesPerSecond);
            sim.setReceiveBandwidth(ptyBytesPerSecond);
        }
        const QString path = sim.ptyPath();
        SerialPortLister::setProvider([path] { return QList<SerialPortEntry> {{path, QStringLiteral("pty"), 0}}; });
        CommLinkSettings::getInstance()->connectSerialPort(path, 57600, 8, 0, 0);
        link->setInterFace(MySerialPort::SerialKind);
        break;
    }
    default:
        return false;
    }
    sim.startHeartbeats(beatMs);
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
