#pragma once

// Common pieces of the fly-screen suites: a recorder in place of the speech
// engine, the station's frames as the vehicle decoded them, and a wait until
// everything the station wrote has reached the vehicle.

#include <QSignalSpy>
#include <QTest>

#include "AudioModule.h"
#include "DispatchTestSupport.h"
#include "MySerialPort.h"
#include "SimVehicle.h"

namespace flytest {

constexpr int kWait = 5000;

// Says nothing; keeps every text, never busy.
class SpeechRecorder : public SpeechOutput
{
public:
    bool isSpeaking() const override { return false; }
    void say(const QString &text) override { said.append(text); }
    QStringList said;
};

// Everything the station wrote before has reached the vehicle: TCP keeps the
// order, so a heartbeat written now arrives after it.
inline bool drain(SimVehicle *sim)
{
    return dispatchtest::drain(sim, kWait);
}

// The frames the vehicle received since the last clear, without the
// station's heartbeats.
inline QList<mavlink_message_t> commands(const SimVehicle *sim)
{
    QList<mavlink_message_t> out;
    for (const SimVehicle::Received &r : sim->received())
        if (r.msg.msgid != MAVLINK_MSG_ID_HEARTBEAT)
            out.append(r.msg);
    return out;
}

// The wire bytes of a received frame, unmasked, as the station packed them.
inline QByteArray frameBytes(const mavlink_message_t &msg)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buffer, &msg);
    return QByteArray(reinterpret_cast<const char *>(buffer), n);
}

} // namespace flytest
