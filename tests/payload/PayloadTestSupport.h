#pragma once

// Common pieces of the payload suites: the station connected over TCP to the
// simulated vehicle (with the run's link mask and command offset), the
// frames the vehicle received, and the bytes it saw on the wire.

#include <QSignalSpy>
#include <QTest>

#include "ChannelTestSupport.h"
#include "FlyTestSupport.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SimVehicle.h"

namespace payloadtest {

constexpr int kWait = 5000;

// The received frames of one message id since the last clear.
inline QList<mavlink_message_t> framesOf(const SimVehicle *sim, uint32_t msgId)
{
    QList<mavlink_message_t> out;
    for (const SimVehicle::Received &r : sim->receivedOf(msgId))
        out.append(r.msg);
    return out;
}

// What the operation sent to the vehicle (heartbeats left out), once all of
// it has arrived.
template <typename Operation>
QList<mavlink_message_t> sent(SimVehicle *sim, Operation operation)
{
    sim->clearReceived();
    operation();
    if (!flytest::drain(sim))
        return {};
    return flytest::commands(sim);
}

// One PARAM_SET as the vehicle decoded it.
struct ParamSet
{
    QString name;
    float value = 0;
    int type = 0;
    bool operator==(const ParamSet &o) const
    {
        return name == o.name && value == o.value && type == o.type;
    }
};

inline QList<ParamSet> paramSets(const QList<mavlink_message_t> &frames)
{
    QList<ParamSet> out;
    for (const mavlink_message_t &m : frames) {
        if (m.msgid != MAVLINK_MSG_ID_PARAM_SET)
            continue;
        mavlink_param_set_t p;
        mavlink_msg_param_set_decode(&m, &p);
        out.append({QString::fromLatin1(p.param_id, int(qstrnlen(p.param_id, 16))), p.param_value,
                    p.param_type});
    }
    return out;
}

// The expected writes with the type byte the vehicle reported for each name:
// the byte a PARAM_SET carries, whatever type its writer passes (a name the
// vehicle never reported is not sent at all).
inline QList<ParamSet> withVehicleTypes(QList<ParamSet> expected, const QList<SimVehicle::Param> &vehicle)
{
    for (ParamSet &e : expected) {
        for (const SimVehicle::Param &p : vehicle) {
            if (p.name == e.name)
                e.type = p.type;
        }
    }
    return expected;
}

} // namespace payloadtest

inline char *toString(const payloadtest::ParamSet &p)
{
    return QTest::toString(QStringLiteral("%1=%2 (type %3)").arg(p.name).arg(p.value).arg(p.type));
}
