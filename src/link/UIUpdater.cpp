#include "UIUpdater.h"

#include "LinkHooks.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "LocalStrings.h"
#include "Px4Modes.h"

UIUpdater *UIUpdater::s_instance = nullptr;
int UIUpdater::s_baseMode = 0;
// -1 until a heartbeat of the vehicle names its mode: no mode is derived from
// the reset value (0 is MANUAL in a plane's list).
int UIUpdater::s_customMode = -1;

namespace {
QString localText(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

} // namespace

UIUpdater *UIUpdater::getInstance()
{
    if (!s_instance)
        s_instance = new UIUpdater();
    return s_instance;
}

UIUpdater::UIUpdater(QObject *parent) : QObject(parent) {}

UIUpdater::~UIUpdater()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void UIUpdater::setHeartbeatData(int type, int autopilot, int baseMode, int customMode, int, int)
{
    // The words under the selector follow the link's watch of the mode
    // asked, fed this heartbeat first: it withdraws them when the vehicle
    // flies the mode after all, and names where it went when it moves
    // elsewhere; clearing them here would leave the vehicle's yes alone.
    s_baseMode = baseMode;
    s_customMode = customMode;
    m_px4 = autopilot == MAV_AUTOPILOT_PX4;
    m_heartbeatKind = m_px4 ? VehicleModes::Kind::Unknown : VehicleModes::kindOfMavType(type);
    m_heartbeatType = type;
    chooseModeList();
    getFlightArmedDisArmedStatus();
    // The mode name follows every HEARTBEAT (within the list chosen last).
    getCustomeMode();
}

QString UIUpdater::getFlightArmedDisArmedStatus()
{
    // Armed is the safety-armed bit, whatever mode flags come with it.
    m_armingStatus = (s_baseMode & 0x80) ? QStringLiteral("ARMED") : QStringLiteral("DISARMED");
    emit armingStatusChanged();
    return m_armingStatus;
}

void UIUpdater::setSystemStatusData(int load, int present, int enabled, int health,
                                    double voltage, int remaining)
{
    m_load = load;
    m_obcsp = present;
    m_obcse = enabled;
    m_obcsh = health;
    m_sysBattVoltage = voltage;
    m_sysBattRemaining = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(remaining)));
    m_systemStatusHeard = true;
    emit systemStatusDataChanged();
}

void UIUpdater::setGPSRawData(double latitude, double longitude, double altitude, int vel,
                              int satellites, int epv, double eph)
{
    m_lat = latitude;
    m_lon = longitude;
    m_alt = altitude;
    m_velocity = vel;
    m_satellites = satellites;
    m_vdop = static_cast<uint16_t>(epv);
    m_hdop = eph * 0.01;
    m_gpsHeard = true;
    emit gpsDataChanged();
}

void UIUpdater::setRawIMUData(float xacc, float yacc, float zacc)
{
    m_accX = xacc;
    m_accY = yacc;
    m_accZ = zacc;
    emit sensorRawIMUChanged();
}

float UIUpdater::normalizeAngle(float angle)
{
    const float twoPi = static_cast<float>(2 * M_PI);
    if (std::fabs(angle) >= static_cast<float>(20 * M_PI))
        return std::fmod(angle, static_cast<float>(M_PI));
    while (angle < -static_cast<float>(M_PI))
        angle += twoPi;
    while (angle > static_cast<float>(M_PI))
        angle -= twoPi;
    return angle;
}

void UIUpdater::setAttitudeData(float roll, float pitch, float yaw, float rollspeed,
                                float pitchspeed, float yawspeed)
{
    m_roll = roll;
    m_pitch = pitch;
    m_yaw = yaw;
    m_rollSpeed = rollspeed;
    m_pitchSpeed = pitchspeed;
    m_yawSpeed = yawspeed;
    const double toDeg = 57.29577951308232;
    m_rollAngle = static_cast<float>(normalizeAngle(roll) * toDeg);
    m_pitchAngle = static_cast<float>(normalizeAngle(pitch) * toDeg);
    float y = static_cast<float>(normalizeAngle(yaw) * toDeg);
    if (y < 0)
        y = y + 360.0f;
    m_yawAngle = std::trunc(y);
    emit attitudeDataChanged();
}

void UIUpdater::setGlobalPositionData(int, int, int, double relativeAlt)
{
    m_relativeAltitude = relativeAlt;
    m_currMissionAltitude = relativeAlt * 0.001;
    emit currMissionAltitudeChanged();
}

double UIUpdater::getRelativeAltitudeValue()
{
    m_currMissionAltitude = m_relativeAltitude * 0.001;
    emit currMissionAltitudeChanged();
    return m_relativeAltitude;
}

void UIUpdater::setVFRData(float airspeed, float groundspeed, float altitude, float climb,
                           int throttle, int heading)
{
    m_airSpeed = airspeed;
    m_groundSpeed = groundspeed;
    m_vfrAlt = altitude;
    m_climb = climb;
    m_throttle = throttle;
    m_heading = heading;
    emit vfrDataChanged();
}

void UIUpdater::setBatteryStatusData(int temperature, double voltage, double current,
                                     int remaining, int timeRemaining)
{
    m_battTemp = temperature;
    m_battVoltage = voltage;
    m_battCurrent = current;
    m_battPercent = remaining;
    m_timeRemaining = timeRemaining;
    m_batteryStatusHeard = true;
    emit batteryDataChanged();
}

void UIUpdater::setPulseCount(int batteryId, int value)
{
    if (batteryId != 1)
        return;
    m_pulseCount = value;
    m_pulseCountHeard = true;
    emit changePulseCount();
}

void UIUpdater::setVibrationData(float x, float y, float z, uint32_t, uint32_t, uint32_t)
{
    m_vibeX = x;
    m_vibeY = y;
    m_vibeZ = z;
    emit vibeXYZChanged();
}

void UIUpdater::setMagCalProgress(int compassId, int calStatus, int completionPct)
{
    // A compass that is waiting to start, or that reports less than before,
    // has begun a new calibration: the values of the last one must not cap it.
    const auto previous = m_compassProgress.constFind(compassId);
    if (calStatus == MAG_CAL_WAITING_TO_START
        || (previous != m_compassProgress.constEnd() && completionPct < previous.value()))
        m_compassProgress.clear();
    m_compassProgress.insert(compassId, completionPct);
    int lowest = 100;
    for (int v : qAsConst(m_compassProgress))
        lowest = qMin(lowest, v);
    m_magCalPercentage = lowest;
    emit magCalProgressReported();
}

void UIUpdater::setRCPWMChannelData(const uint16_t values[18])
{
    const LinkHooks &hooks = LinkHooks::instance();
    for (int i = 0; i < 18; ++i) {
        m_rcPwm[i] = values[i];
        if (m_rcChannelCount >= 1 && hooks.gimbalChannelValue)
            hooks.gimbalChannelValue(i, values[i]);
    }
}

void UIUpdater::setRCChannelCounts(int count)
{
    m_rcChannelCount = count;
}

void UIUpdater::forgetRcChannels()
{
    std::fill(std::begin(m_rcPwm), std::end(m_rcPwm), uint16_t(0));
    m_rcChannelCount = 0;
    m_throttlePwm = m_rollPwm = m_pitchPwm = m_yawPwm = kNoPwm;
}

int UIUpdater::pickChannel(int channel, const uint16_t ch[18])
{
    // RC_CHANNELS marks a channel the receiver does not send with UINT16_MAX
    // (and an older receiver with 0): no figure, never a made-up one.
    if (channel < 1 || channel > 18)
        return kNoPwm;
    const uint16_t v = ch[channel - 1];
    return v == 0 || v == UINT16_MAX ? kNoPwm : int(v);
}

void UIUpdater::setRCThrottlePWMValue(const uint16_t ch[18])
{
    const auto &h = LinkHooks::instance().throttleChannel;
    m_throttlePwm = pickChannel(h ? h() : 0, ch);
}

void UIUpdater::setRCRollPWMValue(const uint16_t ch[18])
{
    const auto &h = LinkHooks::instance().rollChannel;
    m_rollPwm = pickChannel(h ? h() : 0, ch);
}

void UIUpdater::setRCPitchPWMValue(const uint16_t ch[18])
{
    const auto &h = LinkHooks::instance().pitchChannel;
    m_pitchPwm = pickChannel(h ? h() : 0, ch);
}

void UIUpdater::setRCYawPWMValue(const uint16_t ch[18])
{
    const auto &h = LinkHooks::instance().yawChannel;
    m_yawPwm = pickChannel(h ? h() : 0, ch);
}

QString UIUpdater::getCustomeMode()
{
    if (m_px4) {
        // PX4's number is no index into the type's list: a name from that
        // list would be another mode's. One outside PX4's own table is said
        // as its numbers, as any kind's.
        m_knownMode = Px4Modes::shownName(uint32_t(s_customMode));
    } else if (s_customMode >= 0) {
        // A number outside the kind's table (a newer firmware's mode, or a
        // kind not known yet) is said as a number: the name shown before
        // would be a mode the vehicle left.
        m_knownMode = VehicleModes::shownName(vehicleKind(), uint32_t(s_customMode));
    }
    emit lastKnownModeChanged();
    return m_knownMode;
}

QString UIUpdater::modeName(int customMode) const
{
    if (m_px4) {
        return Px4Modes::shownName(uint32_t(customMode));
    }
    return VehicleModes::shownName(vehicleKind(), uint32_t(customMode));
}

VehicleModes::Kind UIUpdater::vehicleKind() const
{
    if (m_px4)
        return VehicleModes::Kind::Unknown;
    // The firmware the banner named (copter or plane) first: a QuadPlane may
    // beat as a VTOL type; the heartbeat's type for the kinds the banner
    // check does not name (rover, boat, sub) and before any banner.
    const auto &h = LinkHooks::instance().vehicleType;
    const QString type = h ? h() : QString();
    if (!type.isEmpty() && type == localText("quadCopter"))
        return VehicleModes::Kind::Copter;
    if (!type.isEmpty() && (type == localText("quadPlane") || type == localText("plane")))
        return VehicleModes::Kind::Plane;
    return m_heartbeatKind;
}

void UIUpdater::sayKindUnknown()
{
    QString words;
    if (m_heartbeatType >= 0 && !m_px4 && vehicleKind() == VehicleModes::Kind::Unknown)
        words = localText("vehicleKindUnknown").arg(m_heartbeatType);
    if (words == m_kindUnknownWords)
        return;
    m_kindUnknownWords = words;
    emit kindUnknownWordsChanged();
}

void UIUpdater::chooseModeList()
{
    sayKindUnknown();
    const VehicleModes::Kind kind = vehicleKind();
    if (kind == m_listKind)
        return;
    m_listKind = kind;
    m_modeList = VehicleModes::namesByNumber(kind);
    emit modeListChanged();
}

void UIUpdater::setModeNotShown(const QString &words)
{
    if (m_modeNotShown == words)
        return;
    m_modeNotShown = words;
    emit modeNotShownChanged();
}

void UIUpdater::setCommandNotShown(const QString &words)
{
    if (m_commandNotShown == words)
        return;
    m_commandNotShown = words;
    emit commandNotShownChanged();
}

QStringList UIUpdater::getCustomeModeList()
{
    const VehicleModes::Kind before = m_listKind;
    chooseModeList();
    if (m_listKind != before)
        getCustomeMode();
    return m_modeList;
}

void UIUpdater::forgetVehicle()
{
    s_baseMode = 0;
    s_customMode = -1;
    m_currMissionAltitude = 0;
    m_vibeX = m_vibeY = m_vibeZ = 0;
    m_accX = m_accY = m_accZ = 0;
    m_lat = m_lon = m_alt = 0;
    m_velocity = m_satellites = 0;
    m_vdop = 0;
    m_hdop = 0;
    m_roll = m_pitch = m_yaw = m_rollSpeed = m_pitchSpeed = m_yawSpeed = 0;
    m_rollAngle = m_pitchAngle = m_yawAngle = 0;
    m_airSpeed = m_groundSpeed = m_vfrAlt = m_climb = 0;
    m_throttle = m_heading = 0;
    m_battTemp = 0;
    m_battVoltage = m_battCurrent = 0;
    m_battPercent = m_timeRemaining = 0;
    m_load = m_obcsp = m_obcse = m_obcsh = 0;
    m_sysBattVoltage = 0;
    m_sysBattRemaining = 0;
    m_systemStatusHeard = false;
    m_batteryStatusHeard = false;
    m_gpsHeard = false;
    m_armingStatus.clear();
    m_knownMode.clear();
    m_px4 = false;
    m_heartbeatKind = VehicleModes::Kind::Unknown;
    m_heartbeatType = -1;
    sayKindUnknown();
    m_listKind = VehicleModes::Kind::Unknown;
    // The list was the last vehicle's type's: another type's modes must not
    // be named by it (a plane's MANUAL is no STABILIZE).
    m_modeList.clear();
    setModeNotShown(QString());
    setCommandNotShown(QString());
    forgetRcChannels();
    m_missionSeq = 0;
    m_relativeAltitude = 0;
    m_pulseCount = 0;
    m_pulseCountHeard = false;
    m_magCalPercentage = 0;
    m_compassProgress.clear();

    emit sensorRawIMUChanged();
    emit vibeXYZChanged();
    emit gpsDataChanged();
    emit attitudeDataChanged();
    emit vfrDataChanged();
    emit batteryDataChanged();
    emit systemStatusDataChanged();
    emit armingStatusChanged();
    emit currMissionAltitudeChanged();
    emit lastKnownModeChanged();
    emit modeListChanged();
    emit changePulseCount();
}
