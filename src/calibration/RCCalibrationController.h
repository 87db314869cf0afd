#pragma once

#include <QObject>

class RCCalibrationController : public QObject
{
    Q_OBJECT
public:
    static RCCalibrationController *instance();
    ~RCCalibrationController() override;

private:
    explicit RCCalibrationController(QObject *parent = nullptr);
    static RCCalibrationController *s_instance;
};
