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

RCCalibrationController *RCCalibrationController::instance()
{
    if (!s_instance)
        s_instance = new RCCalibrationController();
    return s_instance;
}

RCCalibrationController::RCCalibrationController(QObject *parent) : QObject(parent) {}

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

void RCCalibrationController::getRCRollPitchYawUpdatedChannels()
{
    const auto read = [this](const QString &name, int *channel) {
        m_params.readFromDatabase(name);
        // A name the vehicle lacks leaves the channel as it was, never the
        // value of the name looked up before it.
        if (m_params.getParamId() != name)
            return;
        const float value = m_params.getParamValue();
        // The vehicle may send any float: one beyond an int is no channel
        // (and its conversion would be undefined).
        if (value >= 1.0f && value < 2147483648.0f)
            *channel = static_cast<int>(value);
    };
    read(QStringLiteral("RCMAP_ROLL"), &m_rollChannel);
    read(QStringLiteral("RCMAP_PITCH"), &m_pitchChannel);
    read(QStringLiteral("RCMAP_THROTTLE"), &m_throttleChannel);
    read(QStringLiteral("RCMAP_YAW"), &m_yawChannel);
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
        m_calMin[i] = std::min(m_calMin[i], values[i]);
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

void RCCalibrationController::writeRCCalibratedPWMValues()
{
    m_capturing = false;
    validateRCCalibratedPWMValues();
    // Only the channels the receiver reports: an RCn_* of a channel that is
    // not there would configure an input nobody calibrated.
    const int n = std::min(receivedChannelCount(), kWrittenChannels);
    QVector<ParamWrite::Value> set;
    for (int i = 0; i < n; ++i) {
        if (m_calMin[i] == 0)
            m_calMin[i] = 1100;
        if (m_calMax[i] == 0)
            m_calMax[i] = 1900;
        if (m_calTrim[i] == 0 || m_calTrim[i] < m_calMin[i])
            m_calTrim[i] = 1500;
        const int k = i + 1;
        set.append({QStringLiteral("RC%1_MIN").arg(k), double(m_calMin[i])});
        set.append({QStringLiteral("RC%1_MAX").arg(k), double(m_calMax[i])});
        set.append({QStringLiteral("RC%1_TRIM").arg(k), double(m_calTrim[i])});
    }
    ParamWrite::writeAll(m_params, set);
    for (int i = 0; i < n; ++i)
        emit rcCalibrationController();
}

bool RCCalibrationController::rcSetupNeeded()
{
    m_minInRange.clear();
    m_maxInRange.clear();
    const auto valueOf = [this](const QString &name) {
        m_params.readFromDatabase(name);
        return m_params.getParamId() == name ? m_params.getParamValue() : 0.0f;
    };
    const auto within = [](float value, int low, int high) {
        // Truncated toward zero, as the autopilot's integer would be.
        return value >= float(low) && value < float(high) + 1.0f;
    };
    for (int k = 1; k <= receivedChannelCount(); ++k) {
        m_minInRange.append(within(valueOf(QStringLiteral("RC%1_MIN").arg(k)), 800, 1300));
        m_maxInRange.append(within(valueOf(QStringLiteral("RC%1_MAX").arg(k)), 1700, 2200));
    }
    if (m_minInRange.contains(false) && m_maxInRange.contains(false))
        return true;
    return receivedChannelCount() == 0;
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
    o.target_system = VehicleIds::kSystem;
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
