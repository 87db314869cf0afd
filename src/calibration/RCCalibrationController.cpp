#include "RCCalibrationController.h"

#include "FramePacker.h"
#include "MySerialPort.h"
#include "ParamWrite.h"
#include "UIUpdater.h"
#include "VehicleIds.h"

#include <QSet>

#include <algorithm>
#include <cstring>

RCCalibrationController *RCCalibrationController::s_instance = nullptr;
constexpr int RCCalibrationController::kDefaultStickChannels[4];

RCCalibrationController *RCCalibrationController::instance()
{
    if (!s_instance)
        s_instance = new RCCalibrationController();
    return s_instance;
}

RCCalibrationController::RCCalibrationController(QObject *parent) : QObject(parent)
{
    m_reported.setReportedOnly(true);
}

RCCalibrationController::~RCCalibrationController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

int RCCalibrationController::receivedChannelCount()
{
    return UIUpdater::getInstance()->getRCChannelCounts();
}

void RCCalibrationController::writeParam(const QString &name, float value)
{
    ParamWrite::write(m_params, name, value);
}

void RCCalibrationController::setRCPWMChanDataToUpdater(const uint16_t rcChannels[kChannels])
{
    std::memcpy(m_calInput, rcChannels, sizeof(m_calInput));
    if (m_capturing)
        widen(m_calInput);
}

RCCalibrationController::StickMap RCCalibrationController::vehicleStickMap() const
{
    // The vehicle's own map: ArduPilot's RCMAP_*, PX4's RC_MAP_* (where 0 is
    // "no channel"). A name neither reported leaves no channel: never the
    // map of a vehicle before it, nor a value written and not yet echoed.
    StickMap map;
    const char *const names[4][2] = {{"RCMAP_ROLL", "RC_MAP_ROLL"},
                                     {"RCMAP_PITCH", "RC_MAP_PITCH"},
                                     {"RCMAP_THROTTLE", "RC_MAP_THROTTLE"},
                                     {"RCMAP_YAW", "RC_MAP_YAW"}};
    for (int stick = 0; stick < 4; ++stick) {
        for (const char *name : names[stick]) {
            const QString n = QString::fromLatin1(name);
            m_reported.readFromDatabase(n);
            if (m_reported.getParamId() != n)
                continue;
            const float value = m_reported.getParamValue();
            map.reported[stick] = true;
            // The vehicle may send any float: one beyond the channels is no
            // channel (and its conversion to int could be undefined).
            map.channel[stick] = value >= 1.0f && value < float(kChannels + 1) ? static_cast<int>(value) : 0;
            break;
        }
    }
    return map;
}

void RCCalibrationController::getRCRollPitchYawUpdatedChannels()
{
    const StickMap map = vehicleStickMap();
    m_rollChannel = map.channel[0];
    m_pitchChannel = map.channel[1];
    m_throttleChannel = map.channel[2];
    m_yawChannel = map.channel[3];
}

void RCCalibrationController::forgetChannelMap()
{
    m_rollChannel = m_pitchChannel = m_throttleChannel = m_yawChannel = 0;
}

void RCCalibrationController::setAllChannelsPWMValue(const uint16_t values[kChannels])
{
    std::memcpy(m_livePwm, values, sizeof(m_livePwm));
    for (int i = 0; i < 16; ++i)
        m_channelValues[i] = values[i];
}

void RCCalibrationController::setRCAttitudeChannels(int throttle, int roll, int pitch, int yaw)
{
    m_throttleChannel = throttle + 1;
    m_rollChannel = roll + 1;
    m_pitchChannel = pitch + 1;
    m_yawChannel = yaw + 1;
    ParamWrite::writeAll(m_params, {{QStringLiteral("RCMAP_THROTTLE"), double(m_throttleChannel)},
                                    {QStringLiteral("RCMAP_ROLL"), double(m_rollChannel)},
                                    {QStringLiteral("RCMAP_PITCH"), double(m_pitchChannel)},
                                    {QStringLiteral("RCMAP_YAW"), double(m_yawChannel)}});
}

void RCCalibrationController::saveRCCalCurrentValues()
{
    std::memcpy(m_calMin, m_calInput, sizeof(m_calMin));
    std::memcpy(m_calMax, m_calInput, sizeof(m_calMax));
    m_capturing = true;
}

void RCCalibrationController::forgetCapture()
{
    m_capturing = false;
    std::memset(m_calMin, 0, sizeof(m_calMin));
    std::memset(m_calMax, 0, sizeof(m_calMax));
    std::memset(m_calTrim, 0, sizeof(m_calTrim));
    std::memset(m_calInput, 0, sizeof(m_calInput));
}

void RCCalibrationController::widen(const uint16_t values[kChannels])
{
    for (int i = 0; i < kChannels; ++i) {
        // 0 is no value (a channel not sent, or no RC_CHANNELS since the
        // capture started): it neither widens nor stays the minimum.
        if (values[i] == 0)
            continue;
        m_calMin[i] = m_calMin[i] == 0 ? values[i] : std::min(m_calMin[i], values[i]);
        m_calMax[i] = std::max(m_calMax[i], values[i]);
    }
}

void RCCalibrationController::rcChannelsPWMChanged()
{
    if (m_capturing)
        widen(m_calInput);
}

void RCCalibrationController::setRCCalibratedPWMTrimValues()
{
    for (int i = 0; i < kChannels; ++i) {
        m_calTrim[i] = m_calInput[i];
        emit rcCalibrationController();
    }
}

void RCCalibrationController::validateRCCalibratedPWMValues()
{
    const int n = std::min(receivedChannelCount(), kChannels);
    for (int i = 0; i < n; ++i) {
        if (m_calMin[i] == kUnsetPwm)
            m_calMin[i] = 0;
        if (m_calMax[i] == kUnsetPwm)
            m_calMax[i] = 0;
    }
}

bool RCCalibrationController::moved(int index) const
{
    // 0 is no value at all (a channel the receiver does not send), and an
    // extreme of kUnsetPwm counts as unset (validateRCCalibratedPWMValues):
    // nothing was measured there.
    for (uint16_t end : {m_calMin[index], m_calMax[index]})
        if (end == 0 || end == kUnsetPwm || end == UINT16_MAX)
            return false;
    return int(m_calMax[index]) - int(m_calMin[index]) >= kMinStickTravelPwm;
}

QList<int> RCCalibrationController::stickChannels() const
{
    // Read from the vehicle's values at the moment of asking: a map another
    // station changed since the last RC_CHANNELS counts as it is now. A
    // stick the vehicle maps to no channel (PX4's 0) is not asked for; only
    // a stick whose map the vehicle never reported is looked for where the
    // stock order has it.
    const StickMap map = vehicleStickMap();
    QList<int> sticks;
    for (int stick = 0; stick < 4; ++stick) {
        const int c = map.reported[stick] ? map.channel[stick] : kDefaultStickChannels[stick];
        if (c >= 1 && c <= kWrittenChannels && !sticks.contains(c))
            sticks.append(c);
    }
    std::sort(sticks.begin(), sticks.end());
    return sticks;
}

QVariantList RCCalibrationController::unmovedChannels() const
{
    QVariantList out;
    const int n = std::min(receivedChannelCount(), kWrittenChannels);
    for (int i = 0; i < n; ++i)
        if (!moved(i))
            out.append(i + 1);
    return out;
}

QVariantList RCCalibrationController::unmovedSticks() const
{
    QVariantList out;
    for (int c : stickChannels())
        if (!moved(c - 1))
            out.append(c);
    return out;
}

int RCCalibrationController::writeRCCalibratedPWMValues()
{
    m_capturing = false;
    validateRCCalibratedPWMValues();
    if (!unmovedSticks().isEmpty())
        return 0;
    // Only the channels the receiver reports: an RCn_* of a channel that is
    // not there would configure an input nobody calibrated.
    const int n = std::min(receivedChannelCount(), kWrittenChannels);
    QVector<ParamWrite::Value> set;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        if (!moved(i))
            continue;
        // The centre as captured, inside the travel; none captured: the
        // middle of the travel.
        if (m_calTrim[i] == 0)
            m_calTrim[i] = uint16_t((m_calMin[i] + m_calMax[i]) / 2);
        m_calTrim[i] = std::clamp(m_calTrim[i], m_calMin[i], m_calMax[i]);
        const int k = i + 1;
        set.append({QStringLiteral("RC%1_MIN").arg(k), double(m_calMin[i])});
        set.append({QStringLiteral("RC%1_MAX").arg(k), double(m_calMax[i])});
        set.append({QStringLiteral("RC%1_TRIM").arg(k), double(m_calTrim[i])});
        ++written;
    }
    ParamWrite::writeAll(m_params, set);
    for (int i = 0; i < written; ++i)
        emit rcCalibrationController();
    return written;
}

bool RCCalibrationController::rcSetupNeeded()
{
    m_minInRange.clear();
    m_maxInRange.clear();
    const auto within = [](float value, int low, int high) {
        // Truncated toward zero, as the autopilot's integer would be.
        return value >= float(low) && value < float(high) + 1.0f;
    };
    for (int k = 1; k <= receivedChannelCount(); ++k) {
        // Only a channel whose both ends the vehicle reported is judged.
        const QString minName = QStringLiteral("RC%1_MIN").arg(k);
        const QString maxName = QStringLiteral("RC%1_MAX").arg(k);
        m_reported.readFromDatabase(minName);
        if (m_reported.getParamId() != minName)
            continue;
        const float min = m_reported.getParamValue();
        m_reported.readFromDatabase(maxName);
        if (m_reported.getParamId() != maxName)
            continue;
        m_minInRange.append(within(min, 800, 1300));
        m_maxInRange.append(within(m_reported.getParamValue(), 1700, 2200));
    }
    return m_minInRange.contains(false) && m_maxInRange.contains(false);
}

bool RCCalibrationController::rcSetupKnown()
{
    rcSetupNeeded();
    return !m_minInRange.isEmpty();
}

void RCCalibrationController::clearRcSetupNeeded()
{
    m_minInRange.clear();
    m_maxInRange.clear();
}

void RCCalibrationController::setRCPWMChannelValueFromSlider(const uint16_t channels[kChannels],
                                                             const QList<int> &setChannels)
{
    const QSet<int> chosen(setChannels.cbegin(), setChannels.cend());
    uint16_t v[kChannels];
    for (int i = 0; i < kChannels; ++i)
        v[i] = chosen.contains(i + 1) ? channels[i] : (i < 8 ? kIgnoreLow : kIgnoreHigh);
    mavlink_rc_channels_override_t o {};
    o.target_system = VehicleIds::system();
    o.target_component = VehicleIds::kAutopilot;
    o.chan1_raw = v[0];
    o.chan2_raw = v[1];
    o.chan3_raw = v[2];
    o.chan4_raw = v[3];
    o.chan5_raw = v[4];
    o.chan6_raw = v[5];
    o.chan7_raw = v[6];
    o.chan8_raw = v[7];
    o.chan9_raw = v[8];
    o.chan10_raw = v[9];
    o.chan11_raw = v[10];
    o.chan12_raw = v[11];
    o.chan13_raw = v[12];
    o.chan14_raw = v[13];
    o.chan15_raw = v[14];
    o.chan16_raw = v[15];
    o.chan17_raw = v[16];
    o.chan18_raw = v[17];
    // Numbered by the link's writer in the station's one sequence.
    MySerialPort::getInstance()->sendMaskedBytes(
        SK_PACK(MySerialPort::getMavlinkSystemIDValue(), MySerialPort::getMavlinkComponentID(),
                RC_CHANNELS_OVERRIDE, o));
}

int RCCalibrationController::getRCCalibratedMinValues(int index) const
{
    if (index < 0 || index >= kChannels || index > receivedChannelCount())
        return 0;
    return m_calMin[index];
}

int RCCalibrationController::getRCCalibratedMaxValues(int index) const
{
    if (index < 0 || index >= kChannels || index > receivedChannelCount())
        return 0;
    return m_calMax[index];
}

int RCCalibrationController::getRCCalibratedTrimValues(int index) const
{
    if (index < 0 || index >= kChannels || index > receivedChannelCount())
        return 0;
    return m_calTrim[index];
}

int RCCalibrationController::getRCChannelValueAtIndex(int index) const
{
    return index >= 0 && index < kChannels ? m_livePwm[index] : 0;
}

void RCCalibrationController::setRCFailsafeTrigger(int index1)
{
    writeParam(QStringLiteral("FS_THR_ENABLE"), float(index1));
}

void RCCalibrationController::setRCThresDeadZone(float deadzoneValue)
{
    writeParam(QStringLiteral("THR_DZ"), deadzoneValue);
}
