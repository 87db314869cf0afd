/*
 * Backs the QML payload suite's "bench" object. prepare writes the station's settings: the link
 * mask and command offset from the environment, and a connectivity probe aimed at a local port
 * from refusingTcpPort. connectVehicle starts the simulated vehicle with its gimbal, obstacle
 * sensors and radio. The send and change methods inject one frame, then call settle, which waits
 * for a status text sent after that frame to come out of the serial port singleton. received
 * decodes what the vehicle got, for QML to compare. Most calls made without a connected vehicle
 * return false, NaN or nothing.
 */
#include "PayloadBench.h"
#include "RefusingPort.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

#include "DispatchTestSupport.h"
#include "LinkConstants.h"
#include "MySerialPort.h"
#include "NetConnectivity.h"
#include "SettingsHandler.h"
#include "SimVehicle.h"
#include "SimVehiclePayload.h"
#include "SimVehicleRadio.h"
#include "StationQmlSetup.h"
#include "StyleGlobalConsts.h"

namespace {
int envInt(const char *name)
{
    // An unset variable reads as 0, so a run without these variables uses mask 0 and command
    // offset 0.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : 0;
}

constexpr int kWait = 10000;
} // namespace

PayloadBench::PayloadBench(QObject *parent) : QObject(parent) {}

PayloadBench::~PayloadBench() = default;

void PayloadBench::prepare()
{
    prepareStationQml(m_workDir);
    SettingsHandler *settings = SettingsHandler::getInstance();
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kLinkByteMaskKey),
                              envInt("SKYHOLD_TEST_LINK_MASK"));
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kCommandOffsetKey), commandOffset());
    settings->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                              QStringLiteral("http://127.0.0.1:%1/").arg(refusingTcpPort()));
}

int PayloadBench::commandOffset() const
{
    return envInt("SKYHOLD_TEST_COMMAND_OFFSET");
}

void PayloadBench::setCommandResult(int result)
{
    if (m_vehicle)
        m_vehicle->setCommandResult(uint8_t(result));
}

bool PayloadBench::connectVehicle(const QVariantMap &params)
{
    QList<SimVehicle::Param> list;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        list.append({it.key(), it.value().toFloat(), MAV_PARAM_TYPE_REAL32});
    // These point at objects built on the previous vehicle, which the reset below destroys, so
    // they are cleared first rather than left dangling.
    m_sensors = nullptr;
    m_radio = nullptr;
    m_gimbal = nullptr;
    // The callback runs on the new SimVehicle during connection, so the gimbal, sensors and radio
    // exist before the station first hears from it.
    m_vehicle.reset(dispatchtest::connectToVehicle(nullptr, list, kWait, [this](SimVehicle *sim) {
        m_gimbal = new SimGimbal(sim);
        m_sensors = new SimObstacles(sim);
        m_radio = new SimRadio(sim);
        m_radio->setChannelCount(16);
    }));
    if (m_vehicle) {
        // Frames compared one by one; identity is its own suites'.
        m_vehicle->setRecordsIdentityQuestions(false);
        dispatchtest::letVehicleSayWhoItIs(kWait);
        return true;
    }
    m_sensors = nullptr; // went with the vehicle
    m_radio = nullptr;
    m_gimbal = nullptr;
    return false;
}

bool PayloadBench::settle()
{
    // The spy is created before the text is sent, so a signal emitted quickly cannot be missed;
    // false means no status text arrived within kWait.
    QSignalSpy text(MySerialPort::getInstance(), &MySerialPort::mavlinkStatusText);
    m_vehicle->sendStatusText(QStringLiteral("sync"));
    return text.wait(kWait);
}

bool PayloadBench::sendDistance(int orientation, int centimetres)
{
    if (!m_vehicle)
        return false;
    m_sensors->sendReading(static_cast<uint8_t>(orientation), static_cast<uint16_t>(centimetres));
    return settle();
}

bool PayloadBench::sendChannels(int offset)
{
    if (!m_vehicle)
        return false;
    // Example: offset 5 gives channel 1 at 1000 + 10 + 5 = 1015 and channel 16 at 1000 + 160 + 5 =
    // 1165.
    QVector<uint16_t> pwm(SimRadio::kChannels);
    for (int n = 1; n <= SimRadio::kChannels; ++n)
        pwm[n - 1] = static_cast<uint16_t>(1000 + 10 * n + offset);
    m_radio->send(pwm);
    return settle();
}

bool PayloadBench::changeParameter(const QString &name, double value)
{
    // Only a parameter the vehicle already holds can be changed; an unknown name sends nothing and
    // returns false.
    if (!m_vehicle || !m_vehicle->hasParameter(name))
        return false;
    // The value is stored as REAL32 whatever type the vehicle first reported for it.
    m_vehicle->putParameter(name, float(value), MAV_PARAM_TYPE_REAL32);
    m_vehicle->reportParameter(name);
    return settle();
}

void PayloadBench::holdOverrides(int ms)
{
    if (m_radio)
        m_radio->setOverrideHoldMs(ms);
}

double PayloadBench::gimbalPitch() const
{
    return m_gimbal ? double(m_gimbal->pitch()) : qQNaN();
}

double PayloadBench::gimbalYaw() const
{
    return m_gimbal ? double(m_gimbal->yaw()) : qQNaN();
}

void PayloadBench::setScreen(int width, int height)
{
    StyleGlobalConsts::getInstance()->overrideScreenSize(QSize(width, height));
}

QVariantList PayloadBench::received() const
{
    QVariantList out;
    if (!m_vehicle)
        return out;
    for (const SimVehicle::Received &r : m_vehicle->received()) {
        const mavlink_message_t &m = r.msg;
        // Heartbeats are skipped so rows hold only what the station actually sent.
        if (m.msgid == MAVLINK_MSG_ID_HEARTBEAT)
            continue;
        QVariantMap row {{QStringLiteral("msgId"), int(m.msgid)}, {QStringLiteral("compid"), int(m.compid)}};
        if (m.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
            mavlink_command_long_t c;
            mavlink_msg_command_long_decode(&m, &c);
            // The run's offset is subtracted to give the standard number: with offset 100, a wire
            // command of 300 is reported as 200.
            row[QStringLiteral("command")] = int(c.command) - commandOffset();
            row[QStringLiteral("param1")] = c.param1;
            row[QStringLiteral("param3")] = c.param3;
        } else if (m.msgid == MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE) {
            mavlink_rc_channels_override_t o;
            mavlink_msg_rc_channels_override_decode(&m, &o);
            row[QStringLiteral("chan9")] = int(o.chan9_raw);
            row[QStringLiteral("chan10")] = int(o.chan10_raw);
        }
        out.append(row);
    }
    return out;
}

void PayloadBench::clearReceived()
{
    if (m_vehicle)
        m_vehicle->clearReceived();
}

bool PayloadBench::drain()
{
    // Waits up to kWait for the vehicle's traffic to finish arriving.
    return dispatchtest::drain(m_vehicle.get(), kWait);
}

void PayloadBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

QString PayloadBench::shotDir() const
{
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}
