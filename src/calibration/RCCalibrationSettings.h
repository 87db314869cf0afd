#pragma once

#include <QObject>

class RCCalibrationSettings : public QObject
{
    Q_OBJECT
public:
    static RCCalibrationSettings *instance();
    ~RCCalibrationSettings() override;

private:
    explicit RCCalibrationSettings(QObject *parent = nullptr);
    static RCCalibrationSettings *s_instance;
};
