#pragma once

#include <QObject>

#include <cstdint>

class CameraGimbalSettings : public QObject
{
    Q_OBJECT
public:
    static CameraGimbalSettings *instance();
    ~CameraGimbalSettings() override;

    // The gimbal's copy of the 18 RC channel values (index 0 = channel 1).
    void setChannelValue(int index, uint16_t value)
    {
        if (index >= 0 && index < 18)
            m_channelValues[index] = value;
    }
    Q_INVOKABLE int channelValue(int index) const
    {
        return index >= 0 && index < 18 ? m_channelValues[index] : 0;
    }

private:
    explicit CameraGimbalSettings(QObject *parent = nullptr);
    static CameraGimbalSettings *s_instance;
    uint16_t m_channelValues[18] = {};
};
