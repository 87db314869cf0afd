#pragma once

#include <QObject>

#include "MySerialPort.h"

class CameraGimbleController : public QObject
{
    Q_OBJECT
public:
    static CameraGimbleController *instance();
    ~CameraGimbleController() override;

    Q_PROPERTY(float gimbalRoll READ gimbalRoll NOTIFY gimbalRollChanged)
    Q_PROPERTY(float gimbalPitch READ gimbalPitch NOTIFY gimbalPitchChanged)
    Q_PROPERTY(float gimbalYaw READ gimbalYaw NOTIFY gimbalYawChanged)
    float gimbalRoll() const { return m_roll; }
    float gimbalPitch() const { return m_pitch; }
    float gimbalYaw() const { return m_yaw; }
    // MOUNT_ORIENTATION: angles that moved more than half a degree are taken.
    void _handleGimbalOrientation(mavlink_message_t message);

signals:
    void gimbalRollChanged();
    void gimbalPitchChanged();
    void gimbalYawChanged();

private:
    explicit CameraGimbleController(QObject *parent = nullptr);
    static CameraGimbleController *s_instance;
    float m_roll = 0, m_pitch = 0, m_yaw = 0;
};
