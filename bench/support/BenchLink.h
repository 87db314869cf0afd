#pragma once

// The station's link opened over TCP to a simulated vehicle, its timing units
// slowed to a radio's, and waited for until the vehicle's parameters are in
// (at most 10 s): the starting point of the benchmarks that move data over
// the link.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "MySerialPort.h"
#include "SimVehicle.h"

namespace benchsupport {

inline void openLinkToVehicle(SimVehicle *sim, int timeUnitMs)
{
    MySerialPort *link = MySerialPort::getInstance();
    link->setTimeUnitMs(timeUnitMs);
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    link->setHostPort(sim->tcpPort());
    QEventLoop loop;
    QObject::connect(link, &MySerialPort::paramDownloadSuccessfully, &loop, &QEventLoop::quit);
    link->openSerialPort();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace benchsupport
