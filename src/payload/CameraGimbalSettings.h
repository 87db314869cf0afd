#pragma once

#include <QObject>

#include <algorithm>
#include <cstdint>
#include <iterator>

// Drives the gimbal (and the sprayer's channel) from the station instead of
// the pilot's transmitter: RC_CHANNELS_OVERRIDE of the channels that carry
// the gimbal's tilt and pan (from CameraGimbleController, asked at every
// call), or the sprayer's channel. Only those channels are set; the others
// go out as "ignore", so the pilot's sticks stay live.
//
// The gimbal PWM set holds the vehicle's last RC values (from its second
// RC_CHANNELS on) or the values last sent. Element i is RC channel i + 1; an
// element outside 0 to 17 (no channel found, a pump function above 18) is
// skipped by the setters and reads 0.
class CameraGimbalSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChannels = 18;

    static CameraGimbalSettings *instance();
    ~CameraGimbalSettings() override;

    // The receive path's copy of one RC channel value (index 0 = channel 1).
    void setChannelValue(int index, uint16_t value)
    {
        if (index >= 0 && index < kChannels)
            m_gimbalPwm[index] = value;
    }
    // The link closed: no RC value of that vehicle is kept.
    void forgetChannelValues()
    {
        std::fill(std::begin(m_gimbalPwm), std::end(m_gimbalPwm), uint16_t(0));
        std::fill(std::begin(m_sprayerPwm), std::end(m_sprayerPwm), uint16_t(0));
    }

public slots:
    // Tilt PWM, pan PWM: overrides the tilt and pan channels (the tilt value
    // wins when both share one), once RC channels are known.
    void setCameraGimbalRollPitchYawValue(int tiltPwm, int panPwm);
    int getCameraGimbalYawPWM() const;
    int getCameraGimbalPitchPWM() const;
    int getCameraGimbalRollPWM() const;
    // Whether the vehicle gives the axis an RC channel; without one its
    // value above is no reading.
    bool hasCameraGimbalYawChannel() const;
    bool hasCameraGimbalPitchChannel() const;
    bool hasCameraGimbalRollChannel() const;
    void setSprayerValue(int pwm);

private:
    explicit CameraGimbalSettings(QObject *parent = nullptr);
    static CameraGimbalSettings *s_instance;

    int gimbalElement(int element) const;

    uint16_t m_gimbalPwm[kChannels] = {};
    uint16_t m_sprayerPwm[kChannels] = {};
};
