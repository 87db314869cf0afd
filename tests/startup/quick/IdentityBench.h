#pragma once

// What the vehicle-identity window suite needs beyond the root window: the
// simulated vehicle on TCP, connected with its parameter list read, and its
// switches that put it in doubt (a short silence with its version withheld)
// and make it answer who it is; the notifications the station stored. QML
// reaches it as the context property "bench".

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

#include <QVariant>

#include "StoredNotifications.h"
#include "MySerialPort.h"
#include "../SimTcpLink.h"
#include "SimVehicle.h"

class IdentityBench : public QObject
{
    Q_OBJECT
public:
    static constexpr int kUnitMs = 100;
    static constexpr int kWaitMs = 20000;

    // A copter on TCP, its list read and its uid known.
    Q_INVOKABLE bool connectVehicle()
    {
        MySerialPort *link = MySerialPort::getInstance();
        link->setTimeUnitMs(kUnitMs);
        link->setTelemTimeOut(100);
        Vehicle::Timings t;
        t.heartbeatGapMs = kUnitMs * 3 / 2;
        // Long enough for the page to be looked at while in doubt.
        t.identityBoundMs = 600 * kUnitMs;
        link->vehicle().setTimings(t);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
                              {QStringLiteral("ANGLE_MAX"), 3000, MAV_PARAM_TYPE_REAL32}});
        return simlink::connectTo(*m_sim, kUnitMs, kWaitMs);
    }
    // The station's and the vehicle's state, for a wait that ran out to say
    // where it stopped (made when it ran out).
    Q_INVOKABLE QString linkReport() const { return waitreport::linkState(m_sim.get()); }
    Q_INVOKABLE bool vehicleKnown() const
    {
        return MySerialPort::getInstance()->vehicle().uid() != 0;
    }
    // The vehicle falls silent past the heartbeat gap and, back, does not
    // say who it is until answer().
    Q_INVOKABLE void silenceWithoutAnswer()
    {
        m_sim->setAnswersAutopilotVersion(false);
        m_sim->stopHeartbeats();
        QTimer::singleShot(3 * kUnitMs, m_sim.get(), [sim = m_sim.get()] { sim->startHeartbeats(kUnitMs); });
    }
    // The same vehicle says who it is.
    Q_INVOKABLE void answer()
    {
        m_sim->setAnswersAutopilotVersion(true);
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_MAVLINK2);
    }
    // Another vehicle of the same type answers on the link.
    Q_INVOKABLE void answerAsAnother()
    {
        m_sim->setUid(m_sim->uid() + 1000);
        answer();
    }
    Q_INVOKABLE void disconnectVehicle()
    {
        MySerialPort::getInstance()->closeSerialPort(0);
        m_sim.reset();
    }
    Q_INVOKABLE QStringList notifications() const
    {
        QStringList texts;
        for (const FlightNotificationRow &r : storedNotifications())
            texts.append(r.text);
        return texts;
    }

private:
    std::unique_ptr<SimVehicle> m_sim;
};
