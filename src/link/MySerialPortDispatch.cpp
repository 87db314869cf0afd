// The receive dispatcher's handlers for telemetry, sensors, status texts and
// batteries: each decodes one message and hands the values on.

#include "MySerialPort.h"

#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "MainWindowGlobalContext.h"
#include "SettingsHandler.h"
#include "UIUpdater.h"
#include "VehicleIds.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr int kVibrationLimit = 60;
const char *const kVibrationFailsafe = "FS_VIBE_ENABLE";
const char *const kKwelGpsNode = "org.ardupilot.KwelGPS";

// Text of a fixed-size char field: up to the first zero byte, or all of it.
QString fieldText(const char *data, int size)
{
    return QString::fromLocal8Bit(data, static_cast<int>(strnlen(data, static_cast<size_t>(size))));
}

bool isHexGroup(const QString &word)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    return hex.match(word).hasMatch();
}
} // namespace

bool MySerialPort::dispatchTelemetry(const mavlink_message_t &msg)
{
    // The cards show only what the model takes of the vehicle's own words
    // (the radio's once the stick map is read from it, below).
    if (msg.msgid != MAVLINK_MSG_ID_RC_CHANNELS)
        m_vehicle.telemetry(msg);
    switch (msg.msgid) {
    case MAVLINK_MSG_ID_SYS_STATUS:
        handleSysStatus(msg);
        return true;
    case MAVLINK_MSG_ID_ATTITUDE: {
        emit attitudeSignal(msg);
        return true;
    }
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT: {
        emit globalPositioningSignal(msg);
        mavlink_global_position_int_t g;
        mavlink_msg_global_position_int_decode(&msg, &g);
        m_effectWatch.position(g.relative_alt);
        return true;
    }
    case MAVLINK_MSG_ID_VFR_HUD: {
        emit vfrSignal(msg);
        return true;
    }
    case MAVLINK_MSG_ID_RAW_IMU: {
        emit mavlinkRawImu(msg);
        return true;
    }
    case MAVLINK_MSG_ID_SCALED_IMU:
        emit mavlinkScaledImu1(msg);
        return true;
    case MAVLINK_MSG_ID_SCALED_IMU2:
        emit mavlinkScaledImu2(msg);
        return true;
    case MAVLINK_MSG_ID_SCALED_IMU3:
        emit mavlinkScaledImu3(msg);
        return true;
    case MAVLINK_MSG_ID_MISSION_REQUEST: {
        mavlink_mission_request_t r;
        mavlink_msg_mission_request_decode(&msg, &r);
        m_uiUpdater->setSequenceNumberOfMissionWaypoint(r.seq);
        emit handleMissionUploadItems(r.seq);
        return true;
    }
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT: {
        mavlink_mission_request_int_t r;
        mavlink_msg_mission_request_int_decode(&msg, &r);
        m_uiUpdater->setSequenceNumberOfMissionWaypoint(r.seq);
        emit handleMissionUploadItems(r.seq);
        return true;
    }
    case MAVLINK_MSG_ID_RC_CHANNELS:
        handleRcChannels(msg);
        return true;
    case MAVLINK_MSG_ID_MAG_CAL_PROGRESS:
        return true;
    case MAVLINK_MSG_ID_VIBRATION:
        handleVibration(msg);
        return true;
    case MAVLINK_MSG_ID_DISTANCE_SENSOR:
        handleDistanceSensor(msg);
        return true;
    case MAVLINK_MSG_ID_RANGEFINDER: {
        mavlink_rangefinder_t r;
        mavlink_msg_rangefinder_decode(&msg, &r);
        // Truncated without an int in between: any float the vehicle sends
        // (a far reading, a broken sensor's huge value) stays what it is.
        m_vehicle.figures().takeRangefinderCm(std::trunc(r.distance * 100.0f));
        return true;
    }
    case MAVLINK_MSG_ID_CAMERA_FEEDBACK: {
        mavlink_camera_feedback_t c;
        mavlink_msg_camera_feedback_decode(&msg, &c);
        emit addCametaMarker(c.lat / 1e7, c.lng / 1e7);
        return true;
    }
    case MAVLINK_MSG_ID_SERVO_OUTPUT_RAW: {
        mavlink_servo_output_raw_t s;
        mavlink_msg_servo_output_raw_decode(&msg, &s);
        // Outputs 9-16 are MAVLink 2 extensions: a MAVLink 1 frame, or a
        // payload cut before them, does not carry output 9, and its decoded
        // 0 is no word of the vehicle's.
        constexpr int kServo9End = MAVLINK_MSG_ID_SERVO_OUTPUT_RAW_MIN_LEN + 2;
        const bool servo9Carried = msg.magic == MAVLINK_STX && msg.len >= kServo9End;
        if (servo9Carried)
            emit addSprayingMarker((s.servo9_raw >= 1101 && s.servo9_raw <= 1899) ? 1 : 2);
        m_effectWatch.servoOutputs(servo9Carried ? int(s.servo9_raw) : -1);
        return true;
    }
    case MAVLINK_MSG_ID_HOME_POSITION:
        handleHomePosition(msg);
        return true;
    case MAVLINK_MSG_ID_MOUNT_ORIENTATION: {
        if (LinkHooks::instance().gimbalOrientation)
            LinkHooks::instance().gimbalOrientation(msg);
        // A trimmed payload leaves the fields it does not carry at 0.
        mavlink_mount_orientation_t o {};
        std::memcpy(&o, _MAV_PAYLOAD(&msg),
                    std::min<size_t>(msg.len, MAVLINK_MSG_ID_MOUNT_ORIENTATION_LEN));
        m_effectWatch.mountOrientation(o.pitch, o.yaw);
        return true;
    }
    case MAVLINK_MSG_ID_LOG_ENTRY:
        emit logRequestList(msg);
        return true;
    case MAVLINK_MSG_ID_LOG_DATA:
        emit logDataResponce(msg);
        return true;
    case MAVLINK_MSG_ID_FENCE_FETCH_POINT:
        qDebug() << "********************Received Fencce point";
        return true;
    case MAVLINK_MSG_ID_UAVCAN_NODE_INFO:
        handleNodeInfo(msg);
        return true;
    case MAVLINK_MSG_ID_STATUSTEXT:
        handleStatusText(msg);
        return true;
    case MAVLINK_MSG_ID_BATTERY_STATUS:
        handleBatteryStatus(msg);
        return true;
    case MAVLINK_MSG_ID_SMART_BATTERY_INFO:
        handleSmartBatteryInfo(msg);
        return true;
    case MAVLINK_MSG_ID_CAN_BMS_STATUS:
        handleCanBmsStatus(msg);
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------- telemetry

void MySerialPort::handleSysStatus(const mavlink_message_t &msg)
{
    emit systemStatusSignal(msg);
    mavlink_sys_status_t s;
    mavlink_msg_sys_status_decode(&msg, &s);
    if (LinkHooks::instance().systemVoltage)
        LinkHooks::instance().systemVoltage(s.voltage_battery);
    m_vehicle.figures().takeSystemVoltage(s.voltage_battery / 1000.0);
    // The battery failsafe is the vehicle's state, recorded by its model
    // whatever page is shown, judged by the settings it reported.
    VehicleRecord::Battery battery;
    battery.lifetime = LinkLifetime::getInstance()->token();
    battery.volts = s.voltage_battery == UINT16_MAX ? 0.0 : s.voltage_battery / 1000.0;
    const QString action = reportedValueText(QStringLiteral("BATT_FS_LOW_ACT"));
    battery.lowActionOn = !action.isEmpty() && action.toDouble() != 0;
    battery.lowVolts = reportedValueText(QStringLiteral("BATT_LOW_VOLT")).toDouble();
    const auto &record = LinkHooks::instance().vehicleEvent;
    for (const QString &text : m_vehicle.record().battery(battery))
        if (record)
            record(text);
}

void MySerialPort::handleRcChannels(const mavlink_message_t &msg)
{
    mavlink_rc_channels_t rc;
    mavlink_msg_rc_channels_decode(&msg, &rc);
    const uint16_t values[18] = {rc.chan1_raw,  rc.chan2_raw,  rc.chan3_raw,  rc.chan4_raw,
                                 rc.chan5_raw,  rc.chan6_raw,  rc.chan7_raw,  rc.chan8_raw,
                                 rc.chan9_raw,  rc.chan10_raw, rc.chan11_raw, rc.chan12_raw,
                                 rc.chan13_raw, rc.chan14_raw, rc.chan15_raw, rc.chan16_raw,
                                 rc.chan17_raw, rc.chan18_raw};
    const LinkHooks &hooks = LinkHooks::instance();
    emit rssiStrength(static_cast<int>(rc.rssi / 255.0 * 100.0));
    if (hooks.rcChannelsForCalibration)
        hooks.rcChannelsForCalibration(values);
    if (hooks.rcChannelsLive)
        hooks.rcChannelsLive(values);
    // The sticks are picked by the map the calibration just read.
    m_vehicle.telemetry(msg);
    if (hooks.flightModeChannels) {
        int firstEight[8];
        for (int i = 0; i < 8; ++i)
            firstEight[i] = values[i];
        hooks.flightModeChannels(firstEight);
    }
    recordRcFailsafe();
    emit rcPWMChannelSignal();
}

void MySerialPort::recordRcFailsafe()
{
    // Judged by the settings the vehicle reported and the throttle channel
    // its map names, at the frame that shows it.
    VehicleRecord::Radio radio;
    radio.lifetime = LinkLifetime::getInstance()->token();
    radio.throttlePwm = m_uiUpdater->getRCThrottlePWMValue();
    const QString enable = reportedValueText(QStringLiteral("FS_THR_ENABLE"));
    radio.failsafeOn = !enable.isEmpty() && enable.toDouble() != 0;
    radio.throttleLimit = reportedValueText(QStringLiteral("FS_THR_VALUE")).toDouble();
    const auto &record = LinkHooks::instance().vehicleEvent;
    for (const QString &text : m_vehicle.record().radio(radio))
        if (record)
            record(text);
}

void MySerialPort::forgetRcChannels()
{
    // As before the first RC_CHANNELS: no sticks, no channel count (so no
    // radio state is judged), no live values on the radio pages. A capture
    // under way keeps what it measured; it takes no new values.
    const uint16_t none[18] = {};
    const LinkHooks &hooks = LinkHooks::instance();
    m_vehicle.figures().forgetRcChannels();
    if (hooks.rcChannelsLive)
        hooks.rcChannelsLive(none);
    int noModeChannels[8] = {};
    if (hooks.flightModeChannels)
        hooks.flightModeChannels(noModeChannels);
    emit rcPWMChannelSignal();
}

void MySerialPort::handleVibration(const mavlink_message_t &msg)
{
    mavlink_vibration_t v;
    mavlink_msg_vibration_decode(&msg, &v);
    if (v.vibration_x < kVibrationLimit && v.vibration_y < kVibrationLimit
        && v.vibration_z < kVibrationLimit)
        return;
    // The vehicle sends several of these a second: enable the failsafe once,
    // not on every message. The table shows the value at once, as after any
    // parameter write, so the next message finds it set; a vehicle that
    // lacks the parameter (its whole list came without it) is not asked.
    const QString name = QString::fromLatin1(kVibrationFailsafe);
    const int index = paramIndexOf(name);
    if (index >= 0 && paramValueText(index).toFloat() == 1.0f)
        return;
    if (paramDownloadComplete() && !vehicleReported(name))
        return;
    emit protectionWanted(name);
}

void MySerialPort::handleDistanceSensor(const mavlink_message_t &msg)
{
    mavlink_distance_sensor_t d;
    mavlink_msg_distance_sensor_decode(&msg, &d);
    const int dist = d.current_distance / 100; // whole metres
    if (LinkHooks::instance().obstacle)
        LinkHooks::instance().obstacle(d.orientation, dist);
    m_vehicle.figures().takeDistance(d.orientation, dist);
}

void MySerialPort::handleHomePosition(const mavlink_message_t &msg)
{
    mavlink_home_position_t h;
    mavlink_msg_home_position_decode(&msg, &h);
    const double lat = h.latitude / 1e7;
    const double lon = h.longitude / 1e7;
    const double alt = h.altitude / 1000.0;
    SettingsHandler::getInstance()->setHomeLatLongAlt(lat, lon, alt);
    emit homePositionRcv(msg);
    qDebug() << "Home Location From Device : lat:" << lat << " lon:" << lon << " alt:" << alt;
}

void MySerialPort::handleNodeInfo(const mavlink_message_t &msg)
{
    mavlink_uavcan_node_info_t n;
    mavlink_msg_uavcan_node_info_decode(&msg, &n);
    const QString name = fieldText(n.name, sizeof(n.name));
    const QString id = fieldText(n.node_id, sizeof(n.node_id));
    qDebug() << "NodeName:" << name << "ID:" << id;
    const QString gpsId = name == QLatin1String(kKwelGpsNode) ? QStringLiteral("NMA") + id : id;
    m_vehicle.figures().takeGpsNode(gpsId);
}

// ------------------------------------------------------------ status texts

const QStringList &MySerialPort::boardNames()
{
    static const QStringList names = {
        "KwelFC", "OX++", "Ox++", "fmuv", "fmuv2", "fmuv3", "fmuv5", "mindpx-v2", "erlebrain2",
        "navigator", "navio", "navio2", "edge", "pxf", "pxfmini", "KakuteF4", "KakuteF7",
        "KakuteH7", "KakuteF7Mini", "KakuteF4Mini", "MambaF405v2", "MatekF405",
        "MatekF405-bdshot", "MatekF405-STD", "MatekF405-Wing", "MatekF765-Wing", "MatekF765-SE",
        "MatekF405-CAN", "MatekH743", "MatekH743-bdshot", "OMNIBUSF7V2", "sparky2", "omnibusf4",
        "omnibusf4pro", "omnibusf4pro-bdshot", "omnibusf4v6", "OmnibusNanoV6",
        "OmnibusNanoV6-bdshot", "mini-pix", "airbotf4", "revo-mini", "revo-mini-bdshot",
        "revo-mini-i2c", "revo-mini-i2c-bdshot", "CubeBlack", "CubeBlack+", "CubePurple",
        "Pixhawk1", "Pixhawk1-1M", "Pixhawk4", "Pixhawk4-bdshot", "Pix32v5", "PH4-mini", "CUAVv5",
        "CUAVv5-bdshot", "CUAVv5Nano", "CUAVv5Nano-bdshot", "CUAV-Nora", "CUAV-X7",
        "CUAV-X7-bdshot", "mRoX21", "Pixracer", "Pixracer-bdshot", "F4BY", "mRoX21-777",
        "mRoControlZeroF7", "mRoNexus", "mRoPixracerPro", "mRoPixracerPro-bdshot",
        "mRoControlZeroOEMH7", "mRoControlZeroClassic", "mRoControlZeroH7",
        "mRoControlZeroH7-bdshot", "F35Lightning", "speedybeef4", "SuccexF4", "DrotekP3Pro",
        "VRBrain-v51", "VRBrain-v52", "VRUBrain-v51", "VRCore-v10", "VRBrain-v54",
        "TBS-Colibri-F7", "Durandal", "Durandal-bdshot", "CubeOrange", "CubeOrange-bdshot",
        "CubeYellow", "R9Pilot", "QioTekZealotF427", "QioTekZealotH743", "BeastH7", "BeastF7",
        "FlywooF745", "FlywooF745Nano", "luminousbee5", "MambaF405US-I2C", "Swan-K1", "obal", "Dk",
        "DESKTOP", "LAPTOP"};
    return names;
}

bool MySerialPort::isAcceptableDroneId(const QString &id)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_-]{0,%1}$").arg(kMaxDroneIdLength));
    return pattern.match(id).hasMatch();
}

bool MySerialPort::parseBoardLine(const QString &text, QString *droneId, QString *serialNumber)
{
    // The flight controller names its board and then its unique id in groups of
    // hex digits. Only that shape counts: a board name inside an ordinary
    // message ("Hitting the edge of the fence") must not become a drone id.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")),
                                         Qt::SkipEmptyParts);
    if (words.size() < 2 || words.size() > 4 || !boardNames().contains(words.first()))
        return false;
    for (int i = 1; i < words.size(); ++i)
        if (!isHexGroup(words.at(i)))
            return false;

    const QStringList parts = text.split(QLatin1Char(' '));
    qDebug() << "datalst.size() : " << parts.size();
    if (words.first() == QLatin1String("Dk")) {
        *droneId = QStringLiteral("OX000SIM_DESK_") + text;
        serialNumber->clear();
        return true;
    }
    *serialNumber = words.mid(1, 3).join(QString());
    *droneId = parts.size() > 3 ? *serialNumber : QString();
    return true;
}

QString MySerialPort::versionFromStatusText(const QString &text)
{
    static const QRegularExpression version(QStringLiteral("Tillwin\\s+v([^_\\s]+)"));
    const QRegularExpressionMatch m = version.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString MySerialPort::versionFromStockBanner(const QString &text)
{
    static const QRegularExpression version(
        QStringLiteral("\\bArdu(?:Copter|Plane)\\s+V(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch m = version.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

void MySerialPort::handleStatusText(const mavlink_message_t &msg)
{
    mavlink_statustext_t st;
    mavlink_msg_statustext_decode(&msg, &st);
    const QString text = fieldText(st.text, sizeof(st.text));
    emitStatusTextMessage(text);
    qDebug() << "Status txt" << text;
    // Another component's words (a gimbal's, a companion's) are shown, but
    // never name the vehicle, its version, its type or its jobs' progress.
    if (msg.compid != VehicleIds::kAutopilot)
        return;
    emit autopilotStatusText(st.severity, text);

    const LinkHooks &hooks = LinkHooks::instance();
    static const QString backupPrefix = QStringLiteral("backup finished :");
    if (text.startsWith(backupPrefix)) {
        const QString rest = text.mid(backupPrefix.size()).trimmed();
        bool ok = false;
        const double percentage = rest.toDouble(&ok);
        // A number whose whole part no int holds ("1e300", "nan") is no
        // percentage either: truncating it would be undefined.
        if (!ok || !(percentage > -2147483649.0 && percentage < 2147483648.0)) {
            qWarning() << "Failed to convert percentageString to double:" << rest;
            return;
        }
        // The backup dialog binds to the percentage.
        m_vehicle.figures().setBackupPercentage(static_cast<int>(percentage));
        if (backupPercentage() == 100)
            emit backupComplete();
        return;
    }
    if (text.startsWith(QLatin1String("backup failed"))) {
        emit backUpFailed();
        return;
    }
    if (text.startsWith(QLatin1String("FRAM write finished"))) {
        qDebug() << "Fram Finished";
        emit framFinish();
        return;
    }
    if (text.startsWith(QLatin1String("FRAM write failed"))) {
        emit framWriteFailed(text);
        return;
    }
    QString droneId, serialNumber;
    if (parseBoardLine(text, &droneId, &serialNumber)) {
        if (MainWindowGlobalContext::getInstance()->getNPNTFlagStatus() != 0)
            return;
        qDebug() << "Drone ID: " << droneId << serialNumber;
        if (!isAcceptableDroneId(droneId)) {
            qWarning() << "Drone id refused: only letters, digits, '_' and '-', at most"
                       << kMaxDroneIdLength;
            return;
        }
        setSerialNumProperty(serialNumber);
        // A banner after the vehicle's own id, or a second one, names no
        // second drone.
        if (!learnDroneId(droneId, LinkDroneId::Source::Board))
            return;
        if (hooks.oemFlag && hooks.oemFlag() == 0)
            SettingsHandler::getInstance()->setDroneID(droneId);
        if (hooks.droneIdFromBoard)
            hooks.droneIdFromBoard(droneId);
        emit droneIdReceived(droneId);
        return;
    }
    if (text.contains(QLatin1String("TILLWIN"))) {
        if (hooks.vehicleTypeFromText)
            hooks.vehicleTypeFromText(text);
        return;
    }
    if (text.contains(QLatin1String("Tillwin"))) {
        if (hooks.vehicleTypeFromText)
            hooks.vehicleTypeFromText(text);
        m_vehicle.offerVersion(versionFromStatusText(text), Vehicle::VersionSource::Maker);
        emit firmwareVersionReceived(fmuvProperty());
        return;
    }
    // A stock autopilot names its firmware in the banner it sends when asked
    // for its parameters ("ArduCopter V4.5.7 (2a3dc4b7)").
    if (text.contains(QLatin1String("ArduCopter")) || text.contains(QLatin1String("ArduPlane"))
        || text.contains(QLatin1String("Frame: "))) {
        const QString stock = versionFromStockBanner(text);
        if (m_vehicle.offerVersion(stock, Vehicle::VersionSource::StockBanner))
            emit firmwareVersionReceived(fmuvProperty());
        if (hooks.vehicleTypeFromText)
            hooks.vehicleTypeFromText(text);
    }
}

// --------------------------------------------------------------- batteries

void MySerialPort::handleBatteryStatus(const mavlink_message_t &msg)
{
    emit batteryStatusSignal(msg);
    mavlink_battery_status_t b;
    mavlink_msg_battery_status_decode(&msg, &b);

    QList<uint> cells;
    for (int i = 0; i < 10; ++i)
        cells.append(b.voltages[i]);
    for (int i = 0; i < 4; ++i)
        cells.append(b.voltages_ext[i]);
    // The pack's voltage from the cells that carry a reading (UINT16_MAX in
    // the first ten fields and 0 in the extended four mean "no cell"), up to
    // the cells in series when SMART_BATTERY_INFO named them; no reading at
    // all is no voltage, never 0 V.
    const int series = figures().smartCellsInSeries();
    const int n = series > 0 ? series : 14;
    double sum = 0;
    bool read = false;
    for (int i = 0; i < qMin(n, 14); ++i) {
        const uint mv = cells.at(i);
        if (i < 10 ? mv == UINT16_MAX : mv == 0)
            continue;
        sum += mv;
        read = true;
    }

    // current_battery is in centiamperes (-1: not measured): amperes here,
    // for the list, the signal and the telemetry alike.
    const double amperes = b.current_battery * 0.01;
    const double celsius = b.temperature / 100.0;
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    if (LinkHooks::instance().batteryStatus)
        LinkHooks::instance().batteryStatus(b.id, cells, read ? sum : unknown,
                                            b.current_battery == -1 ? unknown : amperes,
                                            b.temperature == INT16_MAX ? unknown : celsius);
    if (b.id == 0) {
        // The CAN battery panel says "not available" for what the message
        // marks unknown: no current of -0.01 A, no 327.67 degrees.
        emit batteryCellSignal(0, b.voltages[0], b.voltages[1], b.voltages[2], b.voltages[3],
                               b.voltages[4], b.voltages[5], b.voltages[6], b.voltages[7],
                               b.voltages[8], b.voltages[9], b.voltages_ext[0], b.voltages_ext[1],
                               b.voltages_ext[2], b.voltages_ext[3],
                               b.current_battery == -1 ? unknown : amperes);
        m_vehicle.figures().takeBatteryTemp(b.temperature == INT16_MAX ? unknown : celsius);
    }
}

void MySerialPort::handleSmartBatteryInfo(const mavlink_message_t &msg)
{
    mavlink_smart_battery_info_t s;
    mavlink_msg_smart_battery_info_decode(&msg, &s);
    const int soc = s.weight & 0xFF;
    const int soh = (s.weight >> 8) & 0xFF;
    m_vehicle.figures().takeSmartBattery(s.cells_in_series);
    const LinkHooks &hooks = LinkHooks::instance();
    int dod = 0;
    if (soc != 0) {
        dod = 100 - soc;
        // 0 cells and UINT16_MAX cycles are the message's "not provided".
        if (hooks.batteryInfo)
            hooks.batteryInfo(s.id, s.cycle_count == UINT16_MAX ? -1 : s.cycle_count, soc, soh,
                              s.charging_minimum_voltage, dod,
                              s.cells_in_series > 0 ? s.cells_in_series : -1);
        emit batteryInfoSignal(s.id, s.cycle_count, soc, soh, s.charging_minimum_voltage, dod);
    } else {
        // No charge figures in this message: the list shows none (only the
        // cells in series, when the pack named them), the signal zeros.
        if (hooks.batteryInfo)
            hooks.batteryInfo(s.id, -1, -1, -1, -1, -1, s.cells_in_series > 0 ? s.cells_in_series : -1);
        emit batteryInfoSignal(s.id, 0, 0, 0, 0.0, 0);
    }
    if (s.id <= 2) {
        qDebug() << "Battery no" << s.id << "Cells in Series:" << s.cells_in_series
                 << "Cycle Count:" << s.cycle_count
                 << "Charging Min Voltage (mV):" << s.charging_minimum_voltage
                 << "Extracted SOC (%):" << soc << "Extracted SOH (%):" << soh << "DOD...:" << dod;
    }
}

void MySerialPort::handleCanBmsStatus(const mavlink_message_t &msg)
{
    mavlink_can_bms_status_t b;
    mavlink_msg_can_bms_status_decode(&msg, &b);
    const QString uid = fieldText(b.uid, sizeof(b.uid));
    bool uidIsNumber = false;
    const double uidNumber = uid.toDouble(&uidIsNumber);

    m_vehicle.figures().takeBmsVersions(b.remaining_capacity, b.version * 0.1,
                                        uidIsNumber ? uidNumber * 0.1 : 0, b.version,
                                        uidIsNumber ? uidNumber : 0);

    qDebug() << "\n===== CAN BMS Status (Ordered Output) =====";
    qDebug() << "Capacity (mAh):" << b.capacity;
    qDebug() << "remaining_capacity : " << b.remaining_capacity;
    qDebug() << "Battery Voltage (V):" << b.voltage;
    qDebug() << "Battery Current (A):" << b.current;
    qDebug() << "Charger Voltage (V):" << b.charger_voltage;
    qDebug() << "Max Cell Voltage (V):" << b.max_cell_voltage;
    qDebug() << "Min Cell Voltage (V):" << b.min_cell_voltage;
    qDebug() << "Fault Flags:" << b.fault_flags;
    qDebug() << "SOC (%):" << b.soc;
    qDebug() << "SOH (%):" << b.soh;
    qDebug() << "Balancing Status CC1:" << b.balancing_cc1;
    qDebug() << "Balancing Status CC2:" << b.balancing_cc2;
    qDebug() << "Balancing Status CC3:" << b.balancing_cc3;
    qDebug() << "Balancing Status CC4:" << b.balancing_cc4;
    qDebug() << "Instance ID: " << b.instance_id;
    qDebug() << "UID String:" << uid;
    qDebug() << "Max Cell Volt Location:" << b.max_cell_volt_location;
    qDebug() << "Max Cell Volt Count:" << b.max_cell_volt_count;
    qDebug() << "Min Cell Volt Location:" << b.min_cell_volt_location;
    qDebug() << "Min Cell Volt Count:" << b.min_cell_volt_count;
    qDebug() << "Max Temp (°C):" << b.max_temp;
    qDebug() << "Max Temp NTC Loc Cell:" << b.max_temp_ntc_cell;
    qDebug() << "Max Temp NTC Loc Ctrl:" << b.max_temp_ntc_ctrl;
    qDebug() << "Min Temp (°C):" << b.min_temp;
    qDebug() << "Min Temp NTC Loc Cell:" << b.min_temp_ntc_cell;
    qDebug() << "Min Temp NTC Loc Ctrl:" << b.min_temp_ntc_ctrl;
    qDebug() << "BMS State:" << b.bms_state;
    qDebug() << "Relay Precharge:" << b.relay_precharge;
    qDebug() << "Relay Charge:" << b.relay_charge;
    qDebug() << "Relay Negative:" << b.relay_negative;
    qDebug() << "Relay Positive:" << b.relay_positive;
    qDebug() << "cell_count_series:" << b.cell_count_series;
    qDebug() << "Temperatures from NTC Sensors (°C):";
    for (int i = 0; i < 7; ++i)
        qDebug() << "  NTC" << i + 1 << ":" << b.ntc_temps[i];
    qDebug() << "Cell Voltages (mV):";

    const int n = qMin<int>(b.cell_count_series, 14);
    QVariantList voltages;
    for (int i = 0; i < n; ++i) {
        qDebug() << "  Cell" << i + 1 << ":" << b.cell_voltages[i];
        if (b.cell_voltages[i] == 0)
            voltages.append(QStringLiteral("--"));
        else
            voltages.append(static_cast<uint>(b.cell_voltages[i]));
    }
    m_vehicle.figures().takeBmsPack(voltages, b.voltage, b.max_temp, b.remaining_capacity);
    qDebug() << "===========================================\n";
}
