/*
 * Plays calibration traffic for the simulated vehicle. It runs the accelerometer dialog as a
 * script of status-text groups, starts it with a calibration command and advances it with acks. It
 * overrides results for magnetometer calibration commands and streams IMU messages whose compass
 * readings trace spheres while the vehicle turns through motion segments. The vehicle creates one
 * instance on first use. A RAW_SENSORS stream request starts or stops a 100 ms timer, and each
 * tick sends the readings for the time elapsed since the start. An m_accelStep of -1 means no
 * script is running.
 */
#include "SimVehicleCalibration.h"

#include "SimVehicle.h"

#include <algorithm>
#include <cmath>

SimCalibration *SimVehicle::calibration()
{
    // The object is created on the first call and parented to the vehicle, so Qt deletes it along
    // with the vehicle; later calls return the same object.
    if (!m_calibration)
        m_calibration = new SimCalibration(this);
    return m_calibration;
}

SimCalibration::SimCalibration(SimVehicle *vehicle) : QObject(vehicle), m_vehicle(vehicle)
{
    m_accelScript = standardAccelScript();
    for (Sphere &s : m_spheres)
        s = Sphere();
    m_player.setInterval(100);
    connect(&m_player, &QTimer::timeout, this,
            [this] { sendImuAt(m_playClock.nsecsElapsed() / 1000); });
}

void SimCalibration::streamRequested(const mavlink_message_t &msg)
{
    mavlink_request_data_stream_t r;
    mavlink_msg_request_data_stream_decode(&msg, &r);
    if (r.req_stream_id != MAV_DATA_STREAM_RAW_SENSORS)
        return;
    // Only a start at exactly rate 10 plays. Any other request on this stream, for example a start
    // at rate 5, stops the player.
    if (r.start_stop == 1 && r.req_message_rate == 10) {
        // The clock restarts on each start, so the motion replays from its first segment.
        m_playClock.start();
        m_player.start();
    } else {
        m_player.stop();
    }
}

QList<QStringList> SimCalibration::standardAccelScript()
{
    return {
        {QStringLiteral("Place vehicle level and press any key.")},
        {QStringLiteral("Place vehicle on its LEFT side and press any key.")},
        {QStringLiteral("Place vehicle on its RIGHT side and press any key.")},
        {QStringLiteral("Place vehicle nose DOWN and press any key.")},
        {QStringLiteral("Place vehicle nose UP and press any key.")},
        {QStringLiteral("Place vehicle on its BACK and press any key.")},
        {QStringLiteral("Calibration successful")},
    };
}

QList<SimCalibration::Segment> SimCalibration::sixSideMotion(qint64 sideMs)
{
    // Gravity on the axis that selects each side.
    static const int kAxes[6][3] = {{1000, 0, 0}, {-1000, 0, 0}, {0, 1000, 0},
                                    {0, -1000, 0}, {0, 0, 1000}, {0, 0, -1000}};
    QList<Segment> motion;
    for (const auto &a : kAxes)
        motion.append({sideMs, a[0], a[1], a[2], true});
    return motion;
}

void SimCalibration::setSphere(int compass, const Sphere &sphere)
{
    if (compass >= 0 && compass < 3)
        m_spheres[compass] = sphere;
}

constexpr float SimCalibration::kCompassDeviceIds[3];

void SimCalibration::declareCompasses()
{
    // A parameter keeps the type it was served with; a new one gets the
    // autopilot's.
    static const char *const kDevId[3] = {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"};
    static const char *const kUse[3] = {"COMPASS_USE", "COMPASS_USE2", "COMPASS_USE3"};
    static const char *const kPrio[3] = {"COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID", "COMPASS_PRIO3_ID"};
    // A compass with a device id of 0 gets COMPASS_USE 0; a positive id gets 1.
    for (int c = 0; c < 3; ++c) {
        const float id = kCompassDeviceIds[c];
        m_vehicle->putParameter(QString::fromLatin1(kDevId[c]), id, MAV_PARAM_TYPE_INT32);
        m_vehicle->putParameter(QString::fromLatin1(kUse[c]), id > 0 ? 1 : 0, MAV_PARAM_TYPE_INT8);
        m_vehicle->putParameter(QString::fromLatin1(kPrio[c]), id, MAV_PARAM_TYPE_INT32);
    }
}

void SimCalibration::setMagNoise(float amplitude, quint32 seed)
{
    m_noise = amplitude;
    // The same seed yields the same noise sequence, so runs repeat exactly.
    m_random.seed(seed);
}

bool SimCalibration::isCommand(const mavlink_command_long_t &command, uint16_t standard) const
{
    return command.command == static_cast<uint16_t>(standard + m_vehicle->commandOffset());
}

uint8_t SimCalibration::commandResult(const mavlink_command_long_t &command,
                                      uint8_t defaultResult) const
{
    // Only the magnetometer start and cancel commands get m_compassResult; every other command
    // keeps the caller's result.
    if (isCommand(command, MAV_CMD_DO_CANCEL_MAG_CAL) || isCommand(command, MAV_CMD_DO_START_MAG_CAL))
        return m_compassResult;
    return defaultResult;
}

void SimCalibration::commandReceived(const mavlink_command_long_t &c)
{
    if (!isCommand(c, MAV_CMD_PREFLIGHT_CALIBRATION))
        return;
    // A command with all seven parameters at zero is a stop.
    const bool stop = c.param1 == 0 && c.param2 == 0 && c.param3 == 0 && c.param4 == 0
                      && c.param5 == 0 && c.param6 == 0 && c.param7 == 0;
    if (stop) {
        // The cancel text is sent only while a script runs and m_answersCancel is set, but the
        // step is reset either way.
        if (m_accelStep >= 0 && m_answersCancel)
            m_vehicle->sendStatusText(QStringLiteral("Calibration cancelled"));
        m_accelStep = -1;
        return;
    }
    if (c.param5 == 1.0f) {
        // A start while the script runs (the dialog repeats it before every
        // Next) leaves the script where it is, as the autopilot does.
        if (m_accelStep >= 0)
            return;
        m_accelStep = 0;
        sendAccelGroup();
        return;
    }
    if (c.param3 == 1.0f) {
        m_vehicle->sendStatusTexts({QStringLiteral("Updating barometer calibration"),
                                    QStringLiteral("Barometer calibration complete")});
    }
}

void SimCalibration::ackReceived(const mavlink_message_t &)
{
    // Each ack sends the next group. Starting sends "level" at step 0; six acks later, step 6
    // sends the success text and the step returns to -1.
    if (m_accelStep < 0)
        return;
    ++m_accelStep;
    sendAccelGroup();
}

void SimCalibration::sendAccelGroup()
{
    if (m_accelStep < 0 || m_accelStep >= m_accelScript.size()) {
        m_accelStep = -1;
        return;
    }
    m_vehicle->sendStatusTexts(m_accelScript.at(m_accelStep));
    if (m_accelStep == m_accelScript.size() - 1)
        m_accelStep = -1; // the last group ends the calibration
}

void SimCalibration::sendImuAt(qint64 timeUs)
{
    // The segment of the moment, and the time into it.
    Segment seg;
    qint64 into = 0;
    qint64 start = 0;
    const qint64 timeMs = timeUs / 1000;
    // With 2000 ms sides, 4500 ms picks the third segment, 500 ms into it. Past the end, the last
    // segment stays and into grows. With no motion, a default Segment and into of 0 are used.
    for (const Segment &s : qAsConst(m_motion)) {
        seg = s;
        into = timeMs - start;
        if (timeMs < start + s.durationMs)
            break;
        start += s.durationMs;
    }

    // The gravity axis and two axes across it.
    double ax = seg.ax, ay = seg.ay, az = seg.az;
    const double g = std::sqrt(ax * ax + ay * ay + az * az);
    double n[3] = {0, 0, 1};
    // Zero gravity leaves n on the z axis.
    if (g > 0) {
        n[0] = ax / g;
        n[1] = ay / g;
        n[2] = az / g;
    }
    double u[3], v[3];
    // The cross product uses x, or y when n lies near x, so it never degenerates. For n = (1,0,0),
    // pick is (0,1,0), u is (0,0,-1) and v is (0,1,0).
    const double pick[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0, 0};
    // u = pick x n, normalised; v = n x u
    u[0] = pick[1] * n[2] - pick[2] * n[1];
    u[1] = pick[2] * n[0] - pick[0] * n[2];
    u[2] = pick[0] * n[1] - pick[1] * n[0];
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double &c : u)
        c /= ul;
    v[0] = n[1] * u[2] - n[2] * u[1];
    v[1] = n[2] * u[0] - n[0] * u[2];
    v[2] = n[0] * u[1] - n[1] * u[0];

    // Turning: one turn in 8 s, tilted 30 degrees off the horizontal and
    // nodding by another 30, so that the points cover a band of the sphere.
    const double pi = 3.14159265358979323846;
    const double theta = seg.rotating ? 2 * pi * double(into) / 8000.0 : 0;
    // Phi swings between 0 and 60 degrees with a 3100 ms period. A segment that is not turning
    // holds theta at 0 and phi at 30 degrees.
    const double phi = (30.0 + (seg.rotating ? 30.0 * std::sin(2 * pi * double(into) / 3100.0) : 0))
                       * pi / 180.0;
    double dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = std::cos(phi) * (std::cos(theta) * u[i] + std::sin(theta) * v[i])
                 + std::sin(phi) * n[i];

    int16_t mag[3][3];
    for (int c = 0; c < 3; ++c) {
        const Sphere &s = m_spheres[c];
        const double centre[3] = {s.cx, s.cy, s.cz};
        double d[3] = {dir[0], dir[1], dir[2]};
        // A flat compass projects onto the xy plane and renormalises; a direction with no
        // horizontal part becomes (1,0,0).
        if (s.flat) {
            const double across = std::sqrt(d[0] * d[0] + d[1] * d[1]);
            d[0] = across > 0 ? d[0] / across : 1;
            d[1] = across > 0 ? d[1] / across : 0;
            d[2] = 0;
        }
        for (int i = 0; i < 3; ++i) {
            double value = centre[i] + s.radius * d[i];
            if (m_noise > 0)
                value += (m_random.generateDouble() * 2 - 1) * m_noise;
            // Rounding then clamping means a large radius saturates at the int16 limits instead of
            // wrapping.
            mag[c][i] = static_cast<int16_t>(std::clamp<long>(std::lround(value), -32768, 32767));
        }
    }

    mavlink_raw_imu_t raw {};
    raw.time_usec = static_cast<uint64_t>(timeUs);
    // The accelerometer fields are the segment's gravity values, such as 1000 on the axis of the
    // current side.
    raw.xacc = static_cast<int16_t>(seg.ax);
    raw.yacc = static_cast<int16_t>(seg.ay);
    raw.zacc = static_cast<int16_t>(seg.az);
    raw.xmag = mag[0][0];
    raw.ymag = mag[0][1];
    raw.zmag = mag[0][2];
    // Compass 0 goes out only when RAW_IMU is enabled, whereas SCALED_IMU2 and SCALED_IMU3 are
    // sent on every tick.
    if (m_sendsRawImu)
        SIM_SEND(*m_vehicle, RAW_IMU, raw);

    // The second and third compasses ride on SCALED_IMU2 and SCALED_IMU3,
    // which share one layout.
    auto scaled = [&](auto &s, int compass) {
        s.time_boot_ms = static_cast<uint32_t>(timeMs);
        s.xacc = raw.xacc;
        s.yacc = raw.yacc;
        s.zacc = raw.zacc;
        s.xmag = mag[compass][0];
        s.ymag = mag[compass][1];
        s.zmag = mag[compass][2];
    };
    mavlink_scaled_imu2_t s2 {};
    scaled(s2, 1);
    SIM_SEND(*m_vehicle, SCALED_IMU2, s2);
    mavlink_scaled_imu3_t s3 {};
    scaled(s3, 2);
    SIM_SEND(*m_vehicle, SCALED_IMU3, s3);
}
