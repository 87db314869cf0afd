#include "RCCalibrationController.h"

#include "MySerialPort.h"

#include <QVector>

#include <cstring>

RCCalibrationController *RCCalibrationController::s_instance = nullptr;

RCCalibrationController *RCCalibrationController::instance()
{
    if (!s_instance)
        s_instance = new RCCalibrationController();
    return s_instance;
}

RCCalibrationController::RCCalibrationController(QObject *parent)
    : QObject(parent)
{
}

RCCalibrationController::~RCCalibrationController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void RCCalibrationController::setRCPWMChanDataToUpdater(const uint16_t values[kChannels])
{
    std::memcpy(m_updaterCopy, values, sizeof(m_updaterCopy));
}

void RCCalibrationController::getRCRollPitchYawUpdatedChannels()
{
    const MySerialPort *link = MySerialPort::getInstance();
    const auto read = [link](const char *name, int *channel) {
        const int index = link->paramIndexOf(QLatin1String(name));
        if (index < 0)
            return;
        bool ok = false;
        const float value = link->paramValueText(index).toFloat(&ok);
        // The vehicle may send any float: one beyond an int is no channel
        // (and its conversion would be undefined).
        if (ok && value >= 1.0f && value < 2147483648.0f)
            *channel = static_cast<int>(value);
    };
    read("RCMAP_ROLL", &m_rollChannel);
    read("RCMAP_PITCH", &m_pitchChannel);
    read("RCMAP_THROTTLE", &m_throttleChannel);
    read("RCMAP_YAW", &m_yawChannel);
}

void RCCalibrationController::setAllChannelsPWMValue(const uint16_t values[kChannels])
{
    std::memcpy(m_livePwm, values, sizeof(m_livePwm));
    for (int i = 0; i < 16; ++i)
        m_channelValues[i] = values[i];
}

void RCCalibrationController::setRCAttitudeChannels(int roll, int pitch, int throttle, int yaw)
{
    m_rollChannel = roll;
    m_pitchChannel = pitch;
    m_throttleChannel = throttle;
    m_yawChannel = yaw;
}

namespace {
bool cachedParam(const MySerialPort *link, const QString &name, float *value)
{
    const int index = link->paramIndexOf(name);
    if (index < 0)
        return false;
    bool ok = false;
    *value = link->paramValueText(index).toFloat(&ok);
    return ok;
}
} // namespace

bool RCCalibrationController::rcSetupNeeded() const
{
    // An autopilot that was never calibrated keeps these for every channel.
    constexpr float kDefaultMin = 1100, kDefaultMax = 1900, kDefaultTrim = 1500;
    const MySerialPort *link = MySerialPort::getInstance();
    QVector<int> channels;
    for (int i = 0; i < 16; ++i) {
        if (m_livePwm[i] != 0 && m_livePwm[i] != UINT16_MAX)
            channels.append(i + 1);
    }
    if (channels.isEmpty())
        channels = {1, 2, 3, 4};
    for (const int ch : qAsConst(channels)) {
        float min = 0, max = 0, trim = 0;
        if (!cachedParam(link, QStringLiteral("RC%1_MIN").arg(ch), &min)
            || !cachedParam(link, QStringLiteral("RC%1_MAX").arg(ch), &max)
            || !cachedParam(link, QStringLiteral("RC%1_TRIM").arg(ch), &trim))
            return true;
        if (min == kDefaultMin && max == kDefaultMax && trim == kDefaultTrim)
            return true;
        if (!(min <= trim && trim <= max) || min >= max)
            return true;
    }
    return false;
}
