#pragma once

#include <QObject>

#include <cstdint>

// Radio calibration: the live RC channel values and which channels carry
// roll, pitch, throttle and yaw.
class RCCalibrationController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChannels = 18;

    static RCCalibrationController *instance();
    ~RCCalibrationController() override;

    void setRCPWMChanDataToUpdater(const uint16_t values[kChannels]);
    void getRCRollPitchYawUpdatedChannels();
    void setAllChannelsPWMValue(const uint16_t values[kChannels]);
    void setRCAttitudeChannels(int roll, int pitch, int throttle, int yaw);

    Q_INVOKABLE int getRCThrottleChannels() const { return m_throttleChannel; }
    Q_INVOKABLE int getRCRollChannel() const { return m_rollChannel; }
    Q_INVOKABLE int getRCPitchChannel() const { return m_pitchChannel; }
    Q_INVOKABLE int getRCYawChannel() const { return m_yawChannel; }
    // Whether the radio needs calibrating: true when a channel that reports
    // a value (or, before any report, one of the first four) has no cached
    // RCn_MIN, RCn_MAX and RCn_TRIM, still has the autopilot's uncalibrated
    // defaults (1100, 1900, 1500), or a trim outside its range.
    Q_INVOKABLE bool rcSetupNeeded() const;

    Q_INVOKABLE int channelValue(int index) const
    {
        return index >= 0 && index < 16 ? m_channelValues[index] : 0;
    }

private:
    explicit RCCalibrationController(QObject *parent = nullptr);
    static RCCalibrationController *s_instance;

    uint16_t m_updaterCopy[kChannels] = {};
    uint16_t m_livePwm[kChannels] = {};
    int m_channelValues[16] = {};
    // The autopilot's own defaults until the parameters say otherwise.
    int m_rollChannel = 1, m_pitchChannel = 2, m_throttleChannel = 3, m_yawChannel = 4;
};
