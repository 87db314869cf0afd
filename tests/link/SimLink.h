#pragma once

// The station's link opened to a simulated vehicle of the same process over a
// pty, TCP or UDP, as the link suites open it: the connection page's choice
// made in code, the vehicle beating from then on.

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QUdpSocket>

#include "CommLinkSettings.h"
#include "MySerialPort.h"
#include "SerialPortLister.h"
#include "SimVehicle.h"

namespace linktest {

enum Kind { Pty, Tcp, Udp };

// A UDP port free on this machine now.
inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return 0;
    return probe.localPort();
}

// A copter's frame and `count` parameters in all.
inline QList<SimVehicle::Param> manyParams(int count)
{
    QList<SimVehicle::Param> out {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                  {QStringLiteral("FRAME_TYPE"), 1, MAV_PARAM_TYPE_INT8}};
    for (int i = out.size(); i < count; ++i)
        out.append({QStringLiteral("PARAM_%1").arg(i), i * 0.5f, MAV_PARAM_TYPE_REAL32});
    return out;
}

// Opens the station's link of `kind` to the vehicle (over UDP the station
// listens on `stationUdpPort`), which beats every `beatMs` from then on.
inline bool openTo(Kind kind, SimVehicle &sim, quint16 stationUdpPort, int beatMs)
{
    MySerialPort *link = MySerialPort::getInstance();
    switch (kind) {
    case Pty: {
        if (!sim.openPty())
            return false;
        const QString path = sim.ptyPath();
        SerialPortLister::setProvider(
            [path] { return QList<SerialPortEntry> {{path, QStringLiteral("radio"), 0}}; });
        CommLinkSettings::getInstance()->connectSerialPort(path, 57600, 8, 0, 0);
        link->setInterFace(MySerialPort::SerialKind);
        break;
    }
    case Tcp:
        if (!sim.listenTcp())
            return false;
        link->setInterFace(MySerialPort::TcpKind);
        link->setHostAddr(QStringLiteral("127.0.0.1"));
        link->setHostPort(sim.tcpPort());
        break;
    case Udp:
        if (!sim.bindUdp(QHostAddress::LocalHost))
            return false;
        sim.setUdpPeer(QHostAddress::LocalHost, stationUdpPort);
        link->setInterFace(MySerialPort::UdpKind);
        link->setHostPort(stationUdpPort);
        break;
    }
    sim.startHeartbeats(beatMs);
    link->openSerialPort();
    return true;
}

} // namespace linktest

Q_DECLARE_METATYPE(linktest::Kind)
