#pragma once

#include <QObject>

class CameraGimbalSettings : public QObject
{
    Q_OBJECT
public:
    static CameraGimbalSettings *instance();
    ~CameraGimbalSettings() override;

private:
    explicit CameraGimbalSettings(QObject *parent = nullptr);
    static CameraGimbalSettings *s_instance;
};
