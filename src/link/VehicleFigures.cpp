/*
 * Holds the vehicle's figures that do not go to the telemetry cards, and announces each one
 * through its own Qt signal. The receive dispatcher feeds values in through the take functions,
 * which store and emit even when nothing changed. The set functions emit only on a change.
 * takeTelemetry decodes the autopilot-owned MAVLink messages and passes their fields to the
 * UIUpdater held in m_display. forget zeroes everything and announces every figure, so the pages
 * and cards never keep a previous vehicle's values.
 */
#include "VehicleFigures.h"

#include "UIUpdater.h"
#include "VehicleIds.h"

// The orientation and distance are always stored and announced. Only a reading ahead or behind
// also updates front or back, and only within kObstacleNearMetres. For example, a front reading of
// 7 stores 7, and one of 12 stores 0. Any other orientation leaves front and back as they were.
void VehicleFigures::takeDistance(int orientation, int metres)
{
    m_orient = orientation;
    m_obsDist = metres;
    if (orientation == MAV_SENSOR_ROTATION_NONE)
        m_obsFront = metres <= kObstacleNearMetres ? metres : 0;
    else if (orientation == MAV_SENSOR_ROTATION_YAW_180)
        m_obsBack = metres <= kObstacleNearMetres ? metres : 0;
    emit obsDistChanged();
}

void VehicleFigures::takeRangefinderCm(double centimetres)
{
    m_obsAlt = centimetres;
    emit obsRangeFinderMsgChanged();
}

void VehicleFigures::setObsAlt(float v)
{
    // The double member is compared after narrowing to float, so a difference below float
    // precision counts as unchanged and emits nothing.
    if (float(m_obsAlt) == v)
        return;
    m_obsAlt = v;
    emit obsRangeFinderMsgChanged();
}

void VehicleFigures::setObsValue(double *member, float v)
{
    // All four obstacle setters share this helper and therefore the single obsDistChanged signal.
    if (float(*member) == v)
        return;
    *member = v;
    emit obsDistChanged();
}

void VehicleFigures::takeSystemVoltage(double volts)
{
    m_batteryVoltage = volts;
    emit battVoltagechanged();
}

void VehicleFigures::takeBatteryTemp(double celsius)
{
    m_batteryTemp = celsius;
    emit battTempchanged();
}

// Both counts take the SMART_BATTERY value. A later takeBmsPack overwrites m_cellSeriesCount with
// its own cell list size but leaves m_smartCellsInSeries as it was.
void VehicleFigures::takeSmartBattery(int cellsInSeries)
{
    m_smartCellsInSeries = cellsInSeries;
    m_cellSeriesCount = cellsInSeries;
    emit cellCountchanged();
}

void VehicleFigures::takeBmsVersions(double remainCapacity, double firmwareInfo, double hardware,
                                     double software, double hardwareNumber)
{
    m_remainCapacity = remainCapacity;
    m_firmwareInfoVersion = firmwareInfo;
    m_hardwareVersion = hardware;
    m_swVersion = software;
    m_hwVersion = hardwareNumber;
    // This one signal also stands for the four version fields, which have no signal of their own.
    emit remainCapacityChanged();
}

void VehicleFigures::takeBmsPack(const QVariantList &cells, double volts, double celsius,
                                 double remainCapacity)
{
    m_bmsCellVoltages = cells;
    m_batteryVoltage = volts;
    // The count comes from the list length, so a pack reporting 12 cells gives 12 whatever the
    // smart battery said. An empty list gives 0.
    m_cellSeriesCount = cells.size();
    m_batteryTemp = celsius;
    m_remainCapacity = remainCapacity;
    emit bmsCellVoltagesChanged();
    emit cellCountchanged();
    emit battVoltagechanged();
    emit battTempchanged();
    emit remainCapacityChanged();
    if (m_display)
        m_display->forgetVehicle();
}

// Compares exactly as doubles. Every BMS setter announces through remainCapacityChanged.
void VehicleFigures::setBmsValue(double *member, double v)
{
    if (*member == v)
        return;
    *member = v;
    emit remainCapacityChanged();
}

void VehicleFigures::setCellSeriesCount(int v)
{
    if (m_cellSeriesCount == v)
        return;
    m_cellSeriesCount = v;
    emit cellCountchanged();
}

void VehicleFigures::setBatteryVoltage(double v)
{
    if (m_batteryVoltage == v)
        return;
    m_batteryVoltage = v;
    emit battVoltagechanged();
}

void VehicleFigures::setBatteryTemp(double v)
{
    if (m_batteryTemp == v)
        return;
    m_batteryTemp = v;
    emit battTempchanged();
}

// The first id fills slot one. A different id fills slot two only while it is empty. Repeats and
// any third id are dropped without a signal. For example, A, A, B, C leaves gps1 = A and gps2 = B.
void VehicleFigures::takeGpsNode(const QString &id)
{
    if (m_gps1Id.isEmpty()) {
        m_gps1Id = id;
        emit gpsChanged();
    } else if (id != m_gps1Id && m_gps2Id.isEmpty()) {
        m_gps2Id = id;
        emit gpsChanged();
    }
}

void VehicleFigures::resetGps()
{
    m_gps1Id.clear();
    m_gps2Id.clear();
    emit gpsChanged();
}

void VehicleFigures::setSerialNumber(const QString &v)
{
    // Stores and emits even when the value is unchanged, unlike setBackupPercentage.
    m_serialNum = v;
    emit serialNumPropertyChanged(v);
}

void VehicleFigures::setNamoGpsId(const QString &v)
{
    m_namoGpsId = v;
    emit gpsIdPropertyChanged(v);
}

void VehicleFigures::setBackupPercentage(int percent)
{
    if (m_backupPer == percent)
        return;
    m_backupPer = percent;
    emit progressChanged();
}

void VehicleFigures::forgetRcChannels()
{
    if (m_display)
        m_display->forgetRcChannels();
}

bool VehicleFigures::takeTelemetry(const mavlink_message_t &msg)
{
    // Returns false, and shows nothing, when no display is set or VehicleIds rejects the sender.
    // Rejected senders are other systems and, for autopilot-owned messages, any component but the
    // autopilot.
    if (!m_display || !VehicleIds::isTakenFrom(msg))
        return false;
    UIUpdater *ui = m_display;
    switch (msg.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT: {
        mavlink_heartbeat_t hb;
        mavlink_msg_heartbeat_decode(&msg, &hb);
        ui->setHeartbeatData(hb.type, hb.autopilot, hb.base_mode, hb.custom_mode, hb.system_status,
                             hb.mavlink_version);
        return true;
    }
    case MAVLINK_MSG_ID_SYS_STATUS: {
        mavlink_sys_status_t s;
        mavlink_msg_sys_status_decode(&msg, &s);
        // voltage_battery arrives in millivolts, so 12600 becomes 12.6 V.
        ui->setSystemStatusData(s.load, static_cast<int>(s.onboard_control_sensors_present),
                                static_cast<int>(s.onboard_control_sensors_enabled),
                                static_cast<int>(s.onboard_control_sensors_health),
                                s.voltage_battery * 0.001, s.battery_remaining);
        return true;
    }
    case MAVLINK_MSG_ID_GPS_RAW_INT: {
        mavlink_gps_raw_int_t g;
        mavlink_msg_gps_raw_int_decode(&msg, &g);
        // Latitude and longitude arrive in 1e-7 degrees, so 473977418 becomes 47.3977418.
        ui->setGPSRawData(g.lat * 1e-7, g.lon * 1e-7, g.alt, g.vel, g.satellites_visible, g.epv, g.eph);
        return true;
    }
    case MAVLINK_MSG_ID_ATTITUDE: {
        mavlink_attitude_t a;
        mavlink_msg_attitude_decode(&msg, &a);
        ui->setAttitudeData(a.roll, a.pitch, a.yaw, a.rollspeed, a.pitchspeed, a.yawspeed);
        return true;
    }
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT: {
        mavlink_global_position_int_t g;
        mavlink_msg_global_position_int_decode(&msg, &g);
        ui->setGlobalPositionData(g.vx, g.vy, g.vz, g.relative_alt);
        return true;
    }
    case MAVLINK_MSG_ID_VFR_HUD: {
        mavlink_vfr_hud_t v;
        mavlink_msg_vfr_hud_decode(&msg, &v);
        ui->setVFRData(v.airspeed, v.groundspeed, v.alt, v.climb, v.throttle, v.heading);
        return true;
    }
    case MAVLINK_MSG_ID_RAW_IMU: {
        mavlink_raw_imu_t r;
        mavlink_msg_raw_imu_decode(&msg, &r);
        ui->setRawIMUData(r.xacc, r.yacc, r.zacc);
        return true;
    }
    case MAVLINK_MSG_ID_MAG_CAL_PROGRESS: {
        mavlink_mag_cal_progress_t p;
        mavlink_msg_mag_cal_progress_decode(&msg, &p);
        ui->setMagCalProgress(p.compass_id, p.cal_status, p.completion_pct);
        return true;
    }
    case MAVLINK_MSG_ID_VIBRATION: {
        mavlink_vibration_t v;
        mavlink_msg_vibration_decode(&msg, &v);
        ui->setVibrationData(v.vibration_x, v.vibration_y, v.vibration_z, v.clipping_0, v.clipping_1,
                             v.clipping_2);
        return true;
    }
    case MAVLINK_MSG_ID_RC_CHANNELS: {
        mavlink_rc_channels_t rc;
        mavlink_msg_rc_channels_decode(&msg, &rc);
        // The eighteen raw channel values, in channel order. The same array goes to every setter
        // below.
        const uint16_t values[18] = {rc.chan1_raw,  rc.chan2_raw,  rc.chan3_raw,  rc.chan4_raw,
                                     rc.chan5_raw,  rc.chan6_raw,  rc.chan7_raw,  rc.chan8_raw,
                                     rc.chan9_raw,  rc.chan10_raw, rc.chan11_raw, rc.chan12_raw,
                                     rc.chan13_raw, rc.chan14_raw, rc.chan15_raw, rc.chan16_raw,
                                     rc.chan17_raw, rc.chan18_raw};
        m_rcStream.channels();
        ui->setRCPWMChannelData(values);
        ui->setRCChannelCounts(rc.chancount);
        ui->setRCThrottlePWMValue(values);
        ui->setRCRollPWMValue(values);
        ui->setRCPitchPWMValue(values);
        ui->setRCYawPWMValue(values);
        return true;
    }
    // Cell zero's voltage is scaled from millivolts. The current is scaled from 10 mA units, so
    // 1530 becomes 15.3 A.
    case MAVLINK_MSG_ID_BATTERY_STATUS: {
        mavlink_battery_status_t b;
        mavlink_msg_battery_status_decode(&msg, &b);
        // battery_remaining -1 means unknown and stays -1 (signed), never 65535 %.
        ui->setBatteryStatusData(b.temperature, b.voltages[0] * 0.001, b.current_battery * 0.01,
                                 b.battery_remaining, b.time_remaining);
        ui->setPulseCount(b.id, b.time_remaining);
        return true;
    }
    // Any other message id is reported as not handled, even when it comes from the vehicle.
    default:
        return false;
    }
}

// The setters called first emit on their own. The fields after them are zeroed directly, and every
// signal is then emitted explicitly so pages refresh even when a value was already zero.
void VehicleFigures::forget()
{
    setBackupPercentage(0);
    m_rcStream.forget();
    resetGps();
    setSerialNumber(QString());
    setNamoGpsId(QString());
    // The chained assignment sets all five doubles to 0.
    m_orient = m_obsDist = m_obsFront = m_obsBack = m_obsAlt = 0;
    emit obsDistChanged();
    emit obsRangeFinderMsgChanged();
    m_cellSeriesCount = 0;
    m_smartCellsInSeries = 0;
    m_bmsCellVoltages.clear();
    m_batteryVoltage = m_batteryTemp = m_remainCapacity = 0;
    m_firmwareInfoVersion = m_hardwareVersion = m_swVersion = m_hwVersion = 0;
    emit cellCountchanged();
    emit bmsCellVoltagesChanged();
    emit battVoltagechanged();
    emit battTempchanged();
    emit remainCapacityChanged();
    if (m_display)
        m_display->forgetVehicle();
}
