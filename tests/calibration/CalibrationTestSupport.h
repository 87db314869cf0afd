#pragma once

// Shared start of the calibration suites: a simulated vehicle on TCP with the
// run's mask and offset, the station connected to it with its parameters
// downloaded, and helpers to read what the vehicle received.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QSignalSpy>
#include <QString>

#include <cstring>
#include <functional>

#include "DispatchTestSupport.h"
#include "SimVehicle.h"
#include "SimVehicleCalibration.h"

namespace caltest {

constexpr int kWait = 5000;

inline QString paramName(const mavlink_message_t &msg)
{
    char id[17] = {};
    mavlink_msg_param_set_get_param_id(&msg, id);
    return QString::fromLatin1(id);
}

// The PARAM_SETs the vehicle received, as (name, value), in order.
inline QList<QPair<QString, float>> paramSets(const SimVehicle &sim)
{
    QList<QPair<QString, float>> out;
    for (const SimVehicle::Received &r : sim.receivedOf(MAVLINK_MSG_ID_PARAM_SET))
        out.append({paramName(r.msg), mavlink_msg_param_set_get_param_value(&r.msg)});
    return out;
}

// What a compass calibration writes, each at 0: the three compasses'
// offsets and COMPASS_LEARN. A vehicle lacking one would not be sent it.
inline QList<SimVehicle::Param> compassCalibrationParams()
{
    QList<SimVehicle::Param> list;
    for (const char *offsets : {"COMPASS_OFS", "COMPASS_OFS2", "COMPASS_OFS3"})
        for (const char *axis : {"_X", "_Y", "_Z"})
            list.append({QString::fromLatin1(offsets) + QLatin1String(axis), 0});
    list.append({QStringLiteral("COMPASS_LEARN"), 0});
    return list;
}

inline QList<mavlink_command_long_t> commands(const SimVehicle &sim)
{
    QList<mavlink_command_long_t> out;
    for (const SimVehicle::Received &r : sim.receivedOf(MAVLINK_MSG_ID_COMMAND_LONG)) {
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&r.msg, &c);
        out.append(c);
    }
    return out;
}

inline uint16_t wire(uint16_t standard)
{
    return static_cast<uint16_t>(standard + linktest::wantedOffset());
}

// Everything the vehicle sent before has been dispatched by the station.
// (A heartbeat: a status text would reach the calibration under test.)
inline bool syncFromVehicle(SimVehicle *sim)
{
    QSignalSpy beat(MySerialPort::getInstance(), &MySerialPort::heartbeatSignal);
    sim->sendHeartbeat();
    return beat.wait(kWait);
}

// The vehicle announces a value of a parameter (as after another station's
// write), handled by the station before this returns.
inline bool vehicleSays(SimVehicle *sim, const QString &name, float value)
{
    mavlink_param_value_t p {};
    const QByteArray id = name.toLatin1();
    std::memcpy(p.param_id, id.constData(), size_t(qMin(16, id.size())));
    p.param_value = value;
    p.param_type = MAV_PARAM_TYPE_REAL32;
    p.param_count = 1;
    p.param_index = 65535;
    SIM_SEND(*sim, PARAM_VALUE, p);
    return syncFromVehicle(sim);
}

// Runs the event loop until the condition holds. Unlike QTRY_VERIFY, which
// sleeps between its polls, this hands every posted event on at once: the
// lock-step clock takes one event-loop turn per virtual millisecond.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake; // the loop wakes at least this often to look at the clock
    wake.start(10);
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace caltest
